#pragma once

#include "people/FaceRecord.h"
#include "platform/vision/FaceAcceptance.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

// Finding the faces of one image and making their records: at most the twelve widest faces of
// the upright image reduced to 2000 pixels, those at least 48 pixels wide, each with the print
// and the 112 x 112 JPEG of a square 1.4 times the face's larger side, clamped to the image.
namespace FaceDetection {

// The size and the smallest face of the one face search (FaceAcceptance::findFaces).
constexpr int analysisSize = FaceAcceptance::searchedSide;
constexpr int smallestPreview = 800;
constexpr int facesExamined = 12;
constexpr double smallestFace = FaceAcceptance::smallestWidth;
constexpr double cropEnlargement = 1.4;
constexpr int smallestCrop = 24; // a crop must be wider and higher than this
constexpr int thumbSide = 112;
constexpr int thumbQuality = 80;

// How sure of a face the detector must be: the shared rule of every face finder
// (FaceAcceptance). Doubtful faces as wide as a record are looked for again in the mirror image;
// narrower ones, which never become records, must be clear.
constexpr float sureConfidence = FaceAcceptance::sureConfidence;
constexpr float leastConfidence = FaceAcceptance::leastConfidence;
constexpr float clearConfidence = FaceAcceptance::clearConfidence;
constexpr double sameFaceOverlap = FaceAcceptance::sameFaceOverlap;

// Whether faces can be found and printed: the detector's and the printer's models are there.
bool available();

// The face records of an image file (`isRaw`: read its embedded preview first). Empty for a file
// that cannot be read or has no usable face; none when detection is not available.
std::optional<QList<FaceRecord>> detectFaces(const QString &path, bool isRaw);

// The upright image whose faces a file's records are made of: its embedded preview for a RAW
// file, else the file itself, reduced to 2000 pixels. Null when neither can be read.
QImage analysisImage(const QString &path, bool isRaw);

// Asked between the steps of an analysis; true gives the analysis up.
using Stop = std::function<bool()>;

// The records of an upright image, as above.
QList<FaceRecord> facesIn(const QImage &image);
// The same, given up when `stop` answers true between two steps (the detector's searches, each
// face's landmarks, print and thumbnail): none then, so that nothing half made is kept.
std::optional<QList<FaceRecord>> facesIn(const QImage &image, const Stop &stop);

// The face boxes of the shared detector in the image, in its pixels (top-left origin), most
// confident first: the one face search of every face finder (FaceAcceptance::findFaces), which
// sees faces down to 48 pixels wide in a 2000-pixel image, with the confidence limits above. The
// search in the mirror image is left out once `stop` answers true (the caller then gives the
// answer up).
QList<QRectF> findFaces(const QImage &image, const Stop &stop = {});

// The crop rectangle of a face box (pixels, top-left origin) in a width x height image: the
// enlarged square made integral and clamped to the image; none when 24 pixels or less a side.
std::optional<QRect> cropRect(const QRectF &face, int width, int height);

// The image stretched to a side x side square, as JPEG of quality 0.8; empty on failure.
QByteArray faceJPEG(const QImage &image, int side);

} // namespace FaceDetection
