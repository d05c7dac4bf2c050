#include "platform/workspace/ProgramFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

bool ProgramFile::isProgram(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("desktop") || suffix == QLatin1String("appimage"))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(512);
    if (head.startsWith("\x7f"
                        "ELF")
        || head.startsWith("#!"))
        return true;
    if (!info.isExecutable())
        return false;
    const auto isMedia = [](const QMimeType &type) {
        return type.name().startsWith(QLatin1String("image/"))
            || type.name().startsWith(QLatin1String("video/"));
    };
    const QMimeDatabase types;
    return !isMedia(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension))
        && !isMedia(types.mimeTypeForData(head));
}
