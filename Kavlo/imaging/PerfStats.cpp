/*
 * Collects thumbnail and preview times under one mutex and hands them out as copies, so that a
 * report can be formatted without holding up the threads that record; hudLine takes no lock and
 * passes its call on to the application's PerfMeter.
 */
#include "imaging/PerfStats.h"

#include "imaging/PerfMeter.h"

namespace {

// Appends and keeps the newest `limit` entries.
void appendCapped(QList<double> &list, double value, int limit)
{
    list.append(value);
    if (list.size() > limit)
        list.remove(0, list.size() - limit);
}

} // namespace

PerfStats &PerfStats::shared()
{
    static PerfStats stats;
    return stats;
}

void PerfStats::recordThumb(bool fromDisk, double ms)
{
    std::lock_guard locker(m_lock);
    appendCapped(m_thumbs, ms, thumbCap);
    if (fromDisk)
        ++m_thumbFromDisk;
    else
        ++m_thumbMade;
}

void PerfStats::recordPreview(const QString &url, const QString &method, double ms)
{
    std::lock_guard locker(m_lock);
    // A method seen for the first time gets an empty list here, so labels need no registration.
    appendCapped(m_preview[method], ms, cap);
    // The table is emptied rather than pruned: it only serves the photo just shown.
    if (m_lastMethod.size() > lastLoadLimit)
        m_lastMethod.clear();
    // Replaces an earlier load of the same file. The size is tested before inserting, so the table
    // can reach 201 entries; the next record empties it and leaves one.
    m_lastMethod.insert(url, Load { method, ms });
}

std::optional<PerfStats::Load> PerfStats::lastLoad(const QString &url) const
{
    std::lock_guard locker(m_lock);
    const auto found = m_lastMethod.constFind(url);
    if (found == m_lastMethod.constEnd())
        return std::nullopt;
    return found.value();
}

void PerfStats::reset()
{
    std::lock_guard locker(m_lock);
    m_preview.clear();
    m_thumbs.clear();
    m_lastMethod.clear();
    m_thumbFromDisk = 0;
    m_thumbMade = 0;
}

PerfStats::Snapshot PerfStats::snapshot() const
{
    std::lock_guard locker(m_lock);
    // Qt's containers share their data until one side changes, so the lock is held only briefly.
    return Snapshot { m_preview, m_thumbs, m_thumbFromDisk, m_thumbMade };
}

void PerfStats::hudLine(const QString &url, bool final)
{
    PerfMeter::shared().markShown(url, final);
}
