// Which volume holds a path and what names it: the mount, the UUID from the by-uuid links or from
// UDisks, the label, and the mounts that have no identity.

#include "support/TempDir.h"

#include "platform/volumes/VolumeIdentity.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A block device of this machine ("major:minor" and its path), for the by-uuid links to point at.
std::optional<std::pair<QString, QString>> someBlockDevice()
{
    const QDir dev(QStringLiteral("/dev"));
    for (const QString &name : dev.entryList(QDir::System | QDir::Files)) {
        struct stat info
        {
        };
        const QString path = dev.filePath(name);
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISBLK(info.st_mode))
            return std::pair(
                QStringLiteral("%1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev)), path);
    }
    return std::nullopt;
}

UDisks::Disk disk(const QByteArray &mountPoint, const QString &uuid, const QString &label)
{
    UDisks::Disk made;
    made.mountPoints = { mountPoint };
    made.uuid = uuid;
    made.label = label;
    made.deviceNumber = 0xffffffff;
    return made;
}

struct Machine
{
    TempDir dir;
    VolumeIdentities::Sources sources;
    int asked = 0;

    Machine(const QByteArray &mountInfo, const QList<UDisks::Disk> &disks)
    {
        sources.mountInfo = dir.write(QStringLiteral("mountinfo"), mountInfo);
        sources.byUUID = dir.mkdir(QStringLiteral("by-uuid"));
        sources.disks = [this, disks]() -> std::optional<QList<UDisks::Disk>> {
            ++asked;
            return disks;
        };
    }
};

} // namespace

TEST(VolumeIdentity, TheDeepestMountHoldingThePathGivesItsUUIDAndName)
{
    const QByteArray table = "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n"
                             "41 20 0:41 / /media/ana/CARD rw - exfat /dev/sdb1 rw\n"
                             "42 20 0:42 / /media/ana/EOS\\040R5 rw - vfat /dev/sdc1 rw\n"
                             "43 20 0:43 / /mnt/nas rw - nfs4 nas:/fotos rw\n"
                             "44 20 0:44 / /home/ana/remoto rw - fuse.sshfs ana@host:/ rw\n"
                             "45 20 0:45 / /tmp rw - tmpfs tmpfs rw\n"
                             "46 20 0:46 / /media/ana/FUSE rw - fuse /dev/fuse rw\n"
                             "47 20 0:47 / /media/ana/BAD rw - vfat /dev/sdd1 rw\n"
                             "48 20 0:48 / /media/ana/OVER rw - vfat /dev/sde1 rw\n"
                             "49 20 0:49 / /media/ana/OVER rw - overlay overlay rw\n";
    Machine machine(table,
        { disk("/", QStringLiteral("0b1f-root"), QString()),
            disk("/media/ana/CARD", QStringLiteral("4A21-0C7E"), QStringLiteral("EOS_DIGITAL")),
            disk("/media/ana/EOS R5", QStringLiteral("77AA-11BB"), QString()),
            disk("/mnt/nas", QStringLiteral("1111-2222"), QString()),
            disk("/home/ana/remoto", QStringLiteral("3333-4444"), QString()),
            disk("/tmp", QStringLiteral("5555-6666"), QString()),
            disk("/media/ana/FUSE", QStringLiteral("7777-8888"), QString()),
            disk("/media/ana/BAD", QStringLiteral("../../x"), QString()),
            disk("/media/ana/OVER", QStringLiteral("9999-0000"), QString()) });

    struct Case
    {
        const char *path;
        std::optional<VolumeIdentity> expected;
    };
    const QList<Case> cases {
        { "/media/ana/CARD/DCIM/100CANON/IMG_1.CR3",
            VolumeIdentity { "/media/ana/CARD", "4A21-0C7E", "EOS_DIGITAL" } },
        { "/media/ana/CARD", VolumeIdentity { "/media/ana/CARD", "4A21-0C7E", "EOS_DIGITAL" } },
        // No label: the mount point's last component, escapes decoded.
        { "/media/ana/EOS R5/DCIM", VolumeIdentity { "/media/ana/EOS R5", "77AA-11BB", "EOS R5" } },
        // A name that only begins like a mount point is on the root.
        { "/media/ana/CARDS/x.jpg", VolumeIdentity { "/", "0b1f-root", "/" } },
        { "/home/ana/fotos/../fotos/a.jpg", VolumeIdentity { "/", "0b1f-root", "/" } },
        // Network, FUSE, tmpfs and overlay mounts have no identity, whatever UDisks says.
        { "/mnt/nas/2024", std::nullopt },
        { "/home/ana/remoto/a.jpg", std::nullopt },
        { "/tmp/a.jpg", std::nullopt },
        { "/media/ana/FUSE/a.jpg", std::nullopt },
        // The last mount on a point is the one that holds its files.
        { "/media/ana/OVER/a.jpg", std::nullopt },
        // A UUID that could leave the catalogue folder is refused.
        { "/media/ana/BAD/a.jpg", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(VolumeIdentities::forPath(QString::fromUtf8(c.path), machine.sources), c.expected)
            << c.path;

    const QList<VolumeIdentity> mounted = VolumeIdentities::mounted(machine.sources);
    QStringList points;
    for (const VolumeIdentity &identity : mounted)
        points.append(identity.mountPoint);
    EXPECT_EQ(points, (QStringList { "/", "/media/ana/CARD", "/media/ana/EOS R5" }));
}

TEST(VolumeIdentity, AByUUIDLinkToTheMountsDeviceNamesItBeforeUDisks)
{
    const auto device = someBlockDevice();
    if (!device)
        GTEST_SKIP() << "no block device in /dev to link to";
    const QByteArray table = "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n"
                             "41 20 "
        + device->first.toLatin1() + " / /media/ana/CARD rw - exfat /dev/sdb1 rw\n";
    Machine machine(table,
        { disk("/media/ana/CARD", QStringLiteral("FROM-UDISKS"), QStringLiteral("Tarjeta")) });
    ASSERT_TRUE(QFile::link(device->second, machine.sources.byUUID + QStringLiteral("/4A21-0C7E")));
    ASSERT_TRUE(QFile::link(
        QStringLiteral("/nonexistent"), machine.sources.byUUID + QStringLiteral("/DEAD-BEEF")));

    EXPECT_EQ(VolumeIdentities::forPath(QStringLiteral("/media/ana/CARD/a.jpg"), machine.sources),
        (VolumeIdentity { "/media/ana/CARD", "4A21-0C7E", "Tarjeta" }));

    // Without UDisks the link still names it, and the name is the mount point's.
    machine.sources.disks = nullptr;
    EXPECT_EQ(VolumeIdentities::forPath(QStringLiteral("/media/ana/CARD/a.jpg"), machine.sources),
        (VolumeIdentity { "/media/ana/CARD", "4A21-0C7E", "CARD" }));
    // The root's device has no link and nobody else to ask.
    EXPECT_EQ(
        VolumeIdentities::forPath(QStringLiteral("/home/ana"), machine.sources), std::nullopt);
}

TEST(VolumeIdentity, UsableUUIDs)
{
    for (const char *uuid : { "4A21-0C7E", "0b1f4c2e-8d4b-4e0b-9c1e-3f0a2b1c4d5e", "ABC" })
        EXPECT_TRUE(VolumeIdentities::isUsableUUID(QString::fromUtf8(uuid))) << uuid;
    for (const char *uuid : { "", "..", "a/b", "4A21 0C7E", "uuid.json", "ñ-1" })
        EXPECT_FALSE(VolumeIdentities::isUsableUUID(QString::fromUtf8(uuid))) << uuid;
}
