// A photo stored turned (EXIF orientations 1 to 8) decodes upright in the colour space of its
// file, on every route the viewer and the grid take, and keeps it through the photo's own turns.

#include "imaging/ImagePipeline.h"
#include "imaging/QuarterTurn.h"
#include "platform/imageio/IccTransform.h"
#include "platform/imageio/ImageMetadata.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "platform/imageio/JpegCodec.h"

#include "support/TempDir.h"

#include <QColorSpace>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

// The upright picture: a red 16 × 16 block at the top left of a 48 × 32 blue one.
QImage uprightForTurnedSpace()
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 200));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            image.setPixelColor(x, y, QColor(200, 0, 0));
    }
    return image;
}

// The pixels a file of `orientation` stores so that applying the orientation shows `upright`.
QImage storedForTurnedSpace(const QImage &upright, int orientation)
{
    switch (orientation) {
    case 2:
        return upright.mirrored(true, false);
    case 3:
        return upright.mirrored(true, true);
    case 4:
        return upright.mirrored(false, true);
    case 5:
        return upright.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return upright.transformed(QTransform().rotate(270));
    case 7:
        return upright.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return upright.transformed(QTransform().rotate(90));
    default:
        return upright;
    }
}

QString writeTurnedSpaceJpeg(const TempDir &dir, int orientation, const QByteArray &profile)
{
    JpegCodec::EncodeOptions options;
    options.quality = 100;
    options.iccProfile = profile;
    const ImagePropertyDictionary properties { { ImageProperty::Orientation, orientation } };
    const QByteArray exif = ImageMetadata::exifBlock(properties, {});
    options.markers.append(JpegCodec::Marker { 0xE1, QByteArray("Exif\0\0", 6) + exif });
    options.writeJfif = false;
    return dir.write(QStringLiteral("O%1.jpg").arg(orientation),
        JpegCodec::encode(storedForTurnedSpace(uprightForTurnedSpace(), orientation), options));
}

class TurnedColourSpace : public testing::TestWithParam<int>
{
};

} // namespace

TEST_P(TurnedColourSpace, DecodesUprightInTheFilesSpace)
{
    const int orientation = GetParam();
    const QByteArray adobe = IccTransform::profile(IccTransform::Space::adobeRGB);
    const QColorSpace space = QColorSpace::fromIccProfile(adobe);
    ASSERT_TRUE(space.isValid());
    ASSERT_NE(space, QColorSpace(QColorSpace::SRgb));
    TempDir dir;
    const QString path = writeTurnedSpaceJpeg(dir, orientation, adobe);
    ASSERT_EQ(ImagePipeline::fileOrientation(path), orientation);

    const QList<std::pair<const char *, QImage>> routes {
        { "viewer", ImagePipeline::loadImage(path, false, 48).image },
        { "grid", ImagePipeline::decodeImage(path, false, 48) }
    };
    for (const auto &[route, image] : routes) {
        SCOPED_TRACE(route);
        ASSERT_EQ(image.size(), QSize(48, 32));
        EXPECT_EQ(image.colorSpace(), space);
        // Upright: the red block at the top left, blue at the bottom right.
        EXPECT_GT(image.pixelColor(4, 4).red(), 150);
        EXPECT_GT(image.pixelColor(40, 26).blue(), 150);

        // The photo's own quarter turns keep the space too.
        for (int turns = 1; turns < 4; ++turns) {
            SCOPED_TRACE(turns);
            EXPECT_EQ(rotateCGImage(image, turns).colorSpace(), space);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EightOrientations, TurnedColourSpace, testing::Range(1, 9),
    [](const testing::TestParamInfo<int> &info) {
        return "Orientation" + std::to_string(info.param);
    });
