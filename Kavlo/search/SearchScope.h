#pragma once

#include <QList>
#include <QString>

#include <optional>

// Where an advanced search looks. Stored by its raw value, the case name.
enum class SearchScope {
    folder,
    tree,
    disk,
    other,
    catalog,
};

namespace SearchScopes {

QString rawValue(SearchScope scope);
// Exactly one of the five raw values; nothing for any other text.
std::optional<SearchScope> fromRaw(const QString &rawValue);
const QList<SearchScope> &allCases();

} // namespace SearchScopes
