#pragma once

#include <QString>

#include <optional>

// The letter case given to a new base name or to an extension: unchanged, lower or upper case
// (full Unicode mapping, whatever the user's language).
enum class NameCase {
    keep,
    lower,
    upper,
};

namespace NameCases {

QString rawValue(NameCase nameCase);
std::optional<NameCase> fromRaw(const QString &raw);
QString apply(NameCase nameCase, const QString &text);

} // namespace NameCases
