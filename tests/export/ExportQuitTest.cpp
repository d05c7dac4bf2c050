// An export under way as the application quits: the copies under way are given up, leaving no
// file behind. The quit's stop is for good in its process, so the case runs in a process of
// its own.

#include "export/ExportRunner.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWaitMs = 120000;

ExportItem itemAt(const QString &path)
{
    const QFileInfo info(path);
    ExportItem item;
    item.source = info.absoluteFilePath();
    item.originalBase = info.completeBaseName();
    item.folder = info.absolutePath();
    return item;
}

// Every file under `folder`, hidden ones included, by name.
QStringList filesUnder(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QFileInfo(it.next()).fileName());
    names.sort();
    return names;
}

// Two photos at full size, one on each worker: a small one and a 24-megapixel one, which is
// still being decoded, rendered or encoded when the small one's copy is finished. The quit comes
// then: the large copy is given up, and only the small one's file is there, with no temporary
// file. Exits 0 when so.
[[noreturn]] void quitWhileALargeCopyIsUnderWay()
{
    TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("Fotos"));
    QDir().mkpath(folder);
    FixtureMaker::JpegOptions small;
    small.size = QSize(120, 80);
    FixtureMaker::JpegOptions large;
    large.size = QSize(6000, 4000);
    const QString smallPath = folder + QStringLiteral("/pequena.jpg");
    if (!FixtureMaker::writeJpeg(smallPath, small)
        || !FixtureMaker::writeJpeg(folder + QStringLiteral("/grande.jpg"), large))
        std::_Exit(2);
    ExportSettings settings;
    ExportSize original;
    original.name = QStringLiteral("Original");
    original.mode = SizeMode::original;
    original.value = 100;
    settings.sizes = { original };

    ExportRunner runner;
    if (ExportRunner::workerCount(settings.enabledSizes(), QThread::idealThreadCount()) < 2)
        std::_Exit(3);
    runner.setJobFinishedHook([](qint64 finished, CancelFlag &) {
        if (finished == 1)
            ExportRunner::stopRuns();
    });
    auto called = std::make_shared<bool>(false);
    runner.start({ itemAt(smallPath), itemAt(folder + QStringLiteral("/grande.jpg")) }, settings,
        [called](const QList<qint64> &) { *called = true; });
    if (!QTest::qWaitFor([&called] { return *called; }, kWaitMs))
        std::_Exit(4);
    ExportRunner::waitForRuns();
    const QStringList written = runner.written();
    if (written.size() != 1
        || QFileInfo(written.first()).completeBaseName() != QLatin1String("pequena"))
        std::_Exit(5);
    // Nothing else under the export's folder: no copy of the large photo, whole or cut short,
    // and no temporary file.
    if (filesUnder(folder + QStringLiteral("/Exportadas"))
        != QStringList { QFileInfo(written.first()).fileName() })
        std::_Exit(6);
    if (!runner.errors().isEmpty())
        std::_Exit(7);
    std::_Exit(0);
}

} // namespace

TEST(ExportQuit, TheCopiesUnderWayAreGivenUpAndLeaveNoFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWhileALargeCopyIsUnderWay(), testing::ExitedWithCode(0), "");
}
