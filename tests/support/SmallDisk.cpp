/*
 * Mounts temporary file systems with Linux's mount call and takes them down again. Both
 * constructors get a folder from mountPoint(), mount onto it and record either success or an error
 * text; the destructors detach the mount before they remove the folder. On the small disk, fill()
 * grows one filler file and release() shortens that same file, so fill() has to come first.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString kFiller = QStringLiteral(".filler");

// Reads errno, so it has to be called straight after the failed call.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(
        QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// A fresh empty folder that outlives the test's other folders; it is removed with the mount.
QString mountPoint()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kavlo-mount-XXXXXX"));
    dir.setAutoRemove(false);
    return dir.isValid() ? dir.path() : QString();
}

} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
    m_path = mountPoint();
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no folder to mount on");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData())
        != 0) {
        m_error = systemError("mount tmpfs");
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    // rmdir removes empty folders alone, so the mount has to be detached first.
    if (!m_path.isEmpty())
        QDir().rmdir(m_path);
}

bool SmallDisk::fill()
{
    if (!m_mounted)
        return false;
    const int fd = ::open(QFile::encodeName(filePath(kFiller)).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Writes until the disk says no: tmpfs gives no reserved blocks, so then nothing is left.
    static const QByteArray block(64 * 1024, 'x');
    // A full disk halves the chunk, from 65536 down to 1 and then 0, so that the last free bytes
    // are taken too.
    qint64 chunk = block.size();
    while (chunk > 0) {
        const ssize_t written = ::write(fd, block.constData(), size_t(chunk));
        if (written < 0) {
            if (errno != ENOSPC)
                break;
            chunk /= 2;
        }
    }
    ::close(fd);
    struct statvfs status
    {
    };
    return ::statvfs(QFile::encodeName(m_path).constData(), &status) == 0 && status.f_bavail == 0;
}

bool SmallDisk::release(qint64 bytes)
{
    const QByteArray path = QFile::encodeName(filePath(kFiller));
    struct stat status
    {
    };
    if (::stat(path.constData(), &status) != 0)
        return false;
    // A filler of 1048576 bytes shortened by 65536 keeps 983040; asking for more than it holds
    // empties it.
    return ::truncate(path.constData(), std::max<off_t>(0, status.st_size - bytes)) == 0;
}

ReadOnlyView::ReadOnlyView(const QString &folder)
{
    m_path = mountPoint();
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no folder to mount on");
        return;
    }
    const QByteArray target = QFile::encodeName(m_path);
    if (::mount(
            QFile::encodeName(folder).constData(), target.constData(), nullptr, MS_BIND, nullptr)
        != 0) {
        m_error = systemError("mount --bind");
        return;
    }
    m_mounted = true;
    // A bind mount ignores the read-only flag when it is first made, so a second call has to
    // remount it.
    if (::mount(nullptr, target.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr)
        != 0) {
        // Taken before umount2(), which may change errno.
        m_error = systemError("mount -o remount,ro");
        ::umount2(target.constData(), MNT_DETACH);
        // Keeps the destructor from unmounting again; it still removes the folder.
        m_mounted = false;
    }
}

ReadOnlyView::~ReadOnlyView()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (!m_path.isEmpty())
        QDir().rmdir(m_path);
}
