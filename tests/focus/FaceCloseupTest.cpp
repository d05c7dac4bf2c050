// Face close-ups: captions at each sensitivity, the close-ups of an image (left to right, faces
// too small to measure, crops cut at the edge, closed eyes by the more open eye's contour), and
// the cache of the last 40 photos with its prefetch.

#include "FaceTestSupport.h"

#include "support/TempDir.h"

#include "focus/CloseupCache.h"
#include "focus/FaceCloseup.h"
#include "platform/prefs/Preferences.h"

#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Box = FakeFaceDetector::Box;

// A noisy picture, so that every crop has content.
QImage noisePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
    }
    return image;
}

// The larger decode the eye measure asks for: the same picture, never enlarged (as the image
// pipeline answers); each size asked is recorded.
Sharpness::Loader scaling(const QImage &image, QList<int> *asked = nullptr)
{
    return [image, asked](int size) {
        if (asked)
            asked->append(size);
        if (size >= std::max(image.width(), image.height()))
            return image;
        return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
}

FaceCloseup closeup(std::optional<double> score, bool closed = false, bool frontal = true)
{
    FaceCloseup face;
    face.score = score;
    face.eyesClosed = closed;
    face.frontal = frontal;
    return face;
}

TEST(FaceCloseup, CaptionsFollowTheSensitivity)
{
    const TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    struct Case
    {
        const char *sensitivity;
        FaceCloseup face;
        QString text;
        QColor color;
    };
    const Case cases[] {
        { "normal", closeup(1.3, true), QStringLiteral("Ojos cerrados"), FaceCloseup::red },
        { "normal", closeup(std::nullopt), QStringLiteral("Cara pequeña: sin medir"),
            FaceCloseup::grey },
        { "normal", closeup(0.99), QStringLiteral("Ojos desenfocados · 49"), FaceCloseup::orange },
        { "normal", closeup(1.0), QStringLiteral("Ojos nítidos · 50"), FaceCloseup::green },
        { "normal", closeup(1.2, false, false), QStringLiteral("Ojos nítidos · 72 · de perfil"),
            FaceCloseup::green },
        { "strict", closeup(1.05), QStringLiteral("Ojos poco nítidos · 56"), FaceCloseup::yellow },
        { "strict", closeup(1.07), QStringLiteral("Ojos nítidos · 58"), FaceCloseup::green },
        { "loose", closeup(0.95), QStringLiteral("Ojos poco nítidos · 44"), FaceCloseup::yellow },
        { "loose", closeup(0.92), QStringLiteral("Ojos desenfocados · 40"), FaceCloseup::orange },
        { "other", closeup(0.999), QStringLiteral("Ojos desenfocados · 50"), FaceCloseup::orange },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        preferences.setValue(
            QStringLiteral("sharpSensitivity"), QString::fromLatin1(c.sensitivity));
        EXPECT_EQ(c.face.caption(preferences), (FaceCloseup::Caption { c.text, c.color }));
    }
}

TEST(FaceCloseup, CloseupsComeLeftToRightAndOnlyLargeFacesAreMeasured)
{
    // In a 2000 x 2000 picture: a face of 150 x 200 px at the right, one of 79 x 200 px (too
    // narrow) in the middle, one of exactly 80 x 76 px at the left, one of 200 x 63 px (too low).
    FakeFaces faces({ { QRectF(0.6, 0.2, 0.075, 0.1) }, { QRectF(0.45, 0.2, 0.0395, 0.1) },
        { QRectF(0.1, 0.2, 0.04, 0.038) }, { QRectF(0.3, 0.6, 0.1, 0.0315) } });
    const QImage image = noisePicture(2000, 2000);
    const QList<FaceCloseup> closeups = Sharpness::faceCloseups(image, 8, scaling(image));
    ASSERT_EQ(closeups.size(), 4);
    const QList<double> centres { 0.12, 0.35, 0.46975, 0.6375 };
    for (qsizetype i = 0; i < closeups.size(); ++i)
        EXPECT_NEAR(closeups[i].point.x(), centres[i], 1e-9) << i;
    EXPECT_FALSE(closeups[1].score); // 200 x 63
    EXPECT_FALSE(closeups[2].score); // 79 x 200
    EXPECT_TRUE(closeups[3].score);
    const TempDir dir;
    const Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    EXPECT_EQ(closeups[1].caption(preferences),
        (FaceCloseup::Caption { QStringLiteral("Cara pequeña: sin medir"), FaceCloseup::grey }));
    EXPECT_NEAR(closeups[3].point.y(), 0.2 + 0.38 * 0.1, 1e-9);
    EXPECT_NEAR(closeups[3].height, 0.1, 1e-9);
    // Crops: 1.9 times the larger side widened to whole pixels, at most 360 px on the long side.
    EXPECT_EQ(closeups[3].image.size(), QSize(360, 360));
    EXPECT_EQ(closeups[0].image.size(), QSize(152, 153));
    QSet<QUuid> ids;
    for (const FaceCloseup &face : closeups)
        ids.insert(face.id);
    EXPECT_EQ(ids.size(), 4);
}

TEST(FaceCloseup, OnlyFacesOfEightyBySixtyFourPixelsOrMoreAreHandedToTheEyeMeasure)
{
    struct Case
    {
        QRectF box; // in a 2000 x 2000 picture
        bool measured;
    };
    const Case cases[] { { QRectF(0.4, 0.4, 0.04, 0.032), true }, // 80 x 64
        { QRectF(0.4, 0.4, 0.0395, 0.1), false }, // 79 x 200
        { QRectF(0.4, 0.4, 0.1, 0.0315), false } }; // 200 x 63
    const QImage image = noisePicture(2000, 2000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box.width());
        FakeFaces faces({ { c.box } });
        QList<int> asked;
        const QList<FaceCloseup> closeups
            = Sharpness::faceCloseups(image, 8, scaling(image, &asked));
        ASSERT_EQ(closeups.size(), 1);
        // The eye measure asks for a decode that makes the face about 2800 px wide.
        EXPECT_EQ(asked, c.measured ? QList<int> { 2000 * 2800 / 80 } : QList<int>());
    }
}

TEST(FaceCloseup, AFaceAtTheEdgeIsCutAndASliverIsLeftOut)
{
    {
        // A 200-px face whose box starts at the left edge: its 380-px square keeps 290 x 380 px.
        FakeFaces faces({ { QRectF(0.0, 0.3, 0.2, 0.2) } });
        const QImage image = noisePicture(1000, 1000);
        const QList<FaceCloseup> closeups = Sharpness::faceCloseups(image, 8, scaling(image));
        ASSERT_EQ(closeups.size(), 1);
        EXPECT_NEAR(closeups[0].point.x(), 0.1, 1e-9);
        EXPECT_EQ(closeups[0].image.height(), 360);
        EXPECT_NEAR(closeups[0].image.width(), 290.0 * 360 / 380, 1);
    }
    {
        // At the left edge of a 100-px picture, a 6-px face keeps a crop 9 px wide and gets a
        // close-up; a 5-px face keeps 8 px and does not.
        FakeFaces faces({ { QRectF(0.0, 0.4, 0.05, 0.05) }, { QRectF(0.0, 0.1, 0.06, 0.06) } });
        const QImage image = noisePicture(100, 100);
        const QList<FaceCloseup> closeups = Sharpness::faceCloseups(image, 8, scaling(image));
        ASSERT_EQ(closeups.size(), 1);
        EXPECT_NEAR(closeups[0].height, 0.06, 1e-9);
        EXPECT_EQ(closeups[0].image.size(), QSize(9, 12));
    }
}

TEST(FaceCloseup, EyesAreClosedWhenTheMoreOpenEyeIsNearlyShut)
{
    struct Case
    {
        double eyeHeight; // over the face width; openness is five times this
        std::optional<bool> judgedOpen;
        bool frontal;
        bool closed;
    };
    const Case cases[] {
        { 0.03, false, true, true }, // openness 0.15
        { 0.033, false, true, false }, // openness 0.165
        { 0.03, true, true, true }, // the eye model's answer plays no part
        { 0.03, std::nullopt, true, true }, // too small for the eye model
    };
    const QImage image = noisePicture(1000, 1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eyeHeight);
        FakeFaces faces({ { QRectF(0.3, 0.2, 0.4, 0.4) } });
        faces.detector->eyeHeight = c.eyeHeight;
        faces.detector->eyeJudgedOpen = c.judgedOpen;
        const QList<FaceCloseup> closeups = Sharpness::faceCloseups(image, 8, scaling(image));
        ASSERT_EQ(closeups.size(), 1);
        ASSERT_TRUE(closeups[0].eyeOpen);
        EXPECT_NEAR(*closeups[0].eyeOpen, c.eyeHeight * 5, 1e-6);
        EXPECT_EQ(closeups[0].eyesClosed, c.closed);
    }
}

// A cache whose maker records what it was asked and gives one close-up per call.
struct Cache
{
    QStringList made;
    CloseupCache cache { [this](const QString &url, bool, int rotation) {
        QMetaObject::invokeMethod(qApp, [this, url, rotation] {
            made.append(url + QLatin1Char('#') + QString::number(rotation));
        });
        return url.contains(QStringLiteral("broken")) ? QList<FaceCloseup>()
                                                      : QList<FaceCloseup> { closeup(1.1) };
    } };

    std::optional<QList<FaceCloseup>> closeups(const std::shared_ptr<Photo> &photo)
    {
        QObject context;
        std::optional<QList<FaceCloseup>> answer;
        cache.closeups(photo, &context, [&](const QList<FaceCloseup> &list) { answer = list; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000));
        return answer;
    }
};

TEST(FaceCloseup, TheCacheKeepsTheFortyPhotosStoredFirst)
{
    Cache cache;
    for (int i = 0; i < 40; ++i)
        cache.cache.insert(QStringLiteral("/f/%1.jpg#0").arg(i), {});
    EXPECT_TRUE(cache.cache.cached(*facePhoto(QStringLiteral("/f/0.jpg"))));
    cache.cache.insert(QStringLiteral("/f/5.jpg#0"), { closeup(1.0) });
    EXPECT_EQ(cache.cache.order().indexOf(QStringLiteral("/f/5.jpg#0")), 5);
    cache.cache.insert(QStringLiteral("/f/40.jpg#0"), {});
    EXPECT_EQ(cache.cache.order().size(), 40);
    EXPECT_FALSE(cache.cache.cached(*facePhoto(QStringLiteral("/f/0.jpg"))));
    EXPECT_EQ(cache.cache.cached(*facePhoto(QStringLiteral("/f/5.jpg")))->size(), 1);
    EXPECT_EQ(cache.cache.order().first(), QStringLiteral("/f/1.jpg#0"));
}

TEST(FaceCloseup, TheCacheMakesEachPhotoOnceAndATurnedPhotoAgain)
{
    Cache cache;
    const auto photo = facePhoto(QStringLiteral("/f/a.jpg"));
    EXPECT_EQ(cache.closeups(photo)->size(), 1);
    EXPECT_TRUE(cache.cache.running().isEmpty());
    EXPECT_EQ(cache.closeups(photo)->size(), 1);
    photo->setRotation(1);
    EXPECT_EQ(CloseupCache::key(*photo), QStringLiteral("/f/a.jpg#1"));
    cache.closeups(photo);
    const auto broken = facePhoto(QStringLiteral("/f/broken.jpg"));
    EXPECT_EQ(cache.closeups(broken), QList<FaceCloseup>());
    EXPECT_EQ(cache.closeups(broken), QList<FaceCloseup>());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.made.size() == 3; }, 30000));
    EXPECT_EQ(cache.made,
        (QStringList { QStringLiteral("/f/a.jpg#0"), QStringLiteral("/f/a.jpg#1"),
            QStringLiteral("/f/broken.jpg#0") }));
}

TEST(FaceCloseup, PrefetchSkipsVideosOfflineStoredAndRunningPhotos)
{
    Cache cache;
    const auto video = facePhoto(QStringLiteral("/f/clip.MOV"));
    const auto offline = facePhoto(QStringLiteral("/f/off.jpg"));
    offline->setOffline(true);
    const auto stored = facePhoto(QStringLiteral("/f/stored.jpg"));
    cache.cache.insert(CloseupCache::key(*stored), {});
    for (const auto &photo : { video, offline, stored })
        cache.cache.prefetch(photo);
    cache.cache.prefetch(nullptr);
    EXPECT_TRUE(cache.cache.running().isEmpty());

    const auto fresh = facePhoto(QStringLiteral("/f/new.jpg"));
    cache.cache.prefetch(fresh);
    EXPECT_TRUE(cache.cache.running().contains(CloseupCache::key(*fresh)));
    cache.cache.prefetch(fresh);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.cache.cached(*fresh).has_value(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cache.made.isEmpty(); }, 30000));
    EXPECT_EQ(cache.made, QStringList { QStringLiteral("/f/new.jpg#0") });
}

} // namespace
