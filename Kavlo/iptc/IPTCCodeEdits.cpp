/*
 * Holds the edits behind the person-codes tab and brings codes in from files and pasted text. The
 * functions keep no state: reads walk the library's lists and hand back copies, while changes go
 * out as a lambda to updateCodeList or, when a list is added or removed, as a whole new set to
 * setCodeLists. Import is a chain in which bytes are read under a size limit, decoded, parsed into
 * entries and merged by code, and only then may the list be renamed.
 */
#include "iptc/IPTCCodeEdits.h"

#include "iptc/IPTCLibrary.h"
#include "marks/IPTCData.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <functional>

namespace IPTCCodeEdits {

namespace {

std::optional<QUuid> firstList(const IPTCLibrary &library)
{
    if (library.codeLists().isEmpty())
        return std::nullopt;
    return library.codeLists().first().id;
}

// Changes the entry with that id inside the list with that id; nothing when either is unknown.
void updateEntry(IPTCLibrary &library, const QUuid &listID, const QUuid &entryID,
    const std::function<void(IPTCCodeEntry &)> &change)
{
    // Looked up first so that an unknown id never reaches the mutator, which rebuilds the code
    // table and saves.
    const std::optional<IPTCCodeEntry> found = entry(library, listID, entryID);
    if (!found)
        return;
    // The lambda holds references to this call's arguments, so it is valid only while
    // updateCodeList runs; a mutator that kept it for later would find them gone.
    library.updateCodeList(listID, [&entryID, &change](IPTCCodeList &list) {
        for (IPTCCodeEntry &candidate : list.entries) {
            if (candidate.id == entryID) {
                change(candidate);
                return;
            }
        }
    });
}

QByteArray readLimited(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Asking for one byte past the limit tells a file of exactly maxImportBytes, which is kept,
    // from a larger one, without reading the rest of the larger one.
    const QByteArray bytes = file.read(maxImportBytes + 1);
    return bytes.size() > maxImportBytes ? QByteArray() : bytes;
}

// The file's name without its last extension. A leading dot starts a hidden name, not an
// extension: ".codigos" keeps its whole name, ".codigos.csv" gives ".codigos".
QString nameWithoutExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "equipo.local.csv" gives "equipo.local". Without a dot the
    // index is -1 and the whole name is returned.
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

QString newListName()
{
    return QStringLiteral("Lista nueva");
}

QUuid addList(IPTCLibrary &library)
{
    const IPTCCodeList made { QUuid::createUuid(), newListName(), true, {} };
    library.setCodeLists(library.codeLists() + QList<IPTCCodeList> { made });
    return made.id;
}

std::optional<QUuid> deleteList(IPTCLibrary &library, const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    // A copy is edited and handed back whole. An unknown id leaves the library alone but still
    // returns the first list to select.
    QList<IPTCCodeList> lists = library.codeLists();
    const auto found = std::find_if(lists.cbegin(), lists.cend(),
        [&id](const IPTCCodeList &candidate) { return candidate.id == *id; });
    if (found != lists.cend()) {
        lists.erase(found);
        library.setCodeLists(lists);
    }
    return firstList(library);
}

std::optional<QUuid> selectFirstIfNone(
    const IPTCLibrary &library, const std::optional<QUuid> &selected)
{
    return selected ? selected : firstList(library);
}

std::optional<IPTCCodeList> list(const IPTCLibrary &library, const QUuid &id)
{
    for (const IPTCCodeList &candidate : library.codeLists()) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

void setEnabled(IPTCLibrary &library, const QUuid &id, bool enabled)
{
    library.updateCodeList(id, [enabled](IPTCCodeList &list) { list.enabled = enabled; });
}

void setName(IPTCLibrary &library, const QUuid &id, const QString &name)
{
    library.updateCodeList(id, [&name](IPTCCodeList &list) { list.name = name; });
}

// A "#" or a space inside a code would end the run that expandPersonCodes reads, so such a code
// could not be found in a text. Typing "# 7 b" stores "7b".
QString typedCode(const QString &typed)
{
    QString code = typed;
    code.remove(QLatin1Char('#'));
    code.remove(QLatin1Char(' '));
    return code;
}

QString searchQuery(const QString &search)
{
    return trimmingSpaces(search).toLower();
}

bool matches(const IPTCCodeEntry &entry, const QString &query)
{
    // Only the entry's side is lower-cased here, so the query must already have gone through
    // searchQuery; a query of "Ana" as typed would find nothing.
    return query.isEmpty() || entry.code.toLower().contains(query)
        || entry.text.toLower().contains(query);
}

std::optional<IPTCCodeEntry> entry(
    const IPTCLibrary &library, const QUuid &listID, const QUuid &entryID)
{
    for (const IPTCCodeList &candidate : library.codeLists()) {
        if (candidate.id != listID)
            continue;
        for (const IPTCCodeEntry &item : candidate.entries) {
            if (item.id == entryID)
                return item;
        }
        // The list was found but has no such entry, so the other lists are not searched.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QUuid> addEntry(IPTCLibrary &library, const QUuid &listID)
{
    // Checked before an id is made, so the caller never gets the id of an entry that was put
    // nowhere.
    if (!list(library, listID))
        return std::nullopt;
    const IPTCCodeEntry made { QUuid::createUuid(), {}, {} };
    library.updateCodeList(listID, [&made](IPTCCodeList &list) { list.entries.append(made); });
    return made.id;
}

void setEntryCode(
    IPTCLibrary &library, const QUuid &listID, const QUuid &entryID, const QString &code)
{
    const QString stored = typedCode(code);
    updateEntry(library, listID, entryID, [&stored](IPTCCodeEntry &item) { item.code = stored; });
}

void setEntryText(
    IPTCLibrary &library, const QUuid &listID, const QUuid &entryID, const QString &text)
{
    updateEntry(library, listID, entryID, [&text](IPTCCodeEntry &item) { item.text = text; });
}

void deleteEntry(IPTCLibrary &library, const QUuid &listID, const QUuid &entryID)
{
    if (!entry(library, listID, entryID))
        return;
    library.updateCodeList(listID, [&entryID](IPTCCodeList &list) {
        list.entries.removeIf([&entryID](const IPTCCodeEntry &item) { return item.id == entryID; });
    });
}

void mergeEntries(IPTCLibrary &library, const QUuid &listID, const QList<IPTCCodeEntry> &entries)
{
    if (entries.isEmpty())
        return;
    library.updateCodeList(listID, [&entries](IPTCCodeList &list) {
        for (const IPTCCodeEntry &given : entries) {
            const QString code = given.code.toLower();
            // The list is searched again for each given entry, so one just appended can be met by
            // a later one. With "7" = "Ana" in the list, merging "7" = "Luis", "B" = "Eva" and "b"
            // = "Sara" leaves "7" = "Luis" and "B" = "Sara".
            const auto same = std::find_if(list.entries.begin(), list.entries.end(),
                [&code](const IPTCCodeEntry &item) { return item.code.toLower() == code; });
            if (same != list.entries.end())
                same->text = given.text;
            else
                list.entries.append(given);
        }
    });
}

QString decodeCodeFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The result is turned into a QString here because the decoder notes errors as it converts;
    // hasError asked earlier would have nothing to report.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Each byte maps to one character in ISO-8859-1, so this fallback cannot fail. One invalid
    // sequence sends the whole file here, not just the bad bytes.
    return QString::fromLatin1(bytes);
}

void importFile(IPTCLibrary &library, const QUuid &listID, const QString &path)
{
    mergeEntries(library, listID, parseCodeEntries(decodeCodeFile(readLimited(path))));
    // Read again after the merge. Once renamed, the list no longer has the default name, so a
    // second import leaves its name alone unless the first file was itself called that.
    const std::optional<IPTCCodeList> imported = list(library, listID);
    if (imported && imported->name == newListName())
        setName(library, listID, nameWithoutExtension(path));
}

void pasteText(IPTCLibrary &library, const QUuid &listID, const QString &text)
{
    // An empty text that is not null goes on, but it parses to no entries and mergeEntries then
    // changes nothing.
    if (text.isNull())
        return;
    mergeEntries(library, listID, parseCodeEntries(text));
}

} // namespace IPTCCodeEdits
