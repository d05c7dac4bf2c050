/*
 * Finds the current user's folders and login name and lists the paths that must not be renamed or
 * trashed. current() asks Qt afresh on each call, and protectedPaths() builds on the folders it
 * filled in.
 */
#include "navigation/StandardFolders.h"

#include "navigation/FolderPath.h"

#include <QDir>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace {

QString location(QStandardPaths::StandardLocation kind)
{
    return FolderPath::standardized(QStandardPaths::writableLocation(kind));
}

} // namespace

StandardFolders StandardFolders::current()
{
    StandardFolders folders;
    folders.home = FolderPath::standardized(QDir::homePath());
    folders.desktop = location(QStandardPaths::DesktopLocation);
    folders.downloads = location(QStandardPaths::DownloadLocation);
    folders.pictures = location(QStandardPaths::PicturesLocation);
    for (const QStandardPaths::StandardLocation kind :
        { QStandardPaths::DesktopLocation, QStandardPaths::DownloadLocation,
            QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation,
            QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation,
            QStandardPaths::TemplatesLocation, QStandardPaths::PublicShareLocation }) {
        const QString path = location(kind);
        // Several user folders may point at one path, such as the home folder when they are turned
        // off; it is entered once.
        if (!path.isEmpty() && !folders.userFolders.contains(path))
            folders.userFolders.append(path);
    }
    return folders;
}

// Tries the user database, then USER, then the last part of the home path. The entry belongs to
// the C library and a later lookup may overwrite it, so the name is copied at once.
QString StandardFolders::userName()
{
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? FolderPath::lastComponent(QDir::homePath())
                                     : fromEnvironment;
}

// The English names are added whether or not they exist, so they stay protected on a desktop that
// uses translated ones. The list holds these paths alone, not what lies below them.
QStringList StandardFolders::protectedPaths() const
{
    QStringList paths { home };
    for (const char *name : { "Desktop", "Documents", "Downloads", "Pictures", "Movies", "Videos",
             "Music", "Public", "Templates" })
        paths.append(home + QLatin1Char('/') + QLatin1String(name));
    for (const QString &folder : userFolders) {
        // A desktop that turned a user folder off points it at the home folder itself.
        if (!paths.contains(folder))
            paths.append(folder);
    }
    for (const char *root :
        { "/", "/home", "/media", "/mnt", "/usr", "/etc", "/opt", "/var", "/boot", "/root" })
        paths.append(QLatin1String(root));
    paths.append(QStringLiteral("/run/media/") + userName());
    return paths;
}
