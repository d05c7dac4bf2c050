#include "model/FacetLabelKey.h"

#include <QHash>
#include <QReadWriteLock>

namespace {

struct Table
{
    QReadWriteLock lock;
    QHash<QString, quint32> keys;
};

Table &table()
{
    static Table shared;
    return shared;
}

// The numbers a thread has met, kept by that thread: a number never changes, and the readers of
// a metadata pass all ask for the same few labels photo after photo, which made them queue for
// the shared table's lock. Emptied when it holds more than a bound.
constexpr qsizetype kKeptPerThread = 4096;

QHash<QString, quint32> &threadKeys()
{
    thread_local QHash<QString, quint32> keys;
    return keys;
}

quint32 keptOnThread(const QString &label, quint32 key)
{
    QHash<QString, quint32> &keys = threadKeys();
    if (keys.size() >= kKeptPerThread)
        keys.clear();
    keys.insert(label, key);
    return key;
}

} // namespace

quint32 FacetLabelKey::of(const QString &label)
{
    if (const std::optional<quint32> key = find(label))
        return *key;
    Table &labels = table();
    QWriteLocker locker(&labels.lock);
    // Another thread may have numbered it between the two locks.
    const auto it = labels.keys.constFind(label);
    if (it != labels.keys.cend())
        return keptOnThread(label, *it);
    const quint32 key = kSeveral + 1 + quint32(labels.keys.size());
    labels.keys.insert(label, key);
    return keptOnThread(label, key);
}

std::optional<quint32> FacetLabelKey::find(const QString &label)
{
    const QHash<QString, quint32> &kept = threadKeys();
    if (const auto it = kept.constFind(label); it != kept.cend())
        return *it;
    Table &labels = table();
    QReadLocker locker(&labels.lock);
    const auto it = labels.keys.constFind(label);
    if (it == labels.keys.cend())
        return std::nullopt;
    return keptOnThread(label, *it);
}
