/*
 * Gathers the results of one export run and hands out its destination names, each method holding
 * the same mutex for its whole body. A name is reserved before its copy is written; the outcome is
 * then added as a skip, a written file or an error, and the copy is counted as finished.
 * snapshot() copies the totals under that lock, so its lists and counters belong to one moment.
 */
#include "export/ExportAccumulator.h"

#include "export/ExportRunner.h"
#include "navigation/FolderPath.h"

#include <algorithm>

ExportAccumulator::Reservation ExportAccumulator::reserve(
    const QString &candidate, ConflictMode mode)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    Reservation reservation;
    const QString folder = FolderPath::parent(candidate);
    if (mode == ConflictMode::overwrite) {
        reservation.path = candidate;
        const QString name = FolderPath::lastComponent(candidate);
        for (const QString &entry : m_names.entries(folder, name))
            reservation.replaced.append(folder + QLatin1Char('/') + entry);
        return reservation;
    }
    reservation.path = ExportRunner::uniqueURL(candidate, mode, m_names);
    // Recorded before the lock is released, so the next reserve() finds the name taken; a skipped
    // copy has no path and records nothing.
    if (reservation.path)
        m_names.add(folder, FolderPath::lastComponent(*reservation.path));
    return reservation;
}

void ExportAccumulator::addSkip()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    ++m_skips;
}

void ExportAccumulator::addWritten(
    const QString &path, qint64 bytes, qint64 item, const QString &dir)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_urls.append(path);
    m_bytes += bytes;
    m_items.insert(item);
    m_dirs.insert(dir);
}

void ExportAccumulator::addError(const QString &line)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_errors.append(line);
}

qint64 ExportAccumulator::finishJob()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return ++m_finished;
}

ExportAccumulator::Snapshot ExportAccumulator::snapshot() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    Snapshot snapshot;
    snapshot.urls = m_urls;
    snapshot.errors = m_errors;
    snapshot.skips = m_skips;
    snapshot.bytes = m_bytes;
    snapshot.items = QList<qint64>(m_items.cbegin(), m_items.cend());
    snapshot.dirs = QStringList(m_dirs.cbegin(), m_dirs.cend());
    // A QSet drops repeats but has no fixed order, so the folders are sorted to give a stable
    // list.
    std::sort(snapshot.dirs.begin(), snapshot.dirs.end());
    return snapshot;
}
