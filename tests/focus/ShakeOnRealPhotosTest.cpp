// Camera shake and defocus on real-size frames: bursts made from real photographs scaled to
// 4000 pixels wide, some frames left sharp and the others defocused (a Gaussian) or shaken (a
// straight motion kernel at several angles), measured by the sharpness pass's own file measure
// and grouped as a burst. Every defocused or shaken frame is "Desenfocada o movida", every sharp
// one stays "Nítida"; frames on their own are judged by their own measure, on scenes of high
// contrast and on soft ones; and a face shaken across its eyes is no longer "Ojos nítidos".

#include "BurstTestSupport.h"

#include "focus/FocusState.h"
#include "focus/Sharpness.h"
#include "focus/SharpnessPass.h"
#include "model/Photo.h"
#include "platform/vision/FaceDetector.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QImage>
#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

// One weight of a two-dimensional kernel, `dx`, `dy` away from the pixel it is added to.
struct ShakeTap
{
    int dx;
    int dy;
    float weight;
};

// How the camera moved along a shake: at one speed (a box), or slowing at both ends (a
// Gaussian of a quarter of the length, reaching a length either side).
enum class ShakeProfile { box, gaussian };

// A straight shake `length` pixels long at `degrees` (counter-clockwise from the x axis): the
// line sampled finely, each sample weighted by the profile and spread over its four nearest
// pixels.
std::vector<ShakeTap> shakeKernel(double length, double degrees, ShakeProfile profile)
{
    const bool gaussian = profile == ShakeProfile::gaussian;
    const double reach = gaussian ? length : length / 2;
    const int radius = int(std::ceil(reach)) + 2;
    const int side = 2 * radius + 1;
    std::vector<double> grid(size_t(side * side), 0.0);
    const double c = std::cos(degrees * M_PI / 180);
    const double s = -std::sin(degrees * M_PI / 180);
    const int steps = std::max(2, int(reach * 16));
    const double sigma = length / 4;
    for (int i = 0; i <= steps; ++i) {
        const double t = -reach + 2 * reach * i / steps;
        const double weight = gaussian ? std::exp(-t * t / (2 * sigma * sigma)) : 1.0;
        const double x = t * c;
        const double y = t * s;
        const int x0 = int(std::floor(x));
        const int y0 = int(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        grid[size_t((y0 + radius) * side + x0 + radius)] += weight * (1 - fx) * (1 - fy);
        grid[size_t((y0 + radius) * side + x0 + 1 + radius)] += weight * fx * (1 - fy);
        grid[size_t((y0 + 1 + radius) * side + x0 + radius)] += weight * (1 - fx) * fy;
        grid[size_t((y0 + 1 + radius) * side + x0 + 1 + radius)] += weight * fx * fy;
    }
    const double sum = std::accumulate(grid.begin(), grid.end(), 0.0);
    std::vector<ShakeTap> taps;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (grid[size_t(y * side + x)] > 1e-6)
                taps.push_back({ x - radius, y - radius, float(grid[size_t(y * side + x)] / sum) });
    return taps;
}

// The image through a two-dimensional kernel, edges extended, rows in parallel.
QImage convolvedWith(const QImage &image, const std::vector<ShakeTap> &taps)
{
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage result(source.size(), QImage::Format_RGB32);
    const int w = source.width();
    const int h = source.height();
    std::vector<int> rows(static_cast<size_t>(h));
    std::iota(rows.begin(), rows.end(), 0);
    QtConcurrent::blockingMap(rows, [&](int y) {
        std::vector<float> sums(size_t(w) * 3, 0.0f);
        for (const ShakeTap &tap : taps) {
            const auto *line = reinterpret_cast<const QRgb *>(
                source.constScanLine(std::clamp(y + tap.dy, 0, h - 1)));
            for (int x = 0; x < w; ++x) {
                const QRgb pixel = line[std::clamp(x + tap.dx, 0, w - 1)];
                sums[size_t(3 * x)] += tap.weight * float(qRed(pixel));
                sums[size_t(3 * x + 1)] += tap.weight * float(qGreen(pixel));
                sums[size_t(3 * x + 2)] += tap.weight * float(qBlue(pixel));
            }
        }
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = qRgb(int(sums[size_t(3 * x)] + 0.5f), int(sums[size_t(3 * x + 1)] + 0.5f),
                int(sums[size_t(3 * x + 2)] + 0.5f));
    });
    return result;
}

// A Gaussian defocus of `sigma` pixels, through the same convolution in two one-line passes.
QImage defocused(const QImage &image, double sigma)
{
    const int radius = int(std::ceil(3 * sigma));
    std::vector<ShakeTap> across;
    std::vector<ShakeTap> down;
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += std::exp(-double(i * i) / (2 * sigma * sigma));
    for (int i = -radius; i <= radius; ++i) {
        const float weight = float(std::exp(-double(i * i) / (2 * sigma * sigma)) / sum);
        across.push_back({ i, 0, weight });
        down.push_back({ 0, i, weight });
    }
    return convolvedWith(convolvedWith(image, across), down);
}

// How a frame of a scene is spoilt: none (sharp), a Gaussian of `amount` / 2 (a defocus
// `amount` pixels across), or a shake `amount` pixels long at `degrees`.
struct Spoil
{
    enum Kind { sharp, defocus, shake } kind = sharp;
    double amount = 0;
    double degrees = 0;
    ShakeProfile profile = ShakeProfile::box;
};

QImage spoilt(const QImage &image, const Spoil &spoil)
{
    switch (spoil.kind) {
    case Spoil::defocus:
        return defocused(image, spoil.amount / 2);
    case Spoil::shake:
        return convolvedWith(image, shakeKernel(spoil.amount, spoil.degrees, spoil.profile));
    case Spoil::sharp:
        break;
    }
    return image;
}

QString spoilDescription(const Spoil &spoil)
{
    switch (spoil.kind) {
    case Spoil::defocus:
        return QStringLiteral("defocus %1 px").arg(spoil.amount);
    case Spoil::shake:
        return QStringLiteral("%1 shake %2 px at %3°")
            .arg(spoil.profile == ShakeProfile::gaussian ? QStringLiteral("gaussian")
                                                         : QStringLiteral("box"))
            .arg(spoil.amount)
            .arg(spoil.degrees);
    case Spoil::sharp:
        break;
    }
    return QStringLiteral("sharp");
}

// A real photograph scaled to 4000 pixels wide.
QImage realSizeScene(const QString &path)
{
    const QImage image(path);
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32)
        .scaledToWidth(4000, Qt::SmoothTransformation);
}

struct ShakeScene
{
    const char *path;
    const char *what;
};

// Photographs of the wallpaper packages tools/deps.sh installs.
const ShakeScene kShakeScenes[] = {
    { "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg", "a nuthatch on a tree trunk" },
    { "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg",
        "a painting's brush strokes" },
    { "/usr/share/wallpapers/BytheWater/contents/images/2560x1600.jpg", "a jetty by a lake" },
};

// The frames of each scene's burst after the three sharp ones.
const Spoil kSpoilt[] = {
    { Spoil::defocus, 8, 0 },
    { Spoil::shake, 8, 0 },
    { Spoil::shake, 10, 90 },
    { Spoil::shake, 12, 135 },
    { Spoil::shake, 16, 30 },
};

} // namespace

TEST(ShakeOnRealPhotos, DefocusedAndShakenFramesOfABurstAreBlurredAndSharpOnesStaySharp)
{
    BurstTest::StateFixture fixture;
    const TempDir dir;
    int scenes = 0;
    for (const ShakeScene &scene : kShakeScenes) {
        SCOPED_TRACE(scene.what);
        const QImage base = realSizeScene(QString::fromLatin1(scene.path));
        if (base.isNull())
            continue;
        ++scenes;
        // The burst: three sharp frames (saved at three qualities, so that they differ a little
        // as frames do), then the spoilt ones, 0.2 seconds apart.
        AppState::PhotoList photos;
        QList<Spoil> spoils;
        for (int i = 0; i < 3; ++i)
            spoils.append(Spoil {});
        for (const Spoil &spoil : kSpoilt)
            spoils.append(spoil);
        for (qsizetype i = 0; i < spoils.size(); ++i) {
            SCOPED_TRACE(spoilDescription(spoils.at(i)).toStdString());
            const QString path = dir.filePath(QStringLiteral("scene%1_%2.jpg").arg(scenes).arg(i));
            ASSERT_TRUE(
                spoilt(base, spoils.at(i)).save(path, "JPEG", i < 3 ? int(92 - 2 * i) : 92));
            const std::optional<SharpResult> result = SharpnessPass::measureFile(path, false);
            ASSERT_TRUE(result);
            ASSERT_FALSE(result->face) << "no face in the scenes";
            std::shared_ptr<Photo> photo
                = BurstTest::frame(QFileInfo(path).fileName(), BurstTest::at(0.2 * double(i)));
            result->applyTo(*photo);
            photos.append(photo);
        }
        fixture.show(photos);
        fixture.state.focus().detectBursts();
        for (qsizetype i = 0; i < spoils.size(); ++i) {
            const Photo &photo = *photos.at(i);
            SCOPED_TRACE(spoilDescription(spoils.at(i)).toStdString() + " scored "
                + std::to_string(*photo.sharpness()));
            ASSERT_EQ(photo.burstCount(), spoils.size());
            if (spoils.at(i).kind == Spoil::sharp) {
                EXPECT_EQ(photo.sharpnessVerdict(), 3);
                EXPECT_TRUE(photo.sharpnessCaption()->startsWith(QStringLiteral("Nítida · ")));
            } else {
                EXPECT_EQ(photo.sharpnessVerdict(), 1);
                EXPECT_TRUE(photo.sharpnessCaption()->startsWith(
                    QStringLiteral("Desenfocada o movida · ")));
            }
        }
    }
    if (scenes == 0)
        GTEST_SKIP() << "none of the wallpaper packages is installed (tools/deps.sh)";
}

TEST(ShakeOnRealPhotos, AShakenFrameOnItsOwnIsBlurred)
{
    // Outside a burst only the frame's own measure judges it: this shake of the nuthatch scored
    // "Poco nítida" by its detail alone, which stays crisp across the shake.
    const QImage base
        = realSizeScene(QStringLiteral("/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg"));
    if (base.isNull())
        GTEST_SKIP() << "lomiri-wallpapers is not installed (tools/deps.sh)";
    const TempDir dir;
    const Spoil spoils[] = { { Spoil::shake, 10, 30 } };
    int index = 0;
    for (const Spoil &spoil : spoils) {
        SCOPED_TRACE(spoilDescription(spoil).toStdString());
        const QString path = dir.filePath(QStringLiteral("alone%1.jpg").arg(index++));
        ASSERT_TRUE(spoilt(base, spoil).save(path, "JPEG", 92));
        const std::optional<SharpResult> result = SharpnessPass::measureFile(path, false);
        ASSERT_TRUE(result);
        std::shared_ptr<Photo> photo = BurstTest::frame(QFileInfo(path).fileName(), std::nullopt);
        result->applyTo(*photo);
        SCOPED_TRACE(result->best);
        EXPECT_EQ(photo->sharpnessVerdict(), 1);
    }
}

TEST(ShakeOnRealPhotos, AShakenFaceIsNotSharpEyes)
{
    if (!FaceDetector::shared()->available())
        GTEST_SKIP() << "no face models beside the tests (tools/deps.sh could not fetch them)";
    const QString fixture = QStringLiteral(KAVLO_FIXTURES_DIR "/faces/astronaut-1024.jpg");
    const QImage face(fixture);
    ASSERT_FALSE(face.isNull());
    const TempDir dir;
    const Spoil spoils[] = { {}, { Spoil::shake, 10, 30 }, { Spoil::shake, 10, 90 },
        { Spoil::shake, 10, 135 }, { Spoil::shake, 12, 160 }, { Spoil::shake, 10, 0 },
        { Spoil::shake, 10, 45 }, { Spoil::shake, 10, 0, ShakeProfile::gaussian },
        { Spoil::shake, 10, 45, ShakeProfile::gaussian },
        { Spoil::shake, 10, 90, ShakeProfile::gaussian },
        { Spoil::shake, 10, 135, ShakeProfile::gaussian } };
    int index = 0;
    for (const Spoil &spoil : spoils) {
        SCOPED_TRACE(spoilDescription(spoil).toStdString());
        const QString path = dir.filePath(QStringLiteral("face%1.jpg").arg(index++));
        ASSERT_TRUE(spoilt(face, spoil).save(path, "JPEG", 95));
        const std::optional<SharpResult> result = SharpnessPass::measureFile(path, false);
        ASSERT_TRUE(result);
        ASSERT_TRUE(result->face) << "the astronaut's eyes are measured";
        std::shared_ptr<Photo> photo = BurstTest::frame(QFileInfo(path).fileName(), std::nullopt);
        result->applyTo(*photo);
        SCOPED_TRACE(*result->face);
        if (spoil.kind == Spoil::sharp) {
            EXPECT_EQ(photo->sharpnessVerdict(), 3);
            EXPECT_TRUE(photo->sharpnessCaption()->startsWith(QStringLiteral("Ojos nítidos · ")));
        } else {
            EXPECT_NE(photo->sharpnessVerdict(), 3);
            EXPECT_TRUE(
                photo->sharpnessCaption()->startsWith(QStringLiteral("Ojos desenfocados · ")));
        }
    }
}

TEST(ShakeOnRealPhotos, ShakenFramesOnTheirOwnAreBlurredOnHighContrastScenes)
{
    // No burst to compare with: the frame's own tiles agree on the shake's direction while their
    // detail across it keeps the tile score of a sharp frame. Each scene's sharp frame stays
    // "Nítida".
    struct SingleFrame
    {
        const char *path;
        const char *what;
        QList<Spoil> spoils;
    };
    const SingleFrame frames[] = {
        { "/usr/share/wallpapers/Path/contents/images/2560x1600.jpg", "a path through a forest",
            { {}, { Spoil::shake, 8, 0 }, { Spoil::shake, 25, 0 } } },
        { "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg", "autumn trees",
            { {}, { Spoil::shake, 8, 45 }, { Spoil::shake, 8, 20, ShakeProfile::gaussian } } },
        { "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg",
            "a painting's brush strokes",
            { {}, { Spoil::shake, 8, 90 }, { Spoil::shake, 16, 60 } } },
        { "/usr/share/wallpapers/BytheWater/contents/images/2560x1600.jpg", "a jetty by a lake",
            { {}, { Spoil::shake, 10, 30 } } },
    };
    const TempDir dir;
    int scenes = 0;
    int index = 0;
    for (const SingleFrame &frame : frames) {
        SCOPED_TRACE(frame.what);
        const QImage base = realSizeScene(QString::fromLatin1(frame.path));
        if (base.isNull())
            continue;
        ++scenes;
        for (const Spoil &spoil : frame.spoils) {
            SCOPED_TRACE(spoilDescription(spoil).toStdString());
            const QString path = dir.filePath(QStringLiteral("single%1.jpg").arg(index++));
            ASSERT_TRUE(spoilt(base, spoil).save(path, "JPEG", 92));
            const std::optional<SharpResult> result = SharpnessPass::measureFile(path, false);
            ASSERT_TRUE(result);
            ASSERT_FALSE(result->face) << "no face in the scenes";
            std::shared_ptr<Photo> photo
                = BurstTest::frame(QFileInfo(path).fileName(), std::nullopt);
            result->applyTo(*photo);
            SCOPED_TRACE(result->best);
            EXPECT_EQ(photo->sharpnessVerdict(), spoil.kind == Spoil::sharp ? 3 : 1);
        }
    }
    if (scenes == 0)
        GTEST_SKIP() << "none of the wallpaper packages is installed (tools/deps.sh)";
}

TEST(ShakeOnRealPhotos, TheSmallAstronautsFaceIsMeasuredAndItsShakesCaught)
{
    // A face about 90 pixels wide in a 512-pixel file: no larger decode brings it to the eye
    // measure's width, so its part of the image is enlarged for the measure.
    if (!FaceDetector::shared()->available())
        GTEST_SKIP() << "no face models beside the tests (tools/deps.sh could not fetch them)";
    const QImage face(QStringLiteral(KAVLO_FIXTURES_DIR "/faces/astronaut.jpg"));
    ASSERT_FALSE(face.isNull());
    const TempDir dir;
    const Spoil spoils[] = { {}, { Spoil::shake, 5, 0 }, { Spoil::shake, 5, 90 },
        { Spoil::shake, 5, 45, ShakeProfile::gaussian },
        { Spoil::shake, 5, 135, ShakeProfile::gaussian }, { Spoil::defocus, 3 } };
    int index = 0;
    for (const Spoil &spoil : spoils) {
        SCOPED_TRACE(spoilDescription(spoil).toStdString());
        const QString path = dir.filePath(QStringLiteral("small%1.jpg").arg(index++));
        ASSERT_TRUE(spoilt(face, spoil).save(path, "JPEG", 95));
        const std::optional<SharpResult> result = SharpnessPass::measureFile(path, false);
        ASSERT_TRUE(result);
        ASSERT_TRUE(result->face) << "the sharpness pass measures the astronaut's eyes";
        std::shared_ptr<Photo> photo = BurstTest::frame(QFileInfo(path).fileName(), std::nullopt);
        result->applyTo(*photo);
        SCOPED_TRACE(*result->face);
        if (spoil.kind == Spoil::sharp) {
            EXPECT_EQ(photo->sharpnessVerdict(), 3);
            EXPECT_TRUE(photo->sharpnessCaption()->startsWith(QStringLiteral("Ojos nítidos · ")));
            EXPECT_TRUE(Sharpness::faceDetail(path, false).contains(QStringLiteral("(ampliada ×")));
        } else {
            EXPECT_TRUE(
                photo->sharpnessCaption()->startsWith(QStringLiteral("Ojos desenfocados · ")));
        }
    }
}

TEST(ShakeOnRealPhotos, ShakenFramesOnTheirOwnAreBlurredOnSoftScenes)
{
    // Soft, low-contrast or finely textured scenes, no burst: the sharpest tiles of a pier's
    // boards or a row of treetops have their edges mostly one way, so that a shake along them
    // leaves those tiles as they were, and the frame's detail across the shake kept a sharp
    // frame's tile score. The tiles with detail along the shake show it. A slow shake (the
    // Gaussian profile) of a soft scene kept a sharp frame's share of crispness along it, yet is
    // barely crisp along it at all, even where nothing in the scene is crisp (the meadow, the
    // water, the treetops in haze). Each scene is scaled once; its sharp frame stays "Nítida".
    struct SoftScene
    {
        const char *path;
        const char *what;
        QList<Spoil> spoils;
    };
    const SoftScene scenes[] = {
        { "/usr/share/wallpapers/ColdRipple/contents/images/2560x1600.jpg",
            "a pier's boards in fog",
            { {}, { Spoil::shake, 8, 30 }, { Spoil::shake, 8, 0, ShakeProfile::gaussian } } },
        { "/usr/share/backgrounds/mate/nature/TwoWings.jpg", "seeds against a soft background",
            { {}, { Spoil::shake, 8, 30 }, { Spoil::shake, 8, 45, ShakeProfile::gaussian },
                { Spoil::shake, 8, 135, ShakeProfile::gaussian } } },
        { "/usr/share/wallpapers/OneStandsOut/contents/images/2560x1600.jpg", "treetops",
            { {}, { Spoil::shake, 8, 135 }, { Spoil::shake, 8, 120 },
                { Spoil::shake, 8, 90, ShakeProfile::gaussian },
                { Spoil::shake, 8, 20, ShakeProfile::gaussian } } },
        { "/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg", "cups on a table",
            { {}, { Spoil::shake, 8, 170 }, { Spoil::shake, 8, 0, ShakeProfile::gaussian },
                { Spoil::shake, 8, 20, ShakeProfile::gaussian } } },
        { "/usr/share/wallpapers/FallenLeaf/contents/images/2560x1600.jpg", "a fallen leaf",
            { {}, { Spoil::shake, 8, 90 }, { Spoil::shake, 8, 30 },
                { Spoil::shake, 8, 20, ShakeProfile::gaussian } } },
        { "/usr/share/backgrounds/mate/nature/Wood.jpg", "weathered boards, most out of focus",
            { {}, { Spoil::shake, 8, 20, ShakeProfile::gaussian },
                { Spoil::shake, 8, 90, ShakeProfile::gaussian } } },
        { "/usr/share/backgrounds/mate/nature/LadyBird.jpg", "a ladybird on a soft meadow",
            { {}, { Spoil::shake, 8, 20, ShakeProfile::gaussian },
                { Spoil::shake, 8, 90, ShakeProfile::gaussian },
                { Spoil::shake, 8, 135, ShakeProfile::gaussian } } },
        { "/usr/share/backgrounds/mate/nature/Aqua.jpg", "a drop splashing in grey water",
            { {}, { Spoil::shake, 8, 135, ShakeProfile::gaussian },
                { Spoil::shake, 8, 90, ShakeProfile::gaussian } } },
    };
    const TempDir dir;
    int measured = 0;
    int index = 0;
    for (const SoftScene &scene : scenes) {
        SCOPED_TRACE(scene.what);
        const QImage base = realSizeScene(QString::fromLatin1(scene.path));
        if (base.isNull())
            continue;
        for (const Spoil &spoil : scene.spoils) {
            SCOPED_TRACE(spoilDescription(spoil).toStdString());
            const QString path = dir.filePath(QStringLiteral("soft%1.jpg").arg(index++));
            ASSERT_TRUE(spoilt(base, spoil).save(path, "JPEG", 92));
            const std::optional<SharpResult> result = SharpnessPass::measureFile(path, false);
            ASSERT_TRUE(result);
            ASSERT_FALSE(result->face) << "no face in the scenes";
            std::shared_ptr<Photo> photo
                = BurstTest::frame(QFileInfo(path).fileName(), std::nullopt);
            result->applyTo(*photo);
            SCOPED_TRACE(result->best);
            ++measured;
            if (spoil.kind == Spoil::sharp) {
                EXPECT_EQ(photo->sharpnessVerdict(), 3);
                EXPECT_TRUE(photo->sharpnessCaption()->startsWith(QStringLiteral("Nítida · ")));
            } else {
                EXPECT_EQ(photo->sharpnessVerdict(), 1);
                EXPECT_TRUE(photo->sharpnessCaption()->startsWith(
                    QStringLiteral("Desenfocada o movida · ")));
            }
        }
    }
    if (measured == 0)
        GTEST_SKIP() << "none of the wallpaper packages is installed (tools/deps.sh)";
}
