#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One image or video file found by the card scan.
struct IngestItem
{
    // The file, as an absolute path.
    QString url;
    // Bytes; 0 when the file system gives none.
    qint64 size = 0;
    // An image's recorded capture date, else the file date (creation, else modification, else
    // the moment of the scan); a video always has the file date. Held in UTC, as the scan
    // makes it: a date in local time costs a time zone lookup each time it is read.
    QDateTime date;
    // The camera model an image records, as read; none for videos.
    std::optional<QString> camera;
    // The path without its last extension, lower-cased: the files of one shot share it.
    QString groupKey;
    bool isVideo = false;

    // The file's name with its extension, as listed.
    QString fileName() const;
    // The extension after the last dot, letter case as listed.
    QString extension() const;
    // The key of this file in the import history: name, "|", size, "|", whole seconds from
    // 1970-01-01 00:00:00 UTC to `date` (towards zero), all in decimal: "IMG_0412.CR3|512|100".
    QString historyKey() const;

    friend bool operator==(const IngestItem &, const IngestItem &) = default;
};
