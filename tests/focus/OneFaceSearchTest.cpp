// One face search for every face finder: the sharpness pass (and the close-ups and face
// stepping that share its finder) and the people pass find the same faces in the same photos,
// from the files as each reads them, and none in photos without people.

#include "support/PhotosWithoutPeople.h"
#include "support/TempDir.h"

#include "focus/FaceFinder.h"
#include "focus/Sharpness.h"
#include "people/FaceDetection.h"
#include "platform/vision/FaceDetector.h"

#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

#define REQUIRE_SHARED_FACE_MODELS()                                                               \
    if (!FaceDetection::available())                                                               \
        GTEST_SKIP() << "no face models beside the tests (tools/deps.sh could not fetch them)";

// The limits of the sharpness pass's own face measure (Sharpness::measureImage).
constexpr int kPassFaces = 3;
constexpr double kPassArea = 0.0015;
constexpr double kPassShare = 0.3;
constexpr float kPassConfidence = 0.5f;
// Boxes of one face found by two finders agree within this share of the image's sides.
constexpr double kBoxTolerance = 0.01;

// Face boxes in fractions of their image, as each finder found them.
struct FinderFaces
{
    bool read = false;
    QList<QRectF> people; // the people pass, on its own analysis image
    QList<QRectF> found; // the sharpness pass's finder, every face it finds
    QList<QRectF> measured; // those the sharpness pass measures
    qsizetype spots = 0; // face stepping
};

QRectF fractionOf(const QRectF &box, const QImage &image)
{
    return { box.x() / image.width(), box.y() / image.height(), box.width() / image.width(),
        box.height() / image.height() };
}

FinderFaces finderFacesOf(const QString &path)
{
    FinderFaces faces;
    const QImage peopleImage = FaceDetection::analysisImage(path, false);
    const QImage passImage = Sharpness::analysisImage(path, false);
    if (peopleImage.isNull() || passImage.isNull())
        return faces;
    faces.read = true;
    for (const QRectF &box : FaceDetection::findFaces(peopleImage))
        faces.people.append(fractionOf(box, peopleImage));
    for (const Sharpness::FoundFace &face : Sharpness::findFaces(passImage, 100, 0, 0, 0))
        faces.found.append(fractionOf(face.rect, passImage));
    for (const Sharpness::FoundFace &face :
        Sharpness::findFaces(passImage, kPassFaces, kPassArea, kPassShare, kPassConfidence))
        faces.measured.append(fractionOf(face.rect, passImage));
    faces.spots = FaceFinder::detect(passImage).size();
    return faces;
}

bool sameBox(const QRectF &a, const QRectF &b)
{
    return std::abs(a.left() - b.left()) <= kBoxTolerance
        && std::abs(a.top() - b.top()) <= kBoxTolerance
        && std::abs(a.right() - b.right()) <= kBoxTolerance
        && std::abs(a.bottom() - b.bottom()) <= kBoxTolerance;
}

// Whether every box of `some` is one of `all`.
bool among(const QList<QRectF> &some, const QList<QRectF> &all)
{
    return std::all_of(some.begin(), some.end(), [&all](const QRectF &box) {
        return std::any_of(
            all.begin(), all.end(), [&box](const QRectF &other) { return sameBox(box, other); });
    });
}

std::string describeBoxes(const QList<QRectF> &boxes)
{
    std::string text;
    for (const QRectF &box : boxes) {
        text += " [" + std::to_string(box.x()) + ", " + std::to_string(box.y()) + ", "
            + std::to_string(box.width()) + ", " + std::to_string(box.height()) + "]";
    }
    return text.empty() ? std::string(" none") : text;
}

std::string describeFinders(const FinderFaces &faces)
{
    return "people" + describeBoxes(faces.people) + "; sharpness" + describeBoxes(faces.found)
        + "; measured" + describeBoxes(faces.measured) + "; spots " + std::to_string(faces.spots);
}

TEST(OneFaceSearch, TheSharpnessPassFindsTheFaceOfTheSmallAstronaut)
{
    REQUIRE_SHARED_FACE_MODELS();
    // 512 x 512, the face about 90 pixels wide: the finder of the pass takes it, with its eyes,
    // where the people pass finds it.
    const QString path = fixturePath(QStringLiteral("faces/astronaut.jpg"));
    const QImage image = Sharpness::analysisImage(path, false);
    ASSERT_EQ(image.size(), QSize(512, 512));
    const QList<Sharpness::FoundFace> faces
        = Sharpness::findFaces(image, kPassFaces, kPassArea, kPassShare, kPassConfidence);
    ASSERT_EQ(faces.size(), 1);
    EXPECT_EQ(faces.first().eyeA.size(), 6);
    EXPECT_EQ(faces.first().eyeB.size(), 6);
    // The people pass's face, at the same place.
    const QList<QRectF> people
        = FaceDetection::findFaces(FaceDetection::analysisImage(path, false));
    ASSERT_EQ(people.size(), 1);
    EXPECT_TRUE(sameBox(fractionOf(people.first(), image), fractionOf(faces.first().rect, image)));
}

TEST(OneFaceSearch, TheSharpnessAndPeoplePassesFindTheSameFacesInTheSamplePhotos)
{
    REQUIRE_SHARED_FACE_MODELS();
    const char *const samples[] = { "astronaut.jpg", "astronaut-1024.jpg", "astronaut-blurred.jpg",
        "astronaut-mirrored.jpg", "astronaut-small-dark.jpg", "cameraman.jpg", "couple.jpg",
        "party.jpg", "portrait-orange.jpg" };
    const QList<const char *> list(std::begin(samples), std::end(samples));
    const QList<FinderFaces> found = QtConcurrent::blockingMapped(list, [](const char *file) {
        return finderFacesOf(fixturePath(QStringLiteral("faces/") + QLatin1String(file)));
    });
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i]);
        const FinderFaces &faces = found[i];
        ASSERT_TRUE(faces.read);
        EXPECT_FALSE(faces.people.isEmpty()) << describeFinders(faces);
        EXPECT_EQ(faces.found.size(), faces.people.size()) << describeFinders(faces);
        EXPECT_TRUE(among(faces.found, faces.people)) << describeFinders(faces);
        EXPECT_TRUE(among(faces.people, faces.found)) << describeFinders(faces);
        // The faces the pass measures are some of them, and so are those of face stepping.
        EXPECT_TRUE(among(faces.measured, faces.people)) << describeFinders(faces);
        EXPECT_EQ(faces.spots, faces.people.size()) << describeFinders(faces);
    }
}

TEST(OneFaceSearch, NeitherPassFindsAFaceInPhotosWithoutPeople)
{
    REQUIRE_SHARED_FACE_MODELS();
    const QStringList missing = missingPhotosWithoutPeople();
    if (!missing.isEmpty())
        GTEST_SKIP() << "photos missing (tools/deps.sh installs their packages): "
                     << missing.join(QStringLiteral(", ")).toStdString();
    const QList<DescribedPhoto> photos(
        std::begin(kPhotosWithoutPeople), std::end(kPhotosWithoutPeople));
    const QList<FinderFaces> found = QtConcurrent::blockingMapped(photos,
        [](const DescribedPhoto &photo) { return finderFacesOf(QString::fromLatin1(photo.path)); });
    for (qsizetype i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(std::string(photos[i].path) + ": " + photos[i].shows);
        ASSERT_TRUE(found[i].read) << "unreadable";
        EXPECT_TRUE(found[i].people.isEmpty()) << describeFinders(found[i]);
        EXPECT_TRUE(found[i].found.isEmpty()) << describeFinders(found[i]);
        EXPECT_EQ(found[i].spots, 0) << describeFinders(found[i]);
    }
}

#undef REQUIRE_SHARED_FACE_MODELS

} // namespace
