// The rename sheet's preview without its window:
//
//   renamerows DIR [--photos FILE,...] [--name TEXT]
//       Opens the folder, selects the photos of the named files (every photo without --photos)
//       and builds the sheet's rows from the stored "rename.*" settings and the typed name (the
//       folder's name unless --name); prints {"title","rows":[{"oldName","newName","oldExts",
//       "newExts","changed","problem"}],"footer":text|null,"button","enabled"}.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "fileops/RenameSheetModel.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace {

// Previews a rename for a real folder: the folder is loaded into a CoreState made for this one
// call, the file names from the command line become a selection of photo ids, and RenameSheetModel
// works out the rows from that state. The order matters, because the model is built on the state
// and so the load and the selection have to be in place first, and its rows are read only once it
// reports its folders as listed. The command itself only reads the model's answers and prints
// them.
constexpr int kWaitMs = 600000;

QJsonObject rowJson(const RenameRow &row)
{
    // A row without a problem prints null for it, so the key is present in both cases.
    return QJsonObject {
        { QStringLiteral("oldName"), row.oldName },
        { QStringLiteral("newName"), row.newName },
        { QStringLiteral("oldExts"), QJsonArray::fromStringList(row.oldExts) },
        { QStringLiteral("newExts"), QJsonArray::fromStringList(row.newExts) },
        { QStringLiteral("changed"), row.changed },
        { QStringLiteral("problem"), row.problem ? QJsonValue(*row.problem) : QJsonValue() },
    };
}

int renameRowsCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--photos"), QStringLiteral("--name") };
    const QStringList positional = positionalArguments(arguments, valued);
    // Status 2 marks arguments that cannot be used; a load or listing that does not finish returns
    // fail's default of 1.
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: renamerows DIR [--photos FILE,...] [--name TEXT]"), 2);
    const QString folder = absolutePath(positional.at(0));
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, folder, false))
        return fail(QStringLiteral("the load did not finish"));

    QStringList wanted;
    const QString photos = optionValue(arguments, QStringLiteral("--photos"));
    // Only the last path component is kept, so "a/X.JPG,,Y.JPG" gives X.JPG and Y.JPG, and the
    // comparison below is case-sensitive.
    for (const QString &name : photos.split(QLatin1Char(','), Qt::SkipEmptyParts))
        wanted.append(QFileInfo(name).fileName());
    QSet<QUuid> selection;
    for (const std::shared_ptr<Photo> &photo : state.visible()) {
        QStringList files = photo->files();
        // The sidecar joins the list so that a photo can also be picked by its sidecar's name.
        files.append(photo->sidecarURL());
        const bool named = std::any_of(files.cbegin(), files.cend(),
            [&wanted](const QString &file) { return wanted.contains(QFileInfo(file).fileName()); });
        if (wanted.isEmpty() || named)
            selection.insert(photo->id());
    }
    // One matching name is enough to go on; the error is for a list that matches no visible photo.
    if (!wanted.isEmpty() && selection.isEmpty())
        return fail(QStringLiteral("no photo has the files %1").arg(photos), 2);
    state.setSelection(selection);

    RenameSheetModel sheet(state);
    // The model may be listed as soon as it is built; waiting then would last until the timer.
    if (!sheet.isListed()) {
        QEventLoop loop;
        QObject::connect(&sheet, &RenameSheetModel::listed, &loop, &QEventLoop::quit);
        // The timer, ten minutes, ends the loop just as the signal does, so isListed() is asked
        // again afterwards to tell the two apart.
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!sheet.isListed())
        return fail(QStringLiteral("the folders were not listed"));
    // Testing for the flag keeps an empty typed name apart from no --name at all, which leaves the
    // model's own name.
    if (hasFlag(arguments, QStringLiteral("--name")))
        sheet.setSimpleName(optionValue(arguments, QStringLiteral("--name")));

    QJsonArray rows;
    for (const RenameRow &row : sheet.rows())
        rows.append(rowJson(row));
    const std::optional<RenameSheetModel::FooterMessage> footer = sheet.footerMessage();
    printJson(QJsonObject {
        { QStringLiteral("title"), sheet.title() },
        { QStringLiteral("rows"), rows },
        { QStringLiteral("footer"), footer ? QJsonValue(footer->text) : QJsonValue() },
        { QStringLiteral("button"), sheet.buttonText() },
        { QStringLiteral("enabled"), sheet.canRename() },
    });
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("renamerows"),
    QStringLiteral("renamerows DIR [--photos FILE,...] [--name TEXT]"), &renameRowsCommand);

} // namespace
