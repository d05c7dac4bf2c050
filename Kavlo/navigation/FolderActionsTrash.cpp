// Moving a folder, with everything in it, to the Trash.

#include "navigation/FolderActions.h"

#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "navigation/FolderContents.h"
#include "navigation/FolderDialogs.h"
#include "navigation/FolderPath.h"
#include "navigation/Navigator.h"
#include "platform/workspace/Workspace.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The short text is used only when both counts are zero. Otherwise both are shown, each with its
// own singular or plural: one photo and no subfolders reads "Contiene 1 imagen o vídeo y 0
// subcarpetas".
FolderDialogs::TrashQuestion trashQuestion(const QString &name, const FolderContents &contents)
{
    FolderDialogs::TrashQuestion question;
    question.message = QStringLiteral("¿Mover «%1» a la Papelera?").arg(name);
    if (contents.media == 0 && contents.folders == 0) {
        question.informativeText = QStringLiteral(
            "No tiene imágenes ni subcarpetas. Se puede recuperar desde la Papelera.");
        return question;
    }
    question.informativeText
        = QStringLiteral("Contiene %1 %2 y %3 %4. Se puede recuperar desde la Papelera.")
              .arg(QString::number(contents.media),
                  contents.media == 1 ? QStringLiteral("imagen o vídeo")
                                      : QStringLiteral("imágenes o vídeos"),
                  QString::number(contents.folders),
                  contents.folders == 1 ? QStringLiteral("subcarpeta")
                                        : QStringLiteral("subcarpetas"));
    return question;
}

} // namespace

namespace FolderActions {

void askToTrashFolder(AppState &state, const QString &url)
{
    if (!state.canAct() || isProtectedFolder(state, url))
        return;
    const QString name = Workspace::displayName(url);
    // Queued, so the caller's own event handling finishes before the count and the question begin.
    // With the state as context, the call is dropped if the state is destroyed first.
    QMetaObject::invokeMethod(
        &state, [&state, url, name] { confirmAndTrashFolder(state, url, name); },
        Qt::QueuedConnection);
}

// Runs in three steps: a pool thread counts the contents, the watcher's finished signal brings the
// result back to the state's thread, and the answer to the question triggers the move.
void confirmAndTrashFolder(AppState &state, const QString &url, const QString &name)
{
    auto *watcher = new QFutureWatcher<FolderContents>(&state);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &state, [&state, watcher, url, name] {
        watcher->deleteLater();
        // The answer may arrive after the state is gone, so the callback holds a guarded pointer
        // and checks it first.
        const QPointer<AppState> self(&state);
        FolderDialogs::askTrash(
            trashQuestion(name, watcher->result()), [self, url, name](bool confirmed) {
                if (!self || !confirmed)
                    return;
                // Pending marks are written while the folder is still at its old path.
                flushMarkWrites();
                const QString trashed = FolderPath::standardized(url);
                const QString parent = FolderPath::parent(trashed);
                // closeFolder empties the open folder, so this flag remembers that it was inside
                // the trashed one. With /a/b/c open, trashing /a/b closes it here and opens /a
                // further down.
                bool closed = false;
                if (self->folder() && FolderPath::isInside(*self->folder(), trashed)) {
                    closeFolder(*self);
                    closed = true;
                }
                // A value here is the error text; an empty optional means the move succeeded.
                if (const std::optional<QString> error = Workspace::moveToTrash(trashed)) {
                    self->showToast(QStringLiteral("No se pudo mover a la Papelera: ") + *error);
                    return;
                }
                // No destination is given, unlike after a rename, because the folder has no new
                // path to follow.
                self->navigator().updateFavoritesAfterMove(trashed, std::nullopt);
                if (self->selectedFolderCell()
                    && FolderPath::same(*self->selectedFolderCell(), trashed))
                    self->setSelectedFolderCell(std::nullopt);
                if (closed)
                    self->goToFolder(parent, false, false);
                else
                    refreshIfOpen(*self, parent);
                QMetaObject::invokeMethod(
                    self, [self, parent] { self->navigator().refresh(parent); },
                    Qt::QueuedConnection);
                // The tile of the folder it was in counts one folder less.
                Q_EMIT self->foldersWritten({ parent });
                self->showToast(QStringLiteral("«%1» en la Papelera").arg(name));
            });
    });
    // Set only after the signal is connected, so a count that ends at once is not missed.
    watcher->setFuture(QtConcurrent::run(&FolderContents::count, url));
}

} // namespace FolderActions
