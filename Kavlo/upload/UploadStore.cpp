#include "upload/UploadStore.h"

UploadStore &UploadStore::shared()
{
    static UploadStore store;
    return store;
}

void UploadStore::setServers(const QList<UploadServer> &servers)
{
    if (servers == m_servers)
        return;
    m_servers = servers;
    Q_EMIT serversChanged();
}
