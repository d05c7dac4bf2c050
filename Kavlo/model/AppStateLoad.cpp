// The load of an opened folder, step by step; every step after a wait runs only while the load
// is still the current one (the state still holds its very token).

#include "model/AppState.h"

#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "model/AppState_p.h"
#include "model/BackgroundTask.h"
#include "model/LoadMarks.h"
#include "model/PhotoSort.h"
#include "model/ScanResult.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

// Chains background reads with steps on the state: scan, folder files, publication, stored marks,
// metadata. The token must already be in d->loadToken when the scan returns, or its result is
// dropped. A load that has been replaced just stops, without a signal and without touching the
// loading flag, which then belongs to its successor.
void AppState::loadFolder(const QString &url, BrowseMode browse, const FolderScanner &scanner,
    const std::shared_ptr<LoadToken> &token)
{
    const QPointer<AppState> weak(this);
    // The scanner calls this from the background, so the count is posted to the state's own
    // thread. The token goes along to tie the count to its load.
    const auto progress = [weak, token](int count) {
        QMetaObject::invokeMethod(
            weak.data(),
            [weak, token, count] {
                if (weak)
                    weak->reportScanCount(count, token);
            },
            Qt::QueuedConnection);
    };
    // Compares the pointers, not the contents. The captured token stays alive, so a later one
    // cannot turn up at the same address and pass for it.
    const auto current = [this, token] { return d->loadToken == token; };

    // 1. The scan.
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [scanner, token, progress] { return scanner(*token, progress); },
        [this, url, browse, token, current](const ScanResult &result) {
            // 2.
            if (!current())
                return;
            // 3.
            setSubfolders(result.subfolders);
            setAccessDenied(result.denied);
            setFolderCount(result.folderCount);
            setTruncatedScan(result.truncated);
            // 4.
            PhotoList list;
            // One photo per item and in the same order: step 5 finds the extras by this index, so
            // nothing may be skipped or sorted before it.
            list.reserve(result.items.size());
            for (const ScannedItem &item : result.items)
                list.append(Photo::make(item));
            // 5.
            if (!result.extras.isEmpty()) {
                for (qsizetype index = 0; index < list.size(); ++index) {
                    const auto extra = result.extras.constFind(index);
                    if (extra == result.extras.cend())
                        continue;
                    const std::shared_ptr<Photo> &photo = list.at(index);
                    photo->applyMeta(extra->meta, 0);
                    // Only 1 to 8 are cast to a label; 0, -1 or 12 become none, so no value
                    // outside that range reaches ColorClass.
                    const bool labelled = extra->color >= 1 && extra->color <= 8;
                    photo->setColorClass(labelled ? ColorClass(extra->color) : ColorClass::none);
                    photo->setRating(extra->rating);
                    photo->setOffline(extra->offline);
                    photo->setCatalogThumb(extra->thumb);
                    photo->setVolumeName(extra->volume);
                }
            }
            // 6. The camera clock offsets of the folders' marks files.
            const QStringList folders = Photo::marksFolders(list);
            // Copied because result is only a reference handed to this callback, while steps 16
            // and 18 still need the keys.
            const QSet<QString> xmpKeys = result.xmpKeys;
            BackgroundTask::run(
                this, BackgroundTask::userInitiated(),
                [folders, tidy = result.tidyFolders] {
                    return LoadMarks::loadFolderFiles(folders, tidy);
                },
                [this, list, browse, token, current, xmpKeys](const LoadMarks::FolderFiles &files) {
                    // 7.
                    if (!current())
                        return;
                    // In place before step 8, which may read metadata and sort by capture date.
                    setCameraOffsets(files.offsets);
                    // The records wait in the book for the marks step (16); marks the user
                    // sets meanwhile are laid over them there.
                    for (const auto &[folder, records] : files.records)
                        d->book->setFolderMarks(folder, records);
                    // Runs at once or after the metadata read of step 8, hence the captured
                    // copies. It does not test the token at its start, so a caller must do so
                    // after any wait.
                    const auto publish = [this, loaded = list, browse, token, current, xmpKeys] {
                        // The captured list is const here, so sorting needs a copy. The scan's
                        // order stands for name ascending, the one case that is not sorted again.
                        PhotoList list = loaded;
                        // 9.
                        if (d->sortKey != SortKey::name || !d->sortAscending)
                            sortPhotoList(list, d->sortKey, d->sortAscending);
                        // 10, 11.
                        setPhotos(list);
                        // The full list goes in first; a pending filter then narrows it.
                        setVisible(list);
                        setLoading(false);
                        // 12.
                        if (d->pendingFilter) {
                            // Taken out before it is applied, so it serves one load only.
                            const PhotoFilter pending = *d->pendingFilter;
                            d->pendingFilter.reset();
                            applyFilter(pending);
                        }
                        // 13 - 15.
                        Q_EMIT currentPhotoSettled();
                        // Searches the visible list, so it has to follow the pending filter. A
                        // photo the filter hides is not found, and the request is dropped.
                        restorePendingSelection();
                        Q_EMIT folderPublished();
                        // 16.
                        const bool mirror = browse != BrowseMode::results;
                        // With mirror false, as for results, the marks are applied to the photos
                        // but neither copied to the files' attributes nor saved to the folder
                        // files. If no photo needs a further read, the callback runs before this
                        // call returns.
                        applyStoredMarks(list, xmpKeys, MarksStore::usesXMP(), mirror, current,
                            [this, list, browse, current, xmpKeys] {
                                // 17.
                                if (!current())
                                    return;
                                // The filter ran before the stored marks were known, so it is
                                // applied again now that labels and ratings may have changed.
                                if (d->filter.isActive())
                                    applyFilter(d->filter);
                                // 18.
                                loadMetadata(
                                    list, false,
                                    [this, browse, current] {
                                        // 19.
                                        if (!current())
                                            return;
                                        // The two signals enclose the refilter, so a listener can
                                        // tell metadata that has been read from a list that
                                        // already reflects it.
                                        Q_EMIT loadMetadataRead();
                                        liveRefilter(true);
                                        Q_EMIT loadMetadataFiltered();
                                        if (browse == BrowseMode::folder && d->folder)
                                            Q_EMIT loadWatchDue(*d->folder);
                                        // The last step of the chain; a load replaced on the way
                                        // never gets here.
                                        Q_EMIT folderLoaded();
                                    },
                                    &xmpKeys);
                            });
                    };
                    // 8. The two sort keys that need metadata read it before publication.
                    if (d->sortKey == SortKey::captureDate || d->sortKey == SortKey::dimensions) {
                        // For these keys the list stays unpublished until the metadata is there,
                        // so it does not appear in one order and jump to another. Step 18 still
                        // follows.
                        loadMetadata(
                            list, true,
                            [current, publish] {
                                if (current())
                                    publish();
                            },
                            &xmpKeys);
                    } else {
                        // No token test is needed, as nothing has waited since step 7.
                        publish();
                    }
                });
        });
}

// Looks for the exact path through the whole list first and only then for the other file of a
// pair, so an exact match wins wherever it stands.
void AppState::restorePendingSelection()
{
    if (!d->pendingSelect)
        return;
    const QString pending = *d->pendingSelect;
    // Cleared before the search, so a request that finds nothing does not linger until the next
    // load.
    d->pendingSelect.reset();

    int found = -1;
    for (int i = 0; i < d->visible.size(); ++i) {
        // The pending path must already be absolute and clean to match: "/a/x/../b.jpg" is
        // compared as "/a/b.jpg".
        if (QDir::cleanPath(QFileInfo(d->visible.at(i)->url()).absoluteFilePath()) == pending) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        // The other file of a RAW and JPEG pair.
        const QString key = MarksFile::fileKey(pending);
        const QString folder = MarksFile::folderOf(pending);
        for (int i = 0; i < d->visible.size(); ++i) {
            const Photo &photo = *d->visible.at(i);
            // The folder is compared too, because a list may span folders holding files of the
            // same name.
            if (MarksFile::fileKey(photo.url()) == key
                && MarksFile::folderOf(photo.url()) == folder) {
                found = i;
                break;
            }
        }
    }
    if (found < 0)
        return;
    setCurrentIndex(found);
    setAnchorIndex(found);
    setSelection({ d->visible.at(found)->id() });
    switchMode(ViewMode::preview);
    // Emitted a second time after publication, now for the restored photo.
    Q_EMIT currentPhotoSettled();
}
