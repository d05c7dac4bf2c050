#pragma once

#include <QObject>
#include <QString>

// The sidebar's volumes and favourites. The state makes one at its creation and never replaces
// it; it builds the sidebar sections and follows the volumes being mounted and unmounted.
class Navigator final : public QObject
{
    Q_OBJECT

public:
    explicit Navigator(QObject *parent = nullptr);
    // Opens the sidebar's tree down to the folder. The sidebar arrives with the navigation
    // feature; until then there is no tree to open.
    void revealFolder(const QString &folder);
};
