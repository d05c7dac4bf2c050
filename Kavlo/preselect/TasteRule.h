#pragma once

#include <QList>
#include <QString>

#include <optional>

// Which photos of a folder count as picked when the user's taste is learnt: any mark, a rating
// of at least "taste.minStars", or the colour label "taste.color". Stored under "taste.rule".
enum class TasteRule { anyMark, stars, color };

namespace TasteRules {

QString rawValue(TasteRule rule);
// The rule of a raw value; nothing for any other text.
std::optional<TasteRule> fromRaw(const QString &rawValue);
// The three rules, in the order the window offers them.
const QList<TasteRule> &allCases();

} // namespace TasteRules
