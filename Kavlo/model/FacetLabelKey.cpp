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
        return *it;
    const quint32 key = kSeveral + 1 + quint32(labels.keys.size());
    labels.keys.insert(label, key);
    return key;
}

std::optional<quint32> FacetLabelKey::find(const QString &label)
{
    Table &labels = table();
    QReadLocker locker(&labels.lock);
    const auto it = labels.keys.constFind(label);
    if (it == labels.keys.cend())
        return std::nullopt;
    return *it;
}
