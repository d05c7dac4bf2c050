#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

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
    // The same key of a file named `fileName`, of `size` bytes, dated `milliseconds` from
    // 1970-01-01 00:00:00 UTC.
    static QString historyKey(QStringView fileName, qint64 size, qint64 milliseconds);

    // The three steps that order a card's files, always run in this order (orderedIngestGroups):
    // gather the items by group key, order each group, order the groups. Each also takes
    // pointers into a list the caller keeps, for callers that must not copy the items.
    //
    // The items gathered under their group keys: one list per key, in the order the keys are
    // first met, each keeping the items' order; none is empty.
    static QList<QList<IngestItem>> groupByKey(const QList<IngestItem> &items);
    static QList<QList<const IngestItem *>> groupByKey(const QList<const IngestItem *> &items);
    // A stable sort on the raw extension in code-point order, letter case counting ("JPG"
    // before "cr3"), no extension first.
    static void sortByExtension(QList<IngestItem> &group);
    static void sortByExtension(QList<const IngestItem *> &group);
    // A stable sort of the groups by groupOrder.
    static void sortGroups(QList<QList<IngestItem>> &groups);
    static void sortGroups(QList<QList<const IngestItem *>> &groups);
    // Whether group `a` goes before `b`: the earlier earliest date first (a group without items
    // counts as the distant past); on equal dates, the smaller file name of each group's first
    // item in code-point order (never the locale's).
    static bool groupOrder(const QList<IngestItem> &a, const QList<IngestItem> &b);
    // The earliest date of a group's items, in milliseconds since 1970-01-01 UTC.
    static qint64 earliestMSecs(const QList<IngestItem> &group);
    static qint64 earliestMSecs(const QList<const IngestItem *> &group);

    friend bool operator==(const IngestItem &, const IngestItem &) = default;
};

// The files of one shot (one group key).
using IngestGroup = QList<IngestItem>;

// Whether `a` comes before `b` in the order of the code points they hold, never the locale's:
// capitals before small letters, and a character above U+FFFF after every one below it (which a
// comparison of UTF-16 code units would put before U+E000 to U+FFFF).
bool codePointLess(QStringView a, QStringView b);
