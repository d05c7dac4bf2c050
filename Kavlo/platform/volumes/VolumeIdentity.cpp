/*
 * Ties mounted file systems to their UUIDs, for the mount that holds a path or for the whole mount
 * table. UUIDs come from a folder of device links and, where no link fits, from UDisks, which also
 * supplies the label. Both entry points reduce the table to the top mount on each point and send
 * mounts through the same identification, which drops those without a block device or a usable
 * UUID. The UDisks answer is held for one call, so listing many mounts asks at most once.
 */
#include "platform/volumes/VolumeIdentity.h"

#include "platform/volumes/VolumeMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using Mount = VolumeMonitor::Mount;

// The mounts of the table, the last one on each point, in the order the points first appear.
QList<Mount> topMounts(const QString &mountInfo)
{
    QFile file(mountInfo);
    // An unreadable table looks like an empty one: the callers then find no volume.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Mount> order;
    QHash<QString, qsizetype> at;
    for (const Mount &mount : VolumeMonitor::parseMountInfo(file.readAll())) {
        const auto found = at.constFind(mount.mountPoint);
        if (found != at.cend()) {
            // A later mount on the same point hides the earlier one, so it takes over its place in
            // the list: points A, B, A give the second A, then B.
            order[*found] = mount;
        } else {
            at.insert(mount.mountPoint, order.size());
            order.append(mount);
        }
    }
    return order;
}

// Only file systems on a block device can name a volume; FUSE mounts may show "/dev/fuse".
bool onBlockDevice(const Mount &mount)
{
    return mount.source.startsWith(QLatin1String("/dev/"))
        && !mount.fileSystem.startsWith(QLatin1String("fuse"));
}

// "8:1" gives the number that stat reports in st_rdev for that device; "8", "8:1:2" and "8:x" give
// nothing.
std::optional<dev_t> deviceNumber(const QString &majorMinor)
{
    const QStringList parts = majorMinor.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okMajor = false;
    bool okMinor = false;
    const uint major = parts.at(0).toUInt(&okMajor);
    const uint minor = parts.at(1).toUInt(&okMinor);
    if (!okMajor || !okMinor)
        return std::nullopt;
    return makedev(major, minor);
}

QString uuidFromLinks(const QString &folder, dev_t device)
{
    const QDir dir(folder);
    // QDir::System is needed for links to device nodes to be listed. It also brings in broken
    // links, which fail the stat below and are passed over.
    for (const QString &name :
        dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info
        {
        };
        // stat follows the link, so the device behind it is compared, while the link's own name is
        // the UUID returned.
        if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &info) == 0
            && S_ISBLK(info.st_mode) && info.st_rdev == device) {
            return name;
        }
    }
    return {};
}

// The disks, asked of UDisks once per call and only when needed.
class Disks
{
public:
    explicit Disks(const VolumeIdentities::Sources &sources)
        : m_source(sources.disks)
    { }

    const UDisks::Disk *mountedAt(const QString &mountPoint, std::optional<dev_t> device)
    {
        // Marked before asking, so that a failed or empty answer is not asked for again with each
        // mount; a blocked bus call can take seconds.
        if (!m_asked) {
            m_asked = true;
            if (m_source) {
                if (const auto disks = m_source())
                    m_disks = *disks;
            }
        }
        const QByteArray point = QFile::encodeName(mountPoint);
        for (const UDisks::Disk &disk : m_disks) {
            // Either match is enough. Some file systems, such as btrfs, show an anonymous number
            // like 0:35 in the mount table, which no block device has; those are found by mount
            // point. The pointer returned leads into m_disks and is good only while this object
            // lives.
            if (disk.mountPoints.contains(point)
                || (device && disk.deviceNumber == quint64(*device)))
                return &disk;
        }
        return nullptr;
    }

private:
    std::function<std::optional<QList<UDisks::Disk>>()> m_source;
    QList<UDisks::Disk> m_disks;
    bool m_asked = false;
};

std::optional<VolumeIdentity> identityOf(
    const Mount &mount, const VolumeIdentities::Sources &sources, Disks &disks)
{
    if (!onBlockDevice(mount))
        return std::nullopt;
    const std::optional<dev_t> device = deviceNumber(mount.device);
    QString uuid = device ? uuidFromLinks(sources.byUUID, *device) : QString();
    // Needed even when a link already gave the UUID, because the label comes from here too.
    const UDisks::Disk *disk = disks.mountedAt(mount.mountPoint, device);
    if (uuid.isEmpty() && disk)
        uuid = disk->uuid;
    if (!VolumeIdentities::isUsableUUID(uuid))
        return std::nullopt;
    VolumeIdentity identity;
    identity.mountPoint = mount.mountPoint;
    identity.uuid = uuid;
    // Without a label, "/mnt/photos" is named "photos". The root has its own case because its last
    // component would be empty.
    if (disk && !disk->label.isEmpty())
        identity.name = disk->label;
    else if (mount.mountPoint == QLatin1String("/"))
        identity.name = QStringLiteral("/");
    else
        identity.name = QFileInfo(mount.mountPoint).fileName();
    return identity;
}

// "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab". Equality is ruled out first, so a path that starts
// with the mount point is longer and at() stays in range.
bool holds(const QString &mountPoint, const QString &path)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPoint
        || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == QLatin1Char('/'));
}

} // namespace

namespace VolumeIdentities {

// "1A2B-3C4D" passes; an empty text, or one with a slash, dot, space or backslash, does not.
bool isUsableUUID(const QString &uuid)
{
    if (uuid.isEmpty())
        return false;
    for (const QChar c : uuid) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<VolumeIdentity> forPath(const QString &path, const Sources &sources)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The longest mount point wins: for "/mnt/a/x", "/mnt/a" beats "/". The path is cleaned as
    // text only, so symbolic links in it are not followed. The pointer leads into `mounts`, which
    // must outlive it.
    const Mount *best = nullptr;
    const QList<Mount> mounts = topMounts(sources.mountInfo);
    for (const Mount &mount : mounts) {
        if (holds(mount.mountPoint, clean)
            && (!best || mount.mountPoint.size() > best->mountPoint.size()))
            best = &mount;
    }
    if (!best)
        return std::nullopt;
    Disks disks(sources);
    // The chosen mount decides alone: a path on a network share gives nothing, not the identity of
    // the file system around it.
    return identityOf(*best, sources, disks);
}

QList<VolumeIdentity> mounted(const Sources &sources)
{
    Disks disks(sources);
    QList<VolumeIdentity> found;
    for (const Mount &mount : topMounts(sources.mountInfo)) {
        // A file system mounted on two points is listed twice, once for each.
        if (auto identity = identityOf(mount, sources, disks))
            found.append(*identity);
    }
    return found;
}

} // namespace VolumeIdentities
