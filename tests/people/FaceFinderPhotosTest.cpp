// The face finder on real photos: no face in photos without people (plants, landscapes,
// buildings and animals of Debian's desktop backgrounds and OpenCV's sample images, which
// tools/deps.sh installs), the faces the shared sample photos show, and one face for each of two
// copies of a portrait.

#include "support/PhotosWithoutPeople.h"
#include "support/TempDir.h"

#include "people/FaceDetection.h"

#include <QFileInfo>
#include <QPainter>
#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

#define REQUIRE_FACES()                                                                            \
    if (!FaceDetection::available())                                                               \
        GTEST_SKIP() << "no face models beside the tests (tools/deps.sh could not fetch them)";

std::string describe(const QList<QRectF> &faces)
{
    std::string text = "found";
    for (const QRectF &face : faces)
        text += " " + std::to_string(int(face.width())) + " x " + std::to_string(int(face.height()))
            + " at " + std::to_string(int(face.x())) + ", " + std::to_string(int(face.y()));
    return text;
}

TEST(FaceFinderPhotos, findNoFaceInPhotosWithoutPeople)
{
    REQUIRE_FACES();
    const QStringList missing = missingPhotosWithoutPeople();
    if (!missing.isEmpty())
        GTEST_SKIP() << "photos missing (tools/deps.sh installs their packages): "
                     << missing.join(QStringLiteral(", ")).toStdString();
    // The photos side by side, as the face pass takes them.
    const QList<DescribedPhoto> photos(
        std::begin(kPhotosWithoutPeople), std::end(kPhotosWithoutPeople));
    const QList<std::optional<QList<QRectF>>> found = QtConcurrent::blockingMapped(
        photos, [](const DescribedPhoto &photo) -> std::optional<QList<QRectF>> {
            const QImage image
                = FaceDetection::analysisImage(QString::fromLatin1(photo.path), false);
            if (image.isNull())
                return std::nullopt;
            return FaceDetection::findFaces(image);
        });
    for (qsizetype i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(std::string(photos[i].path) + ": " + photos[i].shows);
        ASSERT_TRUE(found[i]) << "unreadable";
        EXPECT_EQ(found[i]->size(), 0) << describe(*found[i]);
    }
}

TEST(FaceFinderPhotos, findTheFacesTheSamplePhotosShow)
{
    REQUIRE_FACES();
    struct Sample
    {
        const char *file;
        int faces; // the faces found
        int records; // those 48 pixels wide or more, which become face records
    };
    const Sample samples[] = {
        { "astronaut.jpg", 1, 1 },
        { "astronaut-1024.jpg", 1, 1 },
        { "astronaut-blurred.jpg", 1, 1 },
        { "astronaut-mirrored.jpg", 1, 1 },
        { "astronaut-small-dark.jpg", 1, 0 }, // 45 pixels wide
        { "cameraman.jpg", 1, 1 },
        { "portrait-orange.jpg", 1, 0 }, // 38 pixels wide
        // The bride, the groom and the man beside them, 24 to 26 pixels wide; the photographer at
        // the left edge hides his face behind his camera.
        { "couple.jpg", 3, 0 },
        // The man in the cap, the woman in the red hood and the woman in profile, half hidden by
        // her hair (49 pixels wide). Not found: the man in the red shirt, his face in shadow under
        // the smoke and turned down, 32 pixels wide (0.69 in the picture, 0.38 in its mirror
        // image), and the woman behind the profile, of whom only the forehead shows.
        { "party.jpg", 3, 1 },
    };
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.file);
        const QString path = fixturePath(QStringLiteral("faces/") + QLatin1String(sample.file));
        const QImage image = FaceDetection::analysisImage(path, false);
        ASSERT_FALSE(image.isNull());
        const QList<QRectF> faces = FaceDetection::findFaces(image);
        EXPECT_EQ(faces.size(), sample.faces) << describe(faces);
        EXPECT_EQ(FaceDetection::detectFaces(path, false)->size(), sample.records);
    }
}

// A picture of two copies of one portrait side by side, the smaller one at the top, middle or
// bottom of the larger one's height, on grey: one face in each copy and no other (the hair above
// the smaller face of 1200 and 480 pixels, bottom, had been a third face, 65 pixels wide).
TEST(FaceFinderPhotos, findOneFaceInEachOfTwoCopiesOfAPortrait)
{
    REQUIRE_FACES();
    const QImage portrait = QImage(fixturePath(QStringLiteral("faces/astronaut.jpg")))
                                .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(portrait.isNull());
    struct Copies
    {
        int large;
        int small;
        double place; // the small copy's top, as a share of the room below the large one's top
    };
    const Copies cases[]
        = { { 1200, 480, 1 }, { 1200, 480, 0 }, { 1000, 400, 0.5 }, { 800, 320, 1 } };
    for (const Copies &c : cases) {
        SCOPED_TRACE(std::to_string(c.large) + " and " + std::to_string(c.small) + " at "
            + std::to_string(c.place));
        const QRect large(0, 0, c.large, c.large);
        const QRect small(c.large + 30, int(c.place * (c.large - c.small)), c.small, c.small);
        QImage picture(small.right() + 31, c.large, QImage::Format_RGB32);
        picture.fill(QColor(128, 128, 128));
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(large, portrait);
            painter.drawImage(small, portrait);
        }
        const QList<QRectF> faces = FaceDetection::findFaces(picture);
        ASSERT_EQ(faces.size(), 2) << describe(faces);
        const auto inCopy = [&](const QRect &copy) {
            return std::count_if(faces.begin(), faces.end(),
                [&](const QRectF &face) { return QRectF(copy).contains(face.center()); });
        };
        EXPECT_EQ(inCopy(large), 1);
        EXPECT_EQ(inCopy(small), 1);
        EXPECT_EQ(FaceDetection::facesIn(picture).size(), 2);
    }
}

#undef REQUIRE_FACES

} // namespace
