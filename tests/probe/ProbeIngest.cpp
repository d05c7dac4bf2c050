// Card import: the cards among the mounted volumes, the scan of a card, the plan of its copies
// and the import history. Dates are seconds since 1970-01-01 00:00:00 UTC.
//
//   cards [--mountinfo FILE] [--fstab FILE] [--utab FILE] [--home DIR]
//       The cards among the user volumes of the mount table (the process's own by default,
//       then with UDisks' labels): [{"root","name"}].
//   ingest scan DIR [--no-video]
//       [{"path","size","date","camera","groupKey","isVideo","historyKey"}] in scan order;
//       "camera" is null when the file records none.
//   ingest plan DIR [--structure S] [--session T] [--pattern JSON | --no-rename] [--start N]
//          [--digits N] [--skip-imported] [--no-video]
//       The plan of the scanned DIR against the environment's import history:
//       [{"src","relPath","size","historyKey"}]. Structure "none" and the default pattern, start
//       1 and width 4 unless given.
//   ingest history [add KEY... | remove KEY... | clear]
//       Changes the environment's import history, then prints its keys, sorted.

#include "ProbeRegistry.h"

#include "ingest/CardVolumes.h"
#include "ingest/ImportHistory.h"
#include "ingest/IngestPlan.h"
#include "ingest/IngestScan.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

// These declarations stand outside the unnamed namespace because the functions are defined in
// other files. Inside it they would name different functions, local to this file, and the program
// would not link.
int ingestSheetSizeCommand(const QStringList &arguments); // ProbeIngestSheet.cpp
int ingestSheetCommand(const QStringList &arguments); // ProbeIngestSheet.cpp
// The verbs of ProbeIngestCopy.cpp: copy, same, run and verify.
std::optional<int> ingestCopyCommand(const QString &action, const QStringList &arguments);

namespace {

// Returns the bytes of a file, or an empty array if the path is empty or the file cannot be
// opened. An option that was left out thus acts like an empty file, and a wrong path looks the
// same as an empty one.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return path.isEmpty() || !file.open(QIODevice::ReadOnly) ? QByteArray() : file.readAll();
}

int cardsCommand(const QStringList &arguments)
{
    const QString table = optionValue(arguments, QStringLiteral("--mountinfo"));
    QList<Volume> volumes;
    // --mountinfo decides between the real system and a prepared table. Without it the other
    // options are not read at all.
    if (table.isEmpty()) {
        volumes = currentUserVolumes();
    } else {
        const QString home = optionValue(arguments, QStringLiteral("--home"));
        // The table is passed in as bytes, so card detection can be tried with any set of mounts
        // without mounting anything. The home directory falls back to that of the user running the
        // command.
        volumes = VolumeMonitor::userVolumes(readWhole(table),
            readWhole(optionValue(arguments, QStringLiteral("--fstab"))),
            readWhole(optionValue(arguments, QStringLiteral("--utab"))),
            home.isEmpty() ? QDir::homePath() : home);
    }
    const QList<Volume> found = cardVolumes(volumes);
    QJsonArray cards;
    for (const Volume &card : found) {
        // The name is worked out from the full list of volumes, not just from the cards found.
        cards.append(QJsonObject { { QStringLiteral("root"), card.mountPoint },
            { QStringLiteral("name"), volumeDisplayName(card.mountPoint, volumes) } });
    }
    printJson(cards);
    return 0;
}

// Converts to seconds and keeps the milliseconds as a fraction: 1500 ms after the epoch gives 1.5.
// Dates before 1970 are negative.
double epochSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

// Shared by scan and plan, so --no-video means the same in both and a plan covers the files that a
// scan with the same flag lists.
IngestVideo videoOption(const QStringList &arguments)
{
    return hasFlag(arguments, QStringLiteral("--no-video")) ? IngestVideo::leaveOut
                                                            : IngestVideo::include;
}

int scanCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, {});
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: ingest scan DIR [--no-video]"), 2);
    // The items are printed in the order of this list without sorting, as that order is part of
    // what the command shows.
    const QList<IngestItem> scanned = scanIngestItems(positional.at(0), videoOption(arguments));
    QJsonArray items;
    for (const IngestItem &item : scanned) {
        items.append(QJsonObject {
            { QStringLiteral("path"), item.url },
            { QStringLiteral("size"), item.size },
            { QStringLiteral("date"), epochSeconds(item.date) },
            { QStringLiteral("camera"),
                item.camera ? QJsonValue(*item.camera) : QJsonValue(QJsonValue::Null) },
            { QStringLiteral("groupKey"), item.groupKey },
            { QStringLiteral("isVideo"), item.isVideo },
            { QStringLiteral("historyKey"), item.historyKey() },
        });
    }
    printJson(items);
    return 0;
}

// Reads a whole number with three outcomes: the fallback if the option is absent, the value if it
// reads, and nothing if it is there but does not read. Callers can therefore refuse a bad number
// and never mistake it for the default.
std::optional<qint64> integerOption(
    const QStringList &arguments, const QString &name, qint64 fallback)
{
    // Tests for the name and not for empty text, so an option that is given with an empty value is
    // an error and does not quietly become the fallback.
    if (!arguments.contains(name))
        return fallback;
    bool ok = false;
    const qint64 value = optionValue(arguments, name).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The plan's options in `arguments`; nothing when one does not read.
std::optional<IngestOptions> optionsOf(const QStringList &arguments)
{
    IngestOptions options;
    // An absent --structure is read as the text "none", so the default passes through the same
    // conversion as a given value.
    const std::optional<IngestStructure> structure = IngestStructures::fromRaw(
        optionValue(arguments, QStringLiteral("--structure"), QStringLiteral("none")));
    const std::optional<qint64> start = integerOption(arguments, QStringLiteral("--start"), 1);
    const std::optional<qint64> digits = integerOption(arguments, QStringLiteral("--digits"), 4);
    // Checked together before any value is used, because reading an empty optional with * is
    // undefined.
    if (!structure || !start || !digits)
        return std::nullopt;
    options.structure = *structure;
    options.start = *start;
    options.digits = *digits;
    options.session = optionValue(arguments, QStringLiteral("--session"));
    options.rename = !hasFlag(arguments, QStringLiteral("--no-rename"));
    // The pattern is replaced only if the option is there; otherwise the one that IngestOptions
    // starts with stays in place. Text that does not read as a pattern rejects all the options.
    if (arguments.contains(QStringLiteral("--pattern"))) {
        const std::optional<NamePattern> pattern
            = NamePattern::fromJSON(optionValue(arguments, QStringLiteral("--pattern")));
        if (!pattern)
            return std::nullopt;
        options.pattern = *pattern;
    }
    options.skipImported = hasFlag(arguments, QStringLiteral("--skip-imported"));
    return options;
}

// The plan of the scanned DIR against the environment's import history, under the plan's
// options in `arguments`; nothing when one does not read.
std::optional<QList<PlannedFile>> planOf(const QString &dir, const QStringList &arguments)
{
    // The options are read before the scan, so a bad one is refused without going through the card
    // first.
    const std::optional<IngestOptions> options = optionsOf(arguments);
    if (!options)
        return std::nullopt;
    const QList<IngestItem> items = scanIngestItems(dir, videoOption(arguments));
    // The history is loaded on each call, so a plan takes in keys that were added just before.
    return planIngest(items, *options, ImportHistory::load());
}

int planCommand(const QStringList &arguments)
{
    // Every option followed by a value has to be in this list, or its value would be taken for a
    // second DIR. A new option of that kind belongs both here and in the usage text.
    const QStringList valued { QStringLiteral("--structure"), QStringLiteral("--session"),
        QStringLiteral("--pattern"), QStringLiteral("--start"), QStringLiteral("--digits") };
    const QStringList positional = positionalArguments(arguments, valued);
    const QString usage = QStringLiteral(
        "usage: ingest plan DIR [--structure S] [--session T] [--pattern JSON | --no-rename] "
        "[--start N] [--digits N] [--skip-imported] [--no-video]");
    if (positional.size() != 1)
        return fail(usage, 2);
    const std::optional<QList<PlannedFile>> planned = planOf(positional.at(0), arguments);
    // No plan at all means that an option did not read and gives status 2. A plan without files is
    // a normal result, printed as an empty array with status 0.
    if (!planned)
        return fail(
            QStringLiteral("--structure, --start, --digits or the pattern does not read"), 2);
    QJsonArray plan;
    for (const PlannedFile &file : *planned) {
        plan.append(QJsonObject { { QStringLiteral("src"), file.src },
            { QStringLiteral("relPath"), file.relPath }, { QStringLiteral("size"), file.size },
            { QStringLiteral("historyKey"), file.historyKey } });
    }
    printJson(plan);
    return 0;
}

int historyCommand(const QStringList &arguments)
{
    // Without arguments both the action and the keys are empty. No branch applies then, and the
    // command only lists the history.
    const QString action = arguments.value(0);
    const QStringList keys = arguments.mid(1);
    // add and remove need at least one key, while clear accepts none. A form that breaks this
    // falls through to the last branch, so "clear KEY" shows the usage text and deletes nothing.
    if (action == QLatin1String("add") && !keys.isEmpty())
        ImportHistory::add(keys);
    else if (action == QLatin1String("remove") && !keys.isEmpty())
        ImportHistory::remove(keys);
    else if (action == QLatin1String("clear") && keys.isEmpty()) {
        // If clearing fails, the command ends with 1 and prints no list.
        if (!ImportHistory::clear())
            return fail(QStringLiteral("No se pudo borrar el historial"), 1);
    } else if (!arguments.isEmpty())
        return fail(
            QStringLiteral("usage: ingest history [add KEY... | remove KEY... | clear]"), 2);
    // Loaded again after the change, so the output shows what was stored and not merely what was
    // asked for.
    const QSet<QString> loaded = ImportHistory::load();
    QStringList sorted(loaded.cbegin(), loaded.cend());
    // A QSet has no fixed order and can differ from run to run. Sorting makes the output
    // comparable.
    std::sort(sorted.begin(), sorted.end());
    printJson(QJsonArray::fromStringList(sorted));
    return 0;
}

// Picks the subcommand by its first word and passes on the rest, so each one sees its own
// arguments from index 0. A missing word gives an empty action and ends in the usage text.
int ingestCommand(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    if (action == QLatin1String("scan"))
        return scanCommand(arguments.mid(1));
    if (action == QLatin1String("plan"))
        return planCommand(arguments.mid(1));
    if (action == QLatin1String("history"))
        return historyCommand(arguments.mid(1));
    if (action == QLatin1String("sheetsize"))
        return ingestSheetSizeCommand(arguments.mid(1));
    if (action == QLatin1String("sheet"))
        return ingestSheetCommand(arguments.mid(1));
    // An empty result means that the verb is not one of those either, and the usage text follows.
    // The condition tests whether a status is present, not its value, so a successful status of 0
    // is returned as well.
    if (const std::optional<int> status = ingestCopyCommand(action, arguments.mid(1)))
        return *status;
    return fail(
        QStringLiteral("usage: ingest scan|plan|history|sheetsize|sheet|copy|same|run|verify ..."),
        2);
}

// Registers cards and then ingest during initialisation. The subcommands are not registered one by
// one; ingestCommand() finds them.
const bool registered = registerProbeCommand(QStringLiteral("cards"),
                            QStringLiteral("cards [--mountinfo FILE] [--fstab FILE] [--utab FILE] "
                                           "[--home DIR]"),
                            &cardsCommand)
    && registerProbeCommand(QStringLiteral("ingest"),
        QStringLiteral(
            "ingest scan DIR [--no-video] | ingest plan DIR [--structure S] "
            "[--session T] [--pattern JSON | --no-rename] [--start N] [--digits N] "
            "[--skip-imported] [--no-video] | ingest history [add KEY... | "
            "remove KEY... | clear] | ingest sheetsize [WxH] | ingest sheet SOURCE [--dest DIR] "
            "[--backup DIR] [plan options] [--no-verify]"),
        &ingestCommand);

} // namespace

// planOf() is local to this file through the unnamed namespace. This function passes the call on,
// so that other files get the same plan as "ingest plan" for the same arguments, or nothing if an
// option does not read.
std::optional<QList<PlannedFile>> ingestPlanFor(const QString &dir, const QStringList &arguments)
{
    return planOf(dir, arguments);
}

// Gives other files the same reading of the plan options, with the same defaults and refusals,
// without scanning a directory.
std::optional<IngestOptions> ingestPlanOptions(const QStringList &arguments)
{
    return optionsOf(arguments);
}
