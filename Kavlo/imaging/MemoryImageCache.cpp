/*
 * Pairs a hash for lookup with a linked list for the order of use. Each entry keeps an iterator to
 * its key's place in the list, so a hit or a removal needs no walk. Both containers and the
 * running total must change together, and eviction goes through the ordinary removal.
 */
#include "imaging/MemoryImageCache.h"

#include "imaging/ImageBox.h"

#include <QStringList>

#include <utility>

MemoryImageCache::MemoryImageCache(int countLimit, qint64 totalCostLimit)
    : m_countLimit(std::max(0, countLimit))
    , m_costLimit(std::max<qint64>(0, totalCostLimit))
{ }

void MemoryImageCache::setLimits(int countLimit, qint64 totalCostLimit)
{
    m_countLimit = std::max(0, countLimit);
    m_costLimit = std::max<qint64>(0, totalCostLimit);
    trim();
}

std::shared_ptr<ImageBox> MemoryImageCache::object(const QString &key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    // Splicing relinks the node without invalidating iterators, so the stored one stays good.
    m_order.splice(m_order.begin(), m_order, found->use);
    return found->box;
}

std::shared_ptr<ImageBox> MemoryImageCache::peek(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    return found == m_entries.constEnd() ? nullptr : found->box;
}

void MemoryImageCache::insert(const QString &key, std::shared_ptr<ImageBox> box, qint64 cost)
{
    remove(key);
    if (!box)
        return;
    m_order.push_front(key);
    const qint64 entryCost = std::max<qint64>(0, cost);
    m_entries.insert(key, Entry { std::move(box), entryCost, m_order.begin() });
    m_totalCost += entryCost;
    trim();
}

void MemoryImageCache::remove(const QString &key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    m_totalCost -= found->cost;
    // The key passed by trim lives in this list node, so it must not be read after this line.
    m_order.erase(found->use);
    m_entries.erase(found);
}

void MemoryImageCache::clear()
{
    m_entries.clear();
    m_order.clear();
    m_totalCost = 0;
}

QStringList MemoryImageCache::keys() const
{
    return QStringList(m_order.cbegin(), m_order.cend());
}

void MemoryImageCache::trim()
{
    const auto overBound = [this] {
        return (m_countLimit > 0 && m_entries.size() > m_countLimit)
            || (m_costLimit > 0 && m_totalCost > m_costLimit);
    };
    // The newest entry stays even when it alone is over: with a limit of 100, a cost of 150
    // remains as the single entry.
    while (m_order.size() > 1 && overBound())
        remove(m_order.back());
}
