#pragma once

#include "ingest/IngestItem.h"
#include "naming/NamePattern.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// How the copies of a card are put into folders below a destination root.
enum class IngestStructure {
    none, // straight into the root
    yearDate, // "2024/2024-05-01 Boda"
    yearMonthDate, // "2024/05/2024-05-01 Boda"
    date, // "2024-05-01 Boda"
    session, // "Boda", or the day when there is no session name
};

namespace IngestStructures {

QString rawValue(IngestStructure structure);
// Exactly one of the five raw texts; nothing for any other text.
std::optional<IngestStructure> fromRaw(const QString &rawValue);
// Every case, in the order above.
const QList<IngestStructure> &allCases();

} // namespace IngestStructures

// What the plan needs of the import sheet's settings.
struct IngestOptions
{
    IngestStructure structure = IngestStructure::none;
    // The session name as typed.
    QString session;
    // New names from `pattern`; false keeps the camera's names.
    bool rename = true;
    NamePattern pattern = NamePattern::defaultPattern();
    // The counter value of the first image.
    qint64 start = 1;
    // The counter width, passed to the pattern as it is (the pattern clamps it).
    qint64 digits = 4;
    // Leave out the files whose history key is in the import history.
    bool skipImported = false;
};

// One copy to make.
struct PlannedFile
{
    // The file on the card.
    QString src;
    // The copy's path below a destination root: folders, "/", new name and the source's own
    // extension; never starting with "/".
    QString relPath;
    qint64 size = 0;
    QString historyKey;

    friend bool operator==(const PlannedFile &, const PlannedFile &) = default;
};

// The copies to make of `items`, group after group in shooting order, each group's files in
// extension order. Each group of the card gets its counter value (start + position, held at the
// largest value rather than overflowing), the folder of its earliest date and one name (the
// pattern's, else the first file's base name), made unique within the plan by "-2", "-3"...
// where "folder/name" compares equal without letter case. Imported files (keys in `history`)
// leave last when `skipImported` is on, so that they keep their numbers and names: the files
// that remain are named as one import of the whole card would name them (the JPEG of an
// imported RAW shares the RAW's name). Pure: touches no file and no shared state; any thread.
// Costs a grouping, two sorts and one pass, one name rendered per group.
QList<PlannedFile> planIngest(
    const QList<IngestItem> &items, const IngestOptions &options, const QSet<QString> &history);

// The items grouped by group key, each group in extension order, the groups in shooting
// order, groups equal in both keys kept in the order they are first met: IngestItem's three
// steps, groupByKey, sortByExtension and sortGroups.
QList<IngestGroup> orderedIngestGroups(const QList<IngestItem> &items);

// The folder of a group taken at `date`, relative to a destination root; empty for
// IngestStructure::none. Day, year and month in local time; the session name cleaned as a file
// name, and left out when nothing usable remains of it.
QString ingestFolderPath(const QDateTime &date, const IngestOptions &options);
