/*
 * Derives the sidecar's path from the main file's name alone, without touching the disk.
 */
#include "marks/IPTCTarget.h"

#include <QDir>
#include <QFileInfo>

QString IPTCTarget::sidecarPath(const QString &primary)
{
    const QFileInfo info(primary);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension: ".foo" gives ".foo.xmp", and "foo"
    // gives "foo.xmp".
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".xmp"));
}
