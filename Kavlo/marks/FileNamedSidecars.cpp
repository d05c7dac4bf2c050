/*
 * Builds and recognises sidecar names made by adding the sidecar extension to a whole file name,
 * and looks for such files on the disk.
 */
#include "marks/FileNamedSidecars.h"

#include "marks/FileKinds.h"
#include "platform/files/FolderNameIndex.h"

QString FileNamedSidecars::of(const QString &file)
{
    return file + QLatin1Char('.') + FileKinds::sidecarExtension();
}

std::optional<QString> FileNamedSidecars::fileExtension(QStringView nameOrPath)
{
    const QStringView name = nameOrPath.mid(nameOrPath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype last = name.lastIndexOf(QLatin1Char('.'));
    // In "IMG_1.CR2.xmp" this dot is at 9, leaving "IMG_1.CR2", whose own dot at 5 gives "CR2".
    // "IMG_1.txt.xmp" fails below, as "txt" is no media kind.
    if (last <= 0 || FileKinds::kindOfExtension(name.mid(last + 1)) != FileKinds::Kind::sidecar)
        return std::nullopt;
    const QStringView inner = name.left(last);
    const qsizetype dot = inner.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == inner.size() - 1
        || !FileKinds::isMedia(FileKinds::kindOfExtension(inner.mid(dot + 1))))
        return std::nullopt;
    return inner.mid(dot + 1).toString();
}

QStringList FileNamedSidecars::existing(
    const QStringList &files, const QString &except, FolderNameIndex *names)
{
    QStringList found;
    for (const QString &file : files) {
        const QString sidecar = of(file);
        const std::optional<QString> path
            = names ? names->find(sidecar) : FolderNameIndex::findOnce(sidecar);
        // Two files whose names differ in letter case can lead to one sidecar, which is listed
        // once.
        if (!path || path->compare(except, Qt::CaseInsensitive) == 0 || found.contains(*path))
            continue;
        found.append(*path);
    }
    return found;
}
