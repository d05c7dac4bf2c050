// The face finder of face stepping: which detected faces it keeps and in what order, where it
// centres, its cache by preview file and rotation (empty answers too, nothing for a preview that
// cannot be had, emptied past 300 entries), and answers for a requester that has gone.

#include "FaceTestSupport.h"

#include "focus/FaceFinder.h"

#include <QTest>
#include <QFuture>

#include <gtest/gtest.h>

namespace {

using Box = FakeFaceDetector::Box;

QImage grayPicture(int width = 1000, int height = 800)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

// A finder whose previews come from memory when `cached` is set, else from a load that gives
// `loaded` (null: no preview); it counts the loads.
struct Finder
{
    QImage cached;
    QImage loaded;
    int loads = 0;
    FaceFinder finder { FaceFinder::Previews {
        [this](const Photo &) { return cached; },
        [this](const std::shared_ptr<Photo> &) {
            ++loads;
            return QtFuture::makeReadyFuture(loaded);
        },
    } };

    // The faces of the photo, waited for.
    std::optional<QList<FaceSpot>> faces(const std::shared_ptr<Photo> &photo)
    {
        QObject context;
        std::optional<QList<FaceSpot>> answer;
        finder.faces(photo, &context, [&](const QList<FaceSpot> &found) { answer = found; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000));
        return answer;
    }
};

TEST(FaceFinder, KeepsLargeConfidentFacesLeftToRightAndCentresOnTheEyeLine)
{
    struct Case
    {
        const char *name;
        QList<Box> boxes;
        QList<double> keptLefts; // left edges of the kept boxes, in order
    };
    const QRectF large(0.5, 0.1, 0.3, 0.4); // area 0.12
    const Case cases[] {
        { "a fifth of the largest area stays, less goes",
            { { large }, { QRectF(0.1, 0.1, 0.12, 0.2) }, { QRectF(0.3, 0.1, 0.12, 0.19) } },
            { 0.1, 0.5 } },
        // The stand-in detector sees its boxes at the same place in any image: a box in the
        // middle is found again at the same place in the mirror image, one to the side is not.
        { "a doubtful face seen again in the mirror image stays, one seen once goes",
            { { QRectF(0.35, 0.1, 0.3, 0.4), 0.9f }, { QRectF(0.02, 0.5, 0.28, 0.4), 0.9f } },
            { 0.35 } },
        { "a face under the rule's floor goes, even seen both ways",
            { { QRectF(0.35, 0.1, 0.3, 0.4), 0.45f }, { large } }, { 0.5 } },
        { "under 0.0008 of the image goes, even as the largest",
            { { QRectF(0.2, 0.2, 0.02, 0.0399) }, { QRectF(0.6, 0.2, 0.02, 0.04) } }, { 0.6 } },
        { "no faces", {}, {} },
    };
    const QImage image = grayPicture();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFaces faces(c.boxes);
        const QList<FaceSpot> spots = FaceFinder::detect(image);
        ASSERT_EQ(spots.size(), c.keptLefts.size());
        for (qsizetype i = 0; i < spots.size(); ++i) {
            const Box *box = nullptr;
            for (const Box &b : c.boxes) {
                if (qFuzzyCompare(b.fraction.left(), c.keptLefts[i]))
                    box = &b;
            }
            ASSERT_TRUE(box);
            EXPECT_NEAR(spots[i].point.x(), box->fraction.center().x(), 1e-9);
            EXPECT_NEAR(
                spots[i].point.y(), box->fraction.top() + 0.38 * box->fraction.height(), 1e-9);
            EXPECT_NEAR(spots[i].height, box->fraction.height(), 1e-9);
        }
    }
}

TEST(FaceFinder, KeepsTheTenLargestOfTwelveFaces)
{
    // Twelve faces in a scrambled order across the picture, each a little larger than the last;
    // the first two (the smallest) go.
    const QList<double> lefts { 0.50, 0.10, 0.85, 0.30, 0.70, 0.02, 0.60, 0.40, 0.20, 0.78, 0.92,
        0.15 };
    QList<Box> boxes;
    for (qsizetype i = 0; i < lefts.size(); ++i)
        boxes.append({ QRectF(lefts[i], 0.3, 0.05, 0.1 + 0.001 * double(i)) });
    FakeFaces faces(boxes);
    const QList<FaceSpot> spots = FaceFinder::detect(grayPicture());
    ASSERT_EQ(spots.size(), 10);
    QList<double> xs;
    for (const FaceSpot &spot : spots)
        xs.append(spot.point.x() - 0.025);
    QList<double> expected = lefts.mid(2);
    std::sort(expected.begin(), expected.end());
    for (qsizetype i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], expected[i], 1e-9);
}

TEST(FaceFinder, CachesByPreviewAndRotationEvenWhenEmpty)
{
    FakeFaces faces({});
    Finder finder;
    finder.cached = grayPicture();
    const auto photo = facePhoto(QStringLiteral("/Fotos/IMG_0001.JPG"));
    EXPECT_EQ(finder.faces(photo), QList<FaceSpot>());
    EXPECT_EQ(faces.detector->detections, 1);
    EXPECT_TRUE(finder.finder.cache().contains(QStringLiteral("/Fotos/IMG_0001.JPG#0")));
    EXPECT_EQ(finder.faces(photo), QList<FaceSpot>());
    EXPECT_EQ(faces.detector->detections, 1);

    // A turned photo is found again, on the turned preview.
    photo->setRotation(1);
    EXPECT_EQ(FaceFinder::key(*photo), QStringLiteral("/Fotos/IMG_0001.JPG#1"));
    finder.faces(photo);
    EXPECT_EQ(faces.detector->detections, 2);
    EXPECT_EQ(finder.loads, 0);
}

TEST(FaceFinder, LoadsAMissingPreviewAndCachesNothingWithoutOne)
{
    FakeFaces faces({ { QRectF(0.4, 0.2, 0.2, 0.3) } });
    Finder finder;
    const auto photo = facePhoto(QStringLiteral("/Fotos/a.jpg"));
    EXPECT_EQ(finder.faces(photo), QList<FaceSpot>());
    EXPECT_EQ(finder.loads, 1);
    EXPECT_EQ(faces.detector->detections, 0);
    EXPECT_TRUE(finder.finder.cache().isEmpty());

    finder.loaded = grayPicture();
    const std::optional<QList<FaceSpot>> found = finder.faces(photo);
    EXPECT_EQ(finder.loads, 2);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    EXPECT_NEAR(found->first().point.x(), 0.5, 1e-9);
    EXPECT_EQ(finder.finder.cache().size(), 1);
}

TEST(FaceFinder, EmptiesItsCachePastThreeHundredEntries)
{
    FakeFaces faces({});
    Finder finder;
    finder.cached = grayPicture(40, 30);
    for (int i = 0; i < 301; ++i)
        finder.faces(facePhoto(QStringLiteral("/Fotos/%1.jpg").arg(i)));
    EXPECT_EQ(finder.finder.cache().size(), 301);
    finder.faces(facePhoto(QStringLiteral("/Fotos/last.jpg")));
    EXPECT_EQ(finder.finder.cache().size(), 1);
    EXPECT_TRUE(finder.finder.cache().contains(QStringLiteral("/Fotos/last.jpg#0")));
}

TEST(FaceFinder, KeepsTheAnswerOfARequesterThatHasGone)
{
    FakeFaces faces({ { QRectF(0.4, 0.2, 0.2, 0.3) } });
    Finder finder;
    finder.cached = grayPicture();
    bool called = false;
    {
        QObject context;
        finder.finder.faces(facePhoto(QStringLiteral("/Fotos/b.jpg")), &context,
            [&](const QList<FaceSpot> &) { called = true; });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !finder.finder.cache().isEmpty(); }, 30000));
    EXPECT_FALSE(called);
}

} // namespace
