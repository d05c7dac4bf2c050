#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder owned by one test, removed with it, whatever the names in it: names that
// are not UTF-8, which Qt's own removal cannot reach, go too.
class TempDir final
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const;

    // Writes a file (creating folders on the way) and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;
    // Copies a file into the folder under the same name (or `name`), writable.
    QString copy(const QString &source, const QString &name = {}) const;
    QString mkdir(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// The path of a shared sample file, e.g. fixturePath("exiftool/Canon.jpg").
QString fixturePath(const QString &relative);
