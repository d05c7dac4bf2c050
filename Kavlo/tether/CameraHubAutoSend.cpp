// Sending the photos that arrive in the open folder on to the chosen upload server.

#include "tether/CameraHub.h"

#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "upload/UploadQueue.h"
#include "upload/UploadStore.h"

#include <QTimer>

namespace {

// The key that all files of one photo share: the path without its extension.
QString arrivalKey(const QString &path)
{
    const QString extension = FileKinds::lowerExtension(path);
    return extension.isEmpty() ? path : path.left(path.size() - extension.size() - 1);
}

} // namespace

void CameraHub::queueAutoUpload(const QList<std::shared_ptr<Photo>> &photos, AppState &state)
{
    if (!m_usbOn && !m_wifiOn)
        return;
    if (!m_autoServer || !store().server(m_autoServer))
        return;
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url())))
            continue;
        m_pendingKeys.insert(arrivalKey(photo->url()));
    }
    if (m_pendingKeys.isEmpty())
        return;
    // Every call while keys wait restarts the wait.
    m_sendState = &state;
    m_sendTimer->start();
}

void CameraHub::sendPending()
{
    if (!m_sendState)
        return;
    // Looked up now: the choice may have changed during the wait. Without a server the keys stay
    // for a later batch.
    const std::optional<UploadServer> server = store().server(m_autoServer);
    if (!server)
        return;
    const QSet<QString> keys = std::exchange(m_pendingKeys, {});
    // In the folder's order; photos that left it meanwhile are dropped.
    QList<std::shared_ptr<Photo>> batch;
    for (const std::shared_ptr<Photo> &photo : m_sendState->photos()) {
        if (keys.contains(arrivalKey(photo->url())))
            batch.append(photo);
    }
    queue().setState(m_sendState);
    const int added = queue().enqueue(batch, *server, false);
    if (added <= 0)
        return;
    m_sendState->showToast(UploadQueue::countText(added) + QStringLiteral(" a la cola de «")
        + server->name + QStringLiteral("»"));
}

UploadStore &CameraHub::store() const
{
    return m_store ? *m_store : UploadStore::shared();
}

UploadQueue &CameraHub::queue() const
{
    return m_queue ? *m_queue : UploadQueue::shared();
}
