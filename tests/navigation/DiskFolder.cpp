/*
 * Makes a temporary folder and fills it for tests. The constructor settles on a base folder, and
 * later paths join a name to the cleaned folder path, so they can be compared as plain strings.
 */
#include "DiskFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/magic.h>
#include <sys/vfs.h>

DiskFolder::DiskFolder()
{
    QString base = QDir::tempPath();
    if (onTmpfs(base)) {
        base = QCoreApplication::applicationDirPath() + QStringLiteral("/watch-tmp");
        QDir().mkpath(base);
    }
    m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kavlo-watch-XXXXXX"));
}

QString DiskFolder::path() const
{
    return QDir::cleanPath(m_dir->path());
}

QString DiskFolder::filePath(const QString &name) const
{
    return path() + QLatin1Char('/') + name;
}

// Parent folders are made first, so `name` may hold slashes. The result is empty when the file
// cannot be opened.
QString DiskFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString target = filePath(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(bytes);
    return target;
}

QString DiskFolder::copy(const QString &source, const QString &name) const
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return write(name, in.readAll());
}

QString DiskFolder::mkdir(const QString &name) const
{
    const QString target = filePath(name);
    QDir().mkpath(target);
    return target;
}

bool DiskFolder::onTmpfs(const QString &path)
{
    struct statfs info
    {
    };
    // A path that statfs cannot examine counts as not a tmpfs, so the constructor keeps it as its
    // base.
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return info.f_type == TMPFS_MAGIC;
}
