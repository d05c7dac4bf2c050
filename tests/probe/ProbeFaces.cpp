// kavlo-probe subcommand of the face models.
//
//   faces FILE [--spots|--closeups] [--models DIR]
//       {"available", "faces": [{"rect": [x, y, w, h], "confidence", "eyeA": [[x, y]…],
//       "eyeB", "frontal"}]}: every face the detector finds in the upright image (at most 4200
//       pixels on its long side), most confident first, in pixels of that image, with the six
//       points of each eye; the models are the bundled ones unless DIR is given.
//       --spots: {"available", "spots": [{"point": [x, y], "height"}]}, the faces of face
//       stepping (fractions of the image). --closeups: {"available", "closeups": [{"image":
//       [w, h], "point", "height", "score", "eyeOpen", "eyesClosed", "frontal", "caption"}]}, the
//       close-ups of the face panel (absent values are null).

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "focus/CloseupCache.h"
#include "focus/FaceFinder.h"
#include "imaging/ImagePipeline.h"
#include "platform/prefs/Preferences.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/ModelFaceDetector.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr int kImagePixels = 4200;

QJsonArray pointsJson(const QList<QPointF> &points)
{
    QJsonArray array;
    for (const QPointF &point : points)
        array.append(QJsonArray { point.x(), point.y() });
    return array;
}

QJsonArray rectJson(const QRectF &rect)
{
    return QJsonArray { rect.x(), rect.y(), rect.width(), rect.height() };
}

QJsonArray detectedJson(const FaceDetector &detector, const QImage &image)
{
    QJsonArray faces;
    for (const DetectedFace &face : detector.detect(image)) {
        const QList<QPointF> points = detector.landmarks(image, face.rect);
        faces.append(QJsonObject {
            { QStringLiteral("rect"), rectJson(face.rect) },
            { QStringLiteral("confidence"), double(face.confidence) },
            { QStringLiteral("eyeA"), pointsJson(points.mid(36, 6)) },
            { QStringLiteral("eyeB"), pointsJson(points.mid(42, 6)) },
            { QStringLiteral("frontal"), true },
        });
    }
    return faces;
}

QJsonValue optionalJson(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonArray spotsJson(const QImage &image)
{
    QJsonArray spots;
    for (const FaceSpot &spot : FaceFinder::detect(image)) {
        spots.append(QJsonObject {
            { QStringLiteral("point"), QJsonArray { spot.point.x(), spot.point.y() } },
            { QStringLiteral("height"), spot.height },
        });
    }
    return spots;
}

QJsonArray closeupsJson(const QString &path)
{
    QJsonArray closeups;
    for (const FaceCloseup &face : CloseupCache::makeCloseups(path, false, 0)) {
        closeups.append(QJsonObject {
            { QStringLiteral("image"), QJsonArray { face.image.width(), face.image.height() } },
            { QStringLiteral("point"), QJsonArray { face.point.x(), face.point.y() } },
            { QStringLiteral("height"), face.height },
            { QStringLiteral("score"), optionalJson(face.score) },
            { QStringLiteral("eyeOpen"), optionalJson(face.eyeOpen) },
            { QStringLiteral("eyesClosed"), face.eyesClosed },
            { QStringLiteral("frontal"), face.frontal },
            { QStringLiteral("caption"), face.caption(Preferences::shared()).text },
        });
    }
    return closeups;
}

int facesCommand(const QStringList &arguments)
{
    const QString modelsOption = QStringLiteral("--models");
    const QStringList files = positionalArguments(arguments, { modelsOption });
    if (files.size() != 1)
        return fail(QStringLiteral("usage: faces FILE [--spots|--closeups] [--models DIR]"), 2);
    const QString models = optionValue(arguments, modelsOption);
    if (!models.isEmpty())
        FaceDetector::setShared(std::make_shared<const ModelFaceDetector>(absolutePath(models)));
    const std::shared_ptr<const FaceDetector> detector = FaceDetector::shared();

    const QString path = absolutePath(files.first());
    const QImage image = ImagePipeline::loadImage(path, false, kImagePixels).image;
    if (image.isNull())
        return fail(QStringLiteral("cannot decode %1").arg(path));

    QJsonObject answer { { QStringLiteral("available"), detector->available() } };
    if (hasFlag(arguments, QStringLiteral("--spots")))
        answer.insert(QStringLiteral("spots"), spotsJson(image));
    else if (hasFlag(arguments, QStringLiteral("--closeups")))
        answer.insert(QStringLiteral("closeups"), closeupsJson(path));
    else
        answer.insert(QStringLiteral("faces"), detectedJson(*detector, image));
    printJson(answer);
    FaceDetector::setShared(nullptr);
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("faces"),
    QStringLiteral("faces FILE [--spots|--closeups] [--models DIR]"), &facesCommand);

} // namespace
