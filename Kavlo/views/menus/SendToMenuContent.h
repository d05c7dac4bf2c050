#pragma once

#include <QList>

#include <memory>
#include <optional>

class CoreState;
class Photo;
class QMenu;

// The editors a photo can be sent to, as menu items: one per installed editor, or a line saying
// there is none; then "Volver a buscar editores".
class SendToMenuContent final
{
public:
    // Adds the items to `menu`; `photos` none means the selection.
    static void fill(
        QMenu *menu, CoreState &state, const std::optional<QList<std::shared_ptr<Photo>>> &photos);
};
