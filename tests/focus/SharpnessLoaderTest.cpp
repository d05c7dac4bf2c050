// The larger decodes of the eye measure: a request past the picture's size gets the picture.

#include "focus/Sharpness.h"
#include "imaging/ImagePipeline.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>

// Saves a 640 x 480 picture as JPEG and PNG, adds a fixture photo, and asks both loaders for each
// file at sizes meant to lie far beyond its own.
TEST(SharpnessLoader, LargeRequestsGetTheFilesOwnSize)
{
    const TempDir dir;
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(qRgb(10, 120, 200));
    const QString jpeg = dir.filePath(QStringLiteral("a.jpg"));
    const QString png = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    for (const QString &path : { jpeg, png, fixturePath(QStringLiteral("faces/astronaut.jpg")) }) {
        SCOPED_TRACE(qPrintable(path));
        const QSize own = QImage(path).size();
        // INT_MAX leaves no headroom: adding to the request or multiplying it as an int would
        // overflow.
        for (const int request : { 130000, 1000000, INT_MAX }) {
            EXPECT_EQ(Sharpness::loadImage(request, path, false).size(), own) << request;
            EXPECT_EQ(ImagePipeline::loadImage(path, false, request).image.size(), own) << request;
        }
        // Smaller requests still shrink it.
        const QImage half = Sharpness::loadImage(own.width() / 2, path, false);
        // The request bounds the longer side. For 640 x 480 it is 320, and 321 still passes, which
        // leaves a pixel for rounding.
        EXPECT_LE(std::max(half.width(), half.height()), own.width() / 2 + 1);
    }
}
