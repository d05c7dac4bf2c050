#pragma once

#include "marks/MarksFile.h"
#include "marks/MarksStore.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

class Photo;

// The in-memory marks of the folders the application has opened: by folder key (the folder's
// standardized path), then by file key. A folder's dictionary is the complete content its marks
// file receives, empty records included. Main thread only; the application state keeps one for
// its whole life.
//
// The book never reads the disk. A folder comes into memory when a load hands it its records
// (setFolderMarks()). A mark set on a photo of a folder that is not in memory is kept as a change
// and merged by the store into what the folder's file holds when it is written; the change is
// laid over the folder's records when they arrive.
class MarksBook final
{
public:
    enum class Save {
        no,
        yes,
    };

    const QHash<QString, FolderMarks> &byDir() const { return m_byDir; }
    bool hasFolder(const QString &folder) const;

    // The photo's record in memory; the empty record when there is none.
    Marks marks(const Photo &photo) const;
    // Stores the record under the photo's file key (replacing the earlier one, even with the
    // empty record), or removes the key's entry when given nothing; with Save::yes schedules the
    // folder's file.
    void setMarks(const std::optional<Marks> &marks, const Photo &photo, Save save);
    // Schedules the folder's file with its current records (and the offsets the store holds
    // for it).
    void saveFolder(const QString &folder);
    // The folder's records in memory; empty when the folder is not in memory.
    FolderMarks folderMarks(const QString &folder) const;
    // The folder's records as a load read them; they replace what the book held, with the marks
    // set meanwhile on photos of the folder laid over them.
    void setFolderMarks(const QString &folder, const FolderMarks &marks);

private:
    QHash<QString, FolderMarks> m_byDir;
    // Changes to folders that are not in memory.
    QHash<QString, MarksStore::MarksChanges> m_changes;
    // Folders whose records changed since they were last handed whole to the store: their next
    // schedule hands them whole again. The others hand the store just the record that changed.
    QSet<QString> m_unscheduled;
};
