/*
 * Turns the mount table's text, with the hide and show marks of fstab and utab, into a list of
 * user volumes and keeps that list current. start() builds the first list and watches the table;
 * each change runs refresh(), which rebuilds the list, publishes the differences and asks UDisks
 * again. The UDisks answer is fetched on a pool thread and merged back on the monitor's own
 * thread. Two lists are kept: `plain` from the tables alone, used to detect changes, and `volumes`
 * with UDisks' details, which callers see.
 */
#include "platform/volumes/VolumeMonitor.h"

#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QSet>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Replaces each backslash followed by three octal digits with its byte, so "My\040Disk" gives "My
// Disk" (octal 040 is 32, a space). Decoding works on bytes and converts from UTF-8 last, so a
// character escaped as several bytes is joined again.
QString unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            // Values from 256 up do not fit a byte, so "\777" (511) stays as written.
            if (ok && digits.size() == 3 && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

// One line of mountinfo: id parent major:minor root mountpoint options [optional...] - fstype
// source superoptions.
struct Entry
{
    QString device;
    QString mountPoint;
    QStringList options;
    QString fileSystem;
    QString source;
};

QList<Entry> parseEntries(const QByteArray &text)
{
    QList<Entry> entries;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // A line without optional fields has exactly ten; shorter ones, such as the empty piece
        // after the last newline, are skipped.
        if (fields.size() < 10)
            continue;
        // Six fixed fields come first, then a varying number of optional ones, so the separator
        // has to be searched for. With one optional field it is at 7, the type at 8, the source at
        // 9 and the super options at 10.
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        Entry entry;
        entry.device = QString::fromLatin1(fields.at(2));
        entry.mountPoint = unescape(fields.at(4));
        entry.options = QString::fromUtf8(fields.at(5)).split(QLatin1Char(','));
        // Super options join the mount's own, so a mark counts in either place.
        if (dash + 3 < fields.size())
            entry.options += QString::fromUtf8(fields.at(dash + 3)).split(QLatin1Char(','));
        entry.fileSystem = unescape(fields.at(dash + 1));
        entry.source = unescape(fields.at(dash + 2));
        entries.append(entry);
    }
    return entries;
}

// The marked mount points from both fstab and utab. A point may be in both sets; isShown() looks
// at `hidden` first.
struct Marks
{
    QSet<QString> hidden;
    QSet<QString> shown;
};

void noteMarks(Marks &marks, const QString &mountPoint, const QStringList &options)
{
    // The sets are searched with the table's spelling, so "/mnt/data/" in fstab has to become
    // "/mnt/data".
    const QString point = QDir::cleanPath(mountPoint);
    if (options.contains(QLatin1String("x-gvfs-hide")))
        marks.hidden.insert(point);
    if (options.contains(QLatin1String("x-gvfs-show")))
        marks.shown.insert(point);
}

// fstab: device, mount point, type, options, dump and pass fields, blanks between, "#" comments.
void readFstab(Marks &marks, const QByteArray &text)
{
    for (const QByteArray &raw : text.split('\n')) {
        // Runs of tabs and blanks become one blank, so the split yields no empty fields. Blanks
        // inside a path are still escaped here, hence unescape() only after the split.
        const QByteArray line = raw.simplified();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4)
            continue;
        noteMarks(
            marks, unescape(fields.at(1)), QString::fromUtf8(fields.at(3)).split(QLatin1Char(',')));
    }
}

// utab: KEY=value pairs separated by blanks, such as "TARGET=/media/x OPTS=x-gvfs-hide".
void readUtab(Marks &marks, const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        QString target;
        QStringList options;
        for (const QByteArray &field : line.simplified().split(' ')) {
            if (field.startsWith("TARGET="))
                target = unescape(field.mid(7));
            else if (field.startsWith("OPTS="))
                options = unescape(field.mid(5)).split(QLatin1Char(','));
        }
        // Marks are noted once the whole line is read, because OPTS may come before TARGET.
        if (!target.isEmpty())
            noteMarks(marks, target, options);
    }
}

// Strictly below, compared by whole components: "/media/x" is below "/media", but "/media" and
// "/mediax" are not. The root needs its own case because it already ends with the slash the
// general test looks for.
bool isBelow(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith(QLatin1Char('/'));
    return path.size() > folder.size() + 1 && path.startsWith(folder)
        && path.at(folder.size()) == QLatin1Char('/');
}

bool isAtOrBelow(const QString &path, const QString &folder)
{
    return path == folder || isBelow(path, folder);
}

// Where the system keeps its own mounts.
bool isSystemLocation(const QString &mountPoint)
{
    // Has to come before the loop, where "/run" would also catch "/run/media/me/USB".
    if (isBelow(mountPoint, QStringLiteral("/run/media")))
        return false;
    for (const char *folder :
        { "/boot", "/efi", "/proc", "/sys", "/dev", "/run", "/snap", "/var/lib", "/var/snap" }) {
        if (isAtOrBelow(mountPoint, QLatin1String(folder)))
            return true;
    }
    return false;
}

// The order of the tests is the rule: the root always shows, a hide mark beats a show mark, and
// pseudo file systems and system locations stay hidden even with a show mark. What is left shows
// if marked, in a user location, in the home folder or on the network. A local disk at /srv/data
// thus needs "x-gvfs-show", while an NFS share there does not.
bool isShown(const Entry &entry, const Marks &marks, const QString &home)
{
    const QString &point = entry.mountPoint;
    if (point == QLatin1String("/"))
        return true;
    if (entry.options.contains(QLatin1String("x-gvfs-hide")) || marks.hidden.contains(point))
        return false;
    if (VolumeMonitor::isPseudoFileSystem(entry.fileSystem) || isSystemLocation(point))
        return false;
    if (entry.options.contains(QLatin1String("x-gvfs-show")) || marks.shown.contains(point))
        return true;
    if (VolumeMonitor::isUserVolume(point))
        return true;
    // With "/" as home every mount would count as being in the home folder, so that case is left
    // out.
    if (!home.isEmpty() && home != QLatin1String("/") && isAtOrBelow(point, home))
        return true;
    return VolumeMonitor::isNetworkFileSystem(entry.fileSystem);
}

// A file that cannot be opened reads as empty: without fstab or utab there are just no marks,
// while without the mount table there are no volumes.
QByteArray readWhole(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Kernel tables report size 0 and are produced as they are read: read to the end.
    return file.readAll();
}

// Packs "8:17" into the single number makedev(8, 17), the form compared with
// UDisks::Disk::deviceNumber. 0 stands for text that does not parse, and applyDisks() never
// matches on it.
quint64 deviceNumber(const QString &device)
{
    const qsizetype colon = device.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return 0;
    bool majorOk = false;
    bool minorOk = false;
    const unsigned major = device.left(colon).toUInt(&majorOk);
    const unsigned minor = device.mid(colon + 1).toUInt(&minorOk);
    if (!majorOk || !minorOk)
        return 0;
    return quint64(makedev(major, minor));
}

} // namespace

struct VolumeMonitor::Private
{
    Sources sources;
    DiskSource diskSource;
    Ejector ejector;
    // Stays open as long as the monitor lives, since the notifier watches this descriptor; -1 if
    // the table could not be opened.
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    // The volumes from the tables alone, and with UDisks' details.
    QList<Volume> plain;
    QList<Volume> volumes;
    // The last successful answer, reused by refresh() until a newer one arrives.
    std::optional<QList<UDisks::Disk>> disks;
    // Set while a query is running, so there is at most one at a time.
    QFutureWatcher<std::optional<QList<UDisks::Disk>>> *asking = nullptr;
    // The table changed during a query; however many changes there were, one more query follows.
    bool askAgain = false;
};

VolumeMonitor::VolumeMonitor(QObject *parent, const QString &mountInfo)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->sources.mountInfo = mountInfo;
    d->diskSource = &UDisks::fetch;
    start();
}

VolumeMonitor::VolumeMonitor(const Sources &sources, DiskSource disks, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->sources = sources;
    d->diskSource = std::move(disks);
    start();
}

VolumeMonitor::~VolumeMonitor()
{
    // The notifier goes before its descriptor is closed; left to the QObject destructor, it would
    // outlive the descriptor it watches.
    delete d->notifier;
    if (d->fd >= 0)
        ::close(d->fd);
}

// Called by the constructors once the sources are set. The first list is stored without signals,
// as nobody can be connected yet, so callers read it through the getters. If the table cannot be
// opened, later changes to it are seen only when refresh() is called.
void VolumeMonitor::start()
{
    if (d->sources.home.isEmpty())
        d->sources.home = QDir::cleanPath(QDir::homePath());
    d->ejector = &VolumeMonitor::ejectWithUDisks;
    d->plain = userVolumes(readWhole(d->sources.mountInfo), readWhole(d->sources.fstab),
        readWhole(d->sources.utab), d->sources.home);
    d->volumes = d->plain;
    askDisks();
    // The kernel marks the table as changed with an exceptional condition on the open file.
    d->fd = ::open(FileNames::encode(d->sources.mountInfo).constData(), O_RDONLY | O_CLOEXEC);
    if (d->fd >= 0) {
        d->notifier = new QSocketNotifier(d->fd, QSocketNotifier::Exception, this);
        connect(d->notifier, &QSocketNotifier::activated, this, [this] {
            // Reading the file to its end re-arms the notification.
            ::lseek(d->fd, 0, SEEK_SET);
            char buffer[4096];
            while (::read(d->fd, buffer, sizeof buffer) > 0) { }
            refresh();
        });
    }
}

QStringList VolumeMonitor::volumes() const
{
    QStringList points;
    for (const Volume &volume : std::as_const(d->volumes))
        points.append(volume.mountPoint);
    return points;
}

QList<Volume> VolumeMonitor::mountedVolumes() const
{
    return d->volumes;
}

std::optional<Volume> VolumeMonitor::volume(const QString &mountPoint) const
{
    // Lets callers pass "/media/x/" for "/media/x".
    const QString point = QDir::cleanPath(mountPoint);
    for (const Volume &volume : std::as_const(d->volumes)) {
        if (volume.mountPoint == point)
            return volume;
    }
    return std::nullopt;
}

void VolumeMonitor::refresh()
{
    QList<Volume> plain = userVolumes(readWhole(d->sources.mountInfo), readWhole(d->sources.fstab),
        readWhole(d->sources.utab), d->sources.home);
    // Compared with the plain list, because `volumes` carries UDisks' labels and flags and would
    // differ nearly every time. Changes to hidden mounts alone end here, without a signal or a
    // query.
    if (plain == d->plain)
        return;
    d->plain = plain;
    // The known disks are applied at once, so labels do not fall back to folder names until the
    // new answer arrives.
    if (d->disks)
        applyDisks(plain, *d->disks);
    publish(plain);
    // A new device, or a device that changed, is asked about again.
    askDisks();
}

// Stores the new list before signalling, so slots that call the getters see the new state. Going
// from "/media/a" to "/media/b" signals the unmount, then the mount, then one volumesChanged(). A
// new label, or another device on the same point, gives only the last.
void VolumeMonitor::publish(QList<Volume> volumes)
{
    if (volumes == d->volumes)
        return;
    const QStringList before = this->volumes();
    d->volumes = std::move(volumes);
    const QStringList now = this->volumes();
    for (const QString &gone : before) {
        if (!now.contains(gone))
            Q_EMIT volumeUnmounted(gone);
    }
    for (const QString &added : now) {
        if (!before.contains(added))
            Q_EMIT volumeMounted(added);
    }
    Q_EMIT volumesChanged();
}

// Starts a query, or notes that another is needed if one is running. A failed query leaves the
// known disks and the published list as they are.
void VolumeMonitor::askDisks()
{
    if (!d->diskSource)
        return;
    if (d->asking) {
        d->askAgain = true;
        return;
    }
    d->asking = new QFutureWatcher<std::optional<QList<UDisks::Disk>>>(this);
    connect(d->asking, &QFutureWatcherBase::finished, this, [this] {
        const std::optional<QList<UDisks::Disk>> disks = d->asking->result();
        d->asking->deleteLater();
        // Cleared before askDisks() can run again below; otherwise that call would only set
        // `askAgain` and no query would start.
        d->asking = nullptr;
        if (disks) {
            d->disks = disks;
            // Starts from the plain list, so details of a disk that UDisks no longer reports are
            // dropped.
            QList<Volume> volumes = d->plain;
            applyDisks(volumes, *disks);
            publish(volumes);
        }
        if (d->askAgain) {
            d->askAgain = false;
            askDisks();
        }
    });
    // Set after the connection is made, so a query that ends quickly is still noticed.
    d->asking->setFuture(QtConcurrent::run(d->diskSource));
}

VolumeMonitor::Ejector VolumeMonitor::ejector() const
{
    return d->ejector;
}

void VolumeMonitor::setEjector(Ejector ejector)
{
    d->ejector = std::move(ejector);
}

QList<VolumeMonitor::Mount> VolumeMonitor::parseMountInfo(const QByteArray &text)
{
    QList<Mount> mounts;
    for (const Entry &entry : parseEntries(text))
        mounts.append(Mount { entry.mountPoint, entry.fileSystem, entry.source, entry.device });
    return mounts;
}

bool VolumeMonitor::isUserVolume(const QString &mountPoint)
{
    if (mountPoint == QLatin1String("/"))
        return true;
    for (const char *root : { "/media", "/run/media", "/mnt" }) {
        if (isBelow(mountPoint, QLatin1String(root)))
            return true;
    }
    return false;
}

QList<Volume> VolumeMonitor::userVolumes(const QByteArray &mountInfo, const QByteArray &fstab,
    const QByteArray &utab, const QString &home)
{
    Marks marks;
    readFstab(marks, fstab);
    readUtab(marks, utab);
    const QString cleanHome = home.isEmpty() ? QString() : QDir::cleanPath(home);

    // The last mount on a point hides those below it; the first gives the place in the list.
    QStringList order;
    // insert() replaces, so the last mount on a point wins while `order` keeps its first place.
    // Mounts on /mnt/a, /, /mnt/b and /mnt/a again give /, /mnt/a, /mnt/b, with /mnt/a described
    // by the fourth line.
    QHash<QString, Entry> top;
    for (const Entry &entry : parseEntries(mountInfo)) {
        if (!top.contains(entry.mountPoint))
            order.append(entry.mountPoint);
        top.insert(entry.mountPoint, entry);
    }
    if (order.removeAll(QStringLiteral("/")) > 0)
        order.prepend(QStringLiteral("/"));

    QList<Volume> volumes;
    for (const QString &point : std::as_const(order)) {
        const Entry &entry = top[point];
        // Only the topmost mount is judged: if that one is hidden, the point is left out even when
        // a mount beneath it would be shown.
        if (!isShown(entry, marks, cleanHome))
            continue;
        Volume volume;
        volume.mountPoint = point;
        volume.name = point == QLatin1String("/") ? point : point.section(QLatin1Char('/'), -1);
        volume.fileSystem = entry.fileSystem;
        volume.source = entry.source;
        volume.device = entry.device;
        volume.local = !isNetworkFileSystem(entry.fileSystem);
        volume.rootFileSystem = point == QLatin1String("/");
        volumes.append(volume);
    }
    return volumes;
}

// Looks for a matching device number among all disks before trying mount points. The second pass
// serves file systems such as btrfs, whose number in the table is not that of a block device. A
// volume without a disk keeps what userVolumes() gave it.
void VolumeMonitor::applyDisks(QList<Volume> &volumes, const QList<UDisks::Disk> &disks)
{
    for (Volume &volume : volumes) {
        const quint64 number = deviceNumber(volume.device);
        const QByteArray point = FileNames::encode(volume.mountPoint);
        const UDisks::Disk *found = nullptr;
        for (const UDisks::Disk &disk : disks) {
            if (number != 0 && disk.deviceNumber == number) {
                found = &disk;
                break;
            }
        }
        if (!found) {
            for (const UDisks::Disk &disk : disks) {
                if (disk.mountPoints.contains(point)) {
                    found = &disk;
                    break;
                }
            }
        }
        if (!found)
            continue;
        // Without a label the name taken from the mount point stays.
        if (!found->label.isEmpty())
            volume.name = found->label;
        volume.removable = found->removable;
        volume.internal = found->internal;
        volume.ejectable = found->ejectable;
        volume.blockObject = found->blockObject;
        volume.driveObject = found->driveObject;
        volume.driveEjectable = found->driveEjectable;
        volume.driveCanPowerOff = found->driveCanPowerOff;
    }
}

// Types match exactly, and one not listed counts as local. The answer sets Volume::local and is
// also the last chance for a mount to be shown in isShown().
bool VolumeMonitor::isNetworkFileSystem(const QString &type)
{
    static const QSet<QString> network {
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

// isShown() tests the root before this, so a system running from an overlay still lists "/".
bool VolumeMonitor::isPseudoFileSystem(const QString &type)
{
    static const QSet<QString> pseudo {
        QStringLiteral("proc"),
        QStringLiteral("sysfs"),
        QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),
        QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),
        QStringLiteral("overlay"),
        QStringLiteral("squashfs"),
        QStringLiteral("efivarfs"),
        QStringLiteral("securityfs"),
        QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),
        QStringLiteral("pstore"),
        QStringLiteral("bpf"),
        QStringLiteral("configfs"),
        QStringLiteral("fusectl"),
        QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),
        QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"),
        QStringLiteral("rpc_pipefs"),
        QStringLiteral("nsfs"),
        QStringLiteral("ramfs"),
        QStringLiteral("selinuxfs"),
        QStringLiteral("nfsd"),
        QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.portal"),
        QStringLiteral("fuse.snapfuse"),
        QStringLiteral("fuse.lxcfs"),
    };
    return pseudo.contains(type);
}

// Relies on the objects and flags that applyDisks() copied from the disk, and uses nothing but its
// argument, so it can run on another thread.
QString VolumeMonitor::ejectWithUDisks(const Volume &volume)
{
    return UDisks::eject(
        volume.blockObject, volume.driveObject, volume.driveEjectable, volume.driveCanPowerOff);
}
