// Applying what a rescan found: photos whose files are gone leave the list, complete new files
// become photos (or complete a photo already shown), and the arrivals are counted, followed and
// announced.

#include "navigation/LiveFolder.h"

#include "imaging/ImagePrefetch.h"
#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/FolderListing.h"
#include "model/FolderScan.h"
#include "model/LoadToken.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/PhotoSort.h"
#include "model/Prefs.h"
#include "model/ScanResult.h"
#include "navigation/FolderPath.h"
#include "platform/prefs/Preferences.h"

#include <QPointer>

#include <utility>

namespace {

// A photo of an earlier pass that a new photo completes, and that new photo.
using Replacement = std::pair<std::shared_ptr<Photo>, std::shared_ptr<Photo>>;

constexpr double kDeferredDelay = 1.0;

struct Candidate
{
    QUuid id;
    QStringList files;
};

// The ids of the candidates none of whose files exists any more (a link counts as the file).
QSet<QUuid> goneIDs(const QList<Candidate> &candidates)
{
    QSet<QUuid> gone;
    for (const Candidate &candidate : candidates) {
        bool exists = false;
        for (const QString &file : candidate.files) {
            if (FileFacts::of(file)) {
                exists = true;
                break;
            }
        }
        if (!exists)
            gone.insert(candidate.id);
    }
    return gone;
}

void copyMarks(const Photo &from, Photo &to)
{
    to.setColorClass(from.colorClass());
    to.setRating(from.rating());
    to.setTagged(from.tagged());
    to.setRotation(from.rotation());
    to.setCrop(from.crop());
    to.setNew(from.isNew());
}

QDateTime captureDate(const Photo &photo)
{
    if (photo.meta() && photo.meta()->date)
        return *photo.meta()->date;
    return {};
}

// The arrival with the latest capture date, the first one among equals; photos without a date
// come last.
std::shared_ptr<Photo> newestOf(const AppState::PhotoList &photos)
{
    std::shared_ptr<Photo> newest;
    QDateTime newestDate;
    for (const std::shared_ptr<Photo> &photo : photos) {
        const QDateTime date = captureDate(*photo);
        if (!newest || (date.isValid() && (!newestDate.isValid() || date > newestDate))) {
            newest = photo;
            newestDate = date;
        }
    }
    return newest;
}

QString announcement(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("Ha llegado 1 imagen nueva");
    return QStringLiteral("Han llegado %1 imágenes nuevas").arg(count);
}

} // namespace

void LiveFolder::removeGonePhotos(const QSet<QString> &gone, const std::function<void()> &finished)
{
    const auto end = [finished] {
        if (finished)
            finished();
    };
    QList<Candidate> candidates;
    for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
        for (const QString &file : photo->files()) {
            if (gone.contains(FolderPath::standardized(file))) {
                candidates.append({ photo->id(), photo->files() });
                break;
            }
        }
    }
    if (candidates.isEmpty() || !m_state.folder())
        return end();
    const QString folder = *m_state.folder();
    const std::shared_ptr<LoadToken> token = m_state.loadToken();
    BackgroundTask::run(
        this, BackgroundTask::utility(), [candidates] { return goneIDs(candidates); },
        [this, folder, token, end](const QSet<QUuid> &ids) {
            if (ids.isEmpty() || m_state.folder() != folder || m_state.loadToken() != token)
                return end();
            const std::shared_ptr<Photo> before = m_state.current();
            PhotoList kept;
            kept.reserve(m_state.photos().size());
            for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
                if (!ids.contains(photo->id()))
                    kept.append(photo);
            }
            m_state.setPhotos(kept);
            m_state.setSelection(m_state.selection() - ids);
            m_state.applyFilter(PhotoFilter(m_state.filter()));
            // The current photo stays current when it stays; else the first visible photo is.
            if (before) {
                const qsizetype index = m_state.visible().indexOf(before);
                if (index >= 0 && index != m_state.currentIndex())
                    m_state.setCurrentIndex(int(index));
            }
            Q_EMIT m_state.photosGone();
            end();
        });
}

void LiveFolder::addArrivals(
    const QSet<QString> &ready, const QString &folder, const std::function<void()> &finished)
{
    const auto end = [finished] {
        if (finished)
            finished();
    };
    const std::shared_ptr<LoadToken> token = m_state.loadToken();
    const QPointer<AppState> self(&m_state);
    const auto stillShown = [self, folder, token] {
        return self && self->folder() == folder && self->loadToken() == token;
    };
    // The new photos join the list, all at once.
    const auto publish = [this](const PhotoList &added, const QList<Replacement> &replacements) {
        PhotoList list = m_state.photos();
        QSet<QUuid> selection = m_state.selection();
        QList<QUuid> compared = m_state.compareIDs();
        std::shared_ptr<Photo> before = m_state.current();
        for (const auto &[old, fresh] : replacements) {
            // A photo removed meanwhile has nothing left to complete; the file comes back as new
            // with a later rescan.
            const qsizetype index = list.indexOf(old);
            if (index < 0)
                continue;
            list[index] = fresh;
            // The completed photo takes the place of the one it replaces: selected, compared
            // and current as that one was, so that a JPEG landing beside the RAW being looked at
            // never moves the view to another photo.
            if (selection.remove(old->id()))
                selection.insert(fresh->id());
            if (const qsizetype pane = compared.indexOf(old->id()); pane >= 0)
                compared[pane] = fresh->id();
            m_state.swapVisiblePhoto(old, fresh);
            if (before == old)
                before = fresh;
        }
        list.append(added);
        sortPhotoList(list, m_state.sortKey(), m_state.sortAscending());
        m_state.setPhotos(list);
        m_state.setSelection(selection);
        m_state.setCompareIDs(compared);
        // The filter keeps the current photo current (found in the visible list under its new
        // object, put there above) when it stays visible; else the first visible photo is.
        m_state.applyFilter(PhotoFilter(m_state.filter()));
        if (before) {
            const qsizetype index = m_state.visible().indexOf(before);
            if (index >= 0 && index != m_state.currentIndex())
                m_state.setCurrentIndex(int(index));
        }
        int count = 0;
        for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
            if (photo->isNew())
                ++count;
        }
        m_state.setNewCount(count);
        PhotoList arrived = added;
        for (const Replacement &replacement : replacements)
            arrived.append(replacement.second);
        Q_EMIT m_state.photosArrived(arrived);
        if (added.isEmpty())
            return;
        // With the large view shown, the newest arrival becomes current and is seen.
        if (Prefs::followNew(m_state.preferences()) && m_state.mode() == ViewMode::preview) {
            const std::shared_ptr<Photo> newest = newestOf(added);
            const qsizetype index = m_state.visible().indexOf(newest);
            if (index >= 0) {
                if (index != m_state.currentIndex())
                    m_state.setCurrentIndex(int(index));
                newest->setNew(false);
                if (m_state.newCount() > 0)
                    m_state.setNewCount(m_state.newCount() - 1);
                ImagePrefetch::prefetchAround(m_state);
            }
        }
        if (Prefs::notifyNew(m_state.preferences()))
            m_state.showToast(announcement(added.size()));
    };
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [folder] { return scanFolderWithSubfolderList(folder); },
        [this, ready, folder, end, stillShown, publish](const ScanResult &scan) {
            if (!stillShown())
                return end();
            // The photos shown, by each of their files. A new item completes a shown photo only
            // when it holds one of that photo's files, not merely its base name: the scan keeps a
            // video apart from a still of the same name, and two files whose names differ only
            // in letter case apart from each other, so matching by name would replace a shown
            // photo by a different one and drop it from the list.
            QHash<QString, std::shared_ptr<Photo>> shown;
            for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
                for (const QString &file : photo->files())
                    shown.insert(FolderPath::standardized(file), photo);
            }
            PhotoList added;
            QList<Replacement> replacements;
            bool deferred = false;
            for (const ScannedItem &item : scan.items) {
                bool hasReady = false;
                bool complete = true;
                std::shared_ptr<Photo> completed;
                for (const QString &file : item.files) {
                    const QString path = FolderPath::standardized(file);
                    if (ready.contains(path)) {
                        hasReady = true;
                    } else if (const auto found = shown.constFind(path); found != shown.cend()) {
                        if (!completed)
                            completed = found.value();
                    } else {
                        // A file the rescan has not seen complete (it came after the listing):
                        // the photo waits for it rather than read a file half written.
                        complete = false;
                    }
                }
                // Photos already shown are never made again.
                if (!hasReady)
                    continue;
                if (!complete) {
                    deferred = true;
                    continue;
                }
                const std::shared_ptr<Photo> photo = Photo::make(item);
                if (completed) {
                    copyMarks(*completed, *photo);
                    replacements.append({ completed, photo });
                } else {
                    photo->setNew(true);
                    added.append(photo);
                }
            }
            if (deferred)
                scheduleFolderRescan(false, kDeferredDelay);
            if (added.isEmpty() && replacements.isEmpty())
                return end();

            // New photos take their stored marks as a load gives them, in the same order of
            // sources (in sidecar storage the sidecar before the attribute), so that opening the
            // folder again shows the marks a photo arrived with; the folder's marks file is read
            // first when the load had no photo to read it for. Replacements keep the marks of
            // the photos they replace.
            const auto marked = [this, added, replacements, end, stillShown, publish] {
                PhotoList fresh = added;
                for (const Replacement &replacement : replacements)
                    fresh.append(replacement.second);
                m_state.loadMetadata(fresh, false, [added, replacements, end, stillShown, publish] {
                    if (stillShown())
                        publish(added, replacements);
                    end();
                });
            };
            if (added.isEmpty() || m_state.book().hasFolder(folder))
                m_state.applyStoredMarks(
                    added, scan.xmpKeys, MarksStore::usesXMP(), true, stillShown, marked);
            else
                m_state.loadMarks(added, m_state.loadToken(), scan.xmpKeys, true, marked);
        });
}
