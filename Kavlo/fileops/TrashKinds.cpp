#include "fileops/TrashKinds.h"

#include "marks/FileKinds.h"
#include "model/Photo.h"

bool TrashKinds::matches(const QString &file, const QString &kind)
{
    const QString extension = FileKinds::lowerExtension(file);
    if (kind == QLatin1String("RAW"))
        return FileKinds::rawExtensions().contains(extension);
    if (kind == QLatin1String("JPG"))
        return FileKinds::jpegExtensions().contains(extension);
    return !extension.isEmpty() && extension.toUpper() == kind;
}

bool TrashKinds::hasFileOfKind(const Photo &photo, const QString &kind)
{
    if (photo.files().size() < 2)
        return false;
    for (const QString &file : photo.files()) {
        if (matches(file, kind))
            return true;
    }
    return false;
}
