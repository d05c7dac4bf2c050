// The faces of the focus measures on real photos, with the bundled face models: the sharpness
// pass, the close-ups of the face panel and face stepping take no leaf, flower, water drop, boat
// or animal of a photo without people for a face (no eyes are judged there), and they still find
// the faces of the shared sample photos, as the people pass does; four workers of the pass, two
// face searches at a time, measure what one worker does.

#include "support/PhotosWithoutPeople.h"
#include "support/TempDir.h"

#include "focus/CloseupCache.h"
#include "focus/FaceCloseup.h"
#include "focus/FaceFinder.h"
#include "focus/Sharpness.h"
#include "focus/SharpnessCache.h"
#include "focus/SharpnessPass.h"
#include "platform/prefs/Preferences.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/ModelFaceDetector.h"

#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <iterator>

namespace {

#define REQUIRE_FACE_MODELS()                                                                      \
    if (!FaceDetector::shared()->available())                                                      \
        GTEST_SKIP() << "no face models beside the tests (tools/deps.sh could not fetch them)";

// What the three face finders of the focus measures make of one picture.
struct FocusFaces
{
    bool read = false;
    std::optional<double> measuredEyes; // the sharpness pass's eye ratio
    QList<FaceCloseup> closeups; // the face panel's close-ups
    qsizetype spots = 0; // the faces of face stepping
};

FocusFaces focusFacesOf(const QString &path)
{
    FocusFaces found;
    const QImage image = Sharpness::analysisImage(path, false);
    if (image.isNull())
        return found;
    found.read = true;
    const Sharpness::Loader loader = Sharpness::fileLoader(path, false);
    if (const std::optional<SharpResult> result = Sharpness::measureImage(image, loader))
        found.measuredEyes = result->face;
    found.closeups = Sharpness::faceCloseups(image, CloseupCache::mostFaces, loader);
    found.spots = FaceFinder::detect(image).size();
    return found;
}

// The captions of the close-ups, at the default sensitivity.
QStringList captions(const QList<FaceCloseup> &closeups)
{
    const TempDir dir;
    const Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    QStringList texts;
    for (const FaceCloseup &closeup : closeups)
        texts.append(closeup.caption(preferences).text);
    return texts;
}

std::string describe(const FocusFaces &found)
{
    std::string text = "eyes ";
    text += found.measuredEyes ? std::to_string(*found.measuredEyes) : std::string("none");
    text += ", close-ups [" + captions(found.closeups).join(QStringLiteral(", ")).toStdString()
        + "]";
    text += ", spots " + std::to_string(found.spots);
    return text;
}

TEST(FacesOnRealPhotos, NoEyesAreJudgedInPhotosWithoutPeople)
{
    REQUIRE_FACE_MODELS();
    const QStringList missing = missingPhotosWithoutPeople();
    if (!missing.isEmpty())
        GTEST_SKIP() << "photos missing (tools/deps.sh installs their packages): "
                     << missing.join(QStringLiteral(", ")).toStdString();
    const QList<DescribedPhoto> photos(
        std::begin(kPhotosWithoutPeople), std::end(kPhotosWithoutPeople));
    const QList<FocusFaces> found = QtConcurrent::blockingMapped(photos,
        [](const DescribedPhoto &photo) { return focusFacesOf(QString::fromLatin1(photo.path)); });
    for (qsizetype i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(std::string(photos[i].path) + ": " + photos[i].shows);
        ASSERT_TRUE(found[i].read) << "unreadable";
        EXPECT_FALSE(found[i].measuredEyes) << describe(found[i]);
        EXPECT_TRUE(found[i].closeups.isEmpty()) << describe(found[i]);
        EXPECT_EQ(found[i].spots, 0) << describe(found[i]);
    }
}

TEST(FacesOnRealPhotos, TheFacesOfTheSamplePhotosAreStillFound)
{
    REQUIRE_FACE_MODELS();
    struct Sample
    {
        const char *file;
        bool measured; // a face wide enough for its eyes to be judged
        int faces; // close-ups and spots alike
    };
    const Sample samples[] = {
        { "astronaut-1024.jpg", true, 1 },
        { "astronaut-blurred.jpg", true, 1 },
        // About 90 px wide in 512: measured on the face's part enlarged.
        { "astronaut.jpg", true, 1 },
        { "astronaut-mirrored.jpg", true, 1 },
        { "astronaut-small-dark.jpg", false, 1 },
        { "cameraman.jpg", false, 1 },
        { "portrait-orange.jpg", false, 1 },
        // The bride, the groom and the man beside them, as the people pass finds them; not the
        // photographer at the left edge, whose face is hidden behind his camera.
        { "couple.jpg", false, 3 },
        // The man in the cap, the woman in the red hood and the woman in profile, half hidden by
        // her hair (weak in the picture, clear in its mirror image); not the man whose face is in
        // shadow under the smoke.
        { "party.jpg", false, 3 },
    };
    const QList<Sample> list(std::begin(samples), std::end(samples));
    const QList<FocusFaces> found = QtConcurrent::blockingMapped(list, [](const Sample &sample) {
        return focusFacesOf(fixturePath(QStringLiteral("faces/") + QLatin1String(sample.file)));
    });
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].file);
        ASSERT_TRUE(found[i].read);
        EXPECT_EQ(found[i].measuredEyes.has_value(), list[i].measured) << describe(found[i]);
        EXPECT_EQ(found[i].closeups.size(), list[i].faces) << describe(found[i]);
        EXPECT_EQ(found[i].spots, list[i].faces) << describe(found[i]);
    }
    // The sharp astronaut's eyes are judged sharp, the blurred one's out of focus.
    EXPECT_TRUE(captions(found[0].closeups).value(0).startsWith(QStringLiteral("Ojos nítidos")));
    EXPECT_TRUE(
        captions(found[1].closeups).value(0).startsWith(QStringLiteral("Ojos desenfocados")));
    // The small astronaut and her mirror image are sharp too.
    EXPECT_TRUE(captions(found[2].closeups).value(0).startsWith(QStringLiteral("Ojos nítidos")));
    EXPECT_TRUE(captions(found[3].closeups).value(0).startsWith(QStringLiteral("Ojos nítidos")));
}

TEST(FacesOnRealPhotos, FourWorkersOnTwoSetsOfNetworksMeasureAsOneWorkerDoes)
{
    REQUIRE_FACE_MODELS();
    const auto detector
        = std::make_shared<const ModelFaceDetector>(FaceDetector::bundledModelFolder());
    ASSERT_TRUE(detector->available());
    FaceDetector::setShared(detector);
    struct Restore
    {
        ~Restore() { FaceDetector::setShared(nullptr); }
    } restore;
    // Two copies of each sample, each its own file (and cache key).
    const TempDir dir;
    QList<SharpnessPass::Job> jobs;
    for (const QString &copy : { QStringLiteral("a-"), QStringLiteral("b-") }) {
        for (const char *file : { "astronaut.jpg", "astronaut-1024.jpg", "astronaut-blurred.jpg",
                 "astronaut-mirrored.jpg", "cameraman.jpg", "couple.jpg", "party.jpg",
                 "portrait-orange.jpg" }) {
            const QString name = QString::fromLatin1(file);
            jobs.append({ dir.copy(fixturePath(QStringLiteral("faces/") + name), copy + name) });
        }
    }
    SharpnessCache alone(dir.filePath(QStringLiteral("alone.json")));
    SharpnessCache shared(dir.filePath(QStringLiteral("shared.json")));
    const QList<std::optional<SharpResult>> one = SharpnessPass::measureChunk(jobs, 1, {}, alone);
    const QList<std::optional<SharpResult>> four = SharpnessPass::measureChunk(jobs, 4, {}, shared);
    ASSERT_EQ(four.size(), jobs.size());
    qsizetype withEyes = 0;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].path.toStdString());
        ASSERT_TRUE(one[i].has_value());
        EXPECT_EQ(four[i], one[i]);
        withEyes += one[i]->face.has_value() ? 1 : 0;
    }
    // The four astronauts whose eyes are judged, in both copies.
    EXPECT_EQ(withEyes, 8);
    // Two face searches at a time: the detector built no more than two sets of networks.
    EXPECT_GE(detector->networkSets(), 1);
    EXPECT_LE(detector->networkSets(), 2);
}

#undef REQUIRE_FACE_MODELS

} // namespace
