#pragma once

#include "ingest/IngestItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Whether the scan of a card keeps its videos.
enum class IngestVideo {
    include,
    leaveOut,
};

// One file the walk of a card keeps, before its metadata is read.
struct IngestCandidate
{
    QString url;
    qint64 size = 0;
    // Creation date, else modification date, else the moment of the scan.
    QDateTime fileDate;
    bool isVideo = false;
};

// Every image file under `root` (and every video with IngestVideo::include), at any depth, as
// items in the order of the walk: depth first, each folder's entries in the order the directory
// lists them, a subfolder's files where the subfolder is met. Only regular files whose last
// extension, lower-cased, is an image or video extension; hidden entries and hidden folders are
// left out, symbolic links are never followed (the root itself may be one), entries whose size
// and dates cannot be read are passed over, and so are folders that cannot be listed. The
// metadata of the images is read on all cores afterwards. A missing or unreadable root gives an
// empty list. Blocks until done; never on the main thread.
QList<IngestItem> scanIngestItems(const QString &root, IngestVideo videos);

// The item of one candidate: an image gets its recorded capture date (else the file date) and
// camera model from PhotoMeta::read; a video keeps the file date and has no camera.
IngestItem makeIngestItem(const IngestCandidate &candidate);
