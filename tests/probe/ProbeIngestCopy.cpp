// The verified copies of a card import, run headless. Digests are lower-case hexadecimal.
//
//   ingest copy SRC DST... [--full-sync]
//       Copies SRC to every DST (final paths) in one read: {"hash","failures":{DST:message}};
//       "hash" is null when the copy was cancelled or the card could not be read.
//   ingest same SRC DST SIZE
//       The skip test of a file already at DST: {"same":bool}.
//   ingest run SOURCE WORK [BACKUP] [the plan's options] [--verify] [--iptc KEY=VALUE]...
//          [--cancel-after-bytes N] [--pause-after-files N]
//       Plans SOURCE as "ingest plan" does and imports it through the runner to its end; KEY is
//       an IPTC field's raw value, whose value the template writes as it is (a list field takes
//       one item). --cancel-after-bytes cancels once N bytes have been read from the card;
//       --pause-after-files holds the card's reading once N files have been read, before the
//       next one is, writes "paused" and a newline to stderr and waits there for SIGTERM. SIGTERM
//       or SIGINT stop the run as quitting the application does (the run is cancelled and waited
//       for, and what it copied goes into the import history), and the object is printed as usual:
//       {"copied","skipped","errors","cancelled","verified","verifiedCount","badCount",
//        "resultFolder","dests":[{"root","copied","skipped","failed","verifiedOK","verifyBad",
//        "verifiedDone","errors"}],"records":[{"rootIndex","dst","hash","size","srcName",
//        "historyKey"}]}
//   ingest verify RUN.json
//       Checks again the copies of a run's output (as "Verificar ahora" does): the same object.

#include "ProbeRegistry.h"

#include "ingest/CopyVerification.h"
#include "ingest/IngestRunner.h"
#include "ingest/VerifiedCopy.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSet>
#include <QSocketNotifier>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

// The plan of DIR under the plan's options in `arguments` (ProbeIngest.cpp).
std::optional<QList<PlannedFile>> ingestPlanFor(const QString &dir, const QStringList &arguments);

namespace {

// The signal half of the self-pipe that turns SIGTERM and SIGINT into a cancel of the run.
int g_stopPipe[2] = { -1, -1 };

void onStopSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[0], &byte, 1);
}

// While it lives, SIGTERM and SIGINT call `stop` on this thread's event loop.
class StopSignals final
{
public:
    explicit StopSignals(std::function<void()> stop)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_stopPipe) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_stopPipe[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [stop = std::move(stop)] {
            unsigned char byte = 0;
            while (::read(g_stopPipe[1], &byte, 1) == 1) { }
            stop();
        });
        struct sigaction action
        {
        };
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int number : { SIGTERM, SIGINT })
            ::sigaction(number, &action, nullptr);
    }
    ~StopSignals()
    {
        for (const int number : { SIGTERM, SIGINT })
            std::signal(number, SIG_DFL);
        m_notifier.reset();
        for (int &end : g_stopPipe) {
            if (end >= 0)
                ::close(end);
            end = -1;
        }
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Where the card's reading is held by --pause-after-bytes: released by a stop.
struct PauseGate
{
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;

    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return open; });
    }
};

QJsonValue optionalBool(const std::optional<bool> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject runObject(int copied, int skipped, const QStringList &errors, bool cancelled,
    const std::optional<bool> &verified, int verifiedCount, int badCount,
    const QJsonValue &resultFolder, const QList<DestResult> &dests,
    const QList<CopyRecord> &records)
{
    QJsonArray destArray;
    for (const DestResult &dest : dests)
        destArray.append(dest.toJson());
    QJsonArray recordArray;
    for (const CopyRecord &record : records)
        recordArray.append(record.toJson());
    return QJsonObject { { QStringLiteral("copied"), copied },
        { QStringLiteral("skipped"), skipped },
        { QStringLiteral("errors"), QJsonArray::fromStringList(errors) },
        { QStringLiteral("cancelled"), cancelled },
        { QStringLiteral("verified"), optionalBool(verified) },
        { QStringLiteral("verifiedCount"), verifiedCount },
        { QStringLiteral("badCount"), badCount }, { QStringLiteral("resultFolder"), resultFolder },
        { QStringLiteral("dests"), destArray }, { QStringLiteral("records"), recordArray } };
}

int copyCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, {});
    if (positional.size() < 2)
        return fail(QStringLiteral("usage: ingest copy SRC DST... [--full-sync]"), 2);
    IngestProgressBox progress;
    const IngestCancel cancel;
    const CopyOutcome outcome
        = VerifiedCopy::copyToDestinations(positional.at(0), positional.mid(1), progress, cancel,
            hasFlag(arguments, QStringLiteral("--full-sync")) ? CopySync::full : CopySync::normal);
    QJsonObject failures;
    for (auto it = outcome.failures.cbegin(); it != outcome.failures.cend(); ++it)
        failures.insert(it.key(), it.value());
    printJson(
        QJsonObject { { QStringLiteral("hash"),
                          outcome.hash ? QJsonValue(QString::fromLatin1(outcome.hash->toHex()))
                                       : QJsonValue(QJsonValue::Null) },
            { QStringLiteral("failures"), failures } });
    return 0;
}

int sameCommand(const QStringList &arguments)
{
    bool ok = false;
    const qint64 size = arguments.value(2).toLongLong(&ok);
    if (arguments.size() != 3 || !ok)
        return fail(QStringLiteral("usage: ingest same SRC DST SIZE"), 2);
    printJson(QJsonObject { { QStringLiteral("same"),
        VerifiedCopy::alreadyCopied(arguments.at(0), arguments.at(1), size) } });
    return 0;
}

std::optional<ImportTemplate> templateOf(const QStringList &arguments, QString *error)
{
    IPTCData data;
    bool any = false;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--iptc"))
            continue;
        const QString pair = arguments.at(i + 1);
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const std::optional<IPTCKey> key = IPTCKeys::fromRaw(pair.left(equals));
        if (equals < 0 || !key) {
            *error = QStringLiteral("not an IPTC field: ") + pair;
            return std::nullopt;
        }
        if (IPTCKeys::isList(*key))
            data.setList(*key, data.listValue(*key) + QStringList { pair.mid(equals + 1) });
        else
            data.setText(*key, pair.mid(equals + 1));
        any = true;
    }
    if (!any)
        return std::nullopt;
    return ImportTemplate::replacingWith(data);
}

int runCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--structure"), QStringLiteral("--session"),
        QStringLiteral("--pattern"), QStringLiteral("--start"), QStringLiteral("--digits"),
        QStringLiteral("--iptc"), QStringLiteral("--cancel-after-bytes"),
        QStringLiteral("--pause-after-files") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() < 2 || positional.size() > 3)
        return fail(QStringLiteral("usage: ingest run SOURCE WORK [BACKUP] [plan options] "
                                   "[--verify] [--iptc KEY=VALUE]... [--cancel-after-bytes N] "
                                   "[--pause-after-files N]"),
            2);
    const std::optional<QList<PlannedFile>> plan = ingestPlanFor(positional.at(0), arguments);
    if (!plan)
        return fail(QStringLiteral("the plan's options do not read"), 2);
    QString error;
    const std::optional<ImportTemplate> iptcTemplate = templateOf(arguments, &error);
    if (!error.isEmpty())
        return fail(error, 2);

    IngestRunner runner;
    const auto gate = std::make_shared<PauseGate>();
    const StopSignals stopSignals([&runner, gate] {
        runner.cancel();
        gate->release();
    });
    if (arguments.contains(QStringLiteral("--cancel-after-bytes"))) {
        const qint64 limit
            = optionValue(arguments, QStringLiteral("--cancel-after-bytes")).toLongLong();
        // Bytes read from the card so far: the furthest offset reached in each file.
        auto reached = std::make_shared<QHash<QString, qint64>>();
        auto mutex = std::make_shared<std::mutex>();
        VerifiedCopy::setFaultForTesting(
            [&runner, limit, reached, mutex](CopyStep step, const QString &path, qint64 offset) {
                if (step != CopyStep::readSource)
                    return 0;
                std::lock_guard lock(*mutex);
                (*reached)[path] = qMax(reached->value(path), offset);
                qint64 total = 0;
                for (const qint64 bytes : std::as_const(*reached))
                    total += bytes;
                if (total >= limit)
                    runner.cancel();
                return 0;
            });
    } else if (arguments.contains(QStringLiteral("--pause-after-files"))) {
        const qsizetype files
            = optionValue(arguments, QStringLiteral("--pause-after-files")).toLongLong();
        // The card files whose reading has begun; the hook runs on the run's one reading thread.
        auto begun = std::make_shared<QSet<QString>>();
        VerifiedCopy::setFaultForTesting(
            [files, begun, gate](CopyStep step, const QString &path, qint64) {
                if (step != CopyStep::readSource || begun->contains(path))
                    return 0;
                if (begun->size() == files) {
                    const char line[] = "paused\n";
                    [[maybe_unused]] const ssize_t written
                        = ::write(STDERR_FILENO, line, sizeof line - 1);
                    gate->wait();
                }
                begun->insert(path);
                return 0;
            });
    }
    QEventLoop loop;
    QStringList destinations;
    for (const QString &destination : positional.mid(1))
        destinations.append(QFileInfo(destination).absoluteFilePath());
    runner.start(*plan, destinations, hasFlag(arguments, QStringLiteral("--verify")), iptcTemplate,
        [&loop] { loop.quit(); });
    loop.exec();
    VerifiedCopy::setFaultForTesting({});
    const std::optional<QString> folder = runner.resultFolder();
    printJson(runObject(runner.copied(), runner.skipped(), runner.errors(), runner.cancelled(),
        runner.verified(), runner.verifiedCount(), runner.badCount(),
        folder ? QJsonValue(*folder) : QJsonValue(QJsonValue::Null), runner.dests(),
        runner.records()));
    return 0;
}

int verifyCommand(const QStringList &arguments)
{
    QFile file(arguments.value(0));
    if (arguments.size() != 1 || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("usage: ingest verify RUN.json"), 2);
    const QJsonObject run = QJsonDocument::fromJson(file.readAll()).object();
    QList<CopyRecord> records;
    const QJsonArray recordArray = run.value(QStringLiteral("records")).toArray();
    for (const QJsonValue &record : recordArray)
        records.append(CopyRecord::fromJson(record.toObject()));
    QList<DestResult> dests;
    const QJsonArray destArray = run.value(QStringLiteral("dests")).toArray();
    for (const QJsonValue &dest : destArray) {
        dests.append(DestResult::fromJson(dest.toObject()));
        dests.last().id = int(dests.size() - 1);
    }
    QStringList errors;
    const QJsonArray errorArray = run.value(QStringLiteral("errors")).toArray();
    for (const QJsonValue &line : errorArray)
        errors.append(line.toString());

    IngestProgressBox progress;
    const IngestCancel cancel;
    const CopyVerification::Outcome outcome
        = CopyVerification::verifyNow(records, progress, cancel);
    CopyVerification::publish(outcome, dests);
    for (const VerificationFailure &failure : outcome.failures)
        errors.append(failure.runLine());
    printJson(runObject(run.value(QStringLiteral("copied")).toInt(),
        run.value(QStringLiteral("skipped")).toInt(), errors, outcome.cancelled,
        outcome.cancelled ? std::optional<bool>() : std::optional<bool>(outcome.failures.isEmpty()),
        outcome.cancelled ? 0 : int(outcome.surviving.size()), int(outcome.failures.size()),
        run.value(QStringLiteral("resultFolder")), dests, outcome.surviving));
    return 0;
}

} // namespace

// The verbs of this file; nothing when `action` is not one of them.
std::optional<int> ingestCopyCommand(const QString &action, const QStringList &arguments)
{
    if (action == QLatin1String("copy"))
        return copyCommand(arguments);
    if (action == QLatin1String("same"))
        return sameCommand(arguments);
    if (action == QLatin1String("run"))
        return runCommand(arguments);
    if (action == QLatin1String("verify"))
        return verifyCommand(arguments);
    return std::nullopt;
}
