#pragma once

#include "model/ColorClass.h"

#include <QList>
#include <QPointer>

#include <memory>

class AppState;
class Photo;

// The queue of uploads to the user's servers. The upload feature sends; until then nothing is
// queued.
class UploadQueue final
{
public:
    static UploadQueue &shared();
    void setState(AppState *state);
    AppState *state() const;
    // Queues the photos for the server bound to the colour, when one is bound.
    void autoSendForColor(const QList<std::shared_ptr<Photo>> &photos, ColorClass color);

private:
    QPointer<AppState> m_state;
};
