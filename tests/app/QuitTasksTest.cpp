// The quit sequence stops a catalogue run under way. The mounted volumes of a test machine have
// no identity the real application could catalogue them by, so this case runs the quit sequence
// here, on volumes the catalogue's sources make up, in a child process of its own (the quit
// stops the decoders and the face passes of its process for good).

#include "catalog/CatalogState.h"
#include "catalog/CatalogTestSupport.h"

#include "app/AppDelegate.h"
#include "catalog/CatalogControl.h"
#include "model/CatalogProgress.h"
#include "catalog/CatalogRecords.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 60000;

// Two cards: a large one, whose run the quit stops, and a small one. The catalogue runs one at a
// time, so the small card's run ends only once the large card's has returned.
VolumeIdentities::Sources twoCards(const TempDir &dir, const QString &large, const QString &small)
{
    const QByteArray table = "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n"
                             "41 20 0:41 / "
        + QFile::encodeName(large)
        + " rw - vfat /dev/sdb1 rw\n"
          "42 20 0:42 / "
        + QFile::encodeName(small) + " rw - vfat /dev/sdc1 rw\n";
    VolumeIdentities::Sources sources;
    sources.mountInfo = dir.write(QStringLiteral("mountinfo"), table);
    sources.byUUID = dir.mkdir(QStringLiteral("by-uuid"));
    QList<UDisks::Disk> disks;
    for (const auto &[mountPoint, uuid] : { std::pair { large, QStringLiteral("4A21-0C7E") },
             std::pair { small, QStringLiteral("5B32-1D8F") } }) {
        UDisks::Disk disk;
        disk.mountPoints = { QFile::encodeName(mountPoint) };
        disk.uuid = uuid;
        disk.label = QFileInfo(mountPoint).fileName();
        disk.deviceNumber = 0xffffffff;
        disks.append(disk);
    }
    sources.disks = [disks]() -> std::optional<QList<UDisks::Disk>> { return disks; };
    return sources;
}

// The quit while the large card is being read; exits 0 when the small card's run, started
// after the quit, has ended within the wait.
[[noreturn]] void quitDuringACatalogueRun()
{
    TempDir dir;
    const QString large = dir.mkdir(QStringLiteral("media/GRANDE"));
    const QString small = dir.mkdir(QStringLiteral("media/PEQUE"));
    FixtureMaker::JpegOptions options;
    options.size = QSize(400, 300);
    const QString first = large + QStringLiteral("/IMG_0000.JPG");
    if (!FixtureMaker::writeJpeg(first, options)
        || !FixtureMaker::writeJpeg(small + "/A.JPG", options))
        std::_Exit(2);
    // 20,000 images in 200 folders: more than a run reads in the time the test waits for.
    for (int folder = 0; folder < 200; ++folder) {
        const QString name = large + QStringLiteral("/DCIM/%1CANON").arg(100 + folder);
        QDir().mkpath(name);
        for (int i = 0; i < 100; ++i) {
            const QString link
                = name + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(link).constData())
                != 0)
                std::_Exit(2);
        }
    }
    Catalog::setVolumeSources(twoCards(dir, large, small));
    TempDir settings;
    Preferences preferences(settings.filePath(QStringLiteral("settings.json")));
    AppState state(preferences);

    CatalogControl::startCatalog(state, large);
    const bool reading = QTest::qWaitFor(
        [&state] {
            return state.catalog().catalogProgress() && state.catalog().catalogProgress()->done > 0;
        },
        kWaitMs);
    if (!reading)
        std::_Exit(3);
    AppDelegate(state).applicationWillTerminate();

    CatalogControl::startCatalog(state, small);
    if (!state.catalog().catalogProgress())
        std::_Exit(4);
    const bool ended
        = QTest::qWaitFor([&state] { return !state.catalog().catalogProgress(); }, kWaitMs);
    // The large card's run wrote nothing: its previous files, none, are as they were.
    const bool untouched = !QFile::exists(Catalog::volumeFilePath(QStringLiteral("4A21-0C7E")));
    std::_Exit(ended ? (untouched ? 0 : 6) : 5);
}

} // namespace

TEST(QuitTasks, ACatalogueRunUnderWayStopsAtTheQuit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitDuringACatalogueRun(), testing::ExitedWithCode(0), "");
}
