// What the export sheet shows for chosen files.
//
//   export-sheet [--settings S.json] [--screen WxH] FILE...
//       Opens the folder of the files, selects their photos and prepares the sheet's targets as
//       the sheet does when it appears (videos dropped). With --settings, S.json (an export
//       settings document) is first stored as "export.last"; --screen gives the visible frame
//       the sheet sizes itself from (none: as without a screen). Prints
//       {"title","footer","button","enabled","example","files":[lines],"size":[w,h],
//        "presets":[{"name","summary"}]}: the built-in presets, then the user's.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "export/ExportPreset.h"
#include "export/ExportSheetModel.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "navigation/FolderPath.h"
#include "platform/prefs/Preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Runs the export sheet's model without opening a window and prints the texts, size and presets it
// would present as one JSON object. The command checks its arguments, stores any given settings,
// loads the folder and sets the selection before it builds the model, because the model's answers
// depend on that state. Built-in and stored presets go through the same conversion to a name and a
// summary. A constant at the end registers the command during static initialization.
QJsonObject presetJson(const ExportPreset &preset)
{
    return QJsonObject {
        { QStringLiteral("name"), preset.name },
        { QStringLiteral("summary"), ExportSheetModel::presetSummary(preset) },
    };
}

int exportSheetCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--settings"), QStringLiteral("--screen") };
    const QStringList files = positionalArguments(arguments, valued);
    if (files.isEmpty())
        return fail(QStringLiteral("export-sheet [--settings S.json] [--screen WxH] FILE..."), 2);

    // Stays empty without --screen, and sheetSize receives it that way, so a missing screen is
    // distinct from one of size 0x0.
    std::optional<QSize> screen;
    const QString screenText = optionValue(arguments, QStringLiteral("--screen"));
    if (!screenText.isEmpty()) {
        // Anchored at both ends, so "1440x900" gives QSize(1440, 900), while "1440X900", "-1x900"
        // and "1440x" end in the usage error.
        static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
        const QRegularExpressionMatch match = pattern.match(screenText);
        if (!match.hasMatch())
            return fail(QStringLiteral("--screen takes WxH"), 2);
        screen = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }

    // Standardized once here because the folder check and the match against the photos' files
    // below both compare paths as plain strings.
    QStringList paths;
    for (const QString &file : files)
        paths.append(FolderPath::standardized(absolutePath(file)));
    const QString folder = FolderPath::parent(paths.first());
    // These checks come before the state is made and the settings are stored, so a wrong file list
    // leaves "export.last" as it was.
    for (const QString &path : std::as_const(paths)) {
        if (!QFileInfo(path).isFile())
            return fail(QStringLiteral("not a file: %1").arg(path), 2);
        if (FolderPath::parent(path) != folder)
            return fail(QStringLiteral("the files must share one folder"), 2);
    }

    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    const QString settingsPath = optionValue(arguments, QStringLiteral("--settings"));
    if (!settingsPath.isEmpty()) {
        QFile file(absolutePath(settingsPath));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(settingsPath), 2);
        const std::optional<ExportSettings> settings
            = ExportSettings::fromJsonBytes(file.readAll());
        if (!settings)
            return fail(QStringLiteral("not export settings: %1").arg(settingsPath), 2);
        // Stored before the model exists, so that the model is built over these settings rather
        // than those of an earlier run.
        ExportLastSettings::save(*settings, state.preferences());
    }
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the load did not finish"));
    QSet<QUuid> selection;
    // A photo is selected when at least one of its files was named. Naming both A.CR3 and A.JPG of
    // one photo inserts the same id twice, which the set keeps once.
    for (const std::shared_ptr<Photo> &photo : state.visible()) {
        for (const QString &file : photo->files()) {
            if (paths.contains(FolderPath::standardized(file)))
                selection.insert(photo->id());
        }
    }
    state.setSelection(selection);

    // Needs the finished load and the selection set above. Declared after the state, the model is
    // also destroyed before it.
    ExportSheetModel model(state.app());
    model.prepareTargets();
    const QSize size = ExportSheetModel::sheetSize(screen);
    QJsonArray presets;
    for (const ExportPreset &preset : ExportPreset::builtIns())
        presets.append(presetJson(preset));
    for (const ExportPreset &preset : model.userPresets())
        presets.append(presetJson(preset));
    printJson(QJsonObject {
        { QStringLiteral("title"), model.title() },
        { QStringLiteral("footer"), model.footerMessage().text },
        { QStringLiteral("button"), model.buttonText() },
        { QStringLiteral("enabled"), model.canExport() },
        { QStringLiteral("example"), model.exampleFileName() },
        { QStringLiteral("files"), QJsonArray::fromStringList(model.fileListLines()) },
        { QStringLiteral("size"), QJsonArray { size.width(), size.height() } },
        { QStringLiteral("presets"), presets },
    });
    state.preferences().flush();
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("export-sheet"),
    QStringLiteral("export-sheet [--settings S.json] [--screen WxH] FILE..."), &exportSheetCommand);

} // namespace
