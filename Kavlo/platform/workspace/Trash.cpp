#include "platform/workspace/Trash.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Names tried in "files" and "info" before giving up: "IMG_1.JPG", "IMG_1.2.JPG"...
constexpr int kMaxNames = 1000;

Trash::Result failed(int error)
{
    Trash::Result result;
    result.error = error > 0 ? error : EIO;
    return result;
}

QString joined(const QString &folder, const QString &name)
{
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The n-th name of an item in the trash: "IMG_1.JPG", then "IMG_1.2.JPG", "IMG_1.3.JPG"...
QString numberedName(const QString &name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString number = QLatin1Char('.') + QString::number(n);
    if (dot <= 0)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

// The mount a path lies on: two paths of one mount can be renamed into each other. The mount
// tells apart what the device does not (a bind mount, a read-only view of a folder); without
// mount identifiers (kernels before 5.8) the device stands in.
struct Mount
{
    quint32 major = 0;
    quint32 minor = 0;
    std::optional<quint64> id;
};

std::optional<Mount> mountOf(const QString &path)
{
    struct statx status
    {
    };
    if (::statx(AT_FDCWD, FileNames::encode(path).constData(), 0, STATX_MNT_ID, &status) != 0)
        return std::nullopt;
    Mount mount { status.stx_dev_major, status.stx_dev_minor, std::nullopt };
    if (status.stx_mask & STATX_MNT_ID)
        mount.id = status.stx_mnt_id;
    return mount;
}

bool sameMount(const Mount &a, const Mount &b)
{
    if (a.id && b.id)
        return *a.id == *b.id;
    return a.major == b.major && a.minor == b.minor;
}

// The top folder of the mount that holds `folder` (a real path).
QString topDirectory(const QString &folder, const Mount &mount)
{
    QString top = folder;
    while (top != QLatin1String("/")) {
        const QString parent = parentOf(top);
        const std::optional<Mount> above = mountOf(parent);
        if (!above || !sameMount(*above, mount))
            break;
        top = parent;
    }
    return top;
}

// Makes a folder of the user's own (mode 0700) unless there is one; 0 when it can hold trashed
// items, else why not: it is not a folder (a link counts as none) or it is somebody else's.
int ensureOwnFolder(const QString &path)
{
    const QByteArray name = FileNames::encode(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat status
    {
    };
    if (::lstat(name.constData(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    if (status.st_uid != ::getuid())
        return EPERM;
    return 0;
}

// A trash folder with its "files" and "info" folders; 0 or the errno of what failed.
int prepareTrash(const QString &trash)
{
    for (const QString &folder :
        QStringList { trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info") }) {
        if (const int error = ensureOwnFolder(folder))
            return error;
    }
    return 0;
}

// Where the items of `folder` (a real path) go to the Trash.
struct Target
{
    QString trash;
    // The top folder the information file's path is relative to; empty for the home trash,
    // whose paths are absolute.
    QString topdir;
};

// Chooses and prepares the trash for items of `folder`; 0 or the errno of the last way tried.
int chooseTrash(const QString &folder, Target *target)
{
    const std::optional<Mount> source = mountOf(folder);
    if (!source)
        return errno;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty() && QDir().mkpath(data)) {
        const std::optional<Mount> home = mountOf(data);
        if (home && sameMount(*home, *source)) {
            *target = Target { data + QStringLiteral("/Trash"), QString() };
            return prepareTrash(target->trash);
        }
    }
    const QString topdir = topDirectory(folder, *source);
    const QString uid = QString::number(::getuid());
    // The administrator's shared trash: a sticky folder, never a link.
    const QString shared = joined(topdir, QStringLiteral(".Trash"));
    struct stat status
    {
    };
    if (::lstat(FileNames::encode(shared).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && (status.st_mode & S_ISVTX)) {
        *target = Target { shared + QLatin1Char('/') + uid, topdir };
        if (prepareTrash(target->trash) == 0)
            return 0;
    }
    *target = Target { joined(topdir, QStringLiteral(".Trash-") + uid), topdir };
    return prepareTrash(target->trash);
}

// The information file of an item: its former path (relative to the top folder for a top folder
// trash), each byte but the unreserved ones and "/" escaped as in URLs, and the local time.
QByteArray infoText(const QString &original, const QString &topdir)
{
    QString location = original;
    if (!topdir.isEmpty())
        location = original.mid(topdir == QLatin1String("/") ? 1 : topdir.size() + 1);
    const QString date = QLocale::c().toString(
        QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    return "[Trash Info]\nPath=" + FileNames::encode(location).toPercentEncoding("/")
        + "\nDeletionDate=" + date.toLatin1() + '\n';
}

// Renames without replacing; 0 or the errno.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system refuses the flag (folders cannot take the hard link that stands in for it
    // elsewhere): the information file holds the name, so only a stray item can be there.
    struct stat status
    {
    };
    if (::lstat(to.constData(), &status) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

QString Trash::homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
}

Trash::Result Trash::moveToTrash(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QString name = absolute.section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return failed(EBUSY);
    struct stat status
    {
    };
    const QByteArray source = FileNames::encode(absolute);
    if (::lstat(source.constData(), &status) != 0)
        return failed(errno);
    char *real = ::realpath(FileNames::encode(parentOf(absolute)).constData(), nullptr);
    if (!real)
        return failed(errno);
    const QString folder = FileNames::decode(real);
    ::free(real);

    // Said as it is rather than as a trash that cannot be made there.
    struct statvfs volume
    {
    };
    if (::statvfs(FileNames::encode(folder).constData(), &volume) == 0
        && (volume.f_flag & ST_RDONLY))
        return failed(EROFS);

    Target target;
    if (const int error = chooseTrash(folder, &target)) {
        Result result = failed(error);
        result.trashUnusable = true;
        return result;
    }
    const QByteArray info = infoText(joined(folder, name), target.topdir);
    const QString infoFolder = target.trash + QStringLiteral("/info");
    const QString filesFolder = target.trash + QStringLiteral("/files");
    for (int n = 1; n <= kMaxNames; ++n) {
        const QString trashedName = numberedName(name, n);
        const QString infoPath
            = infoFolder + QLatin1Char('/') + trashedName + QStringLiteral(".trashinfo");
        const QByteArray infoName = FileNames::encode(infoPath);
        // The information file claims the name; one that is there belongs to another item.
        const int fd = ::open(
            infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failed(errno);
        }
        auto removeInfo = qScopeGuard([&infoName] { ::unlink(infoName.constData()); });
        if (!AtomicFile::writeAll(fd, info.constData(), info.size()) || ::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        if (::close(fd) != 0)
            return failed(errno);
        AtomicFile::syncFolder(infoFolder);
        const QString trashedPath = filesFolder + QLatin1Char('/') + trashedName;
        const int error = renameNoReplace(source, FileNames::encode(trashedPath));
        if (error == EEXIST)
            continue;
        if (error != 0)
            return failed(error);
        removeInfo.dismiss();
        AtomicFile::syncFolder(filesFolder);
        AtomicFile::syncFolder(folder);
        Result result;
        result.ok = true;
        result.trashedPath = trashedPath;
        result.infoPath = infoPath;
        return result;
    }
    return failed(EEXIST);
}
