#pragma once

#include "model/PhotoList.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class CoreState;
struct RenameItem;
struct RenameReport;
enum class FileOpKind;
enum class NameCase;

// The file operations of the open window: copying, moving and trashing photos and the folder's
// other files, the recent destinations, opening with other applications, revealing, renaming
// in a batch, and opening what was dropped. Owned by the application state and reached as
// `state.fileOps()`; main thread only.
class FileOpsState final : public QObject
{
    Q_OBJECT

public:
    explicit FileOpsState(CoreState &state);
    ~FileOpsState() override;

    // ---- Observable properties ------------------------------------------------------------

    // The folders photos were last copied or moved to, newest first (at most 8).
    const QStringList &recentDestinations() const;
    void setRecentDestinations(const QStringList &value);

    // ---- Plain properties -------------------------------------------------------------

    // The applications that open each lower-case extension, looked up once.
    const QHash<QString, QStringList> &openWithCache() const;
    void setOpenWithCache(const QHash<QString, QStringList> &value);

    // ---- Operations ----------------------------------------------------------------------

    // Opens the first item dropped or chosen: a folder itself, anything else (even a missing
    // path) its enclosing folder. False only for an empty list.
    bool openLocation(const QStringList &urls);
    // Lists the folder's other files; reads the recent destinations; moves photos to the Trash
    // (after asking when `confirm`); opens an other file. The state's moments reach these
    // through the features' maker (features/StateFeatures.cpp).
    void loadOtherFiles();
    void loadRecentDestinations();
    void moveToTrash(const std::optional<PhotoList> &photos, bool confirm);
    void openOtherFile(const QString &url);
    // The folder's other files: copying or moving files into a folder under free
    // names (" 2", " 3"...), one toast for all; asking for that folder first; renaming one to
    // the name typed in the rename alert; moving one to the Trash after the confirmation.
    void transferFiles(const QStringList &urls, const QString &destination, bool move);
    void transferOtherFile(const QString &url, bool move);
    void renameOtherFile(const QString &url, const QString &typed);
    void trashOtherFile(const QString &url);
    // The export and rename sheets: the given photos become the selection, and the sheet opens
    // when photos are selected. Refused silently while canAct() is false.
    void openExport(const std::optional<PhotoList> &photos = std::nullopt);
    void openRename(const std::optional<PhotoList> &photos = std::nullopt);
    // Copies or moves whole photos (their RAW, JPEG and sidecar) into a folder under
    // the "conflictPolicy" setting, in the background, with progress and cancel; a user's file
    // is never replaced but through the Trash. The destination's marks file receives the marks
    // of the photos whose files arrived; a toast or the error summary tells the result.
    void transferPhotos(FileOpKind kind, const PhotoList &photos, const QString &folder);
    // Removes from photos, visible and the selection the photos whose main file has
    // gone, keeps the current photo (or the nearest place) and returns the removed photos.
    PhotoList dropMissingPhotos();
    // Puts the folder at the front of the recent destinations (at most 8, no
    // duplicates) and stores them under "recentDestinations".
    void rememberDestination(const QString &folder);
    // Moves every file of the photos to the Trash, after asking (when the "confirmTrash"
    // setting or `confirmAlways` asks and it is not `confirmed` already).
    void trashWholeImages(const PhotoList &photos, bool confirmed, bool confirmAlways);
    // The batch rename: checks and plans the new names (the first problem stops the
    // run, nothing touched), moves every file through a hidden temporary name (journalled) off
    // the main thread, then gives the renamed photos their new files and marks. `progress`
    // (done, total) and `done` run on the main thread, in order; the run cannot be cancelled.
    void renamePhotos(const QList<RenameItem> &items, NameCase extCase,
        const std::function<void(int done, int total)> &progress,
        const std::function<void(const RenameReport &report)> &done);
    // The recent destinations, newest first, that were last found to be folders. The
    // file system is asked off the main thread each time (a folder on a network disk that does
    // not answer is left out rather than waited for); the answers come in through
    // DestinationCheck::of(state), which says when they change.
    QStringList existingRecentDestinations();
    // The applications (their desktop entries) that open the first photo's main file,
    // the default one first, at most 20, looked up once per lower-case extension; empty for no
    // photo.
    QStringList openWithApplications(const PhotoList &photos);
    // Hands the main files of the photos to the application of a desktop entry (an
    // argument list, never a shell). Files that are programs are shown in the file manager
    // instead. A failure is told in a toast.
    void openSelection(const PhotoList &photos, const QString &application);
    // The folder's other files the grid shows: none in the tree and results views,
    // while "gridOtherFiles" is off or words are typed in the quick search; all of otherFiles
    // without a filter; with a filter that only chooses file types, those of the chosen types;
    // none for any other filter.
    QStringList shownOtherFiles() const;

    // Copies or moves the photos, as `kind` says (default: the selected photos), into a folder
    // chosen in the folder panel, or into a new subfolder of the open folder named in a
    // question. Refused silently while canAct() is false.
    void chooseTransferDestination(
        FileOpKind kind, const std::optional<PhotoList> &photos = std::nullopt);
    void transferToNewSubfolder(
        FileOpKind kind, const std::optional<PhotoList> &photos = std::nullopt);
    void revealInFinder(const std::optional<PhotoList> &photos = std::nullopt);
    // The names of the photos' main files (default: the selected photos) without their last
    // extension, one a line, as the clipboard's text, told in a toast. Refused silently while
    // canAct() is false.
    void copyNames(const std::optional<PhotoList> &photos = std::nullopt);
    void trashFilesOfKind(const QString &kind,
        const std::optional<PhotoList> &photos = std::nullopt, bool confirmed = false);

Q_SIGNALS:
    void recentDestinationsChanged();

private:
    CoreState &m_state;
    QStringList m_recentDestinations;
    QHash<QString, QStringList> m_openWithCache;
};
