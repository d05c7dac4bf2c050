#pragma once

#include "marks/ColorClass.h"
#include "platform/keychain/Keychain.h"
#include "upload/UploadServer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <memory>
#include <optional>

class AppState;
class Photo;
class UploadProgressBox;
class UploadStore;

// One photo to send to one server.
struct UploadJob
{
    enum class Status { waiting, preparing, sending, done, failed };

    QUuid id = QUuid::createUuid();
    std::shared_ptr<Photo> photo;
    // The photo's file as the sent ledger names it when queued: the same file queued again, as
    // another photo of a folder opened again, is the same target.
    QString sentKey;
    QUuid serverID;
    QString serverName;
    // The photo's name, then the prepared file's.
    QString name;
    Status status = Status::waiting;
    double progress = 0;
    std::optional<QString> error;
    qint64 attempts = 0;
    // The name the file got on the server when a different file held its own there
    // ("IMG_0001-2.jpg"); none otherwise.
    std::optional<QString> storedAs;

    bool isPending() const
    {
        return status == Status::waiting || status == Status::preparing
            || status == Status::sending;
    }
};

// The queue of uploads: one job per photo and server, prepared and sent strictly one at a time
// in list order on a pool of its own, failed transfers tried again after 2, 6 and 15 seconds,
// each success recorded in the sent ledger. Jobs live in memory only. Used on the main thread;
// the job in progress reaches it only through queued calls and finds its job again by id.
class UploadQueue final : public QObject
{
    Q_OBJECT

public:
    static UploadQueue &shared();
    // A queue over `store` (the shared store when null); tests make their own.
    explicit UploadQueue(UploadStore *store = nullptr, QObject *parent = nullptr);
    // Cancels the job in progress and waits for its task.
    ~UploadQueue() override;

    void setState(AppState *state);
    AppState *state() const;

    const QList<UploadJob> &jobs() const { return m_jobs; }
    bool isRunning() const { return m_running; }

    // Appends a waiting job per photo (videos, photos already pending for the server and, unless
    // `force`, photos the server's ledger holds when it skips sent ones are left out), records the
    // server as the last one and starts the worker. A new job takes the place of a finished one
    // for the same file and server: the list holds each photo once per server. Returns the
    // number of jobs added.
    int enqueue(const QList<std::shared_ptr<Photo>> &photos, const UploadServer &server,
        bool force = false);
    // Queues the photos not yet sent for every server bound to the colour, with a toast per
    // server that got jobs.
    void autoSendForColor(const QList<std::shared_ptr<Photo>> &photos, ColorClass color);

    void startNext();
    // Every failed job back to waiting, except those whose photo has reached its server since
    // (the ledger has it): they are done.
    void retryFailed();
    // The same for the jobs of one server.
    void retryFailed(const std::optional<QUuid> &server);
    void clearFinished();
    void cancelAll();
    // Waits at most `milliseconds` for the job in progress to end its work; false when it still
    // works then. After cancelAll() a transfer stops at its next progress report.
    bool waitForTransfer(int milliseconds);

    qsizetype pendingCount() const;
    qsizetype failedCount() const;
    qsizetype doneCount() const;
    std::optional<UploadJob> currentJob() const;

    // The waits before each attempt, in milliseconds: 0, 2000, 6000 and 15000. Tests shorten
    // them; the count is the number of attempts.
    void setRetryDelays(const QList<int> &milliseconds);
    const QList<int> &retryDelays() const { return m_retryDelays; }

    // "1 imagen", "N imágenes".
    static QString countText(qint64 count);

    // Tests of the views: replaces the jobs as they are, starting nothing.
    void setJobsForTesting(const QList<UploadJob> &jobs);

Q_SIGNALS:
    void jobsChanged();
    void runningChanged();
    // The queue has nothing pending and nothing running (after a job ends).
    void idle();
    // A job of the server failed because no keychain could give its password and none was given
    // in this run: someone should ask for it (UploadPasswords::store), then retry.
    void passwordNeeded(const QUuid &server, const QString &serverName, KeychainStatus problem);

private:
    UploadStore &store() const;
    UploadJob *job(const QUuid &id);
    void setRunning(bool running);
    void reportProgress(const QUuid &id, double fraction);
    void finish(const QUuid &id, const std::optional<QString> &failure, const UploadServer &server);

    QList<UploadJob> m_jobs;
    bool m_running = false;
    std::shared_ptr<UploadProgressBox> m_box;
    QPointer<AppState> m_state;
    UploadStore *m_store = nullptr;
    QList<int> m_retryDelays { 0, 2000, 6000, 15000 };
    QThreadPool m_pool;
};
