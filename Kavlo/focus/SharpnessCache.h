#pragma once

#include "focus/SharpResult.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// Every photo's SharpResult, in memory and in one JSON file in the caches folder
// ("nitidez-v10.json", an object of results by key), so that a folder measured once is measured
// again only where a file changed. Lookups and stores come from many worker threads at once; the
// lock is never held while reading, encoding or writing the file. Failures are silent: a missing
// or damaged file is an empty cache, a failed write loses that run's results.
class SharpnessCache final
{
public:
    // The shared cache on the standard file, loaded on first use (which also deletes the
    // superseded cache files beside it).
    static SharpnessCache &shared();

    // A cache on `filePath`, loaded from it.
    explicit SharpnessCache(const QString &filePath);

    QString filePath() const { return m_filePath; }

    std::optional<SharpResult> lookup(const QString &key) const;
    void store(const QString &key, const SharpResult &result);
    // Writes the file (through a temporary file) when something was stored since the last save.
    // More than maxEntries results are dropped first and an empty object written.
    void save();
    // Forgets every result and deletes the file.
    void clear();

    qsizetype count() const;

    static constexpr qsizetype maxEntries = 200000;

    // The standard file: the caches folder (a private temporary folder when there is none) plus
    // "nitidez-v10.json"; the superseded files there are deleted.
    static QString standardFilePath();

private:
    QString m_filePath;
    mutable std::mutex m_mutex;
    // Held while the file is written or removed, so that a clear is never undone by a save that
    // copied the values before it, and saves reach the file in the order they copied.
    std::mutex m_fileMutex;
    QHash<QString, SharpResult> m_values;
    bool m_dirty = false;
};

// The cache key of an image file: the first 24 hexadecimal digits of the SHA-256 of
// "absolute clean path|modification seconds|size"; none when the file's attributes cannot be read.
std::optional<QString> fileCacheKey(const QString &path);
