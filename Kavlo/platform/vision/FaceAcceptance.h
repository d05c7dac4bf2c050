#pragma once

#include "platform/vision/FaceDetector.h"

#include <QImage>
#include <QList>

#include <functional>

// Which of the boxes the face detector reports are faces: the one rule every face finder of the
// application applies (face records, the sharpness pass, the close-ups of the face panel, face
// stepping), so that a thing taken for a face in one is not a face in another.
//
// The detector's score runs high on faces and on face-like things alike. A face it is sure of
// (sureConfidence) is a face. A doubtful face must be found again at the same place in the
// mirror image of the picture (a face is a face both ways; the leaves, water and fur that look
// like one seldom are), fairly surely in both (leastConfidence) and clearly in one of the two; a
// finder that makes nothing of faces narrower than some width takes those only when they are
// clear (clearConfidence), without that search. Measured, in the picture / in its mirror image:
// the faces of the sample photos 0.93 to 1 / 0.95 to 1, save a profile half hidden by hair, 49
// pixels wide, 0.50 / 0.89, and a face in shadow under smoke, 32 pixels wide, 0.69 / 0.38 (lost);
// the false finds on 41 photos without people: boats 0.72 / 0, flowers 0.65 / 0, a water drop
// 0.60 / 0.43, a mandrill 0.60 / 0.77 (47 pixels wide), a cat 0.93 / 0.42, the rest 0.47 or less
// / 0.18 or less; in the whole view of the sharpness pass, a ladybird's flowers 0.61 / 0 and a
// drop falling into water 0.73 / 0.49. The limits lie between the profile and the nearest false
// finds: 0.46 between 0.50 and 0.43, 0.83 between 0.89 and 0.77.
namespace FaceAcceptance {

constexpr float sureConfidence = 0.99f;
constexpr float leastConfidence = 0.46f;
constexpr float clearConfidence = 0.83f;
// A face of the mirror image lies at the same place when its box, mirrored back, overlaps the
// face's by this intersection over union (the same face both ways: 0.73 to 0.96).
constexpr double sameFaceOverlap = 0.5;

// How a finder searches: with detect() when `downTo` is 0, else with detectDownTo(downTo); and
// the narrowest doubtful face it looks for again in the mirror image (pixels of the image
// searched). A finder that makes nothing of narrower faces spends no search on them: they must
// be clear on their own.
struct Search
{
    double downTo = 0;
    double checkedWidth = 0;
};

// Asked before the search in the mirror image; true leaves it out (the caller then gives its
// answer up).
using Stop = std::function<bool()>;

// Whether a face passes, `mirrored` holding the faces of the mirror image of the picture,
// `width` pixels wide, in that mirror image's pixels (empty when it was not searched).
bool passes(
    const DetectedFace &face, const QList<DetectedFace> &mirrored, int width, double checkedWidth);

// The faces `detector` finds in `image` that pass, most confident first, in its pixels. The
// mirror image is searched the same way, once, and only when a doubtful face wide enough to be
// checked is found.
QList<DetectedFace> faces(const FaceDetector &detector, const QImage &image,
    const Search &search = {}, const Stop &stop = {});

// The one face search of the application, made by every face finder (the people pass, the
// sharpness pass, the face close-ups, face stepping), so that a face one of them finds is found by
// all: the faces that pass, most confident first, down to smallestWidth pixels wide in the image
// reduced to searchedSide pixels, doubtful ones that wide checked in the mirror image. A larger
// image is searched by views of the same sizes as that reduced copy (never a second copy of it),
// its faces given in its own pixels; a smaller one as it is.
constexpr int searchedSide = 2000;
constexpr double smallestWidth = 48;
// How many of `image`'s pixels make one pixel of the searched size (1 for smaller images).
double searchScale(const QImage &image);
QList<DetectedFace> findFaces(
    const FaceDetector &detector, const QImage &image, const Stop &stop = {});

} // namespace FaceAcceptance
