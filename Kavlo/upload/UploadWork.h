#pragma once

#include "upload/UploadServer.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

struct transfer_cut;

// The parameters of one transfer, copied into the job that runs it.
struct UploadWork
{
    UploadProto proto = UploadProto::ftp;
    QString host;
    qint64 port = 21;
    QString user;
    QString password;
    // The server's folder, its variables already filled in for the photo.
    QString remoteDir;
    bool passive = true;
    bool verify = true;
    bool tempRename = true;

    // The fields of the server as stored, with its password and folder.
    static UploadWork from(
        const UploadServer &server, const QString &password, const QString &remoteDir);

    // Whether the server can only be logged into with a password: not with no user, nor as the
    // anonymous user of an FTP server ("anonymous" or "ftp"), whose password nobody checks.
    bool needsPassword() const;

    friend bool operator==(const UploadWork &, const UploadWork &) = default;
};

// Progress and cancelling shared by the queue and one running transfer. The queue cancels from
// the main thread; the transfer reports on its own thread, at most every 0.2 seconds (and once
// at the end), and asks for the flag each time.
class UploadProgressBox final
{
public:
    using Progress = std::function<void(double fraction)>;

    explicit UploadProgressBox(Progress onProgress = {});
    ~UploadProgressBox();
    UploadProgressBox(const UploadProgressBox &) = delete;
    UploadProgressBox &operator=(const UploadProgressBox &) = delete;

    // Also shuts the connections of the transfer down, so that one waiting on a server ends now.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Waits `milliseconds` or until cancelled; true when cancelled.
    bool waitUnlessCancelled(int milliseconds);

    // Called by the transfer: 1 when it must stop, else 0.
    int report(qint64 sent, qint64 total);
    // The same at a given uptime in seconds (tests).
    int report(qint64 sent, qint64 total, double now);
    // For the transfer's connections; null when it could not be made.
    transfer_cut *cut() const { return m_cut; }

private:
    transfer_cut *m_cut = nullptr;
    std::atomic<bool> m_cancelled = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    double m_last = 0;
    Progress m_onProgress;
};
