// Feature prints: their archives, their kinds, and the distance scale measured on real photos
// and made copies of them.

#include "PeopleTestSupport.h"
#include "support/TempDir.h"

#include "people/FaceDetection.h"
#include "platform/imageio/JpegCodec.h"
#include "platform/vision/FeaturePrint.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks feature prints from their bytes up to real pictures: how an archive is laid out and which
// damage it refuses, which prints may be compared at all, and how far apart real photos come out.
// The helpers turn a fixture into a print, either of the whole image or of one detected face, and
// make degraded copies of it. The calibration tests then hold the distance from an original to its
// copies under a ceiling and the distance to other pictures over a floor. Synthetic face prints
// stand in where no picture is needed.
FeaturePrint imagePrintOf(const QImage &image)
{
    // EXPECT, not ASSERT: gtest's fatal assertions leave with a plain return, which does not
    // compile in a function that returns a value. After a failure the caller goes on with a
    // default print.
    const std::optional<FeaturePrint> print = imageFeaturePrint(image);
    EXPECT_TRUE(print);
    return print.value_or(FeaturePrint {});
}

QImage fixture(const QString &name)
{
    // A file that cannot be loaded gives a null QImage and no error here; it shows up later, as an
    // image without a print.
    return QImage(fixturePath(QStringLiteral("faces/") + name));
}

QImage reencoded(const QImage &image, int quality)
{
    JpegCodec::EncodeOptions options;
    options.quality = quality;
    // Encoded and decoded in memory, so the result has the same scene with the losses of that JPEG
    // quality.
    return QImage::fromData(JpegCodec::encode(image, options), "JPEG");
}

QImage darker(const QImage &image, double factor)
{
    // RGB32 holds each pixel in four bytes, which is what makes the cast of a scan line to QRgb
    // valid. The work is done on a copy, so the caller's image keeps its pixels.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Channels are cut to whole numbers: 255 at 0.7 becomes 178. The factor must not exceed 1,
        // since qRgb keeps just the low eight bits and a larger value would wrap round to a dark
        // one.
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgb(int(qRed(row[x]) * factor), int(qGreen(row[x]) * factor),
                int(qBlue(row[x]) * factor));
    }
    return out;
}

// The widest face's print of an image, through the detection of the face pass.
std::optional<FeaturePrint> widestFace(const QImage &image)
{
    const QList<FaceRecord> records = FaceDetection::facesIn(image);
    if (records.isEmpty())
        return std::nullopt;
    // Takes the first record for the widest face, so it relies on the order in which facesIn
    // returns them.
    return FeaturePrint::unarchive(records.first().print);
}

TEST(FeaturePrintTest, archivesRoundTripAndRejectDamage)
{
    const FeaturePrint face = PeopleTest::facePrint(3, 0.25);
    const std::optional<FeaturePrint> back = FeaturePrint::unarchive(face.archive());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, face);
    const QByteArray bytes = face.archive();
    // A header of 12 bytes and 512 floats of 4 bytes: 2060 bytes.
    EXPECT_EQ(bytes.size(), 12 + 512 * 4);
    EXPECT_EQ(bytes.left(4), QByteArray("KFP1"));
    EXPECT_EQ(int(bytes[4]), 2);
    EXPECT_EQ(int(bytes[5]), 1);
    EXPECT_EQ(bytes.mid(8, 4), QByteArray::fromHex("00020000")); // 512, little-endian

    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Each damaged copy starts from the good bytes and changes one field, so that a refusal can
    // come only from the check on that field.
    QByteArray wrongMagic = bytes;
    wrongMagic[0] = 'X';
    QByteArray unknownKind = bytes;
    unknownKind[4] = 7;
    QByteArray doubles = bytes;
    doubles[5] = 2;
    QByteArray wrongCount = bytes;
    // The count's low byte goes from 0 to 1: the header now announces 513 elements while 512
    // follow.
    wrongCount[8] = 1;
    QByteArray notFinite = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Overwrites the first element, right after the header; length and count still agree, so only
    // a look at the values can refuse it.
    memcpy(notFinite.data() + 12, &nan, 4);
    // Not damaged bytes but a print of the wrong size, archived in the normal way: 10 elements
    // instead of the imageElements that its kind requires.
    FeaturePrint shortImage;
    shortImage.kind = FeaturePrint::Kind::image;
    shortImage.elements.assign(10, 0.5f);
    // The "longer" case adds four bytes, one whole float, so the size is still a multiple of four
    // and only the count gives it away.
    const Case cases[] = {
        { "empty", {} },
        { "header only", bytes.left(12) },
        { "truncated", bytes.left(bytes.size() - 1) },
        { "longer", bytes + QByteArray(4, 0) },
        { "wrong magic", wrongMagic },
        { "unknown kind", unknownKind },
        { "element type", doubles },
        { "count", wrongCount },
        { "not finite", notFinite },
        { "image of the wrong length", shortImage.archive() },
        { "text", QByteArray("not a print at all") },
    };
    for (const Case &c : cases)
        EXPECT_FALSE(FeaturePrint::unarchive(c.bytes)) << c.what;
}

TEST(FeaturePrintTest, printsOfDifferentKindsDoNotCompare)
{
    const FeaturePrint image = imagePrintOf(fixture(QStringLiteral("couple.jpg")));
    EXPECT_EQ(image.elements.size(), size_t(FeaturePrint::imageElements));
    const FeaturePrint face = PeopleTest::facePrint(0);
    // Asked both ways round, because either kind may be the one that has to refuse.
    EXPECT_FALSE(image.distance(face));
    EXPECT_FALSE(face.distance(image));
    EXPECT_EQ(face.distance(face), 0.f);
    EXPECT_EQ(image.distance(image), 0.f);
    // A face print of no length (all zeros) has no direction to compare.
    FeaturePrint zero = face;
    zero.elements.assign(zero.elements.size(), 0.f);
    EXPECT_FALSE(face.distance(zero));
    EXPECT_FALSE(imageFeaturePrint(QImage()));
}

TEST(FeaturePrintTest, distanceMapsAreMonotone)
{
    // Starts below the scale so that the first step passes. Equal neighbours are allowed: the map
    // may be flat in places but may not fall.
    float last = -1;
    for (float raw = 0; raw <= 2.0f; raw += 0.01f) {
        EXPECT_GE(FeaturePrint::faceScale(raw), last);
        last = FeaturePrint::faceScale(raw);
    }
    // Without this reset the image scale's first value would be compared with the top of the face
    // scale.
    last = -1;
    for (float raw = 0; raw <= 1.0f; raw += 0.01f) {
        EXPECT_GE(FeaturePrint::imageScale(raw), last);
        last = FeaturePrint::imageScale(raw);
    }
}

// Any size and shape gives a print: a panorama and a portrait.
TEST(FeaturePrintTest, imagePrintsOfAnyShape)
{
    const QImage source = fixture(QStringLiteral("party.jpg"));
    // scaled() ignores the proportions by default, so the image really gets these sizes, down to a
    // single pixel.
    for (const QSize size : { QSize(2000, 100), QSize(90, 700), QSize(1, 1) }) {
        const std::optional<FeaturePrint> print = imageFeaturePrint(source.scaled(size));
        ASSERT_TRUE(print) << size.width();
        EXPECT_EQ(print->elements.size(), size_t(FeaturePrint::imageElements));
    }
}

// The image scale: a recompressed copy of a photo within 0.35, a copy reframed by 3 to 5 %
// within 0.5, unrelated scenes beyond 0.7.
TEST(FeaturePrintTest, imageDistanceCalibration)
{
    const QStringList names { QStringLiteral("astronaut.jpg"), QStringLiteral("cameraman.jpg"),
        QStringLiteral("couple.jpg"), QStringLiteral("party.jpg"),
        QStringLiteral("portrait-orange.jpg") };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = fixture(name);
        const FeaturePrint print = imagePrintOf(image);
        EXPECT_LE(*print.distance(imagePrintOf(reencoded(image, 60))), 0.35f);
        for (const double share : { 0.03, 0.05 }) {
            // The strip is cut from the left and the top only, which shifts the scene as well as
            // cropping it: at 3 %, an image 500 pixels wide loses 15 and keeps 485.
            const int dx = int(image.width() * share);
            const int dy = int(image.height() * share);
            const QImage reframed = image.copy(dx, dy, image.width() - dx, image.height() - dy);
            EXPECT_LE(*print.distance(imagePrintOf(reframed)), 0.5f) << share;
        }
        for (const QString &other : names) {
            // Versions of the astronaut photo do not count as unrelated scenes to each other.
            if (other != name
                && !(name.startsWith(QLatin1String("astronaut"))
                    && other.startsWith(QLatin1String("astronaut")))) {
                EXPECT_GT(*print.distance(imagePrintOf(fixture(other))), 0.7f)
                    << other.toStdString();
            }
        }
    }
}

// The face scale: copies of one face (mirrored, smaller, darker, recompressed) within 0.45,
// other people beyond it, with room inside the 0.25 to 0.75 of the likeness slider.
TEST(FeaturePrintTest, faceDistanceCalibration)
{
    if (!FaceDetection::available())
        GTEST_SKIP() << "face models missing";
    const QImage astronaut = fixture(QStringLiteral("astronaut.jpg"));
    const std::optional<FeaturePrint> face = widestFace(astronaut);
    ASSERT_TRUE(face);
    struct Copy
    {
        const char *what;
        QImage image;
    };
    // One copy stacks three changes, while the made copies further down apply one each, so a
    // failure there points to the change that caused it.
    const Copy copies[] = {
        { "mirrored file", fixture(QStringLiteral("astronaut-mirrored.jpg")) },
        { "smaller, darker, JPEG 60", reencoded(darker(astronaut.scaled(300, 300), 0.7), 60) },
        { "enlarged file", fixture(QStringLiteral("astronaut-1024.jpg")) },
        { "mirrored", astronaut.mirrored(true, false) },
        { "smaller", astronaut.scaled(300, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation) },
        { "darker", darker(astronaut, 0.6) },
        { "JPEG 60", reencoded(astronaut, 60) },
    };
    for (const Copy &copy : copies) {
        const std::optional<FeaturePrint> other = widestFace(copy.image);
        ASSERT_TRUE(other) << copy.what;
        const float d = *face->distance(*other);
        // Stricter than the 0.45 stated above: copies must stay within 0.35 and other people
        // beyond 0.5, which leaves a gap between the two groups.
        EXPECT_LE(d, 0.35f) << copy.what;
    }
    for (const QString &name : { QStringLiteral("couple.jpg"), QStringLiteral("party.jpg"),
             QStringLiteral("portrait-orange.jpg") }) {
        const QList<FaceRecord> records = FaceDetection::facesIn(fixture(name));
        for (const FaceRecord &record : records) {
            const float d = *face->distance(*FeaturePrint::unarchive(record.print));
            EXPECT_GT(d, 0.5f) << name.toStdString();
        }
    }
}

} // namespace
