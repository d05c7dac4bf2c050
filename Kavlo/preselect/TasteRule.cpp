/*
 * Maps each rule to its stored text through one table that is searched in both directions, so
 * writing and reading agree. A new rule needs a row there and also an entry in allCases(), which
 * is a list of its own.
 */
#include "preselect/TasteRule.h"

#include <utility>

namespace {

const QList<std::pair<TasteRule, QString>> &table()
{
    static const QList<std::pair<TasteRule, QString>> rows {
        { TasteRule::anyMark, QStringLiteral("anyMark") },
        { TasteRule::stars, QStringLiteral("stars") },
        { TasteRule::color, QStringLiteral("color") },
    };
    return rows;
}

} // namespace

namespace TasteRules {

QString rawValue(TasteRule rule)
{
    for (const auto &[value, raw] : table()) {
        if (value == rule)
            return raw;
    }
    // Reached only by a value without a row.
    return {};
}

std::optional<TasteRule> fromRaw(const QString &rawValue)
{
    for (const auto &[value, raw] : table()) {
        if (raw == rawValue)
            return value;
    }
    return std::nullopt;
}

const QList<TasteRule> &allCases()
{
    static const QList<TasteRule> cases { TasteRule::anyMark, TasteRule::stars, TasteRule::color };
    return cases;
}

} // namespace TasteRules
