// The destinations of copy and move: the recent ones, the folder panel and a new subfolder of
// the open folder.

#include "model/AppState.h"

#include "fileops/FileOpKind.h"
#include "fileops/FileOpsDialogs.h"
#include "navigation/CleanFileName.h"
#include "navigation/FolderDialogs.h"
#include "navigation/FolderPath.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr qsizetype kMaxRecentDestinations = 8;

FileOpKind kindOf(bool move)
{
    return move ? FileOpKind::move : FileOpKind::copy;
}

} // namespace

void AppState::loadRecentDestinations()
{
    setRecentDestinations(
        preferences().stringList(QStringLiteral("recentDestinations")).value_or(QStringList()));
}

// Builds a new list with this folder first and the others after it in their old order: using A
// again from B, A, C gives A, B, C.
void AppState::rememberDestination(const QString &folder)
{
    const QString path = FolderPath::standardized(folder);
    QStringList destinations { path };
    for (const QString &known : recentDestinations()) {
        // Both sides are standardized, so an older entry that spells the same folder differently
        // is dropped instead of appearing twice.
        if (FolderPath::standardized(known) != path)
            destinations.append(known);
    }
    // A new folder in front of eight known ones makes nine, and the one used longest ago falls off
    // the end.
    if (destinations.size() > kMaxRecentDestinations)
        destinations.resize(kMaxRecentDestinations);
    setRecentDestinations(destinations);
    preferences().setValue(QStringLiteral("recentDestinations"), destinations);
}

// Without `photos` the selection is taken; a list that is given but empty ends the call and does
// not fall back to the selection.
void AppState::chooseTransferDestination(bool move, const std::optional<PhotoList> &photos)
{
    if (!canAct())
        return;
    const PhotoList targets = photos ? *photos : selectedPhotos();
    if (targets.isEmpty())
        return;
    FileOpsDialogs::FolderPanel panel;
    panel.prompt = move ? QStringLiteral("Mover aquí") : QStringLiteral("Copiar aquí");
    panel.message = (move ? QStringLiteral("Mover ") : QStringLiteral("Copiar "))
        + imagesCountText(targets.size()) + QStringLiteral(" a…");
    panel.startFolder = existingRecentDestinations().value(0);
    // The answer comes through a callback, by which time the state may be gone. The photos are
    // captured by value, so a later change of selection does not alter what is transferred.
    const QPointer<AppState> self(this);
    FileOpsDialogs::chooseFolder(
        panel, [self, move, targets](const std::optional<QString> &folder) {
            if (self && folder)
                self->transferPhotos(kindOf(move), targets, *folder);
        });
}

void AppState::transferToNewSubfolder(bool move, const std::optional<PhotoList> &photos)
{
    if (!canAct() || !folder())
        return;
    const PhotoList targets = photos ? *photos : selectedPhotos();
    if (targets.isEmpty())
        return;
    // A copy, so that the subfolder is made in the folder the question names even if another one
    // is open when the answer comes.
    const QString open = *folder();
    const QString informative = QStringLiteral("Se creará dentro de «")
        + Workspace::displayName(open) + QStringLiteral("» y se ")
        + (move ? QStringLiteral("moverán ") : QStringLiteral("copiarán "))
        + imagesCountText(targets.size()) + QStringLiteral(".");
    const QPointer<AppState> self(this);
    askForFolderName(QStringLiteral("Nueva subcarpeta"), informative, QStringLiteral("Selección"),
        move ? QStringLiteral("Crear y mover") : QStringLiteral("Crear y copiar"),
        [self, move, targets, open](const std::optional<QString> &name) {
            // A name such as "." would lead back to the open folder itself, which the test for an
            // existing folder below would accept.
            if (!self || !name || isDotName(*name))
                return;
            const QString made = open + QLatin1Char('/') + *name;
            // A folder that is there already takes the photos.
            const QByteArray path = FileNames::encode(made);
            // errno is read at once, before another call can overwrite it.
            const int error = ::mkdir(path.constData(), 0777) == 0 ? 0 : errno;
            // EEXIST alone is not enough, since a plain file of that name causes it too.
            if (error != 0 && !(error == EEXIST && QFileInfo(made).isDir())) {
                self->showToast(
                    QStringLiteral("No se pudo crear la carpeta: ") + systemErrorText(error));
                return;
            }
            self->noteWrittenFiles({ open });
            self->transferPhotos(kindOf(move), targets, made);
        });
}
