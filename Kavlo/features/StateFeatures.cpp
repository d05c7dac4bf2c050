#include "features/StateFeatures.h"

#include "catalog/CatalogControl.h"
#include "catalog/CatalogState.h"
#include "fileops/FileOpsState.h"
#include "focus/FocusState.h"
#include "imaging/DiskImageCache.h"
#include "imaging/ImagePipeline.h"
#include "imaging/ImagePrefetch.h"
#include "imaging/PerfMeter.h"
#include "ingest/IngestState.h"
#include "model/AppState.h"
#include "model/LoupeState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "navigation/FolderActions.h"
#include "navigation/FolderHistory.h"
#include "navigation/LiveFolder.h"
#include "navigation/Navigator.h"
#include "people/PeopleState.h"
#include "preselect/TasteCenter.h"
#include "search/SearchState.h"
#include "settings/BackupCenter.h"
#include "tether/CameraHub.h"
#include "upload/UploadQueue.h"

namespace StateFeatures {

void attach(AppState &state)
{
    AppState *const s = &state;

    // The folder column's model is made with the state: the sidebar lists its roots from the
    // start, and it outlives every feature object made after it. So does the watch of the open
    // folder.
    s->navigator();
    s->liveFolder();

    // Start-up and quit. Stopping only raises the tasks' stop flags and makes no feature object
    // that was not made (but the search's); the waits run in this order and stop at the first
    // analysis not ended.
    QObject::connect(s, &AppState::startingUp, s, [s] {
        s->fileOps().loadRecentDestinations();
        UploadQueue::shared().setState(s);
        BackupCenter::shared().start();
    });
    QObject::connect(s, &AppState::stoppingTasks, s, [s] {
        FocusState::stopSharpness(*s);
        TasteCenter::shared().stopLearning();
        PeopleState::stopEveryFaceScan(*s);
        CatalogControl::cancelCatalog(*s);
        s->search().cancelSearch();
    });
    s->addAnalysisEnd(
        [s](QDeadlineTimer deadline) { return FocusState::endSharpness(*s, deadline); });
    s->addAnalysisEnd(
        [s](QDeadlineTimer deadline) { return PeopleState::endFacePassesOf(*s, deadline); });
    // Pruning the disk caches is the first task start() runs on a worker.
    s->addCachePrune([](int days, const std::function<bool()> &stopped) {
        DiskImageCache::thumbs().prune(days, stopped);
        DiskImageCache::previews().prune(days, stopped);
    });
    QObject::connect(s, &AppState::volumeMounted, s, [s](const QString &volume) {
        CatalogControl::autoUpdateCatalog(*s, volume);
        IngestState::offerIngest(*s, volume);
    });

    // The search.
    s->addSearchWordsQuestion([s] { return SearchState::hasSearchText(*s); });
    QObject::connect(s, &AppState::leavingSearch, s, [s] { s->search().cancelSearch(); });
    QObject::connect(s, &AppState::resultsRefreshRequested, s, [s] {
        // Results of an advanced search over a place (the disk catalogue) search it again.
        const PhotoFilter &filter = s->filter();
        if (s->resultsPlace() && filter.advanced)
            s->catalog().searchCatalog(filter.advanced->all, filter.advanced->rules);
        else
            s->search().refreshResults();
    });

    // A folder gone to: the visit is in the history before the search is left; the folder
    // column shows the folder opened.
    QObject::connect(
        s, &AppState::goingToFolder, s, [](const std::optional<QString> &from, const QString &to) {
            FolderHistory::shared().push(from, to);
        });
    QObject::connect(s, &AppState::revealingFolder, s,
        [s](const QString &folder) { s->navigator().revealFolder(folder); });
    // A folder left and a folder loaded. The watching of the folder left stops with the reset.
    // The bursts are grouped before the load's filter follows the metadata (an advanced search
    // may ask for them); the passes start after it, then the folder is watched again.
    QObject::connect(s, &AppState::leavingFolder, s, [s] { TasteCenter::shared().autoLearn(*s); });
    QObject::connect(s, &AppState::folderReset, s, [s] {
        s->focus().resetSharpness();
        s->people().resetFaces();
        s->liveFolder().stopWatching();
    });
    QObject::connect(s, &AppState::folderPublished, s, [s] { s->fileOps().loadOtherFiles(); });
    QObject::connect(s, &AppState::loadMetadataRead, s, [s] { s->focus().detectBursts(); });
    QObject::connect(s, &AppState::loadMetadataFiltered, s, [s] {
        s->focus().analyzeSharpness(false);
        PeopleState::scanAfterLoad(*s);
    });
    QObject::connect(s, &AppState::loadWatchDue, s, [s](const QString &folder) {
        s->liveFolder().stopWatching();
        s->liveFolder().startWatching(folder);
    });

    // The image loading: the previews around the current photo are made ahead; a folder's
    // work is dropped and the loader readied before the photos of the one left are cleared;
    // a step in the large view starts the timing of its preview; the loupe loads through the
    // shared pipeline.
    QObject::connect(
        s, &AppState::currentPhotoSettled, s, [s] { ImagePrefetch::prefetchAround(*s); });
    QObject::connect(s, &AppState::openingFolder, s, [](const QString &url) {
        ImagePipeline::shared().purge();
        ImagePipeline::shared().configureFolder(url);
    });
    QObject::connect(s, &AppState::previewStepping, s, [](const std::shared_ptr<Photo> &photo) {
        PerfMeter::shared().markNavigation(
            photo->previewURL(), ImagePipeline::shared().hasPreview(*photo));
    });
    LoupeState::setSharedImages([]() -> LoupeImages & { return ImagePipeline::shared(); });

    // The open folder's photos that came and went.
    QObject::connect(s, &AppState::photosArrived, s, [s](const PhotoList &arrived) {
        s->focus().detectBursts();
        s->focus().analyzeSharpness(false);
        CameraHub::shared().queueAutoUpload(arrived, *s);
    });
    // Photos gone take no burst apart: the frames left of each keep it, numbered again.
    QObject::connect(s, &AppState::photosGone, s, [s] {
        s->focus().renumberBursts();
        // The best frame of a burst may have changed: the filter on the best frames follows.
        if (s->filter().burstBestOnly)
            s->applyFilter(PhotoFilter(s->filter()));
    });
    // A folder that receives a camera's images is looked at again even when it is not watched.
    s->addCameraReceivingQuestion(
        [] { return CameraHub::shared().usbOn() || CameraHub::shared().wifiOn(); });

    // Marks and keys.
    QObject::connect(s, &AppState::colorSet, s, [](const PhotoList &photos, ColorClass color) {
        UploadQueue::shared().autoSendForColor(photos, color);
    });
    QObject::connect(s, &AppState::otherFileActivated, s,
        [s](const QString &file) { s->fileOps().openOtherFile(file); });
    QObject::connect(
        s, &AppState::trashRequested, s, [s] { s->fileOps().moveToTrash(std::nullopt, true); });
    QObject::connect(s, &AppState::folderTrashRequested, s,
        [s](const QString &folder) { FolderActions::askToTrashFolder(*s, folder); });
    QObject::connect(s, &AppState::burstCompareRequested, s, [s] { s->focus().compareBurst(); });
    QObject::connect(s, &AppState::faceStepRequested, s, [s] { s->focus().cycleFaceFocus(); });
    QObject::connect(
        s, &AppState::compareLinkToggleRequested, s, [s] { s->focus().toggleCompareLink(); });
}

} // namespace StateFeatures
