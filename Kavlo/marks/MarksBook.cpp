/*
 * Holds the marks of folders in memory and passes edits on to MarksStore for saving. A folder
 * whose records were given through setFolderMarks() is answered from m_byDir; until then its edits
 * wait in m_changes and are laid over the records when they come. For a loaded folder m_unsaved
 * gathers the fields touched since the last hand-over, and m_changedAt numbers the edits so that
 * takeStoredMarks() can tell which are newer than a read.
 */
#include "marks/MarksBook.h"

bool MarksBook::hasFolder(const QString &folder) const
{
    return m_byDir.contains(MarksFile::folderKey(folder));
}

Marks MarksBook::marks(const QString &url, const QString &file) const
{
    const QString folder = MarksFile::folderOf(url);
    const auto records = m_byDir.constFind(folder);
    if (records != m_byDir.cend())
        return records->value(file);
    const auto changes = m_changes.constFind(folder);
    if (changes != m_changes.cend())
        return changes->value(file).record.value_or(Marks());
    return Marks();
}

void MarksBook::setMarks(
    const std::optional<Marks> &marks, const QString &url, const QString &file, Save save)
{
    const QString folder = MarksFile::folderOf(url);
    m_changedAt[folder].insert(file, ++m_editCount);
    const auto records = m_byDir.find(folder);
    if (records == m_byDir.end()) {
        MarksStore::MarksChanges &changes = m_changes[folder];
        changes.insert(file, marks);
        // The whole set for the folder goes to the store, so edits made earlier without saving
        // travel with this one.
        if (save == Save::yes)
            MarksStore::shared().scheduleMerge(changes, folder);
        return;
    }
    Marks::Fields &unsaved = m_unsaved[folder][file];
    if (marks) {
        // Compared before the new record replaces the old one. The bits add up over several edits:
        // a rating and then a colour leave 2 | 1 = 3, so both are handed over together.
        const auto previous = records->constFind(file);
        unsaved
            |= Marks::differingFields(previous != records->cend() ? *previous : Marks(), *marks);
        records->insert(file, *marks);
    } else {
        unsaved = Marks::allFields;
        records->remove(file);
    }
    if (save == Save::yes)
        scheduleUnsaved(folder);
}

void MarksBook::saveFolder(const QString &folder)
{
    const QString key = MarksFile::folderKey(folder);
    if (m_byDir.contains(key))
        scheduleUnsaved(key);
    else
        MarksStore::shared().scheduleMerge(m_changes.value(key), key);
}

void MarksBook::scheduleUnsaved(const QString &folder)
{
    const FolderMarks &records = m_byDir[folder];
    MarksStore::MarksChanges changes;
    // Taken out of m_unsaved, so an edit is handed over once; a file that no longer has a record
    // goes as a removal.
    const QHash<QString, Marks::Fields> unsaved = m_unsaved.take(folder);
    for (auto it = unsaved.cbegin(); it != unsaved.cend(); ++it) {
        const auto record = records.constFind(it.key());
        if (record != records.cend())
            changes.insert(it.key(), MarksStore::MarksChange(*record, it.value()));
        else
            changes.insert(it.key(), std::nullopt);
    }
    MarksStore::shared().scheduleMerge(changes, folder);
}

FolderMarks MarksBook::folderMarks(const QString &folder) const
{
    return m_byDir.value(MarksFile::folderKey(folder));
}

void MarksBook::setFolderMarks(const QString &folder, const FolderMarks &marks)
{
    const QString key = MarksFile::folderKey(folder);
    FolderMarks records = marks;
    const auto changes = m_changes.constFind(key);
    if (changes != m_changes.cend()) {
        QHash<QString, Marks::Fields> &unsaved = m_unsaved[key];
        for (auto it = changes->cbegin(); it != changes->cend(); ++it) {
            it.value().applyTo(records, it.key());
            // Handed to the store again with the folder's next changes: a change made without
            // saving was never handed.
            unsaved[it.key()] |= it.value().fields;
        }
        m_changes.erase(changes);
    }
    m_byDir.insert(key, records);
}

// Files missing from `stored` keep their record. The result holds only the records replaced here,
// and is empty for a folder that is not loaded.
FolderMarks MarksBook::takeStoredMarks(
    const QString &folder, const FolderMarks &stored, quint64 readAt)
{
    const QString key = MarksFile::folderKey(folder);
    FolderMarks taken;
    const auto records = m_byDir.find(key);
    if (records == m_byDir.end())
        return taken;
    const QHash<QString, Marks::Fields> unsaved = m_unsaved.value(key);
    const QHash<QString, quint64> changedAt = m_changedAt.value(key);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // A file with an edit still to be handed over, or edited after the read, keeps its record
        // in memory: with edit number 7 and readAt 5 the stored copy is the older one.
        if (unsaved.contains(it.key()) || changedAt.value(it.key()) > readAt)
            continue;
        const auto current = records->constFind(it.key());
        if (current != records->cend() && *current == it.value())
            continue;
        records->insert(it.key(), it.value());
        taken.insert(it.key(), it.value());
    }
    return taken;
}
