// Face detection: which faces become records, their boxes, crops and thumbnails; a detector
// that answers from a list, and the bundled models on the sample photos.

#include "PeopleTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "people/FaceCache.h"
#include "people/FaceDetection.h"
#include "people/FacePass.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/FacePrinter.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Finds the listed boxes (pixels) in an image of the listed size, nothing in any other (the
// tiles of the small-face search), in list order, all of them sure faces (no second look in the
// mirror image).
class ListedFaces final : public FaceDetector
{
public:
    ListedFaces(QSize size, QList<QRectF> boxes)
        : m_size(size)
        , m_boxes(std::move(boxes))
    { }
    bool available() const override { return true; }
    QList<DetectedFace> detect(const QImage &image) const override
    {
        QList<DetectedFace> faces;
        if (image.size() == m_size) {
            for (const QRectF &box : m_boxes)
                faces.append({ box, 1.f });
        }
        return faces;
    }
    QList<QPointF> landmarks(const QImage &, const QRectF &) const override { return {}; }
    std::optional<bool> eyeOpen(const QImage &, const QList<QPointF> &) const override
    {
        return {};
    }

private:
    QSize m_size;
    QList<QRectF> m_boxes;
};

// One face, at `box` with `confidence` in a picture whose left half is dark, and with
// `mirrored` in its mirror image (left half light), at the mirrored place or, when `elsewhere`,
// a box's width to the right of it. Counts the searches.
class MirroredFace final : public FaceDetector
{
public:
    MirroredFace(QRectF box, float confidence, float mirrored, bool elsewhere)
        : m_box(box)
        , m_confidence(confidence)
        , m_mirrored(mirrored)
        , m_elsewhere(elsewhere)
    { }
    bool available() const override { return true; }
    QList<DetectedFace> detect(const QImage &image) const override
    {
        ++searches;
        if (qGray(image.pixel(0, 0)) < 128)
            return { { m_box, m_confidence } };
        if (m_mirrored <= 0)
            return {};
        QRectF box(image.width() - m_box.right(), m_box.top(), m_box.width(), m_box.height());
        if (m_elsewhere)
            box.translate(m_box.width(), 0);
        return { { box, m_mirrored } };
    }
    QList<QPointF> landmarks(const QImage &, const QRectF &) const override { return {}; }
    std::optional<bool> eyeOpen(const QImage &, const QList<QPointF> &) const override
    {
        return {};
    }

    mutable std::atomic<int> searches { 0 };

private:
    QRectF m_box;
    float m_confidence;
    float m_mirrored;
    bool m_elsewhere;
};

// Finds one sure face, 120 pixels wide, in any image, and raises `stop` at the step it is told
// to (0: the search, 1: the face's landmarks); counts the landmark searches.
class StoppingFaces final : public FaceDetector
{
public:
    StoppingFaces(int stopAt, std::atomic<bool> &stop)
        : m_stopAt(stopAt)
        , m_stop(stop)
    { }
    bool available() const override { return true; }
    QList<DetectedFace> detect(const QImage &) const override
    {
        if (m_stopAt == 0)
            m_stop = true;
        return { { QRectF(240, 140, 120, 120), 1.f } };
    }
    QList<QPointF> landmarks(const QImage &, const QRectF &) const override
    {
        ++landmarkSearches;
        if (m_stopAt == 1)
            m_stop = true;
        return {};
    }
    std::optional<bool> eyeOpen(const QImage &, const QList<QPointF> &) const override
    {
        return {};
    }

    mutable std::atomic<int> landmarkSearches { 0 };

private:
    int m_stopAt;
    std::atomic<bool> &m_stop;
};

class FaceDetectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!FacePrinter::shared()->available())
            GTEST_SKIP() << "face print model missing";
    }
    void TearDown() override { FaceDetector::setShared(nullptr); }

    QList<FaceRecord> recordsOf(QSize size, const QList<QRectF> &boxes)
    {
        FaceDetector::setShared(std::make_shared<ListedFaces>(size, boxes));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return FaceDetection::facesIn(image);
    }
};

QSize thumbSize(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "jpeg");
    return reader.size();
}

TEST_F(FaceDetectionTest, widestTwelveInStableOrder)
{
    const QSize size(600, 450);
    QList<QRectF> boxes;
    // Fifteen faces 50 to 64 pixels wide, listed narrowest first; two of 70 in a row.
    for (int i = 0; i < 15; ++i)
        boxes.append(QRectF(10 + i * 38, 20 + (i % 3) * 140, 50 + i, 60));
    boxes.append(QRectF(100, 380, 70, 60));
    boxes.append(QRectF(300, 380, 70, 60));
    const QList<FaceRecord> records = recordsOf(size, boxes);
    ASSERT_EQ(records.size(), 12);
    EXPECT_DOUBLE_EQ(records[0].x, 100.0 / 600);
    EXPECT_DOUBLE_EQ(records[1].x, 300.0 / 600);
    for (int i = 2; i < 12; ++i)
        EXPECT_DOUBLE_EQ(records[i].w * 600, 64 - (i - 2)) << i;
}

// The cap comes before the skips: the faces past the twelve widest are never looked at, even
// when some of the twelve are too narrow.
TEST_F(FaceDetectionTest, capComesBeforeTheSkips)
{
    QList<QRectF> boxes;
    for (int i = 0; i < 12; ++i)
        boxes.append(QRectF(10 + (i % 6) * 95, 20 + (i / 6) * 200, i < 10 ? 60 : 47, 60));
    boxes.append(QRectF(300, 380, 46, 60));
    EXPECT_EQ(recordsOf(QSize(600, 450), boxes).size(), 10);
}

TEST_F(FaceDetectionTest, smallestFaceAndCropRules)
{
    const QSize size(600, 450);
    struct Case
    {
        const char *what;
        QRectF box;
        bool kept;
    };
    const Case cases[] = {
        { "47 pixels wide", QRectF(200, 200, 47, 80), false },
        { "48 pixels wide", QRectF(200, 200, 48, 48), true },
        // 50 x 50 boxes reaching past the left edge: the 70-pixel square keeps 24 or 25 pixels.
        { "clamped to 24 pixels", QRectF(-36, 200, 50, 50), false },
        { "clamped to 25 pixels", QRectF(-35, 200, 50, 50), true },
        { "clamped to 24 pixels high", QRectF(200, 436, 50, 50), false },
        { "clamped to 25 pixels high", QRectF(200, 435, 50, 50), true },
        { "top-left corner", QRectF(0, 0, 50, 50), true },
    };
    for (const Case &c : cases) {
        const std::optional<QRect> crop
            = FaceDetection::cropRect(c.box, size.width(), size.height());
        const QList<FaceRecord> records = recordsOf(size, { c.box });
        EXPECT_EQ(records.size(), c.kept ? 1 : 0) << c.what;
        if (c.kept && !records.isEmpty()) {
            ASSERT_TRUE(crop || c.box.width() < 48) << c.what;
            EXPECT_EQ(thumbSize(records.first().thumb), QSize(112, 112)) << c.what;
            EXPECT_TRUE(FeaturePrint::unarchive(records.first().print)) << c.what;
        }
    }
    EXPECT_EQ(FaceDetection::cropRect(QRectF(0, 0, 50, 50), 600, 450), QRect(0, 0, 60, 60));
    EXPECT_EQ(FaceDetection::cropRect(QRectF(-36, 200, 50, 50), 600, 450), std::nullopt);
    EXPECT_EQ(FaceDetection::cropRect(QRectF(-35, 200, 50, 50), 600, 450)->width(), 25);
    EXPECT_EQ(FaceDetection::cropRect(QRectF(200, 200, 50, 50), 600, 450), QRect(190, 190, 70, 70));
}

// The 48-pixel limit holds in every width of analysed image, also where 48 pixels as a fraction
// of the width and back come out a hair under 48 (1334 pixels wide: a portrait 3:2 photo).
TEST_F(FaceDetectionTest, smallestFaceInEveryImageWidth)
{
    struct Case
    {
        int width;
        double faceWidth;
        bool kept;
    };
    const Case cases[] = {
        { 600, 47, false },
        { 600, 48, true },
        { 1334, 47, false },
        { 1334, 48, true },
        { 2000, 48, true },
        { 94, 48, true },
    };
    for (const Case &c : cases) {
        const QList<FaceRecord> records
            = recordsOf(QSize(c.width, 400), { QRectF(20, 100, c.faceWidth, 48) });
        EXPECT_EQ(records.size(), c.kept ? 1 : 0) << c.width << " wide, face " << c.faceWidth;
    }
}

// The record keeps the detector's box, as fractions with the origin at the lower-left corner.
TEST_F(FaceDetectionTest, recordKeepsTheDetectorsBox)
{
    const QList<FaceRecord> records = recordsOf(QSize(600, 400), { QRectF(240, 140, 120, 120) });
    ASSERT_EQ(records.size(), 1);
    EXPECT_DOUBLE_EQ(records[0].x, 0.4);
    EXPECT_DOUBLE_EQ(records[0].y, 0.35);
    EXPECT_DOUBLE_EQ(records[0].w, 0.2);
    EXPECT_DOUBLE_EQ(records[0].h, 0.3);
}

// An analysis told to stop (the quit) gives up at its next step: the face's landmarks are not
// searched once the search for faces has seen the stop, nothing comes of an analysis stopped at
// the landmarks, and nothing reaches the face cache; one never stopped is whole.
TEST_F(FaceDetectionTest, stoppedAnalysisGivesUpAtItsNextStep)
{
    struct Case
    {
        const char *what;
        int stopAt; // -1: never
        int landmarkSearches;
    };
    const Case cases[] = {
        { "never stopped", -1, 1 },
        { "stopped in the search for faces", 0, 0 },
        { "stopped in the landmarks", 1, 1 },
    };
    TempDir dir;
    const QString key = QStringLiteral("stopped-analysis-key");
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::gray);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaceCache::shared().clear();
        std::atomic<bool> stop = false;
        const auto detector = std::make_shared<StoppingFaces>(c.stopAt, stop);
        FaceDetector::setShared(detector);
        const std::optional<QList<FaceRecord>> records
            = FaceDetection::facesIn(image, [&stop] { return stop.load(); });
        EXPECT_EQ(detector->landmarkSearches, c.landmarkSearches);
        EXPECT_EQ(records.has_value(), c.stopAt < 0);
        if (records) {
            EXPECT_EQ(records->size(), 1);
        }

        // The same through the face pass's analysis of a photo it has read.
        stop = false;
        FacePass::Loaded loaded;
        loaded.key = key;
        loaded.image = image;
        const FacePass::Item item { QUuid::createUuid(), dir.filePath(QStringLiteral("a.jpg")),
            false };
        const std::optional<QList<FaceRecord>> passed
            = FacePass::finish(item, loaded, [&stop] { return stop.load(); });
        EXPECT_EQ(passed.has_value(), c.stopAt < 0);
        EXPECT_EQ(FaceCache::shared().lookup(key).has_value(), c.stopAt < 0);
    }
    FaceCache::shared().clear();
}

// A face the detector is sure of is found at once; a narrower one than a record when it is
// clear; a doubtful face wide enough to become a record only when it is found again at the same
// place in the mirror image, fairly surely there too and clearly in one of the two.
TEST_F(FaceDetectionTest, doubtfulFacesMustHoldUpInTheMirrorImage)
{
    struct Case
    {
        const char *what;
        float confidence;
        float mirrored; // 0: nothing found in the mirror image
        bool elsewhere;
        double width;
        bool found;
        int searches;
    };
    const Case cases[] = {
        { "sure", 1.f, 0.f, false, 80, true, 1 },
        { "just sure", FaceDetection::sureConfidence, 0.f, false, 80, true, 1 },
        { "clear both ways", 0.98f, 0.97f, false, 80, true, 2 },
        { "a profile: weak, clear in the mirror image", 0.50f, 0.89f, false, 80, true, 2 },
        { "the same profile mirrored", 0.89f, 0.50f, false, 80, true, 2 },
        { "fair and clear", FaceDetection::leastConfidence, FaceDetection::clearConfidence, false,
            80, true, 2 },
        { "nothing in the mirror image (boats)", 0.72f, 0.f, false, 80, false, 2 },
        { "weak in the mirror image (a cat)", 0.93f, 0.42f, false, 80, false, 2 },
        { "clear in neither (a mandrill)", 0.60f, 0.77f, false, 80, false, 2 },
        { "found elsewhere in the mirror image", 0.90f, 0.95f, true, 80, false, 2 },
        { "just wide enough for a record", 0.72f, 0.f, false, FaceDetection::smallestFace, false,
            2 },
        { "narrow and clear", FaceDetection::clearConfidence, 0.f, false,
            FaceDetection::smallestFace - 1, true, 1 },
        { "narrow, not clear (a mandrill)", 0.60f, 0.77f, false, FaceDetection::smallestFace - 1,
            false, 1 },
        { "too weak to look at", 0.45f, 1.f, false, 80, false, 1 },
    };
    const QSize size(600, 400);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), Qt::black);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF box(100, 120, c.width, 100);
        const auto detector
            = std::make_shared<MirroredFace>(box, c.confidence, c.mirrored, c.elsewhere);
        FaceDetector::setShared(detector);
        const QList<QRectF> faces = FaceDetection::findFaces(image);
        EXPECT_EQ(faces, c.found ? QList<QRectF> { box } : QList<QRectF>());
        EXPECT_EQ(detector->searches, c.searches);
        EXPECT_EQ(FaceDetection::facesIn(image).size(),
            c.found && c.width >= FaceDetection::smallestFace ? 1 : 0);
    }
}

TEST_F(FaceDetectionTest, unreadableFilesHaveNoFaces)
{
    TempDir dir;
    FaceDetector::setShared(
        std::make_shared<ListedFaces>(QSize(600, 400), QList<QRectF> { QRectF(0, 0, 100, 100) }));
    for (const QString &path : { dir.write(QStringLiteral("text.jpg"), "not an image"),
             dir.filePath(QStringLiteral("missing.jpg")) }) {
        const std::optional<QList<FaceRecord>> records = FaceDetection::detectFaces(path, false);
        ASSERT_TRUE(records);
        EXPECT_TRUE(records->isEmpty());
    }
}

// The image the faces are looked for in is at most 2000 pixels on its long side, however large
// the preview a RAW file embeds; a smaller one is not enlarged.
TEST(FaceDetectionImage, atMost2000PixelsOnItsLongSide)
{
    TempDir dir;
    struct Case
    {
        QSize preview;
        bool raw;
        int longSide;
    };
    const Case cases[] = {
        { QSize(2400, 60), true, 2000 },
        { QSize(60, 4400), true, 2000 },
        { QSize(1900, 60), true, 1900 },
        { QSize(4400, 60), false, 2000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.preview.width() << "x" << c.preview.height() << (c.raw ? " raw" : ""));
        const QString jpeg = dir.filePath(QStringLiteral("preview.jpg"));
        ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, { .size = c.preview }));
        // A RAW file that is nothing but a header and its embedded preview.
        const QByteArray raw = QByteArray(512, 'r') + dir.read(QStringLiteral("preview.jpg"));
        const QString path = c.raw ? dir.write(QStringLiteral("shot.cr2"), raw) : jpeg;
        const QImage image = FaceDetection::analysisImage(path, c.raw);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(std::max(image.width(), image.height()), c.longSide);
    }
}

TEST(FaceDetectionModels, facesOfTheSamplePhotos)
{
    if (!FaceDetection::available())
        GTEST_SKIP() << "face models missing";
    struct Case
    {
        const char *file;
        int least;
    };
    const Case cases[] = { { "astronaut.jpg", 1 }, { "astronaut-1024.jpg", 1 }, { "couple.jpg", 0 },
        { "cameraman.jpg", 1 }, { "party.jpg", 1 }, { "portrait-orange.jpg", 0 } };
    for (const Case &c : cases) {
        const std::optional<QList<FaceRecord>> records = FaceDetection::detectFaces(
            fixturePath(QStringLiteral("faces/") + QLatin1String(c.file)), false);
        ASSERT_TRUE(records) << c.file;
        EXPECT_GE(records->size(), c.least) << c.file;
        for (int i = 0; i < records->size(); ++i) {
            const FaceRecord &record = records->at(i);
            EXPECT_EQ(thumbSize(record.thumb), QSize(112, 112)) << c.file;
            EXPECT_EQ(FeaturePrint::unarchive(record.print)->kind, FeaturePrint::Kind::face)
                << c.file;
            EXPECT_TRUE(record.x >= 0 && record.y >= 0 && record.x + record.w <= 1.0001
                && record.y + record.h <= 1.0001)
                << c.file;
            if (i > 0) {
                EXPECT_LE(record.w, records->at(i - 1).w) << c.file;
            }
        }
    }
    // The astronaut's face, about 100 pixels wide, in the upper half (y counts from the bottom).
    const QList<FaceRecord> astronaut
        = *FaceDetection::detectFaces(fixturePath(QStringLiteral("faces/astronaut.jpg")), false);
    EXPECT_GT(astronaut.first().y, 0.4);
    EXPECT_NEAR(astronaut.first().w * 512, 100, 40);
}

// A face from 50 to 600 pixels wide anywhere in a 2000 x 1333 photo is found, with its box:
// the small ones need the detector's finer second view, the largest its whole view.
TEST(FaceDetectionModels, facesOfEverySizeInLargePhotos)
{
    if (!FaceDetection::available())
        GTEST_SKIP() << "face models missing";
    const QImage face = QImage(fixturePath(QStringLiteral("faces/astronaut.jpg")))
                            .convertToFormat(QImage::Format_RGB32);
    const QList<FaceRecord> alone = FaceDetection::facesIn(face);
    ASSERT_EQ(alone.size(), 1);
    // The astronaut's box in her photo's pixels (top-left origin), and a square of twice its
    // width around it: the part of the photo pasted, scaled, into the large one.
    const FaceRecord &own = alone.first();
    const QRectF box(own.x * face.width(), (1 - own.y - own.h) * face.height(),
        own.w * face.width(), own.h * face.height());
    const double side = 2 * box.width();
    const QRectF patch(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    struct Case
    {
        double width; // the face box's width in the large photo
        QPointF centre; // its centre, as fractions of the large photo
    };
    const Case cases[] = {
        { 50, { 0.5, 0.5 } },
        { 50, { 0.03, 0.04 } },
        { 52, { 0.97, 0.95 } },
        { 56, { 0.31, 0.77 } },
        { 70, { 0.62, 0.21 } },
        { 110, { 0.08, 0.5 } },
        { 250, { 0.5, 0.3 } },
        { 600, { 0.4, 0.6 } },
    };
    for (const Case &c : cases) {
        const double scale = c.width / box.width();
        QImage large(2000, 1333, QImage::Format_RGB32);
        large.fill(QColor(128, 128, 128));
        const QPointF centre(c.centre.x() * large.width(), c.centre.y() * large.height());
        const QRectF target(centre - QPointF(side, side) * scale / 2, QSizeF(side, side) * scale);
        {
            QPainter painter(&large);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, face, patch);
        }
        const QRectF expected(
            centre - QPointF(box.width(), box.height()) * scale / 2, box.size() * scale);
        const QList<FaceRecord> records = FaceDetection::facesIn(large);
        ASSERT_EQ(records.size(), 1)
            << c.width << " px at " << c.centre.x() << ", " << c.centre.y();
        const FaceRecord &found = records.first();
        const QRectF seen(
            found.x * 2000, (1 - found.y - found.h) * 1333, found.w * 2000, found.h * 1333);
        const double allowed = std::max(4.0, 0.12 * c.width);
        EXPECT_NEAR(seen.center().x(), expected.center().x(), allowed) << c.width;
        EXPECT_NEAR(seen.center().y(), expected.center().y(), allowed) << c.width;
        EXPECT_NEAR(seen.width(), expected.width(), allowed) << c.width;
    }
}

// The detector reduces decoded photos (RGB32) without converting them first and converts every
// other format: the faces of a photo are the same in either, in the face pass's 2000-pixel image
// (two views) and in a larger one (the whole photo and its quarters).
TEST(FaceDetectionModels, theSameFacesInEveryPixelFormat)
{
    if (!FaceDetection::available())
        GTEST_SKIP() << "face models missing";
    const QImage couple = QImage(fixturePath(QStringLiteral("faces/couple.jpg")))
                              .convertToFormat(QImage::Format_RGB32);
    const auto boxes = [](const QImage &image, bool quarters) {
        QList<QRectF> found;
        if (!quarters)
            return FaceDetection::findFaces(image);
        for (const DetectedFace &face : FaceDetector::shared()->detect(image))
            found.append(face.rect);
        return found;
    };
    for (const int width : { 2000, 4160 }) {
        const QImage photo = couple.scaledToWidth(width, Qt::SmoothTransformation);
        const bool quarters = width > 2000;
        const QList<QRectF> reference = boxes(photo, quarters);
        const QList<QRectF> faces = boxes(photo.convertToFormat(QImage::Format_RGB888), quarters);
        ASSERT_FALSE(reference.isEmpty()) << width;
        ASSERT_EQ(faces.size(), reference.size()) << width;
        for (qsizetype i = 0; i < faces.size(); ++i) {
            EXPECT_NEAR(faces[i].x(), reference[i].x(), 2.0) << width;
            EXPECT_NEAR(faces[i].y(), reference[i].y(), 2.0) << width;
            EXPECT_NEAR(faces[i].width(), reference[i].width(), 2.0) << width;
            EXPECT_NEAR(faces[i].height(), reference[i].height(), 2.0) << width;
        }
    }
}

} // namespace
