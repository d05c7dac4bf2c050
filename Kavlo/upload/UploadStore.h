#pragma once

#include "upload/UploadServer.h"

#include <QList>
#include <QObject>

// The user's upload servers, in the user's order. The upload feature reads and writes them
// ("envios.json"); until then the list starts empty.
class UploadStore final : public QObject
{
    Q_OBJECT

public:
    static UploadStore &shared();

    const QList<UploadServer> &servers() const { return m_servers; }
    void setServers(const QList<UploadServer> &servers);

Q_SIGNALS:
    void serversChanged();

private:
    QList<UploadServer> m_servers;
};
