/*
 * Finds the media files below a folder and turns them into import items in two steps. A
 * single-threaded walk first gathers candidates from directory listings without opening the files;
 * then the metadata of the images is read in parallel, since that is the slow part. Each result
 * goes into the slot of its candidate, so the order of the walk survives the parallel step.
 */
#include "ingest/IngestScan.h"

#include "marks/FileKinds.h"
#include "model/FolderListing.h"
#include "model/PhotoMeta.h"
#include "platform/files/FileNames.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>
#include <vector>

namespace {

using Type = FolderListing::Type;
using Follow = FolderListing::Follow;
using Facts = FolderListing::Facts;

// Joins with one slash: "/" and "DCIM" give "/DCIM" instead of "//DCIM". Paths stay raw bytes
// during the walk and are decoded only for a candidate's url.
QByteArray childPath(const QByteArray &folder, const QByteArray &name)
{
    if (folder == "/")
        return '/' + name;
    return folder + '/' + name;
}

QDateTime utcFromMs(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// One folder being walked: its path and the entries still to visit.
struct Frame
{
    // `next` is the index of the entry to visit next, which lets a folder resume where it left off
    // once a subfolder is finished.
    QByteArray path;
    std::vector<FolderListing::Entry> entries;
    size_t next = 0;
};

// An explicit stack replaces recursion, so deeply nested folders cannot exhaust the thread's call
// stack.
QList<IngestCandidate> walkCandidates(const QString &root, IngestVideo videos)
{
    QList<IngestCandidate> candidates;
    const QByteArray rootPath = FileNames::encode(QDir::cleanPath(root));
    FolderListing rootListing = FolderListing::read(rootPath, Follow::rootLink, Facts::mediaFiles);
    if (!rootListing.ok())
        return candidates;
    // Taken once, so that files without any date of their own share the same one.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<Frame> stack;
    stack.push_back(Frame { rootPath, std::move(rootListing.entries) });
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before any descent; otherwise the walk would enter the same subfolder
        // again on its return.
        const FolderListing::Entry &entry = frame.entries[frame.next++];
        QByteArray path = childPath(frame.path, entry.name);
        if (entry.type == Type::directory) {
            FolderListing listing = FolderListing::read(path, Follow::never, Facts::mediaFiles);
            // `frame` dies with the push: nothing below uses it.
            if (listing.ok())
                stack.push_back(Frame { std::move(path), std::move(listing.entries) });
            continue;
        }
        if (entry.type != Type::file)
            continue;
        const FileKinds::Kind kind = FileKinds::kindOfName(entry.name);
        const bool isVideo = kind == FileKinds::Kind::video;
        const bool isImage = kind == FileKinds::Kind::raw || kind == FileKinds::Kind::jpeg
            || kind == FileKinds::Kind::otherImage;
        if (!isImage && !(isVideo && videos == IngestVideo::include))
            continue;
        // The listing reads the facts of every media file; none means they could not be read.
        if (!entry.facts)
            continue;
        const FileFacts &facts = *entry.facts;
        IngestCandidate candidate;
        candidate.url = FileNames::decode(path);
        candidate.size = facts.size;
        if (facts.createdMs)
            candidate.fileDate = utcFromMs(*facts.createdMs);
        else if (facts.modifiedMs)
            candidate.fileDate = utcFromMs(*facts.modifiedMs);
        else
            candidate.fileDate = now;
        candidate.isVideo = isVideo;
        candidates.append(std::move(candidate));
    }
    return candidates;
}

} // namespace

// Starts from the file's own facts and overrides them for images where the metadata has something
// better.
IngestItem makeIngestItem(const IngestCandidate &candidate)
{
    IngestItem item;
    item.url = candidate.url;
    item.size = candidate.size;
    item.date = candidate.fileDate;
    item.isVideo = candidate.isVideo;
    if (!candidate.isVideo) {
        const PhotoMeta meta = PhotoMeta::read(candidate.url);
        if (meta.date)
            item.date = meta.date->toUTC();
        item.camera = meta.model;
    }
    // The key is the lower-cased path without its extension, so "/card/IMG_1.CR2" and
    // "/card/img_1.jpg" share "/card/img_1". A dot before the last slash belongs to a folder name:
    // "/card.1/IMG" is kept whole.
    const qsizetype slash = candidate.url.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = candidate.url.lastIndexOf(QLatin1Char('.'));
    item.groupKey = FileNames::toLower(dot > slash ? candidate.url.left(dot) : candidate.url);
    return item;
}

QList<IngestItem> scanIngestItems(const QString &root, IngestVideo videos)
{
    const QList<IngestCandidate> candidates = walkCandidates(root, videos);
    QList<IngestItem> items(candidates.size());
    // Taking the pointer once, before the threads start, detaches the list here, so the workers
    // write through plain memory and never touch the list object itself.
    IngestItem *slot = items.data();
    // The map runs over indices, because a worker needs the position to find both its candidate
    // and its slot. It blocks until the last one is done, which keeps the captured references
    // valid.
    std::vector<qsizetype> indices(size_t(candidates.size()));
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    // Each iteration writes its own slot only.
    QtConcurrent::blockingMap(indices, [&candidates, slot](qsizetype index) {
        slot[index] = makeIngestItem(candidates.at(index));
    });
    return items;
}
