// Which mounts are the user's volumes, what UDisks adds to them, and how the monitor follows
// the details that arrive after a change of the mount table.

#include "support/TempDir.h"

#include "platform/volumes/UDisks.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QDBusObjectPath>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <sys/sysmacros.h>

namespace {

// Checks how mount-table text becomes a list of user volumes and how UDisks details are joined to
// it. The first tests pass fixed tables to VolumeMonitor::userVolumes together with fstab and utab
// text and this home folder, so the mounts of the machine running them play no part. sampleObjects
// then feeds UDisks::disks, whose result applyDisks merges into such a list. The monitor test
// follows the same path with a live object, reading its table from a temporary folder and its
// disks from a fake query, so there the volumes come first and the details later by signal. The
// last test covers the answers of an eject that cannot be done.
const QString kHome = QStringLiteral("/home/ana");

// A desktop's mount table: the root, system and pseudo file systems, a card, a stick, a share,
// a hidden partition and mounts stacked on one point.
const QByteArray kDesktop = "1 0 0:2 / /proc rw - proc proc rw\n"
                            "2 0 0:3 / /sys rw - sysfs sysfs rw\n"
                            "3 0 0:4 / /dev rw - devtmpfs udev rw\n"
                            "20 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
                            "21 20 259:1 / /boot/efi rw - vfat /dev/nvme0n1p1 rw\n"
                            "22 20 0:30 / /run rw - tmpfs tmpfs rw\n"
                            "23 20 0:31 / /tmp rw - tmpfs tmpfs rw\n"
                            "24 20 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
                            "25 20 0:32 / /sys/firmware/efi/efivars rw - efivarfs efivarfs rw\n"
                            "26 20 259:3 / /home rw - ext4 /dev/nvme0n1p3 rw\n"
                            "30 20 8:17 / /media/ana/EOS_DIGITAL rw,nosuid - exfat /dev/sdb1 rw\n"
                            "31 20 8:33 / /run/media/ana/Fotos\\0402024 rw - ext4 /dev/sdc1 rw\n"
                            "32 20 0:40 / /mnt/nas rw - cifs //nas/fotos rw\n"
                            "33 20 0:41 / /srv/archivo rw - nfs4 nas:/archivo rw\n"
                            "34 20 0:42 / /home/ana/remoto rw - fuse.sshfs ana@host: rw\n"
                            "35 20 8:49 / /media/ana/Oculto rw - ext4 /dev/sdd1 rw,x-gvfs-hide\n"
                            "36 20 8:65 / /mnt/backup rw - ext4 /dev/sde1 rw\n"
                            "37 20 0:43 / /mnt/backup rw - overlay overlay rw\n"
                            "38 20 0:44 / /media/ana/docker rw - overlay overlay rw\n"
                            "39 20 8:81 / /data rw - ext4 /dev/sdf1 rw\n"
                            "40 20 8:97 / /opt/discos/extra rw - ext4 /dev/sdg1 rw\n"
                            "41 20 0:45 / /run/user/1000/doc rw - fuse.portal portal rw\n"
                            "42 20 8:113 / /var/lib/docker rw - ext4 /dev/sdh1 rw\n"
                            "43 22 0:46 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n";

// The two options pull in opposite directions: /data is marked to be hidden, while
// /opt/discos/extra is a local disk outside the usual places and gets into the expected list
// through x-gvfs-show.
const QByteArray kFstab = "# <file system> <mount point> <type> <options> <dump> <pass>\n"
                          "UUID=1 / ext4 errors=remount-ro 0 1\n"
                          "UUID=2 /data ext4 defaults,x-gvfs-hide 0 2\n"
                          "UUID=3 /opt/discos/extra ext4 defaults,x-gvfs-show 0 2\n";

// The doubled backslash leaves \040 in the text, the table's escape for a space, so Fotos\0402024
// reads as "Fotos 2024". That line has no hide option and its volume stays listed.
// /media/ana/Secreto is not mounted in kDesktop, so its line must not bring a volume into the
// list.
const QByteArray kUtab
    = "SRC=/dev/sdc1 TARGET=/run/media/ana/Fotos\\0402024 ROOT=/ OPTS=uhelper=udisks2\n"
      "SRC=/dev/sdi1 TARGET=/media/ana/Secreto ROOT=/ OPTS=x-gvfs-hide\n";

TEST(VolumeFilter, ChoosesTheUserVolumesOfAMountTable)
{
    const QList<Volume> volumes = VolumeMonitor::userVolumes(kDesktop, kFstab, kUtab, kHome);
    // The points are gathered in list order and compared as a whole, so the test fails on a wrong
    // order as well as on a missing or extra volume. In the table /proc, /sys and /dev stand
    // before the root.
    QStringList points;
    for (const Volume &volume : volumes)
        points.append(volume.mountPoint);
    // The root first, then in the table's order; /mnt/backup is seen as its top mount (an
    // overlay), so it goes.
    EXPECT_EQ(points,
        (QStringList {
            QStringLiteral("/"),
            QStringLiteral("/media/ana/EOS_DIGITAL"),
            QStringLiteral("/run/media/ana/Fotos 2024"),
            QStringLiteral("/mnt/nas"),
            QStringLiteral("/srv/archivo"),
            QStringLiteral("/home/ana/remoto"),
            QStringLiteral("/opt/discos/extra"),
        }));
}

// Every line is tried as a whole table of its own, so a result depends on that mount, its options
// and kHome, and not on neighbours or on mounts stacked above it.
TEST(VolumeFilter, EachKindOfMountAlone)
{
    struct Case
    {
        // One mount-table line without its final newline, which the loop adds.
        const char *line;
        // Empty when the case has no fstab or utab entry, so that the mount line decides alone.
        QByteArray fstab;
        QByteArray utab;
        bool shown;
    };
    // Many cases come in pairs that mark a border: /mnt/card is shown but /mnt itself is not,
    // /home/ana is shown but /home and /home/bea are not, and under /srv a cifs share is shown
    // where an ext4 disk needs x-gvfs-show. Two rules outrank the options: /boot stays out even
    // with x-gvfs-show, and the root stays in even with x-gvfs-hide. Options must also be found
    // when fstab ends the mount point with a slash or escapes a space.
    const QList<Case> cases {
        { "20 1 8:2 / / rw - overlay overlay rw", {}, {}, true },
        { "20 1 8:2 / /media/ana/SD rw - vfat /dev/mmcblk0p1 rw", {}, {}, true },
        { "20 1 8:2 / /media/SD rw - vfat /dev/mmcblk0p1 rw", {}, {}, true },
        { "20 1 8:2 / /media rw - ext4 /dev/sdb1 rw", {}, {}, false },
        { "20 1 8:2 / /mnt rw - ext4 /dev/sdb1 rw", {}, {}, false },
        { "20 1 8:2 / /mnt/card rw - vfat /dev/sdb1 rw", {}, {}, true },
        { "20 1 8:2 / /run/media/ana/X rw - ext4 /dev/sdb1 rw", {}, {}, true },
        { "20 1 8:2 / /home/ana rw - ext4 /dev/sdb1 rw", {}, {}, true },
        { "20 1 8:2 / /home/ana/Fotos rw - ext4 /dev/sdb1 rw", {}, {}, true },
        { "20 1 8:2 / /home rw - ext4 /dev/sdb1 rw", {}, {}, false },
        { "20 1 8:2 / /home/bea rw - ext4 /dev/sdb1 rw", {}, {}, false },
        { "20 1 8:2 / /boot rw - ext4 /dev/sda1 rw", {}, {}, false },
        { "20 1 8:2 / /boot/efi rw - vfat /dev/sda1 rw", {}, {}, false },
        { "20 1 0:2 / /media/ana/tmp rw - tmpfs tmpfs rw", {}, {}, false },
        { "20 1 0:2 / /media/ana/snap rw - squashfs /dev/loop1 rw", {}, {}, false },
        { "20 1 0:2 / /mnt/efi rw - efivarfs efivarfs rw", {}, {}, false },
        { "20 1 0:2 / /srv/share rw - cifs //host/share rw", {}, {}, true },
        { "20 1 0:2 / /srv/disk rw - ext4 /dev/sdb1 rw", {}, {}, false },
        { "20 1 0:2 / /proc/fs/nfsd rw - nfsd nfsd rw", {}, {}, false },
        { "20 1 8:2 / /media/ana/X rw,x-gvfs-hide - ext4 /dev/sdb1 rw", {}, {}, false },
        { "20 1 8:2 / /media/ana/X rw - ext4 /dev/sdb1 rw",
            "/dev/sdb1 /media/ana/X ext4 x-gvfs-hide 0 0\n", {}, false },
        { "20 1 8:2 / /media/ana/X rw - ext4 /dev/sdb1 rw", {},
            "SRC=/dev/sdb1 TARGET=/media/ana/X OPTS=x-gvfs-hide,ro\n", false },
        { "20 1 8:2 / /srv/disk rw - ext4 /dev/sdb1 rw",
            "/dev/sdb1 /srv/disk/ ext4 defaults,x-gvfs-show 0 0\n", {}, true },
        { "20 1 8:2 / /boot rw - ext4 /dev/sdb1 rw", "/dev/sdb1 /boot ext4 x-gvfs-show 0 0\n", {},
            false },
        { "20 1 8:2 / / rw - ext4 /dev/sda1 rw", "/dev/sda1 / ext4 x-gvfs-hide 0 0\n", {}, true },
        { "20 1 8:2 / /media/ana/A\\040B rw - ext4 /dev/sdb1 rw",
            "/dev/sdb1 /media/ana/A\\040B ext4 x-gvfs-hide 0 0\n", {}, false },
    };
    for (const Case &item : cases) {
        // All cases share one check, so the trace is what tells which mount line failed.
        SCOPED_TRACE(item.line);
        const QList<Volume> volumes = VolumeMonitor::userVolumes(
            QByteArray(item.line) + '\n', item.fstab, item.utab, kHome);
        // A failed expectation does not stop the loop, so one run reports all the wrong cases.
        EXPECT_EQ(volumes.size(), item.shown ? 1 : 0);
    }
}

TEST(VolumeFilter, TheTableTellsLocalAndRootAndTheNames)
{
    const QList<Volume> volumes = VolumeMonitor::userVolumes(kDesktop, kFstab, kUtab, kHome);
    // Stops the test here if the list is short, because at(1) to at(3) below would be out of
    // range.
    ASSERT_GE(volumes.size(), 4);
    const Volume &root = volumes.at(0);
    // The root has no last path component to be named after, so its name is the mount point
    // itself.
    EXPECT_EQ(root.name, QStringLiteral("/"));
    EXPECT_EQ(root.rootFileSystem, true);
    EXPECT_EQ(root.local, true);
    // The device is the major:minor column of the table and the source is the field after the file
    // system type, here 259:2 and /dev/nvme0n1p2.
    EXPECT_EQ(root.device, QStringLiteral("259:2"));
    EXPECT_EQ(root.source, QStringLiteral("/dev/nvme0n1p2"));
    // No value means unknown, which is different from false: the table alone cannot answer these
    // three, and they wait for UDisks.
    EXPECT_FALSE(root.removable.has_value());
    EXPECT_FALSE(root.internal.has_value());
    EXPECT_FALSE(root.ejectable.has_value());
    const Volume &card = volumes.at(1);
    EXPECT_EQ(card.name, QStringLiteral("EOS_DIGITAL"));
    EXPECT_EQ(card.fileSystem, QStringLiteral("exfat"));
    EXPECT_EQ(card.rootFileSystem, false);
    EXPECT_EQ(card.local, true);
    EXPECT_EQ(volumes.at(2).name, QStringLiteral("Fotos 2024"));
    // The cifs mount at /mnt/nas is a network share, hence not local, yet it is named like a disk,
    // after its last component.
    EXPECT_EQ(volumes.at(3).local, false);
    EXPECT_EQ(volumes.at(3).name, QStringLiteral("nas"));
}

// Wraps the text in the D-Bus object path type, since a Drive property carries that type and not a
// plain string.
QVariant path(const char *object)
{
    return QVariant::fromValue(QDBusObjectPath(QLatin1String(object)));
}

// What UDisks lists for a laptop disk, an SD card reader, a USB disk, a loop device and an
// optical drive without a file system.
UDisks::ManagedObjects sampleObjects()
{
    const QString block = QStringLiteral("org.freedesktop.UDisks2.Block");
    const QString filesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
    const QString drive = QStringLiteral("org.freedesktop.UDisks2.Drive");
    // Nested maps: object path, then interface name, then property name, then value. A block
    // device points to its drive by the object path in its Drive property, so those paths must
    // match the keys of the drives below.
    UDisks::ManagedObjects objects;
    // The length 2 in QByteArray("/", 2) takes in the terminating zero, so the mount point arrives
    // as two bytes and the reader has to drop the last. This is the one device with HintSystem
    // set, and the one expected to be internal.
    objects[QStringLiteral("/org/freedesktop/UDisks2/block_devices/nvme0n1p2")] = {
        { block,
            { { QStringLiteral("DeviceNumber"), QVariant::fromValue(qulonglong(makedev(259, 2))) },
                { QStringLiteral("IdLabel"), QString() }, { QStringLiteral("HintSystem"), true },
                { QStringLiteral("Drive"), path("/org/freedesktop/UDisks2/drives/Samsung") } } },
        { filesystem,
            { { QStringLiteral("MountPoints"),
                QVariant::fromValue(QByteArrayList { QByteArray("/", 2) }) } } },
    };
    objects[QStringLiteral("/org/freedesktop/UDisks2/drives/Samsung")] = {
        { drive,
            { { QStringLiteral("Removable"), false }, { QStringLiteral("MediaRemovable"), false },
                { QStringLiteral("Ejectable"), false },
                { QStringLiteral("CanPowerOff"), false } } },
    };
    // makedev(8, 17) equals the 8:17 of /media/ana/EOS_DIGITAL in kDesktop. The Filesystem
    // interface is present but empty: its presence keeps the device in the list, and with no mount
    // points given, only the number can match it to the mount.
    objects[QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1")] = {
        { block,
            { { QStringLiteral("DeviceNumber"), QVariant::fromValue(qulonglong(makedev(8, 17))) },
                { QStringLiteral("IdLabel"), QStringLiteral("EOS_DIGITAL") },
                { QStringLiteral("HintSystem"), false },
                { QStringLiteral("Drive"), path("/org/freedesktop/UDisks2/drives/Reader") } } },
        { filesystem, {} },
    };
    objects[QStringLiteral("/org/freedesktop/UDisks2/drives/Reader")] = {
        { drive,
            { { QStringLiteral("Removable"), true }, { QStringLiteral("MediaRemovable"), true },
                { QStringLiteral("Ejectable"), true }, { QStringLiteral("CanPowerOff"), true } } },
    };
    objects[QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdc1")] = {
        { block,
            { { QStringLiteral("DeviceNumber"), QVariant::fromValue(qulonglong(makedev(8, 33))) },
                { QStringLiteral("IdLabel"), QStringLiteral("Fotos 2024") },
                { QStringLiteral("HintSystem"), false },
                { QStringLiteral("Drive"), path("/org/freedesktop/UDisks2/drives/Passport") } } },
        { filesystem, {} },
    };
    // Neither removable nor ejectable by its own properties, but it can be powered off; that alone
    // must be enough for the disk to count as ejectable.
    objects[QStringLiteral("/org/freedesktop/UDisks2/drives/Passport")] = {
        { drive,
            { { QStringLiteral("Removable"), false }, { QStringLiteral("MediaRemovable"), false },
                { QStringLiteral("Ejectable"), false }, { QStringLiteral("CanPowerOff"), true } } },
    };
    // A Drive of "/" means there is no drive, so the drive's properties stay unknown. With no
    // IdLabel, the label has to come from HintName. The path is 17 characters long, and the zero
    // added after it makes 18 bytes.
    objects[QStringLiteral("/org/freedesktop/UDisks2/block_devices/loop3")] = {
        { block,
            { { QStringLiteral("DeviceNumber"), QVariant::fromValue(qulonglong(makedev(7, 3))) },
                { QStringLiteral("HintName"), QStringLiteral("Imagen") },
                { QStringLiteral("HintSystem"), false }, { QStringLiteral("Drive"), path("/") } } },
        { filesystem,
            { { QStringLiteral("MountPoints"),
                QVariant::fromValue(QByteArrayList {
                    QByteArray("/media/ana/Imagen", 17) + QByteArray(1, '\0') }) } } },
    };
    // Has no Filesystem interface, which is the reason it is dropped; its drive is not among the
    // objects either.
    objects[QStringLiteral("/org/freedesktop/UDisks2/block_devices/sr0")] = {
        { block,
            { { QStringLiteral("DeviceNumber"), QVariant::fromValue(qulonglong(makedev(11, 0))) },
                { QStringLiteral("HintSystem"), false },
                { QStringLiteral("Drive"), path("/org/freedesktop/UDisks2/drives/DVD") } } },
    };
    return objects;
}

TEST(VolumeFilter, ReadsTheDisksUDisksLists)
{
    const QList<UDisks::Disk> disks = UDisks::disks(sampleObjects());
    // The optical drive has no file system and is left out.
    ASSERT_EQ(disks.size(), 4);
    // Keyed by the last part of the object path, such as sdb1, so the checks do not rely on the
    // order in which the disks are returned.
    QHash<QString, UDisks::Disk> byObject;
    for (const UDisks::Disk &disk : disks)
        byObject.insert(disk.blockObject.section(QLatin1Char('/'), -1), disk);

    const UDisks::Disk internal = byObject.value(QStringLiteral("nvme0n1p2"));
    EXPECT_EQ(internal.deviceNumber, quint64(makedev(259, 2)));
    // One byte is left of the two in the sample: the terminating zero is gone, so the path can be
    // compared with a mount point.
    EXPECT_EQ(internal.mountPoints, QByteArrayList { QByteArray("/") });
    EXPECT_EQ(internal.internal, true);
    EXPECT_EQ(internal.removable, false);
    EXPECT_EQ(internal.ejectable, false);

    const UDisks::Disk card = byObject.value(QStringLiteral("sdb1"));
    EXPECT_EQ(card.label, QStringLiteral("EOS_DIGITAL"));
    EXPECT_EQ(card.internal, false);
    EXPECT_EQ(card.removable, true);
    EXPECT_EQ(card.ejectable, true);
    EXPECT_TRUE(card.driveEjectable);
    EXPECT_EQ(card.driveObject, QStringLiteral("/org/freedesktop/UDisks2/drives/Reader"));

    const UDisks::Disk usb = byObject.value(QStringLiteral("sdc1"));
    EXPECT_EQ(usb.removable, false);
    // ejectable joins two abilities, while driveEjectable and driveCanPowerOff keep them apart.
    // For this disk Ejectable is false and CanPowerOff is true, which gives true, false and true.
    EXPECT_EQ(usb.ejectable, true);
    EXPECT_FALSE(usb.driveEjectable);
    EXPECT_TRUE(usb.driveCanPowerOff);

    const UDisks::Disk loop = byObject.value(QStringLiteral("loop3"));
    EXPECT_EQ(loop.label, QStringLiteral("Imagen"));
    EXPECT_EQ(loop.mountPoints, QByteArrayList { QByteArray("/media/ana/Imagen") });
    EXPECT_TRUE(loop.driveObject.isEmpty());
    // Without a drive these remain without a value instead of turning into false.
    EXPECT_FALSE(loop.removable.has_value());
    EXPECT_FALSE(loop.ejectable.has_value());
}

TEST(VolumeFilter, UDisksFillsInWhatTheTableCannotTell)
{
    // The extra line mounts the loop image under device number 7:9, which no sample object has, so
    // a match by number must fail for it.
    QList<Volume> volumes = VolumeMonitor::userVolumes(
        kDesktop + "50 20 7:9 / /media/ana/Imagen rw - iso9660 /dev/loop3 ro\n", kFstab, kUtab,
        kHome);
    // Changes the list in place, so it has to run after userVolumes and before the volumes are
    // copied into the map.
    VolumeMonitor::applyDisks(volumes, UDisks::disks(sampleObjects()));
    QHash<QString, Volume> byPoint;
    for (const Volume &volume : volumes)
        byPoint.insert(volume.mountPoint, volume);

    EXPECT_EQ(byPoint.value(QStringLiteral("/")).internal, true);
    // The sample gives this disk an empty IdLabel, and an empty label must not replace the name
    // taken from the table.
    EXPECT_EQ(byPoint.value(QStringLiteral("/")).name, QStringLiteral("/"));
    const Volume card = byPoint.value(QStringLiteral("/media/ana/EOS_DIGITAL"));
    EXPECT_EQ(card.removable, true);
    EXPECT_EQ(card.ejectable, true);
    EXPECT_EQ(card.blockObject, QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1"));
    EXPECT_TRUE(card.driveEjectable);
    // By device number, whatever the mount point.
    const Volume usb = byPoint.value(QStringLiteral("/run/media/ana/Fotos 2024"));
    EXPECT_EQ(usb.internal, false);
    EXPECT_TRUE(usb.driveCanPowerOff);
    // The loop device's number differs (7:9 against 7:3): found by its mount point.
    EXPECT_EQ(byPoint.value(QStringLiteral("/media/ana/Imagen")).name, QStringLiteral("Imagen"));
    // A share UDisks does not manage keeps its unknowns.
    const Volume share = byPoint.value(QStringLiteral("/mnt/nas"));
    EXPECT_FALSE(share.ejectable.has_value());
    EXPECT_TRUE(share.blockObject.isEmpty());
}

TEST(VolumeFilter, TheMonitorPublishesTheDetailsWhenTheyArrive)
{
    TempDir dir;
    // The home folder is a real temporary one and is used both in the table and in the sources, so
    // the card mounted at SD inside it counts as a user volume.
    const QString home = dir.mkdir(QStringLiteral("home"));
    const QByteArray table = "20 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                             "30 20 8:17 / "
        + QFile::encodeName(home) + "/SD rw - exfat /dev/sdb1 rw\n";
    VolumeMonitor::Sources sources;
    sources.mountInfo = dir.write(QStringLiteral("mountinfo"), table);
    // These two files are never written: the monitor has to work when fstab and utab are missing.
    sources.fstab = dir.filePath(QStringLiteral("no-fstab"));
    sources.utab = dir.filePath(QStringLiteral("no-utab"));
    sources.home = home;
    // Shared with the query, which may still run for the refresh below when the test ends.
    const auto asked = std::make_shared<std::atomic<int>>(0);
    // Stands in for the query to UDisks and counts its calls. The disk it returns has no mount
    // points, so it reaches the volume at SD through its number, 8:17, as in the table line.
    VolumeMonitor monitor(sources, [asked]() -> std::optional<QList<UDisks::Disk>> {
        ++*asked;
        UDisks::Disk card;
        card.deviceNumber = makedev(8, 17);
        card.label = QStringLiteral("Tarjeta");
        card.removable = true;
        card.ejectable = true;
        card.internal = false;
        card.blockObject = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1");
        return QList<UDisks::Disk> { card };
    });
    // The table alone first.
    ASSERT_EQ(monitor.mountedVolumes().size(), 2);
    EXPECT_EQ(monitor.mountedVolumes().at(1).name, QStringLiteral("SD"));
    QSignalSpy changed(&monitor, &VolumeMonitor::volumesChanged);
    // Runs the event loop until the signal comes, for at most 30 seconds. The checks on the bare
    // table have to stand before this, since the name changes from SD to Tarjeta once the details
    // are in.
    ASSERT_TRUE(changed.wait(30000));
    const std::optional<Volume> card = monitor.volume(home + QStringLiteral("/SD"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, QStringLiteral("Tarjeta"));
    EXPECT_EQ(card->removable, true);
    // Checked before the refresh below, which may ask again and raise the count.
    EXPECT_EQ(asked->load(), 1);

    // An unmount is signalled at once with the details kept for what stays.
    QSignalSpy unmounted(&monitor, &VolumeMonitor::volumeUnmounted);
    // Replaces the table with one that has the root alone, so the next refresh finds the card
    // gone.
    dir.write(QStringLiteral("mountinfo"), "20 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n");
    monitor.refresh();
    // There is no wait between the refresh and this check, so the signal must be sent during the
    // call itself and exactly once.
    ASSERT_EQ(unmounted.count(), 1);
    EXPECT_EQ(monitor.volumes(), QStringList { QStringLiteral("/") });
}

TEST(VolumeFilter, WithoutUDisksTheEjectSaysWhy)
{
    // No system bus in the tests, or a volume UDisks does not know: a reason, never success.
    Volume share;
    // With no blockObject set, the volume is one that UDisks never matched, like a network share.
    share.mountPoint = QStringLiteral("/mnt/nas");
    const QString reason = VolumeMonitor::ejectWithUDisks(share);
    EXPECT_FALSE(reason.isEmpty());
    // Now the volume does name a block object, so the call gets past the missing name, and this
    // failure too must come back as text.
    share.blockObject = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdz9");
    EXPECT_FALSE(VolumeMonitor::ejectWithUDisks(share).isEmpty());
}

} // namespace
