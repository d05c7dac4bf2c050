/*
 * Builds the application's folder paths from QStandardPaths and creates folders on request. The
 * three folder getters only compute a path, so a caller passes it to ensureDir before writing
 * there. Test mode must be switched on before paths are asked for, as paths already handed out do
 * not change.
 */
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kFolderName = QStringLiteral("kavlo");

QString underGeneric(QStandardPaths::StandardLocation location)
{
    return QDir::cleanPath(
        QStandardPaths::writableLocation(location) + QLatin1Char('/') + kFolderName);
}

} // namespace

QString AppPaths::appSupportDir()
{
    return underGeneric(QStandardPaths::GenericDataLocation);
}

QString AppPaths::cachesDir()
{
    return underGeneric(QStandardPaths::GenericCacheLocation);
}

QString AppPaths::configDir()
{
    return underGeneric(QStandardPaths::GenericConfigLocation);
}

QString AppPaths::ensureDir(const QString &path)
{
    QDir dir(path);
    if (dir.exists())
        return path;
    if (!QDir().mkpath(path))
        return {};
    // mkpath applies the process umask, so the owner-only mode is set afterwards, on the last
    // folder of the path only.
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString AppPaths::privateTempDir()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = cachesDir();
    else
        runtime += QLatin1Char('/') + kFolderName;
    const QString path = ensureDir(runtime + QStringLiteral("/tmp"));
    // Repeated here because ensureDir leaves the mode of a folder that already exists alone.
    if (!path.isEmpty())
        QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void AppPaths::setTestModeEnabled(bool enabled)
{
    QStandardPaths::setTestModeEnabled(enabled);
}

QString AppPaths::saveFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}
