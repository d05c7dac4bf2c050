#pragma once

#include "ingest/CopyRun.h"
#include "ingest/CopyVerification.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

// Where an import stands.
enum class IngestPhase : quint8 {
    idle,
    copying,
    verifying,
    finished,
};

// One card import as the import sheet sees it: the phase, the live progress (sampled from the
// background work ten times a second), the results per destination, the error lines and the
// copies that can be checked again later. Main thread only; each property signals only when it
// changes, except `dests`, which signals on every write. The runner can be destroyed while its
// work runs: the work goes on to its end and nothing is published.
class IngestRunner final : public QObject
{
    Q_OBJECT

public:
    explicit IngestRunner(QObject *parent = nullptr);
    ~IngestRunner() override;

    IngestPhase phase() const { return m_phase; }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    qint64 bytesDone() const { return m_bytesDone; }
    qint64 bytesTotal() const { return m_bytesTotal; }
    QString currentName() const { return m_currentName; }
    int copied() const { return m_copied; }
    int skipped() const { return m_skipped; }
    QStringList errors() const { return m_errors; }
    QDateTime phaseStart() const { return m_phaseStart; }
    // The deepest folder of the first destination that holds every planned file.
    std::optional<QString> resultFolder() const { return m_resultFolder; }
    bool cancelled() const { return m_cancelled; }
    bool willVerify() const { return m_willVerify; }
    // Absent until a check has run to its end.
    std::optional<bool> verified() const { return m_verified; }
    int verifiedCount() const { return m_verifiedCount; }
    int badCount() const { return m_badCount; }
    int destCount() const { return m_destCount; }
    QList<DestResult> dests() const { return m_dests; }
    // The accepted copies of the last run, for verifyNow().
    QList<CopyRecord> records() const { return m_records; }
    // The folders the last run's copies are in, each with the folders above it up to its
    // destination's root: the run may have made any of them, and wrote into the first.
    QStringList writtenFolders() const;

    // Starts an import of `plan` into `destinations` (work disk first); `onFinish` is called
    // when it has ended and been published, unless the runner is gone by then. Does nothing
    // while a run or a check is under way.
    void start(const QList<PlannedFile> &plan, const QStringList &destinations, bool fullVerify,
        const std::optional<ImportTemplate> &iptcTemplate, std::function<void()> onFinish);
    // How a run names the volume that holds each destination (DestResult::volume), on the
    // run's thread: it may block. Without one the names stay empty.
    void setVolumeNamer(std::function<QString(const QString &)> namer)
    {
        m_volumeNamer = std::move(namer);
    }
    // Reads the last run's copies back again; nothing while a run or check is under way or when
    // there is nothing to check.
    void verifyNow();
    // Asks the run or check under way to stop at its next chunk.
    void cancel();
    // Cancels the run or check under way and waits for its background work to end (one chunk,
    // or the IPTC step under way), so that no temporary copy is left behind; what it would
    // publish comes later, on the main thread.
    void cancelAndWait();

    // `root` followed by the folders that every one of `folders` (relative paths) starts with.
    static QString commonFolder(const QStringList &folders, const QString &root);

Q_SIGNALS:
    void phaseChanged();
    void doneChanged();
    void totalChanged();
    void bytesDoneChanged();
    void bytesTotalChanged();
    void currentNameChanged();
    void copiedChanged();
    void skippedChanged();
    void errorsChanged();
    void phaseStartChanged();
    void resultFolderChanged();
    void cancelledChanged();
    void willVerifyChanged();
    void verifiedChanged();
    void verifiedCountChanged();
    void badCountChanged();
    void destCountChanged();
    void destsChanged();

private:
    template<typename T> void set(T &member, const T &value, void (IngestRunner::*changed)())
    {
        if (member == value)
            return;
        member = value;
        Q_EMIT(this->*changed)();
    }
    void setDests(const QList<DestResult> &dests);
    void beginPhase(IngestPhase phase, qint64 total, qint64 bytesTotal);
    void refreshProgress();
    void stopTimer();
    void finish(const CopyRunOutcome &outcome, const std::function<void()> &onFinish);
    void finishVerifyNow(const CopyVerification::Outcome &outcome);

    IngestPhase m_phase = IngestPhase::idle;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_bytesDone = 0;
    qint64 m_bytesTotal = 0;
    QString m_currentName;
    int m_copied = 0;
    int m_skipped = 0;
    QStringList m_errors;
    QDateTime m_phaseStart;
    std::optional<QString> m_resultFolder;
    bool m_cancelled = false;
    bool m_willVerify = false;
    std::optional<bool> m_verified;
    int m_verifiedCount = 0;
    int m_badCount = 0;
    int m_destCount = 1;
    QList<DestResult> m_dests;

    std::shared_ptr<IngestCancel> m_flag;
    const std::shared_ptr<IngestProgressBox> m_box;
    QTimer *m_timer = nullptr;
    QList<CopyRecord> m_records;
    QFuture<void> m_work;
    std::function<QString(const QString &)> m_volumeNamer;
};
