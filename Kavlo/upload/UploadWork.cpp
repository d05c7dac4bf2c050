/*
 * Builds the settings of one transfer from a stored server, and carries progress and cancelling
 * between the thread that runs the transfer and the one that cancels it. A cancel sets the flag,
 * shuts down the sockets held by the cut and wakes a waiting thread; each report hands the flag
 * back.
 */
#include "upload/UploadWork.h"

#include "upload/curl/kavlo_upload.h"

#include <chrono>

bool UploadWork::needsPassword() const
{
    if (user.isEmpty())
        return false;
    if (proto == UploadProto::sftp)
        return true;
    return user.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) != 0
        && user.compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0;
}

UploadWork UploadWork::from(
    const UploadServer &server, const QString &password, const QString &remoteDir)
{
    UploadWork work;
    work.proto = server.proto;
    work.host = server.host;
    work.port = server.port;
    work.user = server.user;
    work.password = password;
    work.remoteDir = remoteDir;
    work.passive = server.passive;
    work.verify = server.verifyCert;
    work.tempRename = server.tempRename;
    return work;
}

int UploadProgressBox::report(qint64 sent, qint64 total)
{
    const auto uptime = std::chrono::steady_clock::now().time_since_epoch();
    return report(sent, total, std::chrono::duration<double>(uptime).count());
}

int UploadProgressBox::report(qint64 sent, qint64 total, double now)
{
    // A total of 0 never reaches the division. With reports at 10.0, 10.1 and 10.25 s, the second
    // is dropped and the third passes, since m_last stayed at 10.0.
    if (total >= 1 && (sent == total || now - m_last > 0.2)) {
        m_last = now;
        if (m_onProgress)
            m_onProgress(double(sent) / double(total));
    }
    return isCancelled() ? 1 : 0;
}

UploadProgressBox::UploadProgressBox(Progress onProgress)
    : m_cut(kavlo_cut_new())
    , m_onProgress(std::move(onProgress))
{ }

UploadProgressBox::~UploadProgressBox()
{
    kavlo_cut_free(m_cut);
}

void UploadProgressBox::cancel()
{
    {
        // Set under the mutex, so that a waiter can't test the flag, miss the notify and then
        // sleep its full time.
        const std::lock_guard lock(m_mutex);
        m_cancelled.store(true);
    }
    kavlo_cut_now(m_cut);
    m_wake.notify_all();
}

bool UploadProgressBox::waitUnlessCancelled(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(
        lock, std::chrono::milliseconds(milliseconds), [this] { return m_cancelled.load(); });
}
