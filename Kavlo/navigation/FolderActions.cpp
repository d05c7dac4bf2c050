// The folder column's operations on the state: opening a sidebar row, ejecting a volume,
// closing the folder, creating and renaming folders, and the folders that are never touched.

#include "navigation/FolderActions.h"

#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "model/AppState.h"
#include "model/FolderListing.h"
#include "model/LoadToken.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "navigation/CleanFileName.h"
#include "navigation/FolderDialogs.h"
#include "navigation/FolderNode.h"
#include "navigation/FolderPath.h"
#include "navigation/LiveFolder.h"
#include "navigation/Navigator.h"
#include "navigation/StandardFolders.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/volumes/VolumeMonitor.h"
#include "platform/workspace/Workspace.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#include <sys/stat.h>

namespace {

QString childPath(const QString &parent, const QString &name)
{
    if (parent == QLatin1String("/"))
        return parent + name;
    return parent + QLatin1Char('/') + name;
}

std::optional<struct stat> statOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(FileNames::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// A rename that never replaces what is at `to`. File systems that refuse the no-replace flag
// for folders (a hard link cannot stand in for a folder) get a rename after a check.
AtomicFile::Result renameFolderNoReplace(const QString &from, const QString &to)
{
    AtomicFile::Result result = AtomicFile::renameNoReplace(from, to);
    if (result || result.error != EPERM || statOf(to))
        return result;
    const auto source = statOf(from);
    if (!source || !S_ISDIR(source->st_mode))
        return result;
    AtomicFile::Result retried;
    if (::rename(FileNames::encode(from).constData(), FileNames::encode(to).constData()) == 0)
        retried.ok = true;
    else
        retried.error = errno;
    return retried;
}

// Whether `folder` holds an entry named like `name` but for letter case or the Unicode form of
// its accented letters: two such names side by side read as one folder to the user, and a file
// system that ignores letter case takes them for one. `except` is an entry of the folder left
// aside (the folder being renamed). A folder that cannot be listed holds nothing here.
bool takenInAnyCase(const QString &folder, const QString &name, const QString &except = QString())
{
    const auto key = [](const QString &text) {
        return FileNames::toCaseFolded(text.normalized(QString::NormalizationForm_C));
    };
    const QString wanted = key(name);
    const FolderListing listing
        = FolderListing::read(FileNames::encode(folder), FolderListing::Follow::rootLink);
    for (const FolderListing::Entry &entry : listing.entries) {
        const QString entryName = FileNames::decode(entry.name);
        if (entryName != except && key(entryName) == wanted)
            return true;
    }
    return false;
}

QString describe(const AtomicFile::Result &result)
{
    return systemErrorText(result.error);
}

} // namespace

namespace FolderActions {

void selectSidebarNode(AppState &state, const std::shared_ptr<FolderNode> &node)
{
    if (!node)
        return;
    const bool shown = state.folder() && FolderPath::same(*state.folder(), node->url())
        && state.browseMode() == BrowseMode::folder;
    if (!shown)
        state.goToFolder(node->url(), false, false);
    if (!node->isExpanded())
        node->toggle();
}

void ejectVolume(AppState &state, const std::shared_ptr<FolderNode> &node)
{
    if (!node || state.progress())
        return;
    if (state.folder() && FolderPath::isInside(*state.folder(), node->url()))
        closeFolder(state);
    const VolumeMonitor &monitor = state.navigator().volumeMonitor();
    Volume volume = monitor.volume(node->url()).value_or(Volume {});
    if (volume.mountPoint.isEmpty())
        volume.mountPoint = FolderPath::standardized(node->url());
    const VolumeMonitor::Ejector ejector = monitor.ejector();
    // The watcher dies with the state: no toast for a state that is gone.
    auto *watcher = new QFutureWatcher<QString>(&state);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &state, [&state, watcher] {
        watcher->deleteLater();
        const QString error = watcher->result();
        if (!error.isEmpty())
            state.showToast(QStringLiteral("No se pudo expulsar: ") + error);
    });
    watcher->setFuture(QtConcurrent::run([ejector, volume] {
        return ejector ? ejector(volume) : VolumeMonitor::ejectWithUDisks(volume);
    }));
}

void closeFolder(AppState &state)
{
    flushMarkWrites();
    state.book() = MarksBook();
    if (state.loadToken()) {
        state.loadToken()->cancel();
        state.setLoadToken(nullptr);
    }
    if (state.browseMode() != BrowseMode::folder)
        state.setBrowseMode(BrowseMode::folder);
    Q_EMIT state.leavingSearch();
    ImagePipeline::shared().purge();
    state.setFolder(std::nullopt);
    state.setSubfolders({});
    state.setAccessDenied(false);
    state.setPhotos({});
    state.setVisible({});
    state.setSelection({});
    if (state.currentIndex() != 0)
        state.setCurrentIndex(0);
    if (state.mode() != ViewMode::grid)
        state.setMode(ViewMode::grid);
}

void createFolder(AppState &state, const QString &parent,
    const std::function<void(const std::optional<QString> &)> &done)
{
    const auto finish = [done](const std::optional<QString> &folder) {
        if (done)
            done(folder);
    };
    const QString parentPath = FolderPath::standardized(parent);
    const QString parentName = Workspace::displayName(parentPath);
    if (!state.canAct()) {
        finish(std::nullopt);
        return;
    }
    const QPointer<AppState> self(&state);
    askForFolderName(QStringLiteral("Nueva carpeta"),
        QStringLiteral("Dentro de «%1».").arg(parentName), QStringLiteral("Carpeta nueva"),
        QStringLiteral("Crear"),
        [self, parentPath, parentName, finish](const std::optional<QString> &name) {
            if (!self || !name) {
                finish(std::nullopt);
                return;
            }
            const QString exists = QStringLiteral("Ya existe «%1» en «%2»").arg(*name, parentName);
            // "." and ".." name the folder itself and its parent: they exist, and no path is made
            // of them.
            if (isDotName(*name)) {
                self->showToast(exists);
                finish(std::nullopt);
                return;
            }
            const QString target = childPath(parentPath, *name);
            if (statOf(target) || takenInAnyCase(parentPath, *name)) {
                self->showToast(exists);
                finish(std::nullopt);
                return;
            }
            if (::mkdir(FileNames::encode(target).constData(), 0777) != 0) {
                self->showToast(
                    QStringLiteral("No se pudo crear la carpeta: ") + systemErrorText(errno));
                finish(std::nullopt);
                return;
            }
            QMetaObject::invokeMethod(
                self, [self, parentPath] { self->navigator().refresh(parentPath); },
                Qt::QueuedConnection);
            refreshIfOpen(*self, parentPath);
            // The tile of the folder it was made in counts one folder more.
            Q_EMIT self->foldersWritten({ parentPath });
            self->showToast(QStringLiteral("Carpeta «%1» creada").arg(*name));
            finish(target);
        });
}

void renameFolder(AppState &state, const QString &folder)
{
    if (!state.canAct() || isProtectedFolder(state, folder))
        return;
    const QString source = FolderPath::standardized(folder);
    const QString oldName = FolderPath::lastComponent(source);
    const QPointer<AppState> self(&state);
    askForFolderName(QStringLiteral("Renombrar la carpeta"),
        QStringLiteral("Las imágenes de dentro y sus marcas no cambian."), oldName,
        QStringLiteral("Renombrar"), [self, source, oldName](const std::optional<QString> &name) {
            // The name typed again, even with its accents in the other Unicode form (a folder
            // made on a Mac keeps them decomposed), is no new name.
            if (!self || !name
                || name->normalized(QString::NormalizationForm_C)
                    == oldName.normalized(QString::NormalizationForm_C))
                return;
            const QString newName = *name;
            const QString exists = QStringLiteral("Ya existe «%1» en esa carpeta").arg(newName);
            if (isDotName(newName)) {
                self->showToast(exists);
                return;
            }
            const QString parent = FolderPath::parent(source);
            const QString target = childPath(parent, newName);
            // On a file system that ignores letter case the new name may find the folder itself;
            // anything else there, even an empty folder whose name differs only in case, stays.
            const auto before = statOf(source);
            const auto there = statOf(target);
            const bool sameFolder = before && there && before->st_dev == there->st_dev
                && before->st_ino == there->st_ino;
            if ((there && !sameFolder) || (!there && takenInAnyCase(parent, newName, oldName))) {
                self->showToast(exists);
                return;
            }
            flushMarkWrites();
            const QString openPath
                = self->folder() ? FolderPath::standardized(*self->folder()) : QString();
            const BrowseMode mode = self->browseMode();

            AtomicFile::Result moved;
            if (sameFolder) {
                const QString temp = childPath(parent,
                    QStringLiteral("%1 (renombrando %2)")
                        .arg(oldName, QUuid::createUuid().toString(QUuid::WithoutBraces).left(6)));
                moved = renameFolderNoReplace(source, temp);
                if (moved) {
                    moved = renameFolderNoReplace(temp, target);
                    if (!moved)
                        renameFolderNoReplace(temp, source);
                }
            } else {
                moved = renameFolderNoReplace(source, target);
            }
            if (!moved) {
                self->showToast(QStringLiteral("No se pudo renombrar: ") + describe(moved));
                return;
            }
            self->navigator().updateFavoritesAfterMove(source, target);
            // The tile stays selected under its new name.
            if (self->selectedFolderCell() && FolderPath::same(*self->selectedFolderCell(), source))
                self->setSelectedFolderCell(FolderPath::standardized(target));
            if (!openPath.isEmpty() && FolderPath::isInside(openPath, source)) {
                const QString rest
                    = FolderPath::comparable(openPath).mid(FolderPath::comparable(source).size());
                self->goToFolder(
                    FolderPath::standardized(target) + rest, mode == BrowseMode::tree, false);
            } else {
                refreshIfOpen(*self, parent);
            }
            QMetaObject::invokeMethod(
                self, [self, parent] { self->navigator().refresh(parent); }, Qt::QueuedConnection);
            self->showToast(QStringLiteral("Carpeta renombrada: «%1»").arg(newName));
        });
}

bool isProtectedFolder(const CoreState &state, const QString &folder)
{
    const QString path = FolderPath::comparable(folder);
    for (const FolderNode::Ptr &volume : state.navigator().volumes()) {
        if (FolderPath::comparable(volume->url()) == path)
            return true;
    }
    const QStringList fixed = StandardFolders::current().protectedPaths();
    return std::any_of(fixed.cbegin(), fixed.cend(), [&path](const QString &protectedPath) {
        return FolderPath::comparable(protectedPath) == path;
    });
}

void refreshIfOpen(AppState &state, const QString &folder)
{
    if (!state.folder() || !FolderPath::same(*state.folder(), folder))
        return;
    // A folder shown alone changes only in its tiles when a subfolder comes, goes or gets a new
    // name: its photos, the current one, the selection and the new-photo badges stay. A folder
    // shown with its subfolders' photos is read again, since some of them may have moved.
    if (state.browseMode() == BrowseMode::folder)
        state.liveFolder().refreshSubfolders();
    else
        state.refresh();
}

} // namespace FolderActions
