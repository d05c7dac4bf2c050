// The face detector on the bundled models, on the shared sample photos: the faces the samples
// show and none on flat or noise images, boxes that agree with OpenCV's cascade face finder and
// follow a mirrored photo, eye points on the eyes, open eyes, small faces of a large photo, calls
// from several threads at once or in turn (one set of networks for all), and missing or damaged
// models.

#include "platform/vision/FaceDetector.h"
#include "platform/vision/ModelFaceDetector.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// The detector also reports weaker faces, so tests that count faces filter with confident() first.
// A face at exactly this limit is kept.
constexpr float kConfident = 0.5f; // the face finders' strictest limit

// The detector on the models the build copied beside the test programs, made once.
const ModelFaceDetector *models()
{
    // A function's static is initialised once even when several threads arrive together. The
    // detector is never deleted, so it stays usable until the process ends. A null pointer means
    // no model folder was found; whether the models in a folder could be loaded is what
    // available() tells.
    static const auto *detector = [] {
        const QString folder = FaceDetector::bundledModelFolder();
        return folder.isEmpty() ? nullptr : new ModelFaceDetector(folder);
    }();
    return detector;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and the test would run on with a null detector.
#define REQUIRE_MODELS()                                                                           \
    if (!models())                                                                                 \
        GTEST_SKIP() << "no face models beside the tests (tools/deps.sh could not fetch them)";

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed load
// the null image is still returned, with the failure already recorded under the file's name.
QImage sample(const QString &name)
{
    QImage image(fixturePath(QStringLiteral("faces/") + name));
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    return image;
}

// Keeps the order of the input, so the first face kept is still the most confident one when the
// detector's sorted list is passed in.
QList<DetectedFace> confident(const QList<DetectedFace> &faces)
{
    QList<DetectedFace> kept;
    std::copy_if(faces.begin(), faces.end(), std::back_inserter(kept),
        [](const DetectedFace &face) { return face.confidence >= kConfident; });
    return kept;
}

// An empty list gives the point (0, 0), which avoids a division by zero.
QPointF centre(const QList<QPointF> &points)
{
    QPointF sum;
    for (const QPointF &point : points)
        sum += point;
    return points.isEmpty() ? sum : sum / points.size();
}

// Height over width of an eye outline, as the sharpness measure computes it.
double openness(const QList<QPointF> &eye)
{
    // The bounds start from the first point, so the outline must not be empty, and its points must
    // not all share one x, or the width would be 0. An outline 30 wide and 9 high gives 0.3.
    double left = eye.first().x(), right = left, top = eye.first().y(), bottom = top;
    for (const QPointF &point : eye) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    return (bottom - top) / (right - left);
}

// The number of faces is judged on the confident ones, while order, position and confidence range
// are checked on everything the detector returns, weak faces included.
TEST(FaceModels, FindTheFacesTheSamplesShow)
{
    REQUIRE_MODELS();
    struct Case
    {
        const char *file;
        int fewest;
        int most;
    };
    // From the samples' README: one face in each astronaut copy, in the cameraman and in the
    // portrait; a bride and a groom (with a guest and the photographer at the edge); several
    // people at the party.
    const Case cases[] {
        { "astronaut.jpg", 1, 1 },
        { "astronaut-1024.jpg", 1, 1 },
        { "astronaut-blurred.jpg", 1, 1 },
        { "astronaut-mirrored.jpg", 1, 1 },
        { "astronaut-small-dark.jpg", 1, 1 },
        { "cameraman.jpg", 1, 1 },
        { "portrait-orange.jpg", 1, 1 },
        { "couple.jpg", 2, 4 },
        { "party.jpg", 3, 6 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image = sample(QString::fromLatin1(c.file));
        const QList<DetectedFace> faces = models()->detect(image);
        const qsizetype found = confident(faces).size();
        EXPECT_GE(found, c.fewest);
        EXPECT_LE(found, c.most);
        // With this comparison the list must run from the highest confidence to the lowest, and
        // equal values may follow each other. Other tests rely on it when they take first() as the
        // best face.
        EXPECT_TRUE(std::is_sorted(
            faces.begin(), faces.end(), [](const DetectedFace &a, const DetectedFace &b) {
                return a.confidence > b.confidence;
            }));
        for (const DetectedFace &face : faces) {
            // Boxes must lie wholly inside the picture, even for a face cut by its edge.
            EXPECT_TRUE(QRectF(image.rect()).contains(face.rect));
            EXPECT_GT(face.confidence, 0);
            EXPECT_LE(face.confidence, 1);
        }
    }
}

// Feeds the detector a flat picture, a smooth ramp and, where ImageMagick's convert is installed,
// three plasma pictures. The first two are tested either way.
TEST(FaceModels, FindNoFaceOnFlatOrNoiseImages)
{
    REQUIRE_MODELS();
    QList<QImage> images;
    QImage grey(800, 600, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    images << grey;
    // Red grows from left to right and green from top to bottom over a constant blue. In the
    // middle column red is 800 * 255 / 1600 = 127.
    QImage ramp(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y) {
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x * 255 / ramp.width(), y * 255 / ramp.height(), 90));
    }
    images << ramp;
    if (hasTool(QStringLiteral("convert"))) {
        const TempDir dir;
        // A fixed seed gives the same plasma on each run with the same convert, so the result does
        // not change by chance.
        for (const char *seed : { "1", "2", "3" }) {
            const QString path
                = dir.filePath(QStringLiteral("plasma%1.png").arg(QLatin1String(seed)));
            const ToolResult made = runTool(QStringLiteral("convert"),
                { QStringLiteral("-seed"), QString::fromLatin1(seed), QStringLiteral("-size"),
                    QStringLiteral("1600x1200"), QStringLiteral("plasma:fractal"), path });
            ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
            // The picture is read into memory here, so it no longer needs the folder, which goes
            // out of scope before the detector runs.
            images << QImage(path);
        }
    }
    for (const QImage &image : std::as_const(images)) {
        ASSERT_FALSE(image.isNull());
        // The list is not filtered by confidence, so even a weak face fails the test.
        EXPECT_EQ(models()->detect(image), QList<DetectedFace>());
    }
}

// Uses a face finder of a quite different kind as a second opinion. The two frame a face
// differently, so the boxes are compared loosely, by centre and width.
TEST(FaceModels, AgreeWithTheCascadeFaceFinder)
{
    REQUIRE_MODELS();
    const QString cascadePath
        = QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
    cv::CascadeClassifier cascade;
    if (!cascade.load(cascadePath.toStdString()))
        GTEST_SKIP() << "no cascade face finder (opencv-data)";
    for (const char *file : { "astronaut.jpg", "astronaut-1024.jpg", "astronaut-mirrored.jpg" }) {
        SCOPED_TRACE(file);
        // The matrix below borrows this image's pixels without copying them, so the image has to
        // live as long as the matrix.
        const QImage image
            = sample(QString::fromLatin1(file)).convertToFormat(QImage::Format_Grayscale8);
        // QImage pads its rows to a multiple of 4 bytes, so the row length is passed on: a picture
        // 510 wide has rows of 512 bytes, and without it each row would be read shifted.
        // constBits() avoids a deep copy, and the cast is there because cv::Mat takes a pointer to
        // non-const data.
        const cv::Mat grey(image.height(), image.width(), CV_8UC1,
            const_cast<uchar *>(image.constBits()), size_t(image.bytesPerLine()));
        std::vector<cv::Rect> found;
        cascade.detectMultiScale(grey, found, 1.1, 5, 0, cv::Size(24, 24));
        // max_element on an empty list returns its end, which must not be dereferenced.
        ASSERT_FALSE(found.empty());
        // The cascade may also report small false faces, so the largest box is taken as the real
        // one.
        const cv::Rect peer = *std::max_element(found.begin(), found.end(),
            [](const cv::Rect &a, const cv::Rect &b) { return a.area() < b.area(); });
        const QRectF theirs(peer.x, peer.y, peer.width, peer.height);
        const QList<DetectedFace> ours = confident(models()->detect(image));
        ASSERT_EQ(ours.size(), 1);
        // Each box holds the other's centre, and they are of a like size.
        EXPECT_TRUE(ours.first().rect.contains(theirs.center()));
        EXPECT_TRUE(theirs.contains(ours.first().rect.center()));
        // With a cascade box 100 wide, ours may be anything between 60 and 160.
        EXPECT_GT(ours.first().rect.width() / theirs.width(), 0.6);
        EXPECT_LT(ours.first().rect.width() / theirs.width(), 1.6);
    }
}

// The same photo mirrored and at twice the size must give the same face once its coordinates are
// mapped back to the original.
TEST(FaceModels, FollowAMirroredAndAnEnlargedPhoto)
{
    REQUIRE_MODELS();
    const QImage original = sample(QStringLiteral("astronaut.jpg"));
    const QImage mirrored = sample(QStringLiteral("astronaut-mirrored.jpg"));
    const QImage enlarged = sample(QStringLiteral("astronaut-1024.jpg"));
    const DetectedFace face = models()->detect(original).first();
    const DetectedFace turned = models()->detect(mirrored).first();
    const DetectedFace large = models()->detect(enlarged).first();
    const double width = original.width();
    // The tolerance follows the size of the face: 6 pixels for a box 100 wide.
    const double tolerance = 0.06 * face.rect.width();
    // Mirroring turns x into width - x, which also swaps the edges. In a picture 512 wide, a box
    // from 180 to 269 comes back from 243 to 332, so the new left edge is compared with the old
    // right one.
    EXPECT_NEAR(turned.rect.left(), width - face.rect.right(), tolerance);
    EXPECT_NEAR(turned.rect.right(), width - face.rect.left(), tolerance);
    EXPECT_NEAR(turned.rect.top(), face.rect.top(), tolerance);
    EXPECT_NEAR(turned.rect.bottom(), face.rect.bottom(), tolerance);
    // Halving brings the coordinates back to the original's scale. The height below gets twice the
    // tolerance, since errors at the top and bottom edges can add up.
    EXPECT_NEAR(large.rect.center().x() / 2, face.rect.center().x(), tolerance);
    EXPECT_NEAR(large.rect.center().y() / 2, face.rect.center().y(), tolerance);
    EXPECT_NEAR(large.rect.height() / 2, face.rect.height(), 2 * tolerance);

    // In the mirrored photo the eye on the left is the other eye of the original.
    const QList<QPointF> points = models()->landmarks(original, face.rect);
    const QList<QPointF> turnedPoints = models()->landmarks(mirrored, turned.rect);
    // The sizes come first because mid() on a shorter list would quietly return fewer points.
    ASSERT_EQ(points.size(), 68);
    ASSERT_EQ(turnedPoints.size(), 68);
    // Of the 68 points, 36 to 41 outline the eye on the left of the picture and 42 to 47 the one
    // on the right.
    const QPointF eyeB = centre(points.mid(42, 6));
    const QPointF turnedEyeA = centre(turnedPoints.mid(36, 6));
    EXPECT_NEAR(turnedEyeA.x(), width - eyeB.x(), 3);
    EXPECT_NEAR(turnedEyeA.y(), eyeB.y(), 3);
}

// Runs the whole chain on three copies of one portrait: the face box from detect(), the points
// from landmarks() in that box, and the judgement of eyeOpen() on each outline.
TEST(FaceModels, PutTheEyePointsOnOpenEyes)
{
    REQUIRE_MODELS();
    for (const char *file : { "astronaut.jpg", "astronaut-1024.jpg", "astronaut-mirrored.jpg" }) {
        SCOPED_TRACE(file);
        const QImage image = sample(QString::fromLatin1(file));
        const QRectF box = models()->detect(image).first().rect;
        const QList<QPointF> points = models()->landmarks(image, box);
        ASSERT_EQ(points.size(), 68);
        const QList<QPointF> eyeA = points.mid(36, 6);
        const QList<QPointF> eyeB = points.mid(42, 6);
        // Eye A is the eye on the left of the picture; both lie in the upper half of the box,
        // level with each other, a third of the box width or more apart.
        EXPECT_LT(centre(eyeA).x(), centre(eyeB).x());
        EXPECT_GT(centre(eyeB).x() - centre(eyeA).x(), box.width() / 3);
        for (const QList<QPointF> &eye : { eyeA, eyeB }) {
            EXPECT_TRUE(box.contains(centre(eye)));
            EXPECT_LT(centre(eye).y(), box.center().y());
            // An outline 30 pixels wide has to be more than 4.8 high.
            EXPECT_GT(openness(eye), 0.16);
            // eyeOpen() has three answers: open, closed, or empty when it did not judge. Comparing
            // with an optional that holds true rules out the other two.
            EXPECT_EQ(models()->eyeOpen(image, eye), std::optional<bool>(true));
        }
        EXPECT_NEAR(centre(eyeA).y(), centre(eyeB).y(), box.height() / 10);
    }
}

// An empty answer means the eye was not judged, which is not the same as closed. Each call spoils
// one input and leaves the others good.
TEST(FaceModels, JudgeNoEyeTooSmallOrWithoutItsSixPoints)
{
    REQUIRE_MODELS();
    const QImage image = sample(QStringLiteral("astronaut.jpg"));
    const QRectF box = models()->detect(image).first().rect;
    const QList<QPointF> eye = models()->landmarks(image, box).mid(36, 6);
    ASSERT_EQ(eye.size(), 6);
    // The same outline shrunk about its centre to under 8 pixels wide.
    const QPointF middle = centre(eye);
    // Points 0 and 3 are the corners of the eye. If they are 30 pixels apart the factor is 0.25,
    // which leaves 7.5 between them.
    const double shrink = 7.5 / (eye[3].x() - eye[0].x());
    QList<QPointF> small;
    for (const QPointF &point : eye)
        small.append(middle + (point - middle) * shrink);
    EXPECT_EQ(models()->eyeOpen(image, small), std::nullopt);
    // Four of the six points, at full size, so the missing points are the reason for the empty
    // answer.
    EXPECT_EQ(models()->eyeOpen(image, eye.mid(0, 4)), std::nullopt);
    EXPECT_EQ(models()->eyeOpen(QImage(), eye), std::nullopt);
    EXPECT_EQ(models()->landmarks(image, QRectF()), QList<QPointF>());
    // A box partly outside the picture still gives its points: the edges are repeated.
    EXPECT_EQ(
        models()->landmarks(image, box.translated(-box.left() - box.width() / 2, 0)).size(), 68);
}

// Enlarges a photo and expects the same faces in it. Equal counts also show that a face is not
// reported twice when the large photo is searched in parts.
TEST(FaceModels, FindSmallFacesOfALargePhotoInItsQuarters)
{
    REQUIRE_MODELS();
    const QImage small = sample(QStringLiteral("couple.jpg"));
    const double factor = 6.5;
    // The new size is rounded to whole pixels, so the aspect ratio is ignored to get exactly that
    // size.
    const QImage large
        = small.scaled(small.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QList<DetectedFace> smallFaces = confident(models()->detect(small));
    const QList<DetectedFace> largeFaces = confident(models()->detect(large));
    // Without this minimum, finding nothing in either photo would pass all the checks that follow.
    ASSERT_GE(smallFaces.size(), 3);
    EXPECT_EQ(largeFaces.size(), smallFaces.size());
    // Every face of the small photo is one of the large photo, scaled.
    for (const DetectedFace &face : smallFaces) {
        // A face centred at (100, 40) in the small photo is looked for at (650, 260) in the large
        // one.
        const QPointF wanted = face.rect.center() * factor;
        EXPECT_TRUE(std::any_of(largeFaces.begin(), largeFaces.end(),
            [&](const DetectedFace &other) { return other.rect.contains(wanted); }))
            << face.rect.x() << "," << face.rect.y();
    }
}

// Each image is first answered alone, then all of them again in parallel on the same detector. The
// answers must be equal, not just close.
TEST(FaceModels, GiveTheSameAnswersFromSeveralThreadsAtOnce)
{
    REQUIRE_MODELS();
    const QList<QImage> images { sample(QStringLiteral("astronaut.jpg")),
        sample(QStringLiteral("couple.jpg")), sample(QStringLiteral("cameraman.jpg")),
        sample(QStringLiteral("party.jpg")) };
    QList<QList<DetectedFace>> alone;
    for (const QImage &image : images)
        alone.append(models()->detect(image));
    // Three rounds of four images make twelve jobs, so the same image can be in work on several
    // threads at once.
    QList<QImage> many;
    for (int round = 0; round < 3; ++round)
        many.append(images);
    const QList<QList<DetectedFace>> together = QtConcurrent::blockingMapped(
        many, [](const QImage &image) { return models()->detect(image); });
    // blockingMapped keeps the order of its input, so result 6 belongs to image 6 % 4 = 2.
    for (qsizetype i = 0; i < together.size(); ++i)
        EXPECT_EQ(together[i], alone[i % images.size()]) << i;
}

// Everything one detector answers for an image: its faces, the faces down to a small width, the
// landmarks of the first face and the eye judgement of both eyes.
struct Answers
{
    QList<DetectedFace> faces;
    QList<DetectedFace> smallFaces;
    QList<QPointF> points;
    // Empty both when the eye was not judged and when there were no landmarks to judge it by.
    std::optional<bool> eyeA;
    std::optional<bool> eyeB;

    // Compares all fields exactly, so a tiny difference in one coordinate makes two answers
    // unequal.
    bool operator==(const Answers &) const = default;
};

// Each step needs the one before: landmarks need a face, and the eyes need the full 68 points.
// Where a step has nothing to work on, the later fields keep their empty defaults, so images
// without a face can be compared too.
Answers answersOf(const ModelFaceDetector &detector, const QImage &image)
{
    Answers answers;
    answers.faces = detector.detect(image);
    answers.smallFaces = detector.detectDownTo(image, 12);
    if (!answers.faces.isEmpty())
        answers.points = detector.landmarks(image, answers.faces.first().rect);
    if (answers.points.size() == 68) {
        answers.eyeA = detector.eyeOpen(image, answers.points.mid(36, 6));
        answers.eyeB = detector.eyeOpen(image, answers.points.mid(42, 6));
    }
    return answers;
}

// Checks the answers and also how many sets of networks the detector built for them, first under
// parallel load, then with threads that never overlap.
TEST(FaceModels, ShareOneSetOfNetworksAmongThreadsThatTakeTurns)
{
    REQUIRE_MODELS();
    const QList<QImage> images { sample(QStringLiteral("astronaut.jpg")),
        sample(QStringLiteral("couple.jpg")), sample(QStringLiteral("cameraman.jpg")),
        sample(QStringLiteral("party.jpg")) };
    QList<Answers> alone;
    for (const QImage &image : images)
        alone.append(answersOf(*models(), image));
    // The reference itself has to hold landmarks and an eye judgement, or the comparisons would
    // match empty answers with each other.
    ASSERT_EQ(alone.first().points.size(), 68);
    ASSERT_TRUE(alone.first().eyeA.has_value());

    // Eight threads at once, on a detector of their own: the answers of one thread.
    QList<QImage> many;
    for (int round = 0; round < 4; ++round)
        many.append(images);
    // A pool of its own sets the number of threads to 8, whatever the machine's processor count.
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    const ModelFaceDetector together(FaceDetector::bundledModelFolder());
    ASSERT_TRUE(together.available());
    const QList<Answers> answers = QtConcurrent::blockingMapped(
        &pool, many, [&together](const QImage &image) { return answersOf(together, image); });
    ASSERT_EQ(answers.size(), many.size());
    for (qsizetype i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], alone[i % images.size()]) << i;
    // Sets may be added under load, but no more than the pool has threads.
    EXPECT_LE(together.networkSets(), 8);

    // Six threads one after another: the one set built when the models were read serves them all.
    const ModelFaceDetector inTurn(FaceDetector::bundledModelFolder());
    for (int turn = 0; turn < 6; ++turn) {
        Answers found;
        // The thread writes its result through a reference to `found`, so join() has to come
        // before the comparison. It also ends this thread before the next one starts.
        std::thread thread([&] { found = answersOf(inTurn, images[turn % images.size()]); });
        thread.join();
        EXPECT_EQ(found, alone[turn % images.size()]) << turn;
    }
    // Six different threads used the detector. One set for each thread would give 6 here.
    EXPECT_EQ(inTurn.networkSets(), 1);
}

// A detector without usable models can still be constructed and called: it says why in error() and
// gives empty answers.
TEST(FaceModels, MissingOrDamagedModelsAreNotAvailable)
{
    const TempDir empty;
    const TempDir damaged;
    // The files exist under the right names with 1100 bytes of text each, so it is loading them
    // that has to fail, not finding them.
    for (const QString &name : ModelFaceDetector::modelFiles())
        damaged.write(name, QByteArray("not a model").repeated(100));
    const QImage image = sample(QStringLiteral("astronaut.jpg"));
    for (const QString &folder : { empty.path(), damaged.path(), QString() }) {
        SCOPED_TRACE(folder.toStdString());
        const ModelFaceDetector detector(folder);
        EXPECT_FALSE(detector.available());
        EXPECT_FALSE(detector.error().isEmpty());
        EXPECT_TRUE(detector.detect(image).isEmpty());
        // The box and the eye below are written out because this detector cannot supply them.
        EXPECT_TRUE(detector.landmarks(image, QRectF(180, 62, 89, 112)).isEmpty());
        // Six points, 17 pixels from corner to corner, are enough for a judgement by size and
        // number, so the empty answer comes from the models.
        const QList<QPointF> eye { { 196, 100 }, { 201, 97 }, { 208, 98 }, { 213, 103 },
            { 207, 103 }, { 200, 103 } };
        EXPECT_EQ(detector.eyeOpen(image, eye), std::nullopt);
    }
}

// Runs the probe program as a user would, first on an empty model folder and then on the bundled
// models, where its JSON must match what the detector says in this process.
TEST(FaceModels, ProbeFacesReportsTheFacesOrThatModelsAreMissing)
{
    const QString file = fixturePath(QStringLiteral("faces/astronaut.jpg"));
    const TempDir empty;
    const ToolResult missing
        = runProbe({ QStringLiteral("faces"), file, QStringLiteral("--models"), empty.path() });
    // Missing models are an answer, not a failure: the program still exits with 0 and says so in
    // its JSON.
    ASSERT_EQ(missing.exitCode, 0) << missing.err.toStdString();
    const QJsonObject none = QJsonDocument::fromJson(missing.out).object();
    // Comparing JSON values also catches a missing key, which is undefined and not equal to false.
    // toBool() would turn both into false.
    EXPECT_EQ(none.value(QStringLiteral("available")), QJsonValue(false));
    EXPECT_EQ(none.value(QStringLiteral("faces")), QJsonValue(QJsonArray()));

    // Asked for here and not at the top, because the part above needs no models and runs without
    // them.
    REQUIRE_MODELS();
    const ToolResult found = runProbe({ QStringLiteral("faces"), file });
    ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(found.out).object();
    EXPECT_EQ(answer.value(QStringLiteral("available")), QJsonValue(true));
    const QJsonArray faces = answer.value(QStringLiteral("faces")).toArray();
    const QList<DetectedFace> ours = models()->detect(sample(QStringLiteral("astronaut.jpg")));
    ASSERT_EQ(faces.size(), ours.size());
    const QJsonObject face = faces.first().toObject();
    const QJsonArray rect = face.value(QStringLiteral("rect")).toArray();
    ASSERT_EQ(rect.size(), 4);
    // The numbers have been through text, so they are compared with a small tolerance.
    EXPECT_NEAR(rect[0].toDouble(), ours.first().rect.x(), 0.01);
    EXPECT_NEAR(rect[1].toDouble(), ours.first().rect.y(), 0.01);
    EXPECT_NEAR(rect[2].toDouble(), ours.first().rect.width(), 0.01);
    EXPECT_NEAR(rect[3].toDouble(), ours.first().rect.height(), 0.01);
    EXPECT_NEAR(face.value(QStringLiteral("confidence")).toDouble(), ours.first().confidence, 1e-6);
    // Each eye is an array of six points, and each point an array of x and y.
    EXPECT_EQ(face.value(QStringLiteral("eyeA")).toArray().size(), 6);
    EXPECT_EQ(face.value(QStringLiteral("eyeB")).toArray().size(), 6);
    EXPECT_EQ(face.value(QStringLiteral("eyeA")).toArray().first().toArray().size(), 2);
    EXPECT_EQ(face.value(QStringLiteral("frontal")), QJsonValue(true));
}

} // namespace
