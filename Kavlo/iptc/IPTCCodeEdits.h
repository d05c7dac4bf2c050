#pragma once

#include "iptc/IPTCCodeList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class IPTCLibrary;

// What the person-codes tab does to the library, shared by the tab, the probe and the tests.
// Lists and entries are addressed by id, so that an edit that arrives after the lists changed
// never lands in another list or entry: an unknown id reads empty and changes nothing. Each
// change goes through the library's mutators, which rebuild the code table and save at once.
namespace IPTCCodeEdits {

// The name of a list just made; an import into a list still called so names it after the file.
QString newListName();

// Appends "Lista nueva" (enabled, no entries) and returns its id.
QUuid addList(IPTCLibrary &library);
// Removes the list and returns the id to select next: the first list left, or none. Nothing
// for no id.
std::optional<QUuid> deleteList(IPTCLibrary &library, const std::optional<QUuid> &id);
// The selection to show: the one given when set (even when it names a list gone), else the
// first list, else none.
std::optional<QUuid> selectFirstIfNone(
    const IPTCLibrary &library, const std::optional<QUuid> &selected);
// The list with that id; nothing for an unknown one.
std::optional<IPTCCodeList> list(const IPTCLibrary &library, const QUuid &id);
void setEnabled(IPTCLibrary &library, const QUuid &id, bool enabled);
// Stored as typed: no trimming, empty and repeated names allowed.
void setName(IPTCLibrary &library, const QUuid &id, const QString &name);

// The code as stored from what was typed: every "#" and every space (U+0020) removed; tabs,
// other characters and letter case stay.
QString typedCode(const QString &typed);
// The search text as matched: spaces and tabs trimmed from both ends, lower-cased.
QString searchQuery(const QString &search);
// The entry shows for the query (from searchQuery): an empty query, or the code or the text,
// lower-cased, containing it.
bool matches(const IPTCCodeEntry &entry, const QString &query);

// The entry of the list; nothing when either id is unknown.
std::optional<IPTCCodeEntry> entry(
    const IPTCLibrary &library, const QUuid &listID, const QUuid &entryID);
// Appends an empty entry and returns its id; nothing for an unknown list.
std::optional<QUuid> addEntry(IPTCLibrary &library, const QUuid &listID);
// The code (through typedCode) or the text (exactly as typed) of one entry.
void setEntryCode(
    IPTCLibrary &library, const QUuid &listID, const QUuid &entryID, const QString &code);
void setEntryText(
    IPTCLibrary &library, const QUuid &listID, const QUuid &entryID, const QString &text);
void deleteEntry(IPTCLibrary &library, const QUuid &listID, const QUuid &entryID);

// Merges parsed entries into the list in one change: each given entry replaces the text of the
// first entry whose code is equal ignoring letter case (keeping its id, code and place), else
// is appended, and appended entries meet the later ones. No entries: no change, no save.
void mergeEntries(IPTCLibrary &library, const QUuid &listID, const QList<IPTCCodeEntry> &entries);
// The text of a code file: strict UTF-8 (a byte order mark skipped), else ISO-8859-1.
QString decodeCodeFile(const QByteArray &bytes);
// Imports the file's codes into the list; a list still named "Lista nueva" then takes the
// file's name without its last extension, even when the file gave no codes. A file that cannot
// be read, or larger than maxImportBytes, counts as empty.
void importFile(IPTCLibrary &library, const QUuid &listID, const QString &path);
// Merges the codes of a pasted text; never renames. A null text (nothing on the clipboard)
// does nothing.
void pasteText(IPTCLibrary &library, const QUuid &listID, const QString &text);

constexpr qint64 maxImportBytes = 16 * 1024 * 1024;

} // namespace IPTCCodeEdits
