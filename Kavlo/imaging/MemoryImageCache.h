#pragma once

#include <QHash>
#include <QString>

#include <list>
#include <memory>

class ImageBox;

// A memory cache of decoded images by file path, bounded by a count of entries and by a total
// cost (the images' bytes); 0 means no bound. Inserting beyond a bound drops the least recently
// used entries (never the one just inserted). Dropping an entry only forgets it: a box somebody
// still holds lives on with them. Main thread only.
class MemoryImageCache final
{
public:
    MemoryImageCache(int countLimit, qint64 totalCostLimit);

    int countLimit() const { return m_countLimit; }
    qint64 totalCostLimit() const { return m_costLimit; }
    void setLimits(int countLimit, qint64 totalCostLimit);

    // The entry, now the most recently used; null when absent.
    std::shared_ptr<ImageBox> object(const QString &key);
    // The entry without touching the use order.
    std::shared_ptr<ImageBox> peek(const QString &key) const;
    bool contains(const QString &key) const { return m_entries.contains(key); }

    // Replaces any entry under the key.
    void insert(const QString &key, std::shared_ptr<ImageBox> box, qint64 cost);
    void remove(const QString &key);
    void clear();

    int count() const { return int(m_entries.size()); }
    qint64 totalCost() const { return m_totalCost; }
    // Keys from the most to the least recently used.
    QStringList keys() const;

private:
    struct Entry
    {
        std::shared_ptr<ImageBox> box;
        qint64 cost = 0;
        std::list<QString>::iterator use;
    };

    void trim();

    int m_countLimit = 0;
    qint64 m_costLimit = 0;
    qint64 m_totalCost = 0;
    // Front: most recently used.
    std::list<QString> m_order;
    QHash<QString, Entry> m_entries;
};
