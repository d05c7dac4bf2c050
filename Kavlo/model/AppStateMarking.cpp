// Marking photos: colour labels and ratings with the toggle rule and auto-advance, the one
// storing path of every mark change, the clean-up after moves and the export to sidecars.

#include "model/AppState.h"

#include "marks/FileKinds.h"
#include "marks/FileNamedSidecars.h"
#include "marks/MarksBook.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "model/AppState_p.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"
#include "model/Prefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/queue/SerialQueue.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <functional>
#include <mutex>

namespace {

bool isVideo(const Photo &photo)
{
    return FileKinds::kindOfExtension(FileKinds::lowerExtension(photo.url()))
        == FileKinds::Kind::video;
}

// A still and a video of one name share a sidecar: the turn written there describes the still,
// so the video leaves it alone.
XMPStore::Turn sidecarTurn(const Photo &photo)
{
    return photo.sidecarShared() && isVideo(photo) ? XMPStore::Turn::leave : XMPStore::Turn::write;
}

// The sidecars a photo's marks are written to, looked up when called (on the sidecars' queue,
// where the writes run): its sidecar, then those other tools named after each of its files
// ("IMG_1.CR2.xmp") that exist beside it, so that no sidecar of the photo keeps older marks.
std::function<QStringList()> markSidecarsOf(const Photo &photo)
{
    // A photo named like another but for letter case keeps its marks under its own name
    // (marksKey()) and cannot tell its sidecars from the other's.
    const bool twin = photo.marksKey() != MarksFile::fileKey(photo.url());
    return [sidecar = photo.sidecarURL(), files = photo.files(), twin] {
        QStringList sidecars { sidecar };
        if (!twin)
            sidecars += FileNamedSidecars::existing(files, sidecar);
        return sidecars;
    };
}

} // namespace

CoreState::PhotoList CoreState::actionTargets() const
{
    switch (d->mode) {
    case ViewMode::grid:
        return selectedPhotos();
    case ViewMode::preview: {
        const std::shared_ptr<Photo> photo = current();
        return photo ? PhotoList { photo } : PhotoList();
    }
    case ViewMode::compare: {
        const std::shared_ptr<Photo> photo = activeComparePhoto();
        return photo ? PhotoList { photo } : PhotoList();
    }
    }
    return {};
}

void AppState::storeMarks(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return;
    // The marks a running load reads must not overwrite this change.
    d->markedSinceLoad.insert(photo->id());
    const Marks marks = photo->marks();
    const QStringList files = photo->files();
    // The stamp tells a load in the other storage mode that these marks are newer than what
    // that mode's store holds.
    const MarksStore::Stamp stamp { QDateTime::currentMSecsSinceEpoch(),
        MarksStore::usesXMP() ? MarksStorage::xmp : MarksStorage::folderFile };
    MarksStore::xattrQueue().async([marks, files, stamp] {
        MarksStore::writeXattrs(marks, files);
        MarksStore::writeStamps(stamp, files);
    });

    if (stamp.storage == MarksStorage::folderFile) {
        d->book->setMarks(marks, *photo, MarksBook::Save::yes);
        return;
    }
    const XMPMarkValues values = photo->xmpValues();
    const XMPStore::Turn turn = sidecarTurn(*photo);
    const auto sidecars = markSidecarsOf(*photo);
    XMPStore::shared().queue().async([values, sidecars, turn] {
        for (const QString &sidecar : sidecars()) {
            const XMPStore::WriteResult result
                = XMPStore::shared().writeMarks(values, sidecar, turn);
            // A refused sidecar is a failure too: the marks are then only in the attributes.
            if (!result)
                MarksStore::shared().reportError(result.message);
        }
    });
}

void AppState::setColor(ColorClass color, const std::optional<PhotoList> &photos)
{
    if (d->progress)
        return;
    const PhotoList targets = photos ? *photos : actionTargets();
    if (targets.isEmpty())
        return;
    ColorClass newColor = color;
    bool clearing = false;
    if (!photos && color != ColorClass::none && Prefs::toggleSameKey(*d->preferences)) {
        const bool allHave = std::all_of(targets.cbegin(), targets.cend(),
            [color](const auto &p) { return p->colorClass() == color; });
        if (allHave) {
            newColor = ColorClass::none;
            clearing = true;
        }
    }
    for (const std::shared_ptr<Photo> &photo : targets) {
        photo->setColorClass(newColor);
        if (!photo->offline())
            storeMarks(photo);
    }
    if (newColor != ColorClass::none)
        Q_EMIT colorSet(targets, newColor);
    if (!photos && !clearing && color != ColorClass::none && d->autoAdvance
        && targets.size() == 1) {
        moveCurrent(1, false);
    }
}

void AppState::setRating(int stars, const std::optional<PhotoList> &photos)
{
    if (d->progress)
        return;
    const PhotoList targets = photos ? *photos : actionTargets();
    if (targets.isEmpty())
        return;
    int newRating = stars;
    bool clearing = false;
    if (!photos && stars > 0 && Prefs::toggleSameKey(*d->preferences)) {
        const bool allHave = std::all_of(targets.cbegin(), targets.cend(),
            [stars](const auto &p) { return p->rating() == stars; });
        if (allHave) {
            newRating = 0;
            clearing = true;
        }
    }
    for (const std::shared_ptr<Photo> &photo : targets) {
        photo->setRating(newRating);
        if (!photo->offline())
            storeMarks(photo);
    }
    if (!photos && !clearing && stars > 0 && d->autoAdvance && targets.size() == 1)
        moveCurrent(1, false);
}

void AppState::updateMarksAfterMove(const PhotoList &photos)
{
    if (MarksStore::usesXMP() || photos.isEmpty())
        return;
    QHash<QString, QString> folders;
    for (const std::shared_ptr<Photo> &photo : photos) {
        d->book->setMarks(std::nullopt, *photo, MarksBook::Save::no);
        const QString folder = MarksFile::folderOf(photo->url());
        folders.insert(folder, folder);
    }
    // A folder the book does not hold has its removals merged into its file by the store, off
    // the main thread.
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        d->book->saveFolder(it.value());
}

void AppState::exportMarksToXMP(const std::optional<PhotoList> &photos)
{
    if (!canAct())
        return;
    const PhotoList targets = photos ? *photos : selectedPhotos();
    if (targets.isEmpty())
        return;

    struct Outcome
    {
        std::mutex lock;
        int written = 0;
        QStringList failed;
    };
    auto outcome = std::make_shared<Outcome>();
    for (const std::shared_ptr<Photo> &photo : targets) {
        const XMPMarkValues values = photo->xmpValues();
        const QString sidecar = photo->sidecarURL();
        const auto sidecars = markSidecarsOf(*photo);
        const XMPStore::Turn turn = sidecarTurn(*photo);
        XMPStore::shared().queue().async([values, sidecar, sidecars, turn, outcome] {
            const XMPStore::WriteResult result
                = XMPStore::shared().writeMarks(values, sidecar, turn);
            // The photo's other sidecars follow, so that none keeps older marks.
            QStringList failed;
            for (const QString &other : sidecars().mid(1)) {
                if (!XMPStore::shared().writeMarks(values, other, turn))
                    failed.append(QFileInfo(other).fileName());
            }
            const std::lock_guard<std::mutex> guard(outcome->lock);
            if (result.status == XMPStore::WriteResult::Status::written)
                ++outcome->written;
            else
                outcome->failed.append(QFileInfo(sidecar).fileName());
            outcome->failed.append(failed);
        });
    }
    // The toast follows the last write on the same queue: the window never waits for the disk.
    // It counts the sidecars written and names those that could not be, rather than counting
    // every photo asked for: a full disk or a read-only folder is not reported as success.
    XMPStore::shared().queue().async([outcome, guard = QPointer<AppState>(this)] {
        const std::lock_guard<std::mutex> lock(outcome->lock);
        const int written = outcome->written;
        QString text = written == 1 ? QStringLiteral("1 imagen")
                                    : QLocale::c().toString(written) + QStringLiteral(" imágenes");
        text += QStringLiteral(": marcas exportadas a .xmp");
        if (!outcome->failed.isEmpty()) {
            text += QStringLiteral("; no se pudieron escribir: ")
                + outcome->failed.join(QStringLiteral(", "));
        }
        BackgroundTask::onMainThread(guard, [text](AppState *state) { state->showToast(text); });
    });
}
