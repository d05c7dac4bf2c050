// Videos made with ffmpeg, read through the FFmpeg stand-in: duration, size after the track's
// rotation, creation date, make and model beside ffprobe, and frames at given times beside
// ffmpeg's own (rotated) frames.

#include "platform/imageio/ImageTestSupport.h"
#include "platform/video/VideoReader.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace ImageTestSupport;

namespace {

// The tests call this first and skip where a program is absent: makeVideo() runs ffmpeg to produce
// the clips, and ffprobe() supplies the reference values. The rotation test also asks for
// exiftool.
bool haveTools()
{
    return hasTool(QStringLiteral("ffmpeg")) && hasTool(QStringLiteral("ffprobe"));
}

// Three seconds: red, then green (full green), then blue, each with a white top-left quadrant, 64
// by 48.
bool makeVideo(const QString &path, const QStringList &extra = {})
{
    // Without -y, ffmpeg would ask before overwriting a file that is already there.
    QStringList arguments { QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y") };
    // Each pass adds one input, so the colours become inputs 0, 1 and 2, the numbers the filter
    // graph below uses. At 10 frames a second each colour lasts 10 frames, 30 in all, the last one
    // starting at 2.9 s.
    for (const char *colour : { "red", "lime", "blue" }) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral(
                         "color=c=%1:s=64x48:d=1:r=10,drawbox=x=0:y=0:w=32:h=24:color=white:t=fill")
                         .arg(QLatin1String(colour));
    }
    // The graph joins the three inputs into one video stream without sound. ffmpeg applies output
    // options to the file named after them, so `extra` has to stand before the path.
    arguments << QStringLiteral("-filter_complex")
              << QStringLiteral("[0:v][1:v][2:v]concat=n=3:v=1[v]") << QStringLiteral("-map")
              << QStringLiteral("[v]") << QStringLiteral("-c:v") << QStringLiteral("libx264")
              << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << extra << path;
    const ToolResult result = runTool(QStringLiteral("ffmpeg"), arguments);
    return result.exitCode == 0;
}

QJsonObject ffprobe(const QString &path)
{
    const ToolResult result = runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
            QStringLiteral("json"), QStringLiteral("-show_format"), path });
    return QJsonDocument::fromJson(result.out).object().value(QStringLiteral("format")).toObject();
}

// Which quadrant is white; -1 when none, -2 when several.
int whiteQuadrant(const QImage &image)
{
    int found = -1;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const QColor colour = quadrantColour(image, quadrant);
        // Red, lime and blue each have at least two channels near 0, so just white passes all
        // three limits. The limit is under 255 because the video encoding is lossy.
        if (colour.red() > 200 && colour.green() > 200 && colour.blue() > 200)
            found = found < 0 ? quadrant : -2;
    }
    return found;
}

} // namespace

// Holds the reader against two sources: what ffprobe reads from the same file, and the values that
// were handed to ffmpeg when the clip was made.
TEST(VideoReader, MetadataMatchesFfprobe)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(makeVideo(path,
        { QStringLiteral("-metadata"), QStringLiteral("creation_time=2023-05-01T10:00:00.000000Z"),
            QStringLiteral("-metadata"), QStringLiteral("make=Kavlo"), QStringLiteral("-metadata"),
            QStringLiteral("model=Cámara 1"), QStringLiteral("-movflags"),
            QStringLiteral("use_metadata_tags") }));
    const QJsonObject reference = ffprobe(path);
    const std::unique_ptr<VideoReader> reader = VideoReader::open(path);
    ASSERT_TRUE(reader);
    // ffprobe reads the same container, so the two durations may differ by a millisecond at most.
    // The next check allows half a frame (0.05 s) around the three seconds asked for.
    EXPECT_NEAR(reader->duration(),
        reference.value(QStringLiteral("duration")).toString().toDouble(), 1e-3);
    EXPECT_NEAR(reader->duration(), 3.0, 0.05);
    EXPECT_EQ(reader->size(), QSize(64, 48));
    EXPECT_EQ(reader->rotation(), 0);
    const QJsonObject tags = reference.value(QStringLiteral("tags")).toObject();
    EXPECT_EQ(reader->make(), tags.value(QStringLiteral("make")).toString());
    // The accent shows that the tag survives as UTF-8, since one wrong decoding step would change
    // it.
    EXPECT_EQ(reader->model(), QStringLiteral("Cámara 1"));
    EXPECT_EQ(reader->creationDateText(), tags.value(QStringLiteral("creation_time")).toString());
    // The date is optional, so it has to be checked before the line below dereferences it.
    ASSERT_TRUE(reader->creationDate());
    EXPECT_EQ(*reader->creationDate(), QDateTime(QDate(2023, 5, 1), QTime(10, 0), Qt::UTC));
}

// Covers a date with an offset, no date, and text that is not a date. The raw text and the parsed
// date are separate answers: the text can be there while the date is empty.
TEST(VideoReader, CreationDatesInTheirIsoForms)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    // A phone's local date with its offset wins over the container's UTC creation time.
    const QString phone = dir.filePath(QStringLiteral("phone.mov"));
    // Both dates are written to the clip, three years apart, so the result shows which one the
    // reader took. Without use_metadata_tags the muxer would drop the com.apple.quicktime keys.
    ASSERT_TRUE(makeVideo(phone,
        { QStringLiteral("-metadata"),
            QStringLiteral("com.apple.quicktime.creationdate=2023-05-01T12:00:00+0200"),
            QStringLiteral("-metadata"), QStringLiteral("creation_time=2020-01-01T00:00:00Z"),
            QStringLiteral("-metadata"), QStringLiteral("com.apple.quicktime.make=Apple"),
            QStringLiteral("-metadata"), QStringLiteral("com.apple.quicktime.model=iPhone 15"),
            QStringLiteral("-movflags"), QStringLiteral("use_metadata_tags") }));
    std::unique_ptr<VideoReader> reader = VideoReader::open(phone);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->creationDate());
    // 12:00 at +0200 is 10:00 UTC. Converting first compares the instant, whichever time zone the
    // reader's date carries.
    EXPECT_EQ(reader->creationDate()->toUTC(), QDateTime(QDate(2023, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(reader->make(), QStringLiteral("Apple"));
    EXPECT_EQ(reader->model(), QStringLiteral("iPhone 15"));
    // No date at all, and a date that is no date.
    const QString none = dir.filePath(QStringLiteral("none.mp4"));
    ASSERT_TRUE(makeVideo(none));
    reader = VideoReader::open(none);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->creationDate());
    EXPECT_TRUE(reader->make().isEmpty());
    const QString bad = dir.filePath(QStringLiteral("bad.mov"));
    ASSERT_TRUE(makeVideo(bad,
        { QStringLiteral("-metadata"), QStringLiteral("com.apple.quicktime.creationdate=ayer"),
            QStringLiteral("-movflags"), QStringLiteral("use_metadata_tags") }));
    reader = VideoReader::open(bad);
    ASSERT_TRUE(reader);
    // Text that cannot be parsed is still handed out as it stands, while the date stays empty.
    EXPECT_EQ(reader->creationDateText(), QStringLiteral("ayer"));
    EXPECT_FALSE(reader->creationDate());
}

// Checks which frame belongs to a time, then the size limit and times outside the clip. A limit of
// 0 keeps the video's own size.
TEST(VideoReader, FramesAtTheirTimesScaledToTheLongSide)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeVideo(path));
    const std::unique_ptr<VideoReader> reader = VideoReader::open(path);
    ASSERT_TRUE(reader);
    struct Case
    {
        double seconds;
        QColor colour;
    };
    // The times include the edges: 1.0 is already the first green frame, 1.55 falls between two
    // frames, and 3.0, the very end, still gives the last blue one.
    const QList<Case> cases { { 0.0, Qt::red }, { 0.5, Qt::red }, { 1.0, Qt::green },
        { 1.55, Qt::green }, { 2.5, Qt::blue }, { 3.0, Qt::blue } };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.seconds);
        const QImage frame = reader->frame(test.seconds, 0);
        ASSERT_EQ(frame.size(), QSize(64, 48));
        // Quadrant 3 shows the clip's colour, because the white patch is expected in quadrant 0.
        const QColor colour = quadrantColour(frame, 3);
        // A channel the colour has must be above 180, and one it lacks must be below 75 (255 - 75
        // = 180). For a red frame that means red over 180, green and blue under 75.
        EXPECT_GT(test.colour.red() ? colour.red() : 255 - colour.red(), 180);
        EXPECT_GT(test.colour.green() ? colour.green() : 255 - colour.green(), 180);
        EXPECT_GT(test.colour.blue() ? colour.blue() : 255 - colour.blue(), 180);
        EXPECT_EQ(whiteQuadrant(frame), 0);
    }
    // The long side 64 shrinks to 32 and the short side follows, 48 to 24. A limit of 100 is above
    // the long side, and the frame is not enlarged.
    EXPECT_EQ(reader->frame(0.5, 32).size(), QSize(32, 24));
    EXPECT_EQ(reader->frame(0.5, 100).size(), QSize(64, 48));
    // Unlike 3.0, a time well past the end gives a null image, as does a negative one.
    EXPECT_TRUE(reader->frame(10.0, 0).isNull());
    EXPECT_TRUE(reader->frame(-1.0, 0).isNull());
}

// Turns the same clip three ways and compares the reader's frame with the one ffmpeg writes. The
// rotation is put into the file before the reader opens it.
TEST(VideoReader, RotatedTracksComeOutUprightLikeFfmpegShowsThem)
{
    if (!haveTools() || !hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "ffmpeg or exiftool is not installed";
    TempDir dir;
    for (const int rotation : { 90, 180, 270 }) {
        SCOPED_TRACE(rotation);
        const QString path = dir.filePath(QStringLiteral("turned%1.mov").arg(rotation));
        ASSERT_TRUE(makeVideo(path));
        // exiftool writes the track's display matrix.
        ASSERT_TRUE(exiftoolWrite(path, { QStringLiteral("-Rotation=%1").arg(rotation) }));
        const std::unique_ptr<VideoReader> reader = VideoReader::open(path);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->rotation(), rotation);
        // A quarter turn swaps the sides, 64 by 48 becoming 48 by 64, while a half turn keeps
        // them.
        EXPECT_EQ(reader->size(), rotation == 180 ? QSize(64, 48) : QSize(48, 64));
        const QImage frame = reader->frame(0.5, 0);
        ASSERT_EQ(frame.size(), reader->size());
        // ffmpeg turns frames by the same matrix when it writes them out.
        const QString reference = dir.filePath(QStringLiteral("reference%1.png").arg(rotation));
        // Half a second lies in the middle of the red part, so choosing a neighbouring frame would
        // not change the picture compared.
        ASSERT_EQ(runTool(QStringLiteral("ffmpeg"),
                      { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-ss"), QStringLiteral("0.5"), QStringLiteral("-i"), path,
                          QStringLiteral("-frames:v"), QStringLiteral("1"), reference })
                      .exitCode,
            0);
        const QImage expected(reference);
        ASSERT_EQ(expected.size(), frame.size());
        // 90 and 270 degrees give the same size, so the place of the white quadrant is what tells
        // them apart.
        EXPECT_EQ(whiteQuadrant(frame), whiteQuadrant(expected));
        EXPECT_LT(meanDifference(frame, expected), 6.0);
    }
}

// Goes from a real sample to input that is empty, missing, random or cut short. Opening gives null
// for an empty or missing file; for the others it may succeed, and then the frames are what is
// checked.
TEST(VideoReader, SampleMovieAndBadFiles)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString sample = fixturePath(QStringLiteral("exiftool/QuickTime.mov"));
    const std::unique_ptr<VideoReader> reader = VideoReader::open(sample);
    ASSERT_TRUE(reader);
    const QJsonObject reference = ffprobe(sample);
    EXPECT_NEAR(reader->duration(),
        reference.value(QStringLiteral("duration")).toString().toDouble(), 1e-3);
    EXPECT_EQ(reader->creationDateText(),
        reference.value(QStringLiteral("tags"))
            .toObject()
            .value(QStringLiteral("creation_time"))
            .toString());

    TempDir dir;
    EXPECT_FALSE(VideoReader::open(dir.write(QStringLiteral("empty.mov"), {})));
    EXPECT_FALSE(VideoReader::open(dir.filePath(QStringLiteral("missing.mov"))));
    // The fixed seed makes the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(31);
    QByteArray noise(200000, Qt::Uninitialized);
    for (char &byte : noise)
        byte = char(random.bounded(256));
    // Whether noise opens is left free, but no frame may come out of it. Inside this block
    // `random` is the reader and hides the generator.
    if (const std::unique_ptr<VideoReader> random
        = VideoReader::open(dir.write(QStringLiteral("noise.mov"), noise))) {
        EXPECT_TRUE(random->frame(0.5, 64).isNull());
    }
    // A clip cut in half keeps what is there and gives no frame from what is not.
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    // faststart puts the index at the front of the file. At the end, it would be lost with each
    // cut, and there would be nothing to find the remaining frames by.
    ASSERT_TRUE(makeVideo(clip, { QStringLiteral("-movflags"), QStringLiteral("faststart") }));
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const double fraction : { 0.1, 0.5, 0.9 }) {
        SCOPED_TRACE(fraction);
        const QString cut
            = dir.write(QStringLiteral("cut.mp4"), bytes.left(qsizetype(bytes.size() * fraction)));
        if (const std::unique_ptr<VideoReader> partial = VideoReader::open(cut)) {
            partial->duration();
            // What this gives depends on how much the cut left, so the call just has to return.
            // The frame at 2.9 s is the clip's last, and its data is in the part cut off.
            partial->frame(0.2, 32);
            EXPECT_TRUE(partial->frame(2.9, 32).isNull());
        }
    }
}
