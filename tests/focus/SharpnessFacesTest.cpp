// The face part of the measure over a stand-in detector: which faces count, openness and closed
// eyes (and what they do to a burst's best frame), the larger decode and the eye gate, and the
// focus report's texts.

#include "BurstTestSupport.h"
#include "SharpnessFakeDetector.h"

#include "focus/Sharpness.h"
#include "support/TempDir.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

using Face = SharpnessFakeDetector::Face;

// A face with open eyes (openness 0.4) at `rect`.
Face openFace(QRectF rect, float confidence = 1.0f, float mirrored = 1.0f)
{
    const double eye = rect.width() * 0.2;
    const double y = rect.top() + rect.height() * 0.4;
    return { rect, confidence, eyeContour({ rect.left() + rect.width() * 0.3, y }, eye, eye * 0.4),
        eyeContour({ rect.left() + rect.width() * 0.7, y }, eye, eye * 0.4), mirrored };
}

Sharpness::FoundFace found(
    QRectF rect, QList<QPointF> eyeA, QList<QPointF> eyeB, bool frontal = true)
{
    return { rect, std::move(eyeA), std::move(eyeB), frontal, 0.9f };
}

} // namespace

TEST(SharpnessFaces, FilterByAreaConfidenceAndCount)
{
    auto detector = std::make_shared<SharpnessFakeDetector>();
    // In a 1000 x 1000 image: the largest face 100 x 100; 60 x 50 is 0.3 of it, 58 x 50 0.29.
    // The two doubtful faces are found again, clearly, in the mirror image: faces by the rule
    // of every face finder, left to the confidence limits.
    detector->faces = { openFace({ 500, 500, 60, 50 }), openFace({ 100, 100, 100, 100 }),
        openFace({ 300, 300, 58, 50 }), openFace({ 700, 100, 100, 100 }, 0.49f, 0.9f),
        openFace({ 700, 700, 100, 100 }, 0.5f, 0.9f) };
    const InstalledDetector installed(detector);
    const QImage image = BurstTest::greyNoise(1000, 1000, 5);
    detector->picture = image;

    const QList<Sharpness::FoundFace> faces = Sharpness::findFaces(image, 3, 0.0015, 0.3, 0.5f);
    ASSERT_EQ(faces.size(), 3);
    // Equal areas keep the detector's order; then the face of 0.3 times; 0.29 and the face
    // under the confidence are dropped.
    EXPECT_EQ(faces[0].rect, QRectF(100, 100, 100, 100));
    EXPECT_EQ(faces[1].rect, QRectF(700, 700, 100, 100));
    EXPECT_EQ(faces[2].rect, QRectF(500, 500, 60, 50));
    EXPECT_EQ(faces[0].eyeA.size(), 6);
    EXPECT_EQ(faces[0].eyeB.size(), 6);
    EXPECT_TRUE(faces[0].frontal);
    EXPECT_EQ(Sharpness::findFaces(image, 2, 0.0015, 0.3, 0.5f).size(), 2);
    // The close-ups' looser limits keep the 0.29 face and the less sure one.
    EXPECT_EQ(Sharpness::findFaces(image, 8, 0.0008, 0.2, 0.4f).size(), 5);
    // Smaller than 0.0015 of the image: 38 x 38 is 0.001444.
    detector->faces = { openFace({ 10, 10, 38, 38 }) };
    EXPECT_TRUE(Sharpness::findFaces(image, 3, 0.0015, 0.3, 0.5f).isEmpty());
    EXPECT_EQ(Sharpness::findFaces(image, 3, 0.0008, 0.2, 0.4f).size(), 1);
}

TEST(SharpnessFaces, OpennessAndClosedEyes)
{
    auto detector = std::make_shared<SharpnessFakeDetector>();
    const InstalledDetector installed(detector);
    const QImage image = BurstTest::greyNoise(800, 600, 11);
    const QRectF rect(200, 100, 400, 400);
    auto eye = [](double x, double openness) { return eyeContour({ x, 260 }, 80, 80 * openness); };
    auto measure = [&](QList<Sharpness::FoundFace> faces) {
        return Sharpness::measureFoundFaces(faces, image, {});
    };

    const struct
    {
        const char *name;
        double a;
        double b;
        std::optional<bool> model;
        bool closed;
        double open;
    } cases[] = {
        { "one eye open enough", 0.10, 0.20, std::nullopt, false, 0.20 },
        { "both nearly shut", 0.10, 0.15, std::nullopt, true, 0.15 },
        { "both nearly shut, the eye model sees it shut", 0.10, 0.15, false, true, 0.15 },
        { "both nearly shut, the eye model sees it open", 0.10, 0.15, true, true, 0.15 },
        { "capped at 9", 12.0, 0.5, std::nullopt, false, 9.0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        detector->eyeOpenAnswer = c.model;
        const std::optional<Sharpness::FaceMeasure> result
            = measure({ found(rect, eye(300, c.a), eye(500, c.b)) });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->eyesClosed, c.closed);
        ASSERT_TRUE(result->eyeOpen);
        EXPECT_NEAR(*result->eyeOpen, c.open, 1e-9);
        EXPECT_GT(result->face, 0);
    }
    detector->eyeOpenAnswer.reset();

    // Turned away: measured, but no openness and never closed.
    const std::optional<Sharpness::FaceMeasure> turned = measure(
        { found(rect, eye(300, 0.1), eye(500, 0.1), Sharpness::isFrontal(0.36, std::nullopt)) });
    ASSERT_TRUE(turned);
    EXPECT_FALSE(turned->eyesClosed);
    EXPECT_FALSE(turned->eyeOpen);
    EXPECT_GT(turned->face, 0);

    // The lowest larger-eye openness over two frontal faces; either closed face counts.
    const std::optional<Sharpness::FaceMeasure> two
        = measure({ found(rect, eye(300, 0.3), eye(500, 0.4)),
            found({ 200, 100, 390, 400 }, eye(300, 0.1), eye(500, 0.12)) });
    ASSERT_TRUE(two);
    EXPECT_TRUE(two->eyesClosed);
    EXPECT_NEAR(*two->eyeOpen, 0.12, 1e-9);

    // A face 79 px wide in the analysis image is not measured, nor are its eyes counted.
    EXPECT_FALSE(measure({ found({ 200, 100, 79, 400 }, eye(300, 0.1), eye(500, 0.1)) }));
    // Eyes without 4 points: found, but no measure.
    EXPECT_FALSE(measure({ found(rect, { { 300, 260 }, { 310, 260 }, { 305, 255 } }, {}) }));
}

TEST(SharpnessFaces, AFrameWithNearlyShutEyesRanksBelowTheSameFaceOpenInItsBurst)
{
    auto detector = std::make_shared<SharpnessFakeDetector>();
    const InstalledDetector installed(detector);
    // Even where the eye model sees the more open eye open.
    detector->eyeOpenAnswer = true;
    const QImage image = BurstTest::greyNoise(800, 600, 11);
    const QRectF rect(200, 100, 400, 400);
    auto eye = [](double x, double openness) { return eyeContour({ x, 260 }, 80, 80 * openness); };
    const std::optional<Sharpness::FaceMeasure> shut
        = Sharpness::measureFoundFaces({ found(rect, eye(300, 0.10), eye(500, 0.15)) }, image, {});
    const std::optional<Sharpness::FaceMeasure> open
        = Sharpness::measureFoundFaces({ found(rect, eye(300, 0.30), eye(500, 0.35)) }, image, {});
    ASSERT_TRUE(shut);
    ASSERT_TRUE(open);
    EXPECT_TRUE(shut->eyesClosed);
    EXPECT_FALSE(open->eyesClosed);
    // The same eye sharpness: the open frame is the burst's best even when it comes second.
    ASSERT_EQ(shut->face, open->face);
    const std::shared_ptr<Photo> first
        = BurstTest::frame(QStringLiteral("IMG_1.JPG"), BurstTest::at(0));
    const std::shared_ptr<Photo> second
        = BurstTest::frame(QStringLiteral("IMG_2.JPG"), BurstTest::at(0.2));
    BurstTest::measure(*first, 100, shut->face, shut->eyesClosed);
    BurstTest::measure(*second, 100, open->face, open->eyesClosed);
    EXPECT_GT(second->burstScore(), first->burstScore());
}

TEST(SharpnessFaces, NarrowFaceInTheLargerImageHasNoMeasureNorDetail)
{
    const InstalledDetector installed(std::make_shared<SharpnessFakeDetector>());
    const QImage image = BurstTest::greyNoise(600, 600, 11);
    const Sharpness::FoundFace face = found(
        { 100, 100, 140, 140 }, eyeContour({ 150, 150 }, 40, 16), eyeContour({ 200, 150 }, 40, 16));
    QStringList lines;
    EXPECT_FALSE(
        Sharpness::measureFace(face, 1.0, image, [&](const QString &line) { lines.append(line); }));
    EXPECT_TRUE(lines.isEmpty());
    // 150 px is measured and gives a line.
    const Sharpness::FoundFace wider = found({ 100, 100, 150, 150 }, face.eyeA, face.eyeB);
    const std::optional<Sharpness::EyeMeasure> measured = Sharpness::measureFace(
        wider, 1.0, image, [&](const QString &line) { lines.append(line); });
    ASSERT_TRUE(measured);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("cara en x=29 % · ancho 150 px · ojo A ")));
    EXPECT_TRUE(lines.first().contains(QStringLiteral(" · umbral 1,60 · ")));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" del umbral")));
    // The point is the sharper eye's centre in fractions.
    EXPECT_NEAR(measured->point.y(), 0.25, 1e-9);
    EXPECT_TRUE(std::abs(measured->point.x() - 0.25) < 1e-9
        || std::abs(measured->point.x() - 200.0 / 600) < 1e-9);
}

TEST(SharpnessFaces, LargerDecodeSizeAndScaledEyes)
{
    auto detector = std::make_shared<SharpnessFakeDetector>();
    detector->baseWidth = 400;
    const QRectF rect(100, 100, 100, 100);
    detector->faces = { openFace(rect) };
    const InstalledDetector installed(detector);
    const QImage base = BurstTest::greyNoise(400, 300, 11);
    const QList<Sharpness::FoundFace> faces = Sharpness::findFaces(base, 3, 0.0015, 0.3, 0.5f);
    ASSERT_EQ(faces.size(), 1);

    // 400 x 2800 / 100 = 11200 asked; the loader answers with an image 4 times as large, so the
    // eyes are found again on it.
    QList<int> asked;
    QList<int> landmarkWidths;
    detector->landmarksHook = [&](const QImage &image) { landmarkWidths.append(image.width()); };
    const QImage large = BurstTest::greyNoise(1600, 1200, 11);
    const QList<std::optional<Sharpness::EyeMeasure>> entries
        = Sharpness::measureEyes(faces, base, [&](int size) {
              asked.append(size);
              return large;
          });
    EXPECT_EQ(asked, QList<int> { 11200 });
    EXPECT_EQ(landmarkWidths, QList<int> { 1600 });
    ASSERT_EQ(entries.size(), 1);
    ASSERT_TRUE(entries[0]);

    // A loader without an image: the analysis image itself, scale 1, no new landmarks. The face
    // of 100 px, under the 150 px of the eye measure, is measured on its part enlarged to 150 px;
    // one of 79 px is too small to judge.
    landmarkWidths.clear();
    QStringList lines;
    const QList<std::optional<Sharpness::EyeMeasure>> enlarged = Sharpness::measureEyes(
        faces, base, [](int) { return QImage(); },
        [&lines](const QString &line) { lines.append(line); });
    EXPECT_TRUE(landmarkWidths.isEmpty());
    ASSERT_EQ(enlarged.size(), 1);
    ASSERT_TRUE(enlarged[0]) << "100 px is measured enlarged";
    // The point is the sharper eye's centre in fractions of the analysis image.
    EXPECT_NEAR(enlarged[0]->point.y(), 140.0 / 300, 0.01);
    EXPECT_TRUE(std::abs(enlarged[0]->point.x() - 130.0 / 400) < 0.01
        || std::abs(enlarged[0]->point.x() - 170.0 / 400) < 0.01);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(
        QStringLiteral("cara en x=37 % · ancho 100 px (ampliada ×1,50) · ojo A ")))
        << qPrintable(lines.first());
    detector->faces = { openFace(QRectF(100, 100, 79, 79)) };
    const QList<Sharpness::FoundFace> small = Sharpness::findFaces(base, 3, 0.0015, 0.3, 0.5f);
    ASSERT_EQ(small.size(), 1);
    const QList<std::optional<Sharpness::EyeMeasure>> none
        = Sharpness::measureEyes(small, base, [](int) { return QImage(); });
    ASSERT_EQ(none.size(), 1);
    EXPECT_FALSE(none[0]) << "79 px is under the 80 px judged";
    detector->faces = { openFace(rect) };

    // No face with eye points: one empty entry per face and no decode.
    asked.clear();
    const QList<std::optional<Sharpness::EyeMeasure>> blind
        = Sharpness::measureEyes({ found(rect, {}, {}), found(rect, {}, {}) }, base, [&](int size) {
              asked.append(size);
              return large;
          });
    EXPECT_EQ(blind.size(), 2);
    EXPECT_FALSE(blind[0] || blind[1]);
    EXPECT_TRUE(asked.isEmpty());
}

// A stop that answers true from its n-th question on gives the measure up there, with no
// result: at once, before the faces are searched for; at the second question, before the larger
// decode that measures their eyes; later, before the tiles. A stop that never answers true
// changes nothing.
TEST(SharpnessFaces, AStopGivesTheMeasureUpAtItsNextStep)
{
    auto detector = std::make_shared<SharpnessFakeDetector>();
    detector->baseWidth = 400;
    detector->faces = { openFace({ 100, 100, 100, 100 }) };
    const InstalledDetector installed(detector);
    int landmarks = 0;
    detector->landmarksHook = [&landmarks](const QImage &) { ++landmarks; };
    const QImage base = BurstTest::greyNoise(400, 300, 11);
    const QImage large = BurstTest::greyNoise(1600, 1200, 11);
    int decodes = 0;
    const Sharpness::Loader loader = [&](int) {
        ++decodes;
        return large;
    };

    const std::optional<SharpResult> whole = Sharpness::measureImage(base, loader);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(whole->face);
    EXPECT_EQ(decodes, 1);

    int asked = 0;
    decodes = 0;
    const std::optional<SharpResult> unstopped = Sharpness::measureImage(base, loader, [&] {
        ++asked;
        return false;
    });
    ASSERT_TRUE(unstopped);
    EXPECT_EQ(unstopped->best, whole->best);
    EXPECT_EQ(unstopped->face, whole->face);
    EXPECT_EQ(decodes, 1);
    const int questions = asked;
    ASSERT_GE(questions, 3);

    for (int n = 1; n <= questions; ++n) {
        SCOPED_TRACE(n);
        asked = 0;
        decodes = 0;
        landmarks = 0;
        const std::optional<SharpResult> result
            = Sharpness::measureImage(base, loader, [&] { return ++asked >= n; });
        EXPECT_FALSE(result);
        if (n == 1)
            EXPECT_EQ(landmarks, 0) << "no face searched for";
        else
            EXPECT_GT(landmarks, 0);
        if (n <= 2) {
            EXPECT_EQ(decodes, 0) << "no larger decode";
        }
    }
}

TEST(SharpnessFaces, ThrowingDetectorOrLoaderLeavesTheGateUsable)
{
    auto detector = std::make_shared<SharpnessFakeDetector>();
    detector->baseWidth = 400;
    detector->faces = { openFace({ 100, 100, 100, 100 }) };
    const InstalledDetector installed(detector);
    const QImage base = BurstTest::greyNoise(400, 300, 11);
    const QList<Sharpness::FoundFace> faces = Sharpness::findFaces(base, 3, 0.0015, 0.3, 0.5f);
    ASSERT_EQ(faces.size(), 1);

    const QImage large = BurstTest::greyNoise(1600, 1200, 11);
    detector->landmarksHook = [](const QImage &) { throw std::runtime_error("landmarks failed"); };
    for (int i = 0; i < 3; ++i) {
        const auto entries = Sharpness::measureEyes(faces, base, [&](int) { return large; });
        ASSERT_EQ(entries.size(), 1);
    }
    detector->landmarksHook = {};
    for (int i = 0; i < 3; ++i) {
        const auto entries
            = Sharpness::measureEyes(faces, base, [](int) -> QImage { throw std::bad_alloc(); });
        ASSERT_EQ(entries.size(), 1);
        EXPECT_FALSE(entries[0]);
    }
    // Both places are free again.
    ASSERT_TRUE(Sharpness::eyeGate().try_acquire());
    ASSERT_TRUE(Sharpness::eyeGate().try_acquire());
    EXPECT_FALSE(Sharpness::eyeGate().try_acquire());
    Sharpness::eyeGate().release(2);

    // A detector that throws while finding faces finds none.
    struct Throwing final : SharpnessFakeDetector
    {
        QList<DetectedFace> detect(const QImage &) const override
        {
            throw std::runtime_error("no");
        }
    };
    const InstalledDetector throwing(std::make_shared<Throwing>());
    EXPECT_TRUE(Sharpness::findFaces(base, 3, 0.0015, 0.3, 0.5f).isEmpty());
}

TEST(SharpnessFaces, FocusReportTexts)
{
    const TempDir dir;
    auto detector = std::make_shared<SharpnessFakeDetector>();
    const InstalledDetector installed(detector);
    EXPECT_EQ(Sharpness::faceDetail(dir.write(QStringLiteral("broken.jpg"), "not an image"), false),
        QStringLiteral("no se pudo leer"));
    const QString path = dir.filePath(QStringLiteral("texture.png"));
    ASSERT_TRUE(BurstTest::greyNoise(400, 300, 11).save(path));
    detector->baseWidth = 400;
    EXPECT_EQ(Sharpness::faceDetail(path, false), QStringLiteral("sin caras que medir"));
    detector->faces = { Face { { 100, 100, 120, 100 }, 1.0f, {}, {} } };
    EXPECT_EQ(Sharpness::faceDetail(path, false), QStringLiteral("caras sin ojos medibles"));
    const std::optional<SharpResult> eyeless
        = Sharpness::measureImage(BurstTest::greyNoise(400, 300, 11), {});
    ASSERT_TRUE(eyeless);
    EXPECT_FALSE(eyeless->face);
    detector->faces = { openFace({ 100, 100, 120, 100 }) };
    // The larger decode is the file at its own size: 120 px is under 150, so its part of the
    // file is enlarged for the measure, and the line says so.
    EXPECT_TRUE(Sharpness::faceDetail(path, false)
                    .startsWith(QStringLiteral("cara en x=40 % · ancho 120 px (ampliada ×1,25)")));
    // Under 80 px there is no measure, so no line.
    detector->faces = { openFace({ 100, 100, 79, 79 }) };
    EXPECT_EQ(Sharpness::faceDetail(path, false), QStringLiteral("sin caras que medir"));
    // A face measured at its own size gives one line per face.
    detector->faces = { openFace({ 100, 50, 200, 200 }) };
    const QString detail = Sharpness::faceDetail(path, false);
    EXPECT_TRUE(detail.startsWith(QStringLiteral("cara en x=50 % · ancho 200 px · ojo A ")))
        << qPrintable(detail);
}
