// Mounted volumes from a mount table: parsing, the choice of user volumes, and the signals when
// the table changes.

#include "support/TempDir.h"

#include "platform/volumes/VolumeMonitor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Six well-formed mount records and one malformed line. The optional field before the lone dash,
// such as shared:1, is present in some records and absent in others, so the type and the device
// have no fixed position from the start of the line. The doubled backslash puts \040 in the table,
// the octal escape for a space.
const QByteArray kTable
    = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
      "30 22 0:26 / /proc rw - proc proc rw\n"
      "41 22 8:17 / /media/ana/CANON\\040EOS rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
      "42 22 8:33 / /run/media/ana/Disco rw - exfat /dev/sdc1 rw\n"
      "43 22 8:49 / /mnt rw - ext4 /dev/sdd1 rw\n"
      "44 22 0:50 / /home rw - ext4 /dev/sda3 rw\n"
      "broken line\n";

TEST(VolumeMonitor, ParsesTheMountTable)
{
    const QList<VolumeMonitor::Mount> mounts = VolumeMonitor::parseMountInfo(kTable);
    // Seven lines go in and six mounts come out: the malformed one is dropped without spoiling the
    // rest.
    ASSERT_EQ(mounts.size(), 6);
    // The third record sits at index 2, so the order of the table is kept, and \040 comes back as
    // a space.
    EXPECT_EQ(mounts.at(2),
        (VolumeMonitor::Mount { QStringLiteral("/media/ana/CANON EOS"), QStringLiteral("vfat"),
            QStringLiteral("/dev/sdb1"), QStringLiteral("8:17") }));
    // /mnt/card counts but /mnt itself does not, and /mediafiles/x would slip through a bare
    // prefix test for "/media".
    const QList<std::pair<QString, bool>> cases {
        { QStringLiteral("/"), true },
        { QStringLiteral("/media/ana/CANON EOS"), true },
        { QStringLiteral("/run/media/ana/Disco"), true },
        { QStringLiteral("/mnt/card"), true },
        { QStringLiteral("/mnt"), false },
        { QStringLiteral("/home"), false },
        { QStringLiteral("/mediafiles/x"), false },
    };
    for (const auto &[path, user] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(VolumeMonitor::isUserVolume(path), user);
    }
}

TEST(VolumeMonitor, SignalsMountsAndUnmounts)
{
    TempDir dir;
    const QString table = dir.write(QStringLiteral("mountinfo"), kTable);
    VolumeMonitor monitor(nullptr, table);
    // Of the six mounts, /proc, /mnt and /home are left out.
    EXPECT_EQ(monitor.volumes(),
        (QStringList { QStringLiteral("/"), QStringLiteral("/media/ana/CANON EOS"),
            QStringLiteral("/run/media/ana/Disco") }));
    // The spies are attached after the first reading, so they count what refresh() finds changed.
    QSignalSpy mounted(&monitor, &VolumeMonitor::volumeMounted);
    QSignalSpy unmounted(&monitor, &VolumeMonitor::volumeUnmounted);
    QByteArray changed = kTable;
    changed.replace(
        "41 22 8:17 / /media/ana/CANON\\040EOS rw,nosuid shared:5 - vfat /dev/sdb1 rw\n",
        "45 22 8:65 / /mnt/card rw - vfat /dev/sde1 rw\n");
    dir.write(QStringLiteral("mountinfo"), changed);
    monitor.refresh();
    ASSERT_EQ(mounted.count(), 1);
    EXPECT_EQ(mounted.at(0).at(0).toString(), QStringLiteral("/mnt/card"));
    ASSERT_EQ(unmounted.count(), 1);
    EXPECT_EQ(unmounted.at(0).at(0).toString(), QStringLiteral("/media/ana/CANON EOS"));
    // The table is the same as at the last refresh, so the count of mounts must stay at one.
    monitor.refresh();
    EXPECT_EQ(mounted.count(), 1);
}

TEST(VolumeMonitor, TheProcessTableHasTheRoot)
{
    VolumeMonitor monitor;
    EXPECT_EQ(monitor.volumes().value(0), QStringLiteral("/"));
}

} // namespace
