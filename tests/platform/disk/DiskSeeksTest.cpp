/*
 * Checks how a probe file is picked in a folder, how a burst of reads on it becomes a verdict of
 * seek bound or not, and how that verdict is kept per device. Verdicts outlive a single test, so
 * the tests that ask for one call forgetAll first and again at their end. The last test covers
 * ReadGate, where a file has to be warmed before it can be said to need no read.
 */
#include "platform/disk/DiskSeeks.h"
#include "platform/disk/ReadGate.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString writeSizedFile(const TempDir &dir, const QString &name, qint64 bytes)
{
    return dir.write(name, QByteArray(bytes, 'k'));
}

} // namespace

TEST(DiskSeeks, TheProbeFileIsTheLargestFileOfTheFolderAboveTheMinimum)
{
    TempDir dir;
    writeSizedFile(dir, QStringLiteral("small.jpg"), 1024);
    EXPECT_FALSE(DiskSeeks::probeFile(dir.path(), 64 * 1024));
    const QString large = writeSizedFile(dir, QStringLiteral("large.jpg"), 256 * 1024);
    // Written after the largest file, so picking the newest one would give 128 KiB instead of 256
    // KiB.
    writeSizedFile(dir, QStringLiteral("medium.jpg"), 128 * 1024);
    EXPECT_EQ(DiskSeeks::probeFile(dir.path(), 64 * 1024), large);
    // Given a file instead of a folder, the file itself is the probe.
    EXPECT_EQ(DiskSeeks::probeFile(large, 64 * 1024), large);
    EXPECT_FALSE(DiskSeeks::probeFile(dir.filePath(QStringLiteral("missing")), 1));
}

TEST(DiskSeeks, ABurstIsBoundedAndNeedsAFileLargeEnough)
{
    TempDir dir;
    EXPECT_FALSE(
        DiskSeeks::measureFile(writeSizedFile(dir, QStringLiteral("tiny.bin"), 16 * 1024)));
    EXPECT_FALSE(DiskSeeks::measureFile(dir.filePath(QStringLiteral("missing.bin"))));

    const QString file = writeSizedFile(dir, QStringLiteral("big.bin"), qint64(4) << 20);
    const std::optional<DiskSeeks::Measure> measure = DiskSeeks::measureFile(file, 12, 500);
    ASSERT_TRUE(measure);
    EXPECT_GE(measure->reads, 4);
    EXPECT_LE(measure->reads, 12);
    EXPECT_GE(measure->medianMs, 0.0);
    // The disk's speed is unknown here, so only the rule is checked: a median of exactly seekMs
    // already counts as seek bound.
    EXPECT_EQ(measure->seekBound, measure->medianMs >= DiskSeeks::seekMs);
}

TEST(DiskSeeks, WhatIsToldForADeviceHoldsForThePathsOnIt)
{
    DiskSeeks::forgetAll();
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("fotos"));
    // The answer is an optional, so this checks that there is none, not that it is "false".
    EXPECT_FALSE(DiskSeeks::seekBound(dir.filePath(QStringLiteral("missing"))));
    // Nothing large enough to measure in an empty folder.
    EXPECT_FALSE(DiskSeeks::seekBound(folder));
    for (const bool told : { true, false }) {
        SCOPED_TRACE(told);
        DiskSeeks::setKnown(dir.path(), told);
        // An empty optional is not equal to false, so the second round tells a known "false" from
        // an unknown device.
        EXPECT_EQ(DiskSeeks::seekBound(folder), told);
        EXPECT_EQ(DiskSeeks::seekBound(dir.path()), told);
    }
    DiskSeeks::forgetAll();
    EXPECT_FALSE(DiskSeeks::seekBound(folder));
}

TEST(DiskSeeks, AMeasureIsKeptForTheDevice)
{
    DiskSeeks::forgetAll();
    TempDir dir;
    writeSizedFile(dir, QStringLiteral("big.bin"), qint64(8) << 20);
    const std::optional<bool> first = DiskSeeks::seekBound(dir.path());
    ASSERT_TRUE(first);
    // Another folder of the same device, with nothing to measure, has the device's answer.
    EXPECT_EQ(DiskSeeks::seekBound(dir.mkdir(QStringLiteral("vacía"))), first);
    DiskSeeks::forgetAll();
}

TEST(ReadGate, AFileInMemoryNeedsNoRead)
{
    TempDir dir;
    const QString file = writeSizedFile(dir, QStringLiteral("warm.jpg"), 512 * 1024);
    ASSERT_TRUE(ReadGate::warm(file));
    EXPECT_FALSE(ReadGate::needsRead(file));
    // Nothing to read: a missing file and an empty one.
    EXPECT_FALSE(ReadGate::needsRead(dir.filePath(QStringLiteral("missing.jpg"))));
    EXPECT_FALSE(ReadGate::needsRead(writeSizedFile(dir, QStringLiteral("empty.jpg"), 0)));
    EXPECT_FALSE(ReadGate::warm(dir.filePath(QStringLiteral("missing.jpg"))));
}
