#pragma once

#include <QString>

#include <optional>

// Where marks go besides the files' attributes: the folder's marks file, or XMP sidecars.
// Stored in the preference "marksStorage"; absent or any other value means `folderFile`.
enum class MarksStorage {
    folderFile,
    xmp,
};

namespace MarksStorages {

inline QString rawValue(MarksStorage storage)
{
    return storage == MarksStorage::xmp ? QStringLiteral("xmp") : QStringLiteral("folderFile");
}

inline std::optional<MarksStorage> fromRaw(const QString &raw)
{
    if (raw == QLatin1String("folderFile"))
        return MarksStorage::folderFile;
    if (raw == QLatin1String("xmp"))
        return MarksStorage::xmp;
    return std::nullopt;
}

} // namespace MarksStorages
