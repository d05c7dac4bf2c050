/*
 * Turns scopes into their stored names and back through one table indexed by the enum's value, so
 * the table and the enum must keep the same order.
 */
#include "search/SearchScope.h"

#include <array>

namespace {

constexpr std::array<const char *, 5> kRaw = { "folder", "tree", "disk", "other", "catalog" };

} // namespace

namespace SearchScopes {

QString rawValue(SearchScope scope)
{
    return QString::fromLatin1(kRaw[std::size_t(scope)]);
}

std::optional<SearchScope> fromRaw(const QString &rawValue)
{
    for (std::size_t i = 0; i < kRaw.size(); ++i) {
        // Letter case counts: "disk" matches at index 2, which is SearchScope::disk, while "Disk"
        // gives nothing.
        if (rawValue == QLatin1String(kRaw[i]))
            return SearchScope(i);
    }
    return std::nullopt;
}

const QList<SearchScope> &allCases()
{
    static const QList<SearchScope> cases = { SearchScope::folder, SearchScope::tree,
        SearchScope::disk, SearchScope::other, SearchScope::catalog };
    return cases;
}

} // namespace SearchScopes
