#pragma once

#include <QString>

#include <optional>

// What to do with a photo whose files already exist at a copy's or a move's destination; also
// the answer to the conflict question.
enum class ConflictMode {
    keepBoth,
    overwrite,
    skip,
};

namespace ConflictModes {

QString rawValue(ConflictMode mode);
std::optional<ConflictMode> fromRaw(const QString &raw);

} // namespace ConflictModes
