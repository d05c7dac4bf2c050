/*
 * Creates a uniquely named folder under the system's temporary path and resolves the names a test
 * gives against it. The helpers that write or copy first create the parent folders, and return an
 * empty string when the target cannot be opened or copied.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/kavlo-XXXXXX"))
{
    // The destructor removes the folder itself, so Qt's own removal is switched off.
    m_dir.setAutoRemove(false);
}

TempDir::~TempDir()
{
    if (!m_dir.isValid())
        return;
    // By bytes: the temporary folder's own path is plain, the names tests make in it may not be.
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(m_dir.path()).toStdString(), ignored);
}

QString TempDir::filePath(const QString &name) const
{
    return m_dir.filePath(name);
}

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(bytes);
    return path;
}

QByteArray TempDir::read(const QString &name) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString TempDir::copy(const QString &source, const QString &name) const
{
    const QString target = filePath(name.isEmpty() ? QFileInfo(source).fileName() : name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return {};
    // The copy takes over the source's permissions, so one made from a read-only sample could not
    // be changed without this.
    QFile::setPermissions(target,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther);
    return target;
}

QString TempDir::mkdir(const QString &name) const
{
    const QString path = filePath(name);
    QDir().mkpath(path);
    return path;
}

QString fixturePath(const QString &relative)
{
    return QDir::cleanPath(QStringLiteral(KAVLO_FIXTURES_DIR) + QLatin1Char('/') + relative);
}
