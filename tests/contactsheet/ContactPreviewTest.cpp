// The page preview's thumbnails: made from the file's own image, then turned and cut, with the
// thumbnail disk cache keeping the file's image as it is.

#include "contactsheet/ContactPreview.h"

#include "contactsheet/ContactSheetTestSupport.h"
#include "imaging/DiskImageCache.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(ContactPreview, ThumbnailsAreTurnedAndCutWhileTheDiskCacheKeepsTheFilesImage)
{
    TempDir dir;
    // The top-left quadrant is red; one clockwise turn moves it to the top right.
    ContactItem turned;
    turned.url = contactJpeg(dir, QStringLiteral("r.JPG"), QSize(600, 400));
    ASSERT_FALSE(turned.url.isEmpty());
    turned.rotation = 1;
    turned.crop = CropSpec { 0.5, 0, 0.5, 1, 0 };
    ContactItem broken;
    broken.url = dir.write(QStringLiteral("broken.jpg"), QByteArray("not a picture"));

    const QList<ContactPreview::Thumb> thumbs = ContactPreview::loadThumbnails({ turned, broken });
    ASSERT_EQ(thumbs.size(), 2);

    EXPECT_EQ(thumbs.at(0).key, turned.thumbKey());
    const QImage &cell = thumbs.at(0).image;
    ASSERT_FALSE(cell.isNull());
    // 480 x 320, turned to 320 x 480, its right half kept.
    EXPECT_NEAR(cell.width(), 160, 1);
    EXPECT_NEAR(cell.height(), 480, 1);
    const QColor top = cell.pixelColor(cell.width() / 2, cell.height() / 4);
    const QColor bottom = cell.pixelColor(cell.width() / 2, cell.height() * 3 / 4);
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 60);
    EXPECT_LT(bottom.red(), 120);

    // The disk cache holds the file's image at 480 pixels, neither turned nor cut, so that it
    // serves again whatever the photo's turns and crop become.
    const std::optional<QString> diskKey
        = DiskImageCache::key(turned.url, ContactPreview::thumbPixels);
    ASSERT_TRUE(diskKey);
    const QImage cached = DiskImageCache::thumbs().read(*diskKey);
    ASSERT_FALSE(cached.isNull());
    EXPECT_NEAR(cached.width(), 480, 1);
    EXPECT_NEAR(cached.height(), 320, 1);
    const QColor topLeft = cached.pixelColor(cached.width() / 4, cached.height() / 4);
    EXPECT_GT(topLeft.red(), 200);
    EXPECT_LT(topLeft.blue(), 60);

    // A file that gives no image has no thumbnail under its key, and nothing in the disk cache.
    EXPECT_EQ(thumbs.at(1).key, broken.thumbKey());
    EXPECT_TRUE(thumbs.at(1).image.isNull());
    const std::optional<QString> brokenKey
        = DiskImageCache::key(broken.url, ContactPreview::thumbPixels);
    ASSERT_TRUE(brokenKey);
    EXPECT_TRUE(DiskImageCache::thumbs().read(*brokenKey).isNull());
}
