#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// The mounted volumes the user works with: the file systems mounted under /media, /run/media
// and /mnt, plus the root. Follows /proc/self/mountinfo and says when one is mounted or
// unmounted. Main thread.
class VolumeMonitor final : public QObject
{
    Q_OBJECT

public:
    struct Mount
    {
        QString mountPoint;
        QString fileSystem;
        QString source;
        friend bool operator==(const Mount &, const Mount &) = default;
    };

    // Starts following the mount table given (the process's own by default).
    explicit VolumeMonitor(QObject *parent = nullptr,
                           const QString &mountInfo = QStringLiteral("/proc/self/mountinfo"));
    ~VolumeMonitor() override;

    // The user volumes mounted now, root first, then in the table's order.
    QStringList volumes() const;
    // Reads the mount table again and signals the differences (also called on every change the
    // kernel reports).
    void refresh();

    // Every mount of a mountinfo text, in its order (octal escapes such as "\040" decoded).
    static QList<Mount> parseMountInfo(const QByteArray &text);
    // Whether a mount point is a user volume: the root, or a folder below /media, /run/media or
    // /mnt.
    static bool isUserVolume(const QString &mountPoint);

Q_SIGNALS:
    void volumeMounted(const QString &mountPoint);
    void volumeUnmounted(const QString &mountPoint);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
