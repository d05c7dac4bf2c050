#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class SearchField;

// How one rule of an advanced search compares its field. Stored by its raw value, the case name.
enum class SearchOp {
    contains,
    notContains,
    equals,
    beginsWith,
    isEmpty,
    isNotEmpty,
    eq,
    gte,
    lte,
    between,
    onDay,
    before,
    after,
    dateBetween,
    lastDays,
    isChoice,
    isNotChoice,
};

namespace SearchOps {

QString rawValue(SearchOp op);
// Exactly one of the 17 raw values; nothing for any other text.
std::optional<SearchOp> fromRaw(const QString &rawValue);
const QList<SearchOp> &allCases();
// The Spanish title on a rule of `field`; the shutter speed words its bounds as speeds.
QString title(SearchOp op, SearchField field);

} // namespace SearchOps
