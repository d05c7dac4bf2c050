/*
 * Checks how the disk under a folder is classed as solid-state, rotational, network or unknown,
 * and what device name it is given. Most tests run against FakeSystem, which builds a mount table
 * and a /sys tree in a temporary folder and passes their paths to DiskKinds in place of the real
 * ones. The device numbers tie the two together, so mount and device must be given the same ones.
 * Only the last test looks at the machine's real mounts.
 */
#include "imaging/DiskKind.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A fake /sys with one device tree and a mount table naming `folder` as a mount point.
struct FakeSystem
{
    TempDir root;
    QString folder;
    DiskKinds::SystemPaths paths;

    // Sets the paths but writes neither the table nor the tree; a test that skips mount or device
    // leaves that part absent.
    FakeSystem()
    {
        folder = root.mkdir(QStringLiteral("photos"));
        paths.mountInfo = root.filePath(QStringLiteral("mountinfo"));
        paths.sys = root.filePath(QStringLiteral("sys"));
    }

    // Rewrites the whole table, so a second call replaces the folder's mount instead of adding
    // one.
    void mount(const QString &device, const QString &type, const QString &source)
    {
        // The first line mounts / from another device and so covers every path; detection has to
        // prefer the deeper mount point. The folder is given in canonical form because the kernel
        // lists mount points with symbolic links resolved. Passing all the values to one arg call
        // keeps a percent sign inside one of them from being taken for a placeholder.
        const QString line
            = QStringLiteral("22 1 %1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                             "36 22 %2 / %3 rw,relatime shared:2 - %4 %5 rw\n")
                  .arg(QStringLiteral("254:0"), device, QDir(folder).canonicalPath(), type, source);
        root.write(QStringLiteral("mountinfo"), line.toUtf8());
    }

    // A block device under /sys/devices/<parentPath>/<disk>[/<partition>] reached from
    // /sys/dev/block/<numbers>.
    void device(const QString &numbers, const QString &parentPath, const QString &disk,
        const QString &partition, const QByteArray &rotational, const QByteArray &removable = "0")
    {
        const QString diskDir
            = QStringLiteral("sys/devices/") + parentPath + QLatin1Char('/') + disk;
        // Written on the whole disk, never on the partition. An empty value leaves just a newline,
        // which stands for a disk that does not say.
        root.write(diskDir + QStringLiteral("/queue/rotational"), rotational + '\n');
        root.write(diskDir + QStringLiteral("/removable"), removable + '\n');
        QString target = diskDir;
        // A partition is a folder inside its disk's, marked by a file named partition. The link
        // then ends one level too deep for queue/rotational, and detection has to go up to the
        // disk.
        if (!partition.isEmpty()) {
            target += QLatin1Char('/') + partition;
            root.write(target + QStringLiteral("/partition"), "1\n");
        }
        root.mkdir(QStringLiteral("sys/dev/block"));
        // The link's target keeps the parent path, such as usb1/1-1, so resolving it shows which
        // bus the disk hangs from.
        QFile::link(
            root.filePath(target), root.filePath(QStringLiteral("sys/dev/block/") + numbers));
    }
};

} // namespace

TEST(DiskKind, RawValuesAreTheDisplayTexts)
{
    EXPECT_EQ(DiskKinds::rawValue(DiskKind::ssd), QStringLiteral("SSD"));
    EXPECT_EQ(DiskKinds::rawValue(DiskKind::rotational), QStringLiteral("disco de plato"));
    EXPECT_EQ(DiskKinds::rawValue(DiskKind::network), QStringLiteral("red"));
    EXPECT_EQ(DiskKinds::rawValue(DiskKind::unknown), QStringLiteral("desconocido"));
    EXPECT_EQ(DiskKinds::fromRaw(QStringLiteral("SSD")), DiskKind::ssd);
    // The match is exact: lower case gives no value, not a near guess.
    EXPECT_FALSE(DiskKinds::fromRaw(QStringLiteral("ssd")));
}

TEST(DiskKind, DetectsFromTheMountTableAndTheDeviceTree)
{
    struct Case
    {
        const char *what;
        const char *type;
        const char *source;
        // Major and minor number, written in the table and used as the link's name under
        // sys/dev/block.
        const char *numbers;
        const char *parentPath; // empty: no device tree
        const char *disk;
        const char *partition;
        QByteArray rotational;
        QByteArray removable;
        DiskKind expected;
    };
    // Several rows differ in one deciding fact. The card reader says rotational 1 and removable 0,
    // so only usb1 in its path makes it unknown. The removable device says rotational 0, yet
    // removable 1 wins. The last row has a tree that would mean solid-state, but its source is not
    // under /dev.
    const Case cases[] = {
        { "NFS share", "nfs4", "server:/export", "0:52", "", "", "", "", "", DiskKind::network },
        { "SMB share", "cifs", "//nas/fotos", "0:53", "", "", "", "", "", DiskKind::network },
        { "sshfs", "fuse.sshfs", "ana@nas:/fotos", "0:54", "", "", "", "", "", DiskKind::network },
        { "spinning partition", "ext4", "/dev/sda1", "8:1", "pci0000:00/ata1/host0/block", "sda",
            "sda1", "1", "0", DiskKind::rotational },
        { "solid-state disk", "ext4", "/dev/nvme0n1", "259:0", "pci0000:00/nvme/nvme0", "nvme0n1",
            "", "0", "0", DiskKind::ssd },
        { "USB card reader", "vfat", "/dev/sdb1", "8:17", "pci0000:00/usb1/1-1/host2/block", "sdb",
            "sdb1", "1", "0", DiskKind::unknown },
        { "removable device", "exfat", "/dev/sdc1", "8:33", "platform/mmc0/block", "sdc", "sdc1",
            "0", "1", DiskKind::unknown },
        { "device without a rotational value", "ext4", "/dev/sdd1", "8:49", "virtual/block", "sdd",
            "sdd1", "", "0", DiskKind::unknown },
        { "anonymous device not mounted from /dev", "tmpfs", "tmpfs", "0:40", "", "", "", "", "",
            DiskKind::unknown },
        { "disk not mounted from a /dev name", "ext4", "fotos", "8:65",
            "pci0000:00/ata2/host1/block", "sde", "sde1", "0", "0", DiskKind::unknown },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        system.mount(QString::fromLatin1(c.numbers), QString::fromLatin1(c.type),
            QString::fromLatin1(c.source));
        // Tests the first character: an empty parent path means that no tree is built.
        if (*c.parentPath) {
            system.device(QString::fromLatin1(c.numbers), QString::fromLatin1(c.parentPath),
                QString::fromLatin1(c.disk), QString::fromLatin1(c.partition), c.rotational,
                c.removable);
        }
        EXPECT_EQ(DiskKinds::detect(system.folder, system.paths), c.expected);
        // A folder below the mount point belongs to it too.
        const QString below = system.root.mkdir(QStringLiteral("photos/2026/boda"));
        // The subfolder has no line of its own in the table, so the answer must come from the
        // mount point above it.
        EXPECT_EQ(DiskKinds::detect(below, system.paths), c.expected);
    }
}

TEST(DiskKind, RemoteLocationsOfTheDesktopsFuseMountAreNetwork)
{
    // The desktop's one FUSE mount holds a folder per location it reaches, named by its backend.
    struct Case
    {
        const char *location;
        DiskKind expected;
    };
    // The part before the colon decides. mtp and gphoto2 reach phones and cameras plugged into the
    // machine, so they are not network.
    const Case cases[] = {
        { "smb-share:server=nas,share=fotos", DiskKind::network },
        { "sftp:host=nas.local,user=ana", DiskKind::network },
        { "ftp:host=192.168.1.20", DiskKind::network },
        { "dav:host=nube.example.com,ssl=true", DiskKind::network },
        { "nfs:host=nas,prefix=%2Fexport", DiskKind::network },
        { "afp-volume:host=mac.local,volume=Fotos", DiskKind::network },
        { "mtp:host=Canon_EOS_R6_0123", DiskKind::unknown },
        { "gphoto2:host=Nikon_Z6", DiskKind::unknown },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        FakeSystem system;
        // The mount's type and source are the same for all the locations, so the table alone
        // cannot tell them apart.
        system.mount(QStringLiteral("0:61"), QStringLiteral("fuse.gvfsd-fuse"),
            QStringLiteral("gvfsd-fuse"));
        const QString location
            = system.root.mkdir(QStringLiteral("photos/") + QString::fromLatin1(c.location));
        EXPECT_EQ(DiskKinds::detect(location, system.paths), c.expected);
        const QString below = system.root.mkdir(QStringLiteral("photos/")
            + QString::fromLatin1(c.location) + QStringLiteral("/2026/boda"));
        // The location's name is now further up the path, not the last folder, and must still be
        // found.
        EXPECT_EQ(DiskKinds::detect(below, system.paths), c.expected);
        // The mount's own folder is no location.
        EXPECT_EQ(DiskKinds::detect(system.folder, system.paths), DiskKind::unknown);
    }

    // The same name on a local disk is only a folder's name.
    FakeSystem local;
    // An ordinary ext4 disk with rotational 0: the answer has to come from the device, whatever
    // the folder is called.
    local.mount(QStringLiteral("8:1"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"));
    local.device(QStringLiteral("8:1"), QStringLiteral("pci0000:00/ata1/host0/block"),
        QStringLiteral("sda"), QStringLiteral("sda1"), "0");
    const QString folder
        = local.root.mkdir(QStringLiteral("photos/smb-share:server=nas,share=fotos"));
    EXPECT_EQ(DiskKinds::detect(folder, local.paths), DiskKind::ssd);
}

TEST(DiskKind, DeviceNameAndMissingPaths)
{
    FakeSystem system;
    system.mount(QStringLiteral("8:1"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"));
    // The name is the mount's source without /dev/, here the partition and not its disk.
    EXPECT_EQ(DiskKinds::deviceName(system.folder, system.paths), QStringLiteral("sda1"));
    EXPECT_EQ(DiskKinds::detect(system.root.filePath(QStringLiteral("gone")), system.paths),
        DiskKind::unknown);
    // The table's line for / would match this path as text and give vda; a folder that does not
    // exist must give no name at all.
    EXPECT_FALSE(DiskKinds::deviceName(system.root.filePath(QStringLiteral("gone")), system.paths));

    // Replaces the ext4 line. A network source is not under /dev, so there is no device name.
    system.mount(QStringLiteral("0:60"), QStringLiteral("nfs"), QStringLiteral("server:/x"));
    EXPECT_FALSE(DiskKinds::deviceName(system.folder, system.paths));

    FakeSystem noTable;
    // Points at a file that is never written: an unreadable table means unknown, not an error.
    noTable.paths.mountInfo = noTable.root.filePath(QStringLiteral("missing"));
    EXPECT_EQ(DiskKinds::detect(noTable.folder, noTable.paths), DiskKind::unknown);
}

TEST(DiskKind, DeviceNameAgreesWithFindmntOnThisMachine)
{
    if (!hasTool(QStringLiteral("findmnt")))
        GTEST_SKIP() << "findmnt is not installed";
    TempDir dir;
    // The options leave out the heading, print only the source, and look up the mount that holds
    // the folder even when it is not a mount point itself.
    const ToolResult mount = runTool(QStringLiteral("findmnt"),
        { QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("SOURCE"),
            QStringLiteral("--target"), dir.path() });
    ASSERT_EQ(mount.exitCode, 0);
    const QString source = QString::fromUtf8(mount.out).trimmed();
    const auto device = DiskKinds::deviceName(dir.path());
    // Five characters are the length of /dev/, so /dev/sda1 is compared as sda1. Any other source,
    // such as tmpfs, must give no name.
    if (source.startsWith(QLatin1String("/dev/")))
        EXPECT_EQ(device, source.mid(5));
    else
        EXPECT_FALSE(device);
    // Whatever the disk, detection gives one of the four kinds and never fails.
    EXPECT_TRUE(DiskKinds::fromRaw(DiskKinds::rawValue(DiskKinds::detect(dir.path()))));
}
