/*
 * Turns a sharpness measure into JSON and back, and hands it to a photo. Writing and reading share
 * the key constants, and the two helpers map an absent optional to a missing key. Only the tile
 * score is required; without it nothing is read back.
 */
#include "focus/SharpResult.h"

#include "model/Photo.h"

#include <QJsonValue>
#include <QPointF>

#include <cmath>

namespace {

// Changing a key makes results stored under the old one read as absent, or as no result at all for
// "best".
const QString kBest = QStringLiteral("best");
const QString kFace = QStringLiteral("face");
const QString kEyesClosed = QStringLiteral("eyesClosed");
const QString kEyeOpen = QStringLiteral("eyeOpen");
const QString kFocusX = QStringLiteral("focusX");
const QString kFocusY = QStringLiteral("focusY");

std::optional<double> number(const QJsonObject &object, const QString &key)
{
    // A missing key yields an undefined value, which fails the same test as a wrong kind; the text
    // "0.5" is not converted.
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

void insert(QJsonObject &object, const QString &key, const std::optional<double> &value)
{
    // JSON has no form for a non-finite number; such a value is left out rather than written
    // as something that reads back differently.
    if (value && std::isfinite(*value))
        object.insert(key, *value);
}

} // namespace

QJsonObject SharpResult::toJson() const
{
    QJsonObject object;
    // Written even when not finite, as 0, because fromJson refuses an object without it.
    object.insert(kBest, std::isfinite(best) ? best : 0.0);
    insert(object, kFace, face);
    if (eyesClosed)
        object.insert(kEyesClosed, *eyesClosed);
    insert(object, kEyeOpen, eyeOpen);
    insert(object, kFocusX, focusX);
    insert(object, kFocusY, focusY);
    return object;
}

std::optional<SharpResult> SharpResult::fromJson(const QJsonObject &object)
{
    const std::optional<double> best = number(object, kBest);
    if (!best)
        return std::nullopt;
    SharpResult result;
    result.best = *best;
    result.face = number(object, kFace);
    if (const QJsonValue closed = object.value(kEyesClosed); closed.isBool())
        result.eyesClosed = closed.toBool();
    result.eyeOpen = number(object, kEyeOpen);
    result.focusX = number(object, kFocusX);
    result.focusY = number(object, kFocusY);
    return result;
}

void SharpResult::applyTo(Photo &photo) const
{
    photo.setSharpness(best);
    photo.setFaceSharpness(face);
    // Unknown and open become the same here; only the JSON keeps them apart.
    photo.setEyesClosed(eyesClosed.value_or(false));
    photo.setEyeOpen(eyeOpen);
    photo.setFocusPoint(
        focusX && focusY ? std::optional<QPointF>(QPointF(*focusX, *focusY)) : std::nullopt);
}
