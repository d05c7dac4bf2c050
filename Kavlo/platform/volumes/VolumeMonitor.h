#pragma once

#include "platform/volumes/UDisks.h"
#include "platform/volumes/Volume.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The mounted volumes the user works with: the root, the file systems mounted under /media,
// /run/media and /mnt, in or at the home folder, and network shares; never pseudo or system
// file systems (proc, sysfs, tmpfs, overlay, squashfs, /boot...) nor mounts marked
// "x-gvfs-hide". Follows /proc/self/mountinfo and says when one is mounted, unmounted or changed.
// Labels and the removable, internal and ejectable facts come from UDisks, asked off the main
// thread after each change of the table. Main thread.
class VolumeMonitor final : public QObject
{
    Q_OBJECT

public:
    struct Mount
    {
        QString mountPoint;
        QString fileSystem;
        QString source;
        // "major:minor" of the mounted file system's device (its st_dev).
        QString device;
        friend bool operator==(const Mount &, const Mount &) = default;
    };

    // Where the tables are read. The fstab and utab ("/run/mount/utab", where the mount tool
    // keeps options the kernel does not) carry "x-gvfs-hide" and "x-gvfs-show".
    struct Sources
    {
        QString mountInfo = QStringLiteral("/proc/self/mountinfo");
        QString fstab = QStringLiteral("/etc/fstab");
        QString utab = QStringLiteral("/run/mount/utab");
        // The user's home folder; empty for the current user's.
        QString home;
    };

    // Tells the disks UDisks knows; nothing when it cannot be asked. Runs off the main thread.
    using DiskSource = std::function<std::optional<QList<UDisks::Disk>>()>;
    // Unmounts and ejects a volume; empty on success, else the reason. Runs off the main thread.
    using Ejector = std::function<QString(const Volume &volume)>;

    // Starts following the mount table given (the process's own by default), asking UDisks.
    explicit VolumeMonitor(QObject *parent = nullptr,
        const QString &mountInfo = QStringLiteral("/proc/self/mountinfo"));
    // The same on the given tables, asking `disks` (none: nobody) for the details.
    VolumeMonitor(const Sources &sources, DiskSource disks, QObject *parent = nullptr);
    ~VolumeMonitor() override;

    // The mount points of the user volumes mounted now, root first, then in the table's order.
    QStringList volumes() const;
    // The same volumes with what is known of them.
    QList<Volume> mountedVolumes() const;
    // The volume mounted at `mountPoint`, if it is one of them.
    std::optional<Volume> volume(const QString &mountPoint) const;

    // Reads the mount table again and signals the differences (also called on every change the
    // kernel reports).
    void refresh();

    // What ejects a volume: UDisks by default.
    Ejector ejector() const;
    void setEjector(Ejector ejector);

    // Every mount of a mountinfo text, in its order (octal escapes such as "\040" decoded).
    static QList<Mount> parseMountInfo(const QByteArray &text);
    // Whether a mount point lies where removable and extra disks are mounted: a folder below
    // /media, /run/media or /mnt (the root is a user volume too).
    static bool isUserVolume(const QString &mountPoint);
    // The user volumes of a mountinfo text, given the fstab and utab texts for the hide and show
    // marks and the home folder: root first, then in the table's order, one per mount point (the
    // last mount on a point is the one seen). Names are the mount points' last components; the
    // local and root facts come from the mount type and point, the others are unknown.
    static QList<Volume> userVolumes(const QByteArray &mountInfo, const QByteArray &fstab,
        const QByteArray &utab, const QString &home);
    // Fills in what UDisks says of each volume's device (by device number, else by mount point):
    // label, removable, internal, ejectable and the objects that eject it.
    static void applyDisks(QList<Volume> &volumes, const QList<UDisks::Disk> &disks);
    // File systems served over a network, by their mount type.
    static bool isNetworkFileSystem(const QString &type);
    // Kernel and system file systems that are never shown.
    static bool isPseudoFileSystem(const QString &type);
    // Ejects through UDisks: the default ejector.
    static QString ejectWithUDisks(const Volume &volume);

Q_SIGNALS:
    void volumeMounted(const QString &mountPoint);
    void volumeUnmounted(const QString &mountPoint);
    // The list changed: a volume came, went, or what is known of one changed (its label, say).
    void volumesChanged();

private:
    void start();
    void publish(QList<Volume> volumes);
    void askDisks();

    struct Private;
    std::unique_ptr<Private> d;
};
