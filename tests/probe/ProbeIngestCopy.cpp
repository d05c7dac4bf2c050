// The verified copies of a card import, run headless. Digests are lower-case hexadecimal.
//
//   ingest copy SRC DST... [--full-sync]
//       Copies SRC to every DST (final paths) in one read: {"hash","failures":{DST:message}};
//       "hash" is null when the copy was cancelled or the card could not be read.
//   ingest same SRC DST SIZE
//       The skip test of a file already at DST: {"same":bool}.
//   ingest run SOURCE WORK [BACKUP] [the plan's options] [--verify] [--iptc KEY=VALUE]...
//          [--cancel-after-bytes N]
//       Plans SOURCE as "ingest plan" does and imports it through the runner to its end; KEY is
//       an IPTC field's raw value, whose value the template writes as it is (a list field takes
//       one item). --cancel-after-bytes cancels once N bytes have been read from the card:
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

#include <mutex>

// The plan of DIR under the plan's options in `arguments` (ProbeIngest.cpp).
std::optional<QList<PlannedFile>> ingestPlanFor(const QString &dir, const QStringList &arguments);

namespace {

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
        QStringLiteral("--iptc"), QStringLiteral("--cancel-after-bytes") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() < 2 || positional.size() > 3)
        return fail(QStringLiteral("usage: ingest run SOURCE WORK [BACKUP] [plan options] "
                                   "[--verify] [--iptc KEY=VALUE]... [--cancel-after-bytes N]"),
            2);
    const std::optional<QList<PlannedFile>> plan = ingestPlanFor(positional.at(0), arguments);
    if (!plan)
        return fail(QStringLiteral("the plan's options do not read"), 2);
    QString error;
    const std::optional<ImportTemplate> iptcTemplate = templateOf(arguments, &error);
    if (!error.isEmpty())
        return fail(error, 2);

    IngestRunner runner;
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
