#include "imaging/DiskKind.h"

#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <utility>

namespace {

struct KindName
{
    DiskKind kind;
    const char *raw;
};

constexpr KindName kNames[] = {
    { DiskKind::ssd, "SSD" },
    { DiskKind::rotational, "disco de plato" },
    { DiskKind::network, "red" },
    { DiskKind::unknown, "desconocido" },
};

// File system types served over a network (as /proc/self/mountinfo names them).
bool isNetworkType(const QString &type)
{
    static const QStringList network {
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("9p"),
        QStringLiteral("ceph"),
        QStringLiteral("afs"),
        QStringLiteral("glusterfs"),
        QStringLiteral("lustre"),
        QStringLiteral("davfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.davfs"),
    };
    return network.contains(type);
}

struct Mount
{
    QString mountPoint;
    QString type;
    QString source;
    unsigned major = 0;
    unsigned minor = 0;
};

// mountinfo escapes space, tab, newline and backslash as octal.
QString unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return FileNames::decode(out);
}

// The mount holding `path`: the entry with the longest mount point that contains it; later
// entries win on equal mount points (they are mounted over the earlier ones).
std::optional<Mount> mountOf(const QString &path, const QString &mountInfo)
{
    QFile file(mountInfo);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc report a size of 0: read until the end rather than by size.
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::optional<Mount> best;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 7 || separator < 6 || separator + 2 >= fields.size())
            continue;
        Mount mount;
        mount.mountPoint = unescape(fields.at(4));
        const QList<QByteArray> device = fields.at(2).split(':');
        if (device.size() == 2) {
            mount.major = device.at(0).toUInt();
            mount.minor = device.at(1).toUInt();
        }
        mount.type = QString::fromLatin1(fields.at(separator + 1));
        mount.source = unescape(fields.at(separator + 2));
        const bool contains = path == mount.mountPoint || mount.mountPoint == QLatin1String("/")
            || path.startsWith(mount.mountPoint + QLatin1Char('/'));
        if (contains && (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = mount;
    }
    return best;
}

// An existing path, canonical, and the mount holding it.
struct Place
{
    QString path;
    Mount mount;
};

std::optional<Place> placeOf(const QString &path, const DiskKinds::SystemPaths &system)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    std::optional<Mount> mount = mountOf(canonical, system.mountInfo);
    if (!mount)
        return std::nullopt;
    return Place { canonical, std::move(*mount) };
}

// The desktop's file manager (gvfs) reaches every remote location through one FUSE mount, with
// a folder per location named by its backend: "smb-share:server=nas,share=fotos",
// "sftp:host=nas", but also "mtp:host=…" for a camera on this computer.
bool isRemoteGvfsLocation(const Place &place)
{
    static const QStringList remote {
        QStringLiteral("smb-share"),
        QStringLiteral("smb-server"),
        QStringLiteral("sftp"),
        QStringLiteral("ftp"),
        QStringLiteral("ftps"),
        QStringLiteral("dav"),
        QStringLiteral("davs"),
        QStringLiteral("nfs"),
        QStringLiteral("afp-volume"),
        QStringLiteral("afp-server"),
        QStringLiteral("google-drive"),
        QStringLiteral("onedrive"),
    };
    if (place.mount.type != QLatin1String("fuse.gvfsd-fuse")
        || place.path.size() <= place.mount.mountPoint.size())
        return false;
    const QString location
        = place.path.mid(place.mount.mountPoint.size() + 1).section(QLatin1Char('/'), 0, 0);
    return remote.contains(location.section(QLatin1Char(':'), 0, 0));
}

QString readSmall(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed();
}

} // namespace

QString DiskKinds::rawValue(DiskKind kind)
{
    for (const KindName &name : kNames) {
        if (name.kind == kind)
            return QString::fromUtf8(name.raw);
    }
    return {};
}

std::optional<DiskKind> DiskKinds::fromRaw(const QString &rawValue)
{
    for (const KindName &name : kNames) {
        if (rawValue == QString::fromUtf8(name.raw))
            return name.kind;
    }
    return std::nullopt;
}

DiskKind DiskKinds::measuredKind(DiskKind flag, std::optional<bool> seekBound)
{
    if (!seekBound || flag == DiskKind::network)
        return flag;
    if (*seekBound)
        return DiskKind::rotational;
    return flag == DiskKind::rotational ? DiskKind::ssd : flag;
}

std::optional<QString> DiskKinds::deviceName(const QString &path, const SystemPaths &system)
{
    const std::optional<Place> place = placeOf(path, system);
    if (!place || !place->mount.source.startsWith(QLatin1String("/dev/")))
        return std::nullopt;
    return place->mount.source.mid(5);
}

DiskKind DiskKinds::detect(const QString &path, const SystemPaths &system)
{
    const std::optional<Place> place = placeOf(path, system);
    if (!place)
        return DiskKind::unknown;
    if (isNetworkType(place->mount.type) || isRemoteGvfsLocation(*place))
        return DiskKind::network;
    const Mount &mount = place->mount;

    // Only a file system mounted from a device node has a disk to ask about.
    if (!mount.source.startsWith(QLatin1String("/dev/")))
        return DiskKind::unknown;

    // The block device: the mount's own numbers, or (file systems such as btrfs report an
    // anonymous device) the device node it is mounted from.
    unsigned major = mount.major;
    unsigned minor = mount.minor;
    if (major == 0) {
        struct stat node
        {
        };
        if (::stat(FileNames::encode(mount.source).constData(), &node) != 0
            || !S_ISBLK(node.st_mode))
            return DiskKind::unknown;
        major = ::major(node.st_rdev);
        minor = ::minor(node.st_rdev);
    }

    const QString link = system.sys + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor);
    QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return DiskKind::unknown;
    // A partition's queue belongs to its parent disk.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).absolutePath();
    // USB and other removable devices (card readers, sticks) report "rotational" wrongly.
    if (device.contains(QLatin1String("/usb"))
        || readSmall(device + QStringLiteral("/removable")) == QLatin1String("1"))
        return DiskKind::unknown;
    const QString rotational = readSmall(device + QStringLiteral("/queue/rotational"));
    if (rotational == QLatin1String("1"))
        return DiskKind::rotational;
    if (rotational == QLatin1String("0"))
        return DiskKind::ssd;
    return DiskKind::unknown;
}
