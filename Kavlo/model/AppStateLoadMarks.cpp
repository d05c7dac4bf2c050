// Reading the stored marks of a load's photos, and repairing the stores on the way: the folder
// files' records are mirrored onto the files' attributes, and marks found only in attributes or
// sidecars are folded back into the folder files. Photos that arrive in the open folder later
// take their marks the same way, from the folder records the load left in the book.

#include "model/AppState.h"

#include "marks/MarksStore.h"
#include "model/AppState_p.h"
#include "model/BackgroundTask.h"
#include "model/FolderScan.h"
#include "model/LoadMarks.h"
#include "model/ScanResult.h"
#include "platform/files/FolderNameIndex.h"
#include "platform/queue/SerialQueue.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// The stored marks of a load's photos are read in slices of this many.
constexpr qsizetype kMarksSlice = 256;

} // namespace

void AppState::loadMarks(const PhotoList &photos, const std::shared_ptr<LoadToken> &token,
    const QSet<QString> &xmpKeys, bool mirror, const std::function<void()> &finished)
{
    // 1, 2.
    const bool usesXMP = MarksStore::usesXMP();
    const QStringList folders = Photo::marksFolders(photos);
    const auto current = [this, token] { return d->loadToken == token; };

    // 3.
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [folders] { return LoadMarks::loadFolderMarks(folders); },
        [=, this](const QList<QPair<QString, FolderMarks>> &documents) {
            // 4.
            if (!current())
                return;
            // 5. Marks set meanwhile on photos of these folders are laid over the records.
            for (const auto &[folder, records] : documents)
                d->book->setFolderMarks(folder, records);
            applyStoredMarks(photos, xmpKeys, usesXMP, mirror, current, finished);
        });
}

void AppState::applyStoredMarks(const PhotoList &photos, const QSet<QString> &xmpKeys, bool usesXMP,
    bool mirror, const std::function<bool()> &current, const std::function<void()> &finished)
{
    // A photo the user marked since the load began keeps the user's marks: the load applies
    // nothing to it and stores nothing for it.
    const auto userMarked
        = [this](const Photo &photo) { return d->markedSinceLoad.contains(photo.id()); };
    // 6.
    PhotoList pending;
    // In folder-file mode, the photos that took their folder record: their attributes may hold
    // newer marks, stored in XMP mode (MarksStore::newerAttributeMarks()), and are looked at
    // before the records are mirrored onto them.
    PhotoList recorded;
    QSet<const Photo *> checked;
    // The records of the folder of the photo before: photos come folder by folder.
    QString folder;
    FolderMarks records;
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (userMarked(*photo))
            continue;
        if (usesXMP) {
            pending.append(photo);
            continue;
        }
        if (folder.isEmpty() || !MarksFile::isFolderOf(folder, photo->url())) {
            folder = MarksFile::folderOf(photo->url());
            records = d->book->folderMarks(folder);
        }
        const auto record
            = records.isEmpty() ? records.cend() : records.constFind(photo->marksKey());
        if (record != records.cend()) {
            photo->applyMarks(*record);
            recorded.append(photo);
            checked.insert(photo.get());
        } else {
            pending.append(photo);
        }
    }
    // 7.
    const auto mirrorMarks = [](const PhotoList &list, const QSet<const Photo *> &skipped) {
        QList<MarksStore::FileMarks> mirrored;
        for (const std::shared_ptr<Photo> &photo : list) {
            const Marks marks = photo->marks();
            if (!marks.isEmpty() && !skipped.contains(photo.get()))
                mirrored.append({ marks, photo->files() });
        }
        MarksStore::shared().mirrorToXattrs(mirrored);
    };
    if (mirror)
        mirrorMarks(photos, checked);
    // 8.
    if (pending.isEmpty() && recorded.isEmpty()) {
        if (finished)
            finished();
        return;
    }
    // 9.
    QList<LoadMarks::Input> inputs;
    inputs.reserve(pending.size());
    for (const std::shared_ptr<Photo> &photo : std::as_const(pending)) {
        inputs.append({ photo->files(), photo->sidecarURL(),
            !xmpKeys.isEmpty() && xmpKeys.contains(itemKey(photo->sidecarURL())) });
    }
    QList<QStringList> recordedFiles;
    recordedFiles.reserve(recorded.size());
    for (const std::shared_ptr<Photo> &photo : std::as_const(recorded))
        recordedFiles.append(photo->files());
    // 10.
    BackgroundTask::run(
        this, BackgroundTask::utility(),
        [inputs, usesXMP, recordedFiles] {
            // A sidecar named in other letters (IMG_1.XMP) is found in the folder's names,
            // listed once for all the photos.
            FolderNameIndex names;
            QList<std::optional<Marks>> results(inputs.size());
            std::optional<Marks> *const read = results.data();
            // Each photo's reads are a few system calls: on all the pool's threads, in slices.
            QList<qsizetype> starts;
            for (qsizetype start = 0; start < inputs.size(); start += kMarksSlice)
                starts.append(start);
            QtConcurrent::blockingMap(&BackgroundTask::utility(), starts, [&](qsizetype start) {
                const qsizetype end = std::min(start + kMarksSlice, inputs.size());
                for (qsizetype i = start; i < end; ++i)
                    read[i] = LoadMarks::readPhotoMarks(inputs.at(i), usesXMP, &names);
            });
            QList<std::optional<Marks>> newer(recordedFiles.size());
            for (qsizetype i = 0; i < recordedFiles.size(); ++i) {
                newer[i] = MarksStore::newerAttributeMarks(
                    recordedFiles.at(i), MarksStorage::folderFile);
            }
            return std::pair(results, newer);
        },
        [=, this](const std::pair<QList<std::optional<Marks>>, QList<std::optional<Marks>>> &read) {
            const QList<std::optional<Marks>> &results = read.first;
            // 11.
            if (!current())
                return;
            // 12.
            QHash<QString, QString> dirty;
            // Marks stored in XMP mode after the folder record was written stand over it, and
            // are folded into the folder's file.
            QList<QStringList> restamped;
            for (qsizetype i = 0; i < std::min(recorded.size(), read.second.size()); ++i) {
                const std::shared_ptr<Photo> &photo = recorded.at(i);
                const std::optional<Marks> &newer = read.second.at(i);
                if (!newer || userMarked(*photo) || *newer == photo->marks())
                    continue;
                photo->applyMarks(*newer);
                d->book->setMarks(*newer, *photo, MarksBook::Save::no);
                const QString folder = MarksFile::folderOf(photo->url());
                dirty.insert(folder, folder);
                restamped.append(photo->files());
            }
            if (mirror) {
                mirrorMarks(recorded, {});
                // Once the folder's file holds them, they are no longer ahead of it.
                const MarksStore::Stamp stamp { QDateTime::currentMSecsSinceEpoch(),
                    MarksStorage::folderFile };
                MarksStore::xattrQueue().async([restamped, stamp] {
                    for (const QStringList &files : restamped)
                        MarksStore::writeStamps(stamp, files);
                });
            }
            const qsizetype count = std::min(pending.size(), results.size());
            for (qsizetype i = 0; i < count; ++i) {
                const std::shared_ptr<Photo> &photo = pending.at(i);
                if (userMarked(*photo))
                    continue;
                const std::optional<Marks> &result = results.at(i);
                if (result) {
                    photo->applyMarks(*result);
                    if (!usesXMP) {
                        d->book->setMarks(*result, *photo, MarksBook::Save::no);
                        const QString folder = MarksFile::folderOf(photo->url());
                        dirty.insert(folder, folder);
                    }
                } else if (usesXMP) {
                    const QString folder = MarksFile::folderOf(photo->url());
                    const FolderMarks records = d->book->folderMarks(folder);
                    const auto record = records.constFind(photo->marksKey());
                    if (record != records.cend())
                        photo->applyMarks(*record);
                }
            }
            // 13. One save per folder that gained records. The book holds every folder of
            // the photos (the load put them there), so no folder file is read here.
            if (mirror) {
                for (auto it = dirty.cbegin(); it != dirty.cend(); ++it)
                    d->book->saveFolder(it.value());
            }
            if (finished)
                finished();
        });
}

void AppState::reloadFolderMarks()
{
    if (!this->folder() || this->browseMode() != BrowseMode::folder || this->isLoading()
        || MarksStore::usesXMP())
        return;
    const QString folder = MarksFile::folderKey(*this->folder());
    const std::shared_ptr<LoadToken> token = this->loadToken();
    const quint64 readAt = book().editCount();
    BackgroundTask::run(
        this, BackgroundTask::utility(),
        [folder] { return MarksStore::shared().readWithPending(folder); },
        [this, folder, token, readAt](const std::optional<FolderMarks> &stored) {
            if (!stored || this->loadToken() != token || !this->folder()
                || MarksFile::folderKey(*this->folder()) != folder)
                return;
            const FolderMarks taken = book().takeStoredMarks(folder, *stored, readAt);
            if (taken.isEmpty())
                return;
            for (const std::shared_ptr<Photo> &photo : std::as_const(this->photos())) {
                if (MarksFile::folderOf(photo->url()) != folder)
                    continue;
                const auto record = taken.constFind(photo->marksKey());
                if (record != taken.cend())
                    photo->applyMarks(*record);
            }
        });
}
