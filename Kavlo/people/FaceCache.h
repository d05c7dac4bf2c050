#pragma once

#include "people/FaceRecord.h"

#include <QHash>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

// The faces of every image file analysed once, by fileCacheKey, in memory and in
// "caras-v1.json" in the caches folder (an object of lists of FaceRecord objects by key). An
// empty list is a result too: the file has no usable face. Lookups and stores come from the face
// pass's workers at once; the lock is never held while reading, encoding or writing the file.
// Failures are silent: a missing or damaged file is an empty cache, a failed write loses that
// pass's new entries.
class FaceCache final
{
public:
    // The shared cache on the standard file, loaded on first use.
    static FaceCache &shared();

    // A cache on `filePath`, loaded from it.
    explicit FaceCache(const QString &filePath);

    QString filePath() const { return m_filePath; }

    std::optional<QList<FaceRecord>> lookup(const QString &key) const;
    void store(const QString &key, const QList<FaceRecord> &records);
    // Writes the file (through a temporary file) when something was stored since the last save;
    // more than maxEntries keys are all dropped first and an empty object is written.
    void save();
    // Forgets every entry and deletes the file.
    void clear();

    qsizetype count() const;

    static constexpr qsizetype maxEntries = 150000;

    // The caches folder (a private temporary folder when there is none) plus "caras-v1.json".
    static QString standardFilePath();

private:
    QString m_filePath;
    mutable std::mutex m_mutex;
    // Held while the file is written or removed, so that a clear is never undone by a save that
    // copied the values before it, and saves reach the file in the order they copied.
    std::mutex m_fileMutex;
    QHash<QString, QList<FaceRecord>> m_values;
    bool m_dirty = false;
};
