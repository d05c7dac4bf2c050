#include "marks/MarksBook.h"

#include "model/Photo.h"

bool MarksBook::hasFolder(const QString &folder) const
{
    return m_byDir.contains(MarksFile::folderKey(folder));
}

Marks MarksBook::marks(const Photo &photo) const
{
    const QString folder = MarksFile::folderOf(photo.url());
    const QString file = photo.marksKey();
    const auto records = m_byDir.constFind(folder);
    if (records != m_byDir.cend())
        return records->value(file);
    const auto changes = m_changes.constFind(folder);
    if (changes != m_changes.cend())
        return changes->value(file).value_or(Marks());
    return Marks();
}

void MarksBook::setMarks(const std::optional<Marks> &marks, const Photo &photo, Save save)
{
    const QString folder = MarksFile::folderOf(photo.url());
    const QString file = photo.marksKey();
    const auto records = m_byDir.find(folder);
    if (records == m_byDir.end()) {
        MarksStore::MarksChanges &changes = m_changes[folder];
        changes.insert(file, marks);
        if (save == Save::yes)
            MarksStore::shared().scheduleMerge(changes, folder);
        return;
    }
    if (marks)
        records->insert(file, *marks);
    else
        records->remove(file);
    if (save == Save::no)
        m_unscheduled.insert(folder);
    else if (m_unscheduled.remove(folder))
        MarksStore::shared().scheduleSave(*records, folder);
    else
        MarksStore::shared().scheduleChange(*records, folder, file, marks);
}

void MarksBook::saveFolder(const QString &folder)
{
    const QString key = MarksFile::folderKey(folder);
    const auto records = m_byDir.constFind(key);
    m_unscheduled.remove(key);
    if (records != m_byDir.cend())
        MarksStore::shared().scheduleSave(*records, key);
    else
        MarksStore::shared().scheduleMerge(m_changes.value(key), key);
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
        for (auto it = changes->cbegin(); it != changes->cend(); ++it) {
            if (it.value())
                records.insert(it.key(), *it.value());
            else
                records.remove(it.key());
        }
        m_changes.erase(changes);
    }
    m_byDir.insert(key, records);
    m_unscheduled.insert(key);
}
