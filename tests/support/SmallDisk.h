#pragma once

#include <QString>

// File systems a test makes for itself: a small disk that fills, a folder seen read-only.
//
// Each is a mount on a fresh folder of its own, taken away (lazily, so a file still open does
// not keep it) when the object goes. Making mounts needs the right to (root, as in CI); where the
// process has none, isValid() is false and error() says why, and the test skips.
class SmallDisk final
{
public:
    // A tmpfs of `bytes` (rounded up to whole pages), mounted on a fresh folder.
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

    // Takes every byte still free with a filler file, so that the next write finds the disk
    // full. False when the disk could not be filled.
    bool fill();
    // Gives back `bytes` of the filler.
    bool release(qint64 bytes);

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};

// `folder` shown again, read-only, at a fresh folder (a read-only bind mount): writes there fail
// with EROFS, as on a disk mounted read-only, also for a process that may write anywhere.
class ReadOnlyView final
{
public:
    explicit ReadOnlyView(const QString &folder);
    ~ReadOnlyView();
    ReadOnlyView(const ReadOnlyView &) = delete;
    ReadOnlyView &operator=(const ReadOnlyView &) = delete;

    bool isValid() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};
