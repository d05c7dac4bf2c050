// The probe's image and video commands, run as a shell would run them.

#include "platform/imageio/ImageTestSupport.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace ImageTestSupport;

namespace {

// Runs the probe's commands and compares their JSON output, exit status and written pictures with
// known values. Each test hands its arguments to probeJson, which expects status 0 unless told
// otherwise. The output is wrapped in brackets because a JSON document holds an array or an object
// at its top level, so a bare null could not be parsed alone. Empty or unparsable output also
// comes back as null, so the exit status is what tells a reported null from a command that printed
// nothing useful.
QJsonValue probeJson(const QStringList &arguments, int expectedStatus = 0)
{
    const ToolResult result = runProbe(arguments);
    EXPECT_EQ(result.exitCode, expectedStatus) << result.err.toStdString();
    const QJsonDocument document = QJsonDocument::fromJson("[" + result.out + "]");
    return document.array().isEmpty() ? QJsonValue() : document.array().first();
}

} // namespace

TEST(ImageProbe, PropsGivesTheDictionaryWithTypeAndCount)
{
    const QJsonObject props
        = probeJson({ QStringLiteral("props"), fixturePath(QStringLiteral("exiftool/GPS.jpg")) })
              .toObject();
    EXPECT_EQ(
        props.value(QStringLiteral("typeIdentifier")).toString(), QStringLiteral("public.jpeg"));
    EXPECT_EQ(props.value(QStringLiteral("imageCount")).toInt(), 1);
    EXPECT_EQ(props.value(QStringLiteral("PixelWidth")).toInt(), 120);
    EXPECT_EQ(
        props.value(QStringLiteral("{TIFF}")).toObject().value(QStringLiteral("Make")).toString(),
        QStringLiteral("FUJIFILM"));
    EXPECT_EQ(props.value(QStringLiteral("{GPS}"))
                  .toObject()
                  .value(QStringLiteral("LongitudeRef"))
                  .toString(),
        QStringLiteral("W"));
    // toArray gives an empty array for anything that is not an array, so this also fails if the
    // keywords were flattened into one string.
    EXPECT_EQ(props.value(QStringLiteral("{IPTC}"))
                  .toObject()
                  .value(QStringLiteral("Keywords"))
                  .toArray()
                  .first()
                  .toString(),
        QStringLiteral("Communications"));
    // No source: null.
    EXPECT_TRUE(
        probeJson({ QStringLiteral("props"), fixturePath(QStringLiteral("exiftool/XMP.xmp")) })
            .isNull());
}

TEST(ImageProbe, ThumbAndDecodeWriteWhatTheyReport)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("turned.jpg"));
    FixtureMaker::JpegOptions options;
    options.size = QSize(400, 300);
    // Orientation 6 means the stored picture has to be turned 90 degrees clockwise to stand
    // upright, so the two commands below must give different shapes.
    options.tags.insert(QStringLiteral("Exif.Image.Orientation"), QStringLiteral("6"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));

    const QString thumb = dir.filePath(QStringLiteral("thumb.png"));
    const QJsonObject size
        = probeJson({ QStringLiteral("thumb"), path, QStringLiteral("--max"), QStringLiteral("100"),
                        QStringLiteral("--transform"), QStringLiteral("-o"), thumb })
              .toObject();
    // Upright, the 400x300 picture is 300x400. The limit of 100 applies to the longer side, a
    // factor of 1/4, which gives 75x100.
    EXPECT_EQ(size.value(QStringLiteral("width")).toInt(), 75);
    EXPECT_EQ(size.value(QStringLiteral("height")).toInt(), 100);
    const QImage written(thumb);
    EXPECT_EQ(written.size(), QSize(75, 100));
    // Quadrant 1 is the top right: the clockwise turn moves the red corner there from the top
    // left.
    EXPECT_EQ(redQuadrant(written), 1);

    const QString decoded = dir.filePath(QStringLiteral("decoded.png"));
    const QJsonObject quarter
        = probeJson({ QStringLiteral("decode"), path, QStringLiteral("--subsample"),
                        QStringLiteral("4"), QStringLiteral("-o"), decoded })
              .toObject();
    // decode was not asked to turn anything, so the stored shape stays: 400/4 by 300/4 is 100x75.
    EXPECT_EQ(quarter.value(QStringLiteral("width")).toInt(), 100);
    EXPECT_EQ(quarter.value(QStringLiteral("height")).toInt(), 75);
    EXPECT_EQ(QImage(decoded).size(), QSize(100, 75));

    // No image: null and a failure status.
    const QString cut = dir.write(QStringLiteral("cut.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4));
    // The output path still holds the picture of the decode above, so only the null and the status
    // can show that this one failed.
    EXPECT_TRUE(
        probeJson({ QStringLiteral("decode"), cut, QStringLiteral("-o"), decoded }, 1).isNull());
    // Bad arguments.
    EXPECT_EQ(runProbe({ QStringLiteral("decode"), path, QStringLiteral("--subsample"),
                           QStringLiteral("3") })
                  .exitCode,
        2);
}

TEST(ImageProbe, VideoAndFrame)
{
    if (!hasTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mov"));
    // Two seconds at 10 frames per second make 20 frames. The use_metadata_tags flag asks the MOV
    // writer to keep the keys given with -metadata, which the make and model checks below rely on.
    ASSERT_EQ(
        runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=320x240:rate=10:duration=2"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-metadata"),
                QStringLiteral("creation_time=2024-02-03T04:05:06Z"), QStringLiteral("-metadata"),
                QStringLiteral("make=Kavlo"), QStringLiteral("-metadata"),
                QStringLiteral("model=Uno"), QStringLiteral("-movflags"),
                QStringLiteral("use_metadata_tags"), path })
            .exitCode,
        0);
    const QJsonObject video = probeJson({ QStringLiteral("video"), path }).toObject();
    // The tolerance is half a frame: one frame lasts 0.1 seconds.
    EXPECT_NEAR(video.value(QStringLiteral("duration")).toDouble(), 2.0, 0.05);
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 240);
    // The date is compared as text, so its form counts too: UTC, with milliseconds even when they
    // are zero.
    EXPECT_EQ(
        video.value(QStringLiteral("date")).toString(), QStringLiteral("2024-02-03T04:05:06.000Z"));
    EXPECT_EQ(video.value(QStringLiteral("make")).toString(), QStringLiteral("Kavlo"));
    EXPECT_EQ(video.value(QStringLiteral("model")).toString(), QStringLiteral("Uno"));

    const QString frame = dir.filePath(QStringLiteral("frame.png"));
    // One second lies in the middle of the clip, well away from its ends. The limit of 160 halves
    // 320x240 to 160x120.
    const QJsonObject size = probeJson(
        { QStringLiteral("frame"), path, QStringLiteral("--at"), QStringLiteral("1.0"),
            QStringLiteral("--max"), QStringLiteral("160"), QStringLiteral("-o"), frame })
                                 .toObject();
    EXPECT_EQ(size.value(QStringLiteral("width")).toInt(), 160);
    EXPECT_EQ(size.value(QStringLiteral("height")).toInt(), 120);
    EXPECT_EQ(QImage(frame).size(), QSize(160, 120));
    // A file of zero bytes has no video to describe, so the command must print null and end with
    // status 1.
    EXPECT_TRUE(
        probeJson({ QStringLiteral("video"), dir.write(QStringLiteral("empty.mov"), {}) }, 1)
            .isNull());
}
