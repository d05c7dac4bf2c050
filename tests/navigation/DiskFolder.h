#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A temporary folder on a disk file system, where inotify and user extended attributes both
// work: under the system's temporary folder unless that is a tmpfs, else beside the test
// binary. Removed with the object.
class DiskFolder final
{
public:
    DiskFolder();

    bool isValid() const { return m_dir && m_dir->isValid(); }
    QString path() const;
    QString filePath(const QString &name) const;
    // Writes `bytes` to a new file `name` in one go; returns its path.
    QString write(const QString &name, const QByteArray &bytes) const;
    // Copies a file in under `name`; returns its path.
    QString copy(const QString &source, const QString &name) const;
    QString mkdir(const QString &name) const;

    // Whether the folder holding `path` is a tmpfs.
    static bool onTmpfs(const QString &path);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
