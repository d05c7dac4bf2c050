/*
 * Runs a card import off the main thread and mirrors its state in properties that signal on
 * change. A job on a private pool does the copying and checking and counts into a shared progress
 * box, which a main-thread timer samples. Results come back as closures posted to the main thread,
 * where finish() or finishVerifyNow() publishes them. Jobs get copies or shared pointers of what
 * they need, so they can outlive the runner. start() comes first, since verifyNow() works on the
 * records a run has left behind.
 */
#include "ingest/IngestRunner.h"

#include "model/BackgroundTask.h"
#include "navigation/FolderPath.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The imports' and checks' own pool: long file work never waits behind, nor holds up, the
// shared pool's short tasks.
QThreadPool &ingestPool()
{
    // The pool is created on first use and never deleted, because a QThreadPool's destructor
    // blocks until its threads are done and would hold up the exit of the process.
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        // At most two jobs run at once; a third waits in the pool's queue.
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

using BackgroundTask::onMainThread;

} // namespace

// The flag exists from the start, so cancel() and cancelAndWait() have something to set even
// before a first run.
IngestRunner::IngestRunner(QObject *parent)
    : QObject(parent)
    , m_phaseStart(QDateTime::currentDateTime())
    , m_flag(std::make_shared<IngestCancel>())
    , m_box(std::make_shared<IngestProgressBox>())
{ }

IngestRunner::~IngestRunner() = default;

void IngestRunner::setDests(const QList<DestResult> &dests)
{
    m_dests = dests;
    Q_EMIT destsChanged();
}

// Compares whole path parts, not characters: with root "/disk", the folders "2024/05/01" and
// "2024/05/02" give "/disk/2024/05", while "ab" and "ac" share nothing and give "/disk".
QString IngestRunner::commonFolder(const QStringList &folders, const QString &root)
{
    if (folders.isEmpty())
        return root;
    QStringList common = folders.constFirst().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // `common` can only shrink here. An empty folder, meaning a file directly in the root, has no
    // parts and cuts it to nothing, so the result is the root itself.
    for (qsizetype i = 1; i < folders.size(); ++i) {
        const QStringList parts = folders.at(i).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        qsizetype equal = 0;
        while (equal < common.size() && equal < parts.size() && common.at(equal) == parts.at(equal))
            ++equal;
        common.resize(equal);
    }
    QString folder = root;
    // A root that already ends in a slash gets no second one: "/" and "a" give "/a", not "//a".
    for (const QString &part : std::as_const(common))
        folder += (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return folder;
}

// The box is emptied by whoever starts the phase's work, before it starts: the turn to
// verifying reaches this thread after the background has begun to count.
void IngestRunner::beginPhase(IngestPhase phase, qint64 total, qint64 bytesTotal)
{
    set(m_phase, phase, &IngestRunner::phaseChanged);
    set(m_total, total, &IngestRunner::totalChanged);
    set(m_bytesTotal, bytesTotal, &IngestRunner::bytesTotalChanged);
    set(m_done, qint64(0), &IngestRunner::doneChanged);
    set(m_bytesDone, qint64(0), &IngestRunner::bytesDoneChanged);
    set(m_currentName, QString(), &IngestRunner::currentNameChanged);
    set(m_phaseStart, QDateTime::currentDateTime(), &IngestRunner::phaseStartChanged);
    // The timer is made once, as a child of the runner, and reused by later phases; starting it
    // again while it runs merely restarts its interval.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(100);
        connect(m_timer, &QTimer::timeout, this, &IngestRunner::refreshProgress);
    }
    m_timer->start();
}

void IngestRunner::refreshProgress()
{
    const IngestProgressBox::Snapshot progress = m_box->snapshot();
    set(m_bytesDone, progress.bytes, &IngestRunner::bytesDoneChanged);
    set(m_done, progress.done, &IngestRunner::doneChanged);
    set(m_currentName, progress.name, &IngestRunner::currentNameChanged);
}

// The last sample is taken after the timer stops, so that counts made since the latest tick are
// still shown.
void IngestRunner::stopTimer()
{
    if (m_timer)
        m_timer->stop();
    refreshProgress();
}

void IngestRunner::start(const QList<PlannedFile> &plan, const QStringList &destinations,
    bool fullVerify, const std::optional<ImportTemplate> &iptcTemplate,
    std::function<void()> onFinish)
{
    // One run at a time: a second start (Return pressed again) would copy every file again.
    if (m_phase == IngestPhase::copying || m_phase == IngestPhase::verifying)
        return;
    // A fresh flag keeps a cancel asked of an earlier run from stopping this one.
    m_flag = std::make_shared<IngestCancel>();
    set(m_copied, 0, &IngestRunner::copiedChanged);
    set(m_skipped, 0, &IngestRunner::skippedChanged);
    set(m_errors, QStringList(), &IngestRunner::errorsChanged);
    set(m_cancelled, false, &IngestRunner::cancelledChanged);
    set(m_verified, std::optional<bool>(), &IngestRunner::verifiedChanged);
    set(m_verifiedCount, 0, &IngestRunner::verifiedCountChanged);
    set(m_badCount, 0, &IngestRunner::badCountChanged);
    m_records.clear();
    set(m_willVerify, fullVerify, &IngestRunner::willVerifyChanged);
    set(m_destCount, int(destinations.size()), &IngestRunner::destCountChanged);
    QList<DestResult> dests;
    // The id is the destination's index in `destinations`. These entries stand in until finish()
    // replaces them with the outcome's.
    for (int i = 0; i < destinations.size(); ++i) {
        DestResult dest;
        dest.id = i;
        dest.root = destinations.at(i);
        dests.append(dest);
    }
    setDests(dests);

    qint64 bytes = 0;
    QStringList folders;
    QSet<QString> seen;
    // One pass gathers the byte sum and the distinct folders: "a/b.jpg" gives "a", and "b.jpg",
    // with no slash, gives the empty folder. The set does the lookups while the list keeps the
    // order of the plan.
    for (const PlannedFile &file : plan) {
        bytes += file.size;
        const qsizetype slash = file.relPath.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : file.relPath.left(slash);
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders.append(folder);
        }
    }
    m_box->reset();
    // Bytes are counted per destination but files are not: three files of 10 bytes for two
    // destinations give a total of 3 and a byte total of 60.
    beginPhase(IngestPhase::copying, plan.size(), bytes * destinations.size());
    if (!destinations.isEmpty())
        set(m_resultFolder, std::optional<QString>(commonFolder(folders, destinations.first())),
            &IngestRunner::resultFolderChanged);

    // The input is a self-contained copy of the settings plus the shared flag and box, so the job
    // reads no member of the runner from its own thread.
    CopyRunInput input;
    input.destinations = destinations;
    input.plan = plan;
    input.cancel = m_flag;
    input.progress = m_box;
    input.fullVerify = fullVerify;
    input.iptcTemplate = iptcTemplate;
    const QPointer<IngestRunner> self(this);
    // The run ends on its own, and publishes only to a living runner.
    const auto namer = m_volumeNamer;
    m_work = QtConcurrent::run(&ingestPool(), [self, input, namer, onFinish = std::move(onFinish)] {
        // The callback announces the turn to verifying. It sums the bytes on the job's thread and
        // posts the change of phase, since members may be touched on the main thread alone.
        CopyRunOutcome outcome = runCopy(input, [self](const CopyRunOutcome &soFar) {
            qint64 bytes = 0;
            for (const CopyRecord &record : soFar.records)
                bytes += record.size;
            onMainThread(self, [soFar, bytes](IngestRunner *runner) {
                runner->set(runner->m_copied, soFar.copied, &IngestRunner::copiedChanged);
                runner->set(runner->m_skipped, soFar.skipped, &IngestRunner::skippedChanged);
                runner->beginPhase(IngestPhase::verifying, soFar.records.size(), bytes);
            });
        });
        // Naming the volumes may block, so it happens here on the job's thread, before the outcome
        // is posted.
        if (namer) {
            for (DestResult &dest : outcome.dests)
                dest.volume = namer(dest.root);
        }
        onMainThread(
            self, [outcome, onFinish](IngestRunner *runner) { runner->finish(outcome, onFinish); });
    });
}

// The phase turns to finished after the other values are set, so whoever reacts to phaseChanged
// reads complete results. `onFinish` comes last and may rely on them too.
void IngestRunner::finish(const CopyRunOutcome &outcome, const std::function<void()> &onFinish)
{
    stopTimer();
    setDests(outcome.dests);
    set(m_errors, outcome.errors, &IngestRunner::errorsChanged);
    set(m_copied, outcome.copied, &IngestRunner::copiedChanged);
    set(m_skipped, outcome.skipped, &IngestRunner::skippedChanged);
    m_records = outcome.records;
    set(m_verified, outcome.verified, &IngestRunner::verifiedChanged);
    set(m_verifiedCount, outcome.verified ? int(outcome.records.size()) : 0,
        &IngestRunner::verifiedCountChanged);
    set(m_badCount, outcome.badCount, &IngestRunner::badCountChanged);
    set(m_cancelled, outcome.cancelled, &IngestRunner::cancelledChanged);
    set(m_phase, IngestPhase::finished, &IngestRunner::phaseChanged);
    if (onFinish)
        onFinish();
}

QStringList IngestRunner::writtenFolders() const
{
    QStringList folders;
    for (const CopyRecord &record : m_records) {
        // A record whose index fits no destination gets an empty root, and then just the copy's
        // own folder is listed.
        const QString root = record.rootIndex >= 0 && record.rootIndex < m_dests.size()
            ? m_dests.at(record.rootIndex).root
            : QString();
        QString folder = FolderPath::parent(record.dst);
        // Climbs from the copy's folder towards the root. A folder that is already listed ends the
        // climb, so copies that share folders add them once.
        while (!folders.contains(folder)) {
            folders.append(folder);
            if (root.isEmpty() || !FolderPath::isInside(folder, root))
                break;
            folder = FolderPath::parent(folder);
        }
    }
    return folders;
}

// Checks `m_records`, which holds the last run's copies or, after an earlier check, those that
// survived it.
void IngestRunner::verifyNow()
{
    if (m_records.isEmpty() || m_phase == IngestPhase::copying || m_phase == IngestPhase::verifying)
        return;
    m_flag = std::make_shared<IngestCancel>();
    set(m_willVerify, true, &IngestRunner::willVerifyChanged);
    qint64 bytes = 0;
    for (const CopyRecord &record : std::as_const(m_records))
        bytes += record.size;
    m_box->reset();
    beginPhase(IngestPhase::verifying, m_records.size(), bytes);
    const QPointer<IngestRunner> self(this);
    // The records, box and flag are captured by value, so the check can go on after the runner is
    // destroyed.
    m_work
        = QtConcurrent::run(&ingestPool(), [self, records = m_records, box = m_box, flag = m_flag] {
              const CopyVerification::Outcome outcome
                  = CopyVerification::verifyNow(records, *box, *flag);
              onMainThread(
                  self, [outcome](IngestRunner *runner) { runner->finishVerifyNow(outcome); });
          });
}

void IngestRunner::finishVerifyNow(const CopyVerification::Outcome &outcome)
{
    stopTimer();
    QList<DestResult> dests = m_dests;
    CopyVerification::publish(outcome, dests);
    setDests(dests);
    // New failures are added below the run's own error lines, whereas the bad count covers this
    // check alone.
    QStringList errors = m_errors;
    for (const VerificationFailure &failure : outcome.failures)
        errors.append(failure.runLine());
    set(m_errors, errors, &IngestRunner::errorsChanged);
    set(m_badCount, int(outcome.failures.size()), &IngestRunner::badCountChanged);
    // Copies that failed drop out, so a further verifyNow() does not read them again. A cancelled
    // check gives no verdict: `verified` becomes absent and the verified count 0.
    m_records = outcome.surviving;
    set(m_cancelled, outcome.cancelled, &IngestRunner::cancelledChanged);
    set(m_verified,
        outcome.cancelled ? std::optional<bool>() : std::optional<bool>(outcome.failures.isEmpty()),
        &IngestRunner::verifiedChanged);
    set(m_verifiedCount, outcome.cancelled ? 0 : int(outcome.surviving.size()),
        &IngestRunner::verifiedCountChanged);
    set(m_phase, IngestPhase::finished, &IngestRunner::phaseChanged);
}

void IngestRunner::cancel()
{
    m_flag->setCancelled(true);
}

// Blocks the calling thread. If no work was ever started, the default-constructed future counts as
// finished and the wait returns at once.
void IngestRunner::cancelAndWait()
{
    m_flag->setCancelled(true);
    m_work.waitForFinished();
}
