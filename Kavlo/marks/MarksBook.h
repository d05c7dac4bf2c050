#pragma once

#include "marks/MarksFile.h"
#include "marks/MarksStore.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The in-memory marks of the folders the application has opened: by folder key (the folder's
// standardized path), then by file key. A folder's dictionary is what its marks file holds as
// this process last read it, with this process's changes laid over it, empty records included.
// Main thread only; the application state keeps one for its whole life.
//
// The book never reads the disk. A folder comes into memory when a load hands it its records
// (setFolderMarks()). Only what this process changes is handed to the store, which applies it
// to what the folder's file holds when it writes, so that the entries another process wrote are
// kept. A mark set on a photo of a folder that is not in memory is kept as a change and laid
// over the folder's records when they arrive. takeStoredMarks() brings in what other processes
// wrote, without undoing a change of this process that is not on disk yet.
class MarksBook final
{
public:
    enum class Save {
        no,
        yes,
    };

    const QHash<QString, FolderMarks> &byDir() const { return m_byDir; }
    bool hasFolder(const QString &folder) const;

    // The record in memory under the file key `file` of the folder of the photo at `url`; the
    // empty record when there is none.
    Marks marks(const QString &url, const QString &file) const;
    // Stores the record under the file key `file` of the folder of the photo at `url` (replacing
    // the earlier one, even with the empty record), or removes the key's entry when given
    // nothing; with Save::yes schedules the folder's changes not scheduled yet (this one
    // included). Of a folder in memory only the fields that differ from the record held are
    // handed to the store as changed.
    void setMarks(
        const std::optional<Marks> &marks, const QString &url, const QString &file, Save save);
    // The same for a photo, by its url() and its file key marksKey().
    template<typename PhotoLike> Marks marks(const PhotoLike &photo) const
    {
        return marks(photo.url(), photo.marksKey());
    }
    template<typename PhotoLike>
    void setMarks(const std::optional<Marks> &marks, const PhotoLike &photo, Save save)
    {
        setMarks(marks, photo.url(), photo.marksKey(), save);
    }
    // Schedules the folder's changes not scheduled yet (and the offsets the store holds for it).
    void saveFolder(const QString &folder);
    // The folder's records in memory; empty when the folder is not in memory.
    FolderMarks folderMarks(const QString &folder) const;
    // The folder's records as a load read them; they replace what the book held, with the marks
    // set meanwhile on photos of the folder laid over them.
    void setFolderMarks(const QString &folder, const FolderMarks &marks);

    // Counts every setMarks(): what takeStoredMarks() is told of when its records were read.
    quint64 editCount() const { return m_editCount; }
    // Takes the records of the folder's file read again (with the store's changes not written
    // yet laid over them, MarksStore::readWithPending()) when editCount() was `readAt`: each
    // entry that differs from the book's replaces it, unless this process changed that entry
    // since the read began or has not scheduled its change yet. Entries the file lacks are left
    // as they are. Returns the entries taken; nothing for a folder not in memory.
    FolderMarks takeStoredMarks(const QString &folder, const FolderMarks &stored, quint64 readAt);

private:
    // Hands the store the folder's changes not scheduled yet.
    void scheduleUnsaved(const QString &folder);

    QHash<QString, FolderMarks> m_byDir;
    // Changes to folders that are not in memory.
    QHash<QString, MarksStore::MarksChanges> m_changes;
    // The keys of each folder in memory changed but not handed to the store yet, with the
    // fields changed (all of them for a removal): a write sets only those on what the folder's
    // file holds then, so that the fields another process changed in the same record stay.
    QHash<QString, QHash<QString, Marks::Fields>> m_unsaved;
    // When each key of each folder was last changed here (editCount()).
    QHash<QString, QHash<QString, quint64>> m_changedAt;
    quint64 m_editCount = 0;
};
