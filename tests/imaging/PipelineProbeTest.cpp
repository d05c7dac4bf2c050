#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

namespace { } // namespace

TEST(PipelineProbe, LoadsEveryThumbnailAndPreviewOfAFolder)
{
    TempDir cache;
    TempDir folder;
    const QStringList environment { QStringLiteral("XDG_CACHE_HOME=") + cache.path() };
    for (int i = 0; i < 3; ++i) {
        FixtureMaker::JpegOptions options;
        options.size = QSize(900 + i * 10, 600);
        ASSERT_TRUE(
            FixtureMaker::writeJpeg(folder.filePath(QStringLiteral("IMG_%1.JPG").arg(i)), options));
    }
    folder.copy(fixturePath(QStringLiteral("raw-with-preview/preview1600.cr2")),
        QStringLiteral("IMG_9.CR2"));
    folder.write(QStringLiteral("notes.txt"), "not a photo");

    const QJsonObject first
        = probeObject({ QStringLiteral("pipeline"), folder.path() }, environment);
    EXPECT_EQ(first.value(QStringLiteral("count")).toInt(), 4);
    EXPECT_EQ(first.value(QStringLiteral("photos")).toInt(), 4);
    EXPECT_GE(first.value(QStringLiteral("ms")).toInteger(-1), 0);
    EXPECT_GT(first.value(QStringLiteral("peakMemoryMB")).toDouble(), 1.0);
    EXPECT_EQ(first.value(QStringLiteral("target")).toInt(), 420);
    EXPECT_EQ(first.value(QStringLiteral("byLabel")).toObject(),
        (QJsonObject { { QStringLiteral("JPEG"), 3 }, { QStringLiteral("JPEG del RAW"), 1 } }));
    const QString kind = first.value(QStringLiteral("diskKind")).toString();
    const QStringList kinds { QStringLiteral("SSD"), QStringLiteral("disco de plato"),
        QStringLiteral("red"), QStringLiteral("desconocido") };
    EXPECT_TRUE(kinds.contains(kind)) << kind.toStdString();
    // A seek-bound disk reads two files at a time; decodes run on the processors whatever the disk.
    if (kind == QStringLiteral("disco de plato")) {
        EXPECT_EQ(first.value(QStringLiteral("readThreads")).toInt(), 2);
    }
    EXPECT_GE(first.value(QStringLiteral("peakDecodes")).toInt(), 1);
    EXPECT_LE(first.value(QStringLiteral("peakDecodes")).toInt(),
        first.value(QStringLiteral("thumbThreads")).toInt());
    // With no preview or full image pending at the end, the thumbnails have every processor.
    EXPECT_EQ(first.value(QStringLiteral("thumbThreads")).toInt()
            + first.value(QStringLiteral("thumbSparePlaces")).toInt(-100),
        QThread::idealThreadCount());

    // The second time they come from the thumbnail disk cache.
    const QJsonObject second
        = probeObject({ QStringLiteral("pipeline"), folder.path() }, environment);
    EXPECT_EQ(second.value(QStringLiteral("byLabel")).toObject(),
        (QJsonObject { { QStringLiteral("caché en disco"), 4 } }));

    const QJsonObject previews = probeObject(
        { QStringLiteral("pipeline"), folder.path(), QStringLiteral("--previews") }, environment);
    EXPECT_EQ(previews.value(QStringLiteral("count")).toInt(), 4);
    EXPECT_EQ(previews.value(QStringLiteral("target")).toInt(), 3840);
    const QJsonObject labels = previews.value(QStringLiteral("byLabel")).toObject();
    int total = 0;
    for (auto it = labels.constBegin(); it != labels.constEnd(); ++it)
        total += it.value().toInt();
    EXPECT_EQ(total, 4);
    EXPECT_EQ(labels.value(QStringLiteral("JPEG del RAW")).toInt()
            + labels.value(QStringLiteral("caché en disco")).toInt()
            + labels.value(QStringLiteral("JPEG")).toInt(),
        4);

    EXPECT_NE(runProbe({ QStringLiteral("pipeline"), folder.filePath(QStringLiteral("missing")) },
                  environment)
                  .exitCode,
        0);
    EXPECT_EQ(runProbe({ QStringLiteral("pipeline") }, environment).exitCode, 2);
}

TEST(PipelineProbe, SlowPreviewsAreOnDiskWhenTheProcessEnds)
{
    TempDir cache;
    TempDir folder;
    const QStringList environment { QStringLiteral("XDG_CACHE_HOME=") + cache.path() };
    // Without a screen the target is 3840: this photo (at most a third longer) is decoded whole,
    // which takes longer than the 40 ms after which a preview is kept on disk. A 3200 x 2400 one
    // of these plain colours decodes in about 35 ms on a fast machine.
    FixtureMaker::JpegOptions options;
    options.size = QSize(5000, 3750);
    ASSERT_TRUE(FixtureMaker::writeJpeg(folder.filePath(QStringLiteral("big.jpg")), options));

    const QJsonObject first = probeObject(
        { QStringLiteral("pipeline"), folder.path(), QStringLiteral("--previews") }, environment);
    EXPECT_EQ(first.value(QStringLiteral("byLabel")).toObject(),
        (QJsonObject { { QStringLiteral("JPEG"), 1 } }));
    // The write queued for the disk cache was done before the process ended.
    const QDir previews(cache.filePath(QStringLiteral("kavlo/previews")));
    EXPECT_EQ(previews.entryList(QDir::Files).size(), 1);
    const QJsonObject second = probeObject(
        { QStringLiteral("pipeline"), folder.path(), QStringLiteral("--previews") }, environment);
    EXPECT_EQ(second.value(QStringLiteral("byLabel")).toObject(),
        (QJsonObject { { QStringLiteral("caché en disco"), 1 } }));
    EXPECT_EQ(runProbe({ QStringLiteral("pipeline") }, environment).exitCode, 2);
}
