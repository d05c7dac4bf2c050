#pragma once

#include "focus/SharpResult.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <semaphore>

class FaceDetector;

// How sharp one image is, and where it shows faces, how sharp their eyes are and whether they are
// closed. Two measures: the tile measure (the Laplacian variance of the best tiles of a 12 x 12
// grid over a grey copy of at most 1600 pixels, scaled down when the sharpest tiles are crisp in
// one direction only, as a shaken frame is, and much more when the tiles agree on one shake
// direction or when the whole frame, its tiles pooled direction by direction, is crisp across
// one direction and soft along it, or barely crisp along it and less crisp than across it) for
// every image, and the eye measure (the sharper eye of each of the largest faces, on a larger
// decode, as a ratio to a threshold set by the face width, scaled down when the face is crisp in
// one direction only; 1.0 is exactly at the threshold). Faces come from FaceDetector::shared().
//
// Every function is re-entrant and may run on any thread. The only shared state is eyeGate(),
// which keeps at most two of the larger decodes of the eye measure in memory at a time, and
// faceGate(), which lets at most two face searches run at a time.
namespace Sharpness {

// A decoder of the same picture at a requested long side in pixels; a null image when it has none.
using Loader = std::function<QImage(int maxPixelSize)>;
// Receives one text line per measured face (the focus report).
using Detail = std::function<void(const QString &line)>;
// Answers true once a measure under way should be given up (the application quits).
using Stop = std::function<bool()>;

// The grey copy of the tile measure: 8-bit, one channel, top row first. Null when it could not be
// made; width, height and bytesPerRow are then 0.
struct GrayBitmap
{
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    QImage image;
};

struct TileScore
{
    double score = 0;
    double focusX = 0.5;
    double focusY = 0.5;

    bool operator==(const TileScore &) const = default;
};

// One face: its box in image pixels (top-left origin), the six contour points of each eye (empty
// when not found) and whether it looks roughly at the camera.
struct FoundFace
{
    QRectF rect;
    QList<QPointF> eyeA;
    QList<QPointF> eyeB;
    bool frontal = true;
    float confidence = 0;

    bool operator==(const FoundFace &) const = default;
};

// The eye measure of one face: the sharper eye's ratio to the face's threshold and that eye's
// centre in fractions of the image.
struct EyeMeasure
{
    double ratio = 0;
    QPointF point;

    bool operator==(const EyeMeasure &) const = default;
};

// The face part of an image's measure.
struct FaceMeasure
{
    double face = 0; // the highest eye ratio
    bool eyesClosed = false; // a frontal face has both eyes nearly shut
    std::optional<double> eyeOpen; // lowest larger-eye openness over frontal faces
    QPointF focus; // the point of the face with the highest ratio (fractions)

    bool operator==(const FaceMeasure &) const = default;
};

// Limits of the face measure.
inline constexpr int grayLongSide = 1600;
inline constexpr int grayMinimumSide = 16;
inline constexpr int tileGrid = 12;
inline constexpr double landmarkMargin = 0.3;
inline constexpr double frontalLimit = 0.35;
inline constexpr double measuredFaceWidth = 80;
inline constexpr double measuredFaceHeight = 64;
inline constexpr double targetFaceWidth = 2800;
inline constexpr double smallestMeasuredWidth = 150;
inline constexpr double enlargedFaceWidth = 150;
inline constexpr double redetectScale = 1.2;
inline constexpr double smallestOpennessWidth = 12;
inline constexpr double closedOpenness = 0.16;
inline constexpr double opennessCap = 9.0;
inline constexpr int analysisLongSide = 4200;
inline constexpr int analysisRawMinimum = 800;

// The one grey conversion of the measures: `image` scaled by area averaging to `size`, then made
// 8-bit grey. Null when it cannot be made.
QImage greyImage(const QImage &image, QSize size);

GrayBitmap grayBitmap(const QImage &image);
TileScore measureBitmap(const GrayBitmap &bitmap);

// Frontal when each angle (radians) is absent or at most frontalLimit in size.
bool isFrontal(std::optional<double> yaw, std::optional<double> pitch);
// The faces of `image`, largest first: those of the one face search of every face finder
// (FaceAcceptance::findFaces, as the people pass finds them), at most maxFaces, each at least
// minArea of the image and relArea of the largest face's area, and at least minConfidence sure.
QList<FoundFace> findFaces(
    const QImage &image, int maxFaces, double minArea, double relArea, float minConfidence);
// The contour points of the two eyes of the face in `rect` (image pixels).
std::pair<QList<QPointF>, QList<QPointF>> eyeLandmarks(const QRectF &rect, const QImage &image);
// Eye height over eye width; none for fewer than 4 points or an eye under 12 pixels wide.
std::optional<double> eyeOpenness(const QList<QPointF> &points);
// The eye threshold of a face `faceWidth` pixels wide in the measured image.
double eyeThreshold(double faceWidth);

// One entry per face, in order: the eye measure of each, on a decode large enough to make the
// widest face about 2800 pixels wide (never smaller than `image`). A face still narrower than
// smallestMeasuredWidth there is measured on its part of the decode enlarged to
// enlargedFaceWidth, when it is at least measuredFaceWidth x measuredFaceHeight in the decode;
// a smaller one has no measure.
QList<std::optional<EyeMeasure>> measureEyes(const QList<FoundFace> &faces, const QImage &image,
    const Loader &loader, const Detail &detail = {});
// The eye measure of one face at `scale` times its size in `large`; none under
// smallestMeasuredWidth.
std::optional<EyeMeasure> measureFace(
    const FoundFace &face, double scale, const QImage &large, const Detail &detail = {});
// The face part of the measure of faces already found in `image`.
std::optional<FaceMeasure> measureFoundFaces(
    const QList<FoundFace> &faces, const QImage &image, const Loader &loader);

// The whole measure of an analysis image: the tile score, and the faces when there are any.
// None when the grey copy cannot be made, or when `stop` answers true between the measure's
// steps: after the grey copy, after the faces are found (before the larger decode that
// measures their eyes), and before the tiles.
std::optional<SharpResult> measureImage(
    const QImage &image, const Loader &loader, const Stop &stop = {});

// The picture measured for a file: a RAW file's embedded preview of at least 800 pixels, else
// the file's own thumbnail of at most 4200 pixels.
QImage analysisImage(const QString &path, bool raw);
// The loader of the larger decodes: ImagePipeline::loadImage of the file.
QImage loadImage(int maxPixelSize, const QString &path, bool raw);
Loader fileLoader(const QString &path, bool raw);
// The focus report's lines for the faces of a file.
QString faceDetail(const QString &path, bool raw);
// The image with its long side at most maxSide (area averaged); the image itself when smaller.
QImage downscale(const QImage &image, int maxSide);

// At most two eye measures load and measure their larger image at a time.
std::counting_semaphore<2> &eyeGate();
// At most two face searches (findFaces) run at a time. The face detector keeps a set of its
// networks, about 70 MB, for each search it ever ran at the same time as others; the searches
// take a small share of a measure's time, so the pass's workers seldom wait here.
std::counting_semaphore<2> &faceGate();

} // namespace Sharpness
