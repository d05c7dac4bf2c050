#pragma once

#include "export/ExportSettings.h"
#include "naming/FolderNames.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// The results of one export run, collected by all its workers under one lock: the written
// files, the error lines, the skipped copies, the bytes, the items and folders that received a
// file, and the count of finished copies. The lock also holds the choice of each copy's name, so
// that two workers never write to one.
class ExportAccumulator final
{
public:
    // Where a copy goes: nothing when it is skipped; with `replaced`, the files of that name
    // (in any letter case) that an `overwrite` sends to the Trash first.
    struct Reservation
    {
        std::optional<QString> path;
        QStringList replaced;
    };

    struct Snapshot
    {
        QStringList urls;
        QStringList errors;
        qint64 skips = 0;
        qint64 bytes = 0;
        QList<qint64> items;
        QStringList dirs;
    };

    // The destination of a candidate under the effective mode (ExportRunner::uniqueURL). The
    // name is held for the run in memory: no file is made under it before the copy is whole, so
    // that a run cut short never leaves an empty file under a final name. A name that some other
    // program takes meanwhile is met when the copy is renamed into place (without replacing),
    // and reserve() is asked again.
    Reservation reserve(const QString &candidate, ConflictMode mode);

    void addSkip();
    void addWritten(const QString &path, qint64 bytes, qint64 item, const QString &dir);
    void addError(const QString &line);
    // Counts a finished copy (written, skipped or failed); returns the count so far.
    qint64 finishJob();

    Snapshot snapshot() const;

private:
    mutable std::mutex m_lock;
    FolderNames m_names;
    QStringList m_urls;
    QStringList m_errors;
    qint64 m_skips = 0;
    qint64 m_bytes = 0;
    QSet<qint64> m_items;
    QSet<QString> m_dirs;
    qint64 m_finished = 0;
};
