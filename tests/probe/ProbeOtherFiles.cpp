// The folder's other files, as the grid lists and opens them.
//
//   otherfiles DIR
//       {"files":[names],"kinds":[badges],"info":[lines]} in listing order.
//   isprogram PATH...
//       [{"path","program"}]: whether each file counts as a program (never opened).
//   open-other PATH
//       Opens the file as a double click on its cell does; {"program","toast"}.
//   transfer-files copy|move DEST PATH...
//       Copies or moves the files into DEST under free names; {"toast"}.
//   rename-other PATH NEWNAME
//       Renames the file as the rename alert answered with NEWNAME does; {"toast","name"}, the
//       name the file has afterwards.
//   dropmove FROM TO
//       Whether dropping the dragged file FROM on the folder TO moves it rather than copies it
//       (the same file system, no key held); {"move"}.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "fileops/DragOut.h"
#include "fileops/DragState.h"
#include "fileops/FileOpsState.h"
#include "fileops/OtherFiles.h"
#include "model/CoreState.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/ProgramFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>

namespace {

int otherFilesCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: otherfiles DIR"), 2);
    QJsonArray files;
    QJsonArray kinds;
    QJsonArray info;
    for (const QString &file : OtherFiles::list(absolutePath(arguments.first()))) {
        files.append(QFileInfo(file).fileName());
        kinds.append(OtherFiles::kind(file));
        info.append(OtherFiles::info(file));
    }
    printJson(QJsonObject { { QStringLiteral("files"), files }, { QStringLiteral("kinds"), kinds },
        { QStringLiteral("info"), info } });
    return 0;
}

int isProgramCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return fail(QStringLiteral("usage: isprogram PATH..."), 2);
    QJsonArray answers;
    for (const QString &path : arguments) {
        answers.append(QJsonObject { { QStringLiteral("path"), path },
            { QStringLiteral("program"), ProgramFile::isProgram(absolutePath(path)) } });
    }
    printJson(answers);
    return 0;
}

// Runs the event loop until the work handed to the thread pool and its answers are done.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

int openOtherCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: open-other PATH"), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    state.fileOps().openOtherFile(absolutePath(arguments.first()));
    settle();
    const QString toast = state.toast() ? state.toast()->message : QString();
    printJson(QJsonObject {
        { QStringLiteral("program"), !toast.isEmpty() }, { QStringLiteral("toast"), toast } });
    return 0;
}

int transferFilesCommand(const QStringList &arguments)
{
    if (arguments.size() < 3
        || (arguments.first() != QLatin1String("copy")
            && arguments.first() != QLatin1String("move")))
        return fail(QStringLiteral("usage: transfer-files copy|move DEST PATH..."), 2);
    QStringList files;
    for (const QString &path : arguments.mid(2))
        files.append(absolutePath(path));
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    state.fileOps().transferFiles(
        files, absolutePath(arguments.at(1)), arguments.first() == QLatin1String("move"));
    settle();
    printJson(QJsonObject {
        { QStringLiteral("toast"), state.toast() ? state.toast()->message : QString() } });
    return 0;
}

int renameOtherCommand(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("usage: rename-other PATH NEWNAME"), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    const QString file = absolutePath(arguments.first());
    state.setSelectedFolderCell(file);
    state.fileOps().renameOtherFile(file, arguments.at(1));
    settle();
    printJson(QJsonObject {
        { QStringLiteral("toast"), state.toast() ? state.toast()->message : QString() },
        { QStringLiteral("name"),
            QFileInfo(state.selectedFolderCell().value_or(file)).fileName() } });
    return 0;
}

int dropMoveCommand(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("usage: dropmove FROM TO"), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    state.drag().setDraggingFile(absolutePath(arguments.first()));
    const bool move
        = DragOut::dropShouldMove(state.app(), absolutePath(arguments.at(1)), Qt::NoModifier);
    printJson(QJsonObject { { QStringLiteral("move"), move } });
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("otherfiles"),
                            QStringLiteral("otherfiles DIR"), &otherFilesCommand)
    && registerProbeCommand(
        QStringLiteral("isprogram"), QStringLiteral("isprogram PATH..."), &isProgramCommand)
    && registerProbeCommand(
        QStringLiteral("open-other"), QStringLiteral("open-other PATH"), &openOtherCommand)
    && registerProbeCommand(QStringLiteral("transfer-files"),
        QStringLiteral("transfer-files copy|move DEST PATH..."), &transferFilesCommand)
    && registerProbeCommand(QStringLiteral("rename-other"),
        QStringLiteral("rename-other PATH NEWNAME"), &renameOtherCommand)
    && registerProbeCommand(
        QStringLiteral("dropmove"), QStringLiteral("dropmove FROM TO"), &dropMoveCommand);

} // namespace
