// The export run, the metadata of copies and the stored presets.
//
//   export [--settings S.json] [--start N] [--cancel-after K] [--hold-at-write K] FILE...
//       Exports the files as the export sheet would (one item per FILE: its folder, date and
//       camera model from its metadata, counter N + i, an IPTC target of the file) and prints
//       {"total","done","workers","written":[...],"skipped","errors":[...],"bytes","cancelled",
//       "folders":[...],"items":[...]} once the run has finished. --cancel-after K raises the
//       cancel flag once K copies are finished. --hold-at-write K stops each file write from
//       the K-th on (counted from 1) once its temporary file is whole, before its rename,
//       printing {"holding": TEMPORARY} at the first: a test kills the probe there.
//   export-meta FILE [--settings S.json]
//       Prints the property dictionary every copy of FILE carries.
//   export-presets builtins | load | save FILE
//       Prints [{"id","name","builtIn","settings"}]: the built-in presets, the user's stored
//       ones, or the stored ones after saving FILE (a JSON array of presets) as the user list.
//   export-last [load | save FILE]
//       Prints the settings the export sheet starts from, after storing FILE's when saving.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "export/ExportPreset.h"
#include "export/ExportRunner.h"
#include "marks/FileKinds.h"
#include "model/PhotoMeta.h"
#include "platform/files/AtomicFile.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

std::optional<QByteArray> fileBytes(const QString &path)
{
    QFile file(absolutePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(16 * 1024 * 1024);
}

// The settings of --settings, the defaults without it; nothing when they do not decode.
std::optional<ExportSettings> settingsArgument(const QStringList &arguments)
{
    const QString path = optionValue(arguments, QStringLiteral("--settings"));
    if (path.isEmpty())
        return ExportSettings();
    const std::optional<QByteArray> bytes = fileBytes(path);
    return bytes ? ExportSettings::fromJsonBytes(*bytes) : std::nullopt;
}

ExportItem itemFor(const QString &argument, qint64 seq, const ExportSettings &settings)
{
    const QFileInfo info(absolutePath(argument));
    const PhotoMeta meta = PhotoMeta::read(info.absoluteFilePath());
    ExportItem item;
    item.source = info.absoluteFilePath();
    item.isRaw = FileKinds::rawExtensions().contains(info.suffix().toLower());
    item.originalBase = info.completeBaseName();
    item.folder = info.absolutePath();
    item.values.date
        = meta.date.value_or(info.birthTime().isValid() ? info.birthTime() : info.lastModified());
    item.values.seq = seq;
    item.values.digits = settings.digits;
    item.values.camera = meta.model;
    item.values.original = item.originalBase;
    item.values.folder = Workspace::displayName(item.folder);
    item.iptcTarget = IPTCTarget { { item.source }, item.source };
    return item;
}

QJsonArray texts(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

int exportCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--settings"), QStringLiteral("--start"),
        QStringLiteral("--cancel-after"), QStringLiteral("--hold-at-write") };
    const QStringList files = positionalArguments(arguments, valued);
    if (hasFlag(arguments, QStringLiteral("--hold-at-write"))) {
        const qint64 from = optionValue(arguments, QStringLiteral("--hold-at-write")).toLongLong();
        auto writes = std::make_shared<std::atomic<qint64>>(0);
        AtomicFile::setBeforeRenameHookForTesting([from, writes](const QString &temporary) {
            if (++*writes >= from)
                holdForever(temporary);
            return true;
        });
    }
    const std::optional<ExportSettings> settings = settingsArgument(arguments);
    if (!settings)
        return fail(QStringLiteral("the settings do not decode"));
    const qint64 start
        = optionValue(arguments, QStringLiteral("--start"), QString::number(settings->start))
              .toLongLong();
    QList<ExportItem> items;
    for (qsizetype i = 0; i < files.size(); ++i)
        items.append(itemFor(files.at(i), start + i, *settings));

    ExportRunner runner;
    if (hasFlag(arguments, QStringLiteral("--cancel-after"))) {
        const qint64 after = optionValue(arguments, QStringLiteral("--cancel-after")).toLongLong();
        runner.setJobFinishedHook([after](qint64 finished, CancelFlag &flag) {
            if (finished >= after)
                flag.setCancelled(true);
        });
    }
    QEventLoop loop;
    QList<qint64> exportedItems;
    runner.start(items, *settings, [&](const QList<qint64> &indexes) {
        exportedItems = indexes;
        loop.quit();
    });
    loop.exec();
    std::sort(exportedItems.begin(), exportedItems.end());
    QJsonArray itemArray;
    for (const qint64 index : std::as_const(exportedItems))
        itemArray.append(index);
    printJson(QJsonObject {
        { QStringLiteral("total"), runner.total() },
        { QStringLiteral("done"), runner.done() },
        { QStringLiteral("workers"), runner.workers() },
        { QStringLiteral("written"), texts(runner.written()) },
        { QStringLiteral("skipped"), runner.skipped() },
        { QStringLiteral("errors"), texts(runner.errors()) },
        { QStringLiteral("bytes"), runner.bytes() },
        { QStringLiteral("cancelled"), runner.cancelled() },
        { QStringLiteral("folders"), texts(runner.folders()) },
        { QStringLiteral("items"), itemArray },
    });
    return 0;
}

int exportMetaCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(arguments, { QStringLiteral("--settings") });
    if (files.size() != 1)
        return fail(QStringLiteral("usage: export-meta FILE [--settings S.json]"), 2);
    const std::optional<ExportSettings> settings = settingsArgument(arguments);
    if (!settings)
        return fail(QStringLiteral("the settings do not decode"));
    const ExportItem item = itemFor(files.first(), settings->start, *settings);
    printJson(QJsonObject::fromVariantMap(ExportRunner::outputProperties(item, *settings)));
    return 0;
}

QJsonArray presetArray(const QList<ExportPreset> &presets)
{
    QJsonArray array;
    for (const ExportPreset &preset : presets)
        array.append(preset.toJson());
    return array;
}

int exportPresetsCommand(const QStringList &arguments)
{
    const QString verb = arguments.value(0);
    Preferences &preferences = Preferences::shared();
    if (verb == QLatin1String("builtins")) {
        printJson(presetArray(ExportPreset::builtIns()));
        return 0;
    }
    if (verb == QLatin1String("load")) {
        printJson(presetArray(ExportPreset::loadAll(preferences)));
        return 0;
    }
    if (verb == QLatin1String("save") && arguments.size() == 2) {
        const std::optional<QByteArray> bytes = fileBytes(arguments.at(1));
        const QJsonDocument document = QJsonDocument::fromJson(bytes.value_or(QByteArray()));
        if (!document.isArray())
            return fail(QStringLiteral("FILE holds no JSON array"));
        QList<ExportPreset> presets;
        for (const QJsonValue &element : document.array()) {
            const std::optional<ExportPreset> preset = ExportPreset::fromJson(element);
            if (!preset)
                return fail(QStringLiteral("a preset does not decode"));
            presets.append(*preset);
        }
        ExportPreset::saveAll(presets, preferences);
        preferences.flush();
        printJson(presetArray(ExportPreset::loadAll(preferences)));
        return 0;
    }
    return fail(QStringLiteral("usage: export-presets builtins | load | save FILE"), 2);
}

int exportLastCommand(const QStringList &arguments)
{
    Preferences &preferences = Preferences::shared();
    const QString verb = arguments.value(0, QStringLiteral("load"));
    if (verb == QLatin1String("save") && arguments.size() == 2) {
        const std::optional<QByteArray> bytes = fileBytes(arguments.at(1));
        const std::optional<ExportSettings> settings
            = bytes ? ExportSettings::fromJsonBytes(*bytes) : std::nullopt;
        if (!settings)
            return fail(QStringLiteral("the settings do not decode"));
        ExportLastSettings::save(*settings, preferences);
        preferences.flush();
    } else if (verb != QLatin1String("load")) {
        return fail(QStringLiteral("usage: export-last [load | save FILE]"), 2);
    }
    printJson(ExportLastSettings::load(preferences).toJson());
    return 0;
}

const bool registeredExport = registerProbeCommand(QStringLiteral("export"),
    QStringLiteral("export [--settings S.json] [--start N] [--cancel-after K] [--hold-at-write K] "
                   "FILE..."),
    &exportCommand);
const bool registeredMeta = registerProbeCommand(QStringLiteral("export-meta"),
    QStringLiteral("export-meta FILE [--settings S.json]"), &exportMetaCommand);
const bool registeredPresets = registerProbeCommand(QStringLiteral("export-presets"),
    QStringLiteral("export-presets builtins | load | save FILE"), &exportPresetsCommand);
const bool registeredLast = registerProbeCommand(QStringLiteral("export-last"),
    QStringLiteral("export-last [load | save FILE]"), &exportLastCommand);

} // namespace
