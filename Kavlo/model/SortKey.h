#pragma once

#include <QList>
#include <QString>

#include <optional>

// The sort key of the photo list; stored under "sortKey" by its raw value.
enum class SortKey {
    name,
    captureDate,
    created,
    modified,
    size,
    dimensions,
    type,
    taste,
};

namespace SortKeys {

QString rawValue(SortKey key);
// Exactly one of the eight raw values (letter case counts); nothing for any other text.
std::optional<SortKey> fromRaw(const QString &rawValue);
// The Spanish title shown in the sort menus.
QString title(SortKey key);
// Every key, in the order of the sort menus.
const QList<SortKey> &allCases();

} // namespace SortKeys
