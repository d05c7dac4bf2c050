/*
 * Turns a feature vector into a score with the learnt weights and converts the model to and from
 * JSON. fromJson passes the lists, the counts and the date through helpers that give none for a
 * value of the wrong kind, then checks the assembled model as a whole. Those final checks are what
 * let score divide by a loaded model's deviations without testing for zero. toJson refuses numbers
 * that are not finite, since JSON has no way to write them.
 */
#include "preselect/TasteModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// True for an empty list as well, so fromJson tests separately that there is at least one feature.
bool allFinite(const QList<float> &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](float v) { return std::isfinite(v); });
}

QJsonArray numbers(const QList<float> &values)
{
    QJsonArray array;
    // A float widened to a double is written in the shortest form that reads back to that
    // double, and so to the same float.
    for (const float value : values)
        array.append(double(value));
    return array;
}

// One element that is not a number rejects the whole list: skipping it would shift later values
// onto the wrong features.
std::optional<QList<float>> floats(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<float> result;
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isDouble())
            return std::nullopt;
        result.append(float(element.toDouble()));
    }
    return result;
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Up to 2^53 a double holds each whole number exactly; beyond that, neighbours merge and the
    // count could differ from the one written. So 12.0 gives 12, while 12.5 gives none.
    if (number != std::trunc(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

// An internet date and time: "2026-12-14T10:00:00Z", an offset instead of "Z", no fraction.
std::optional<QDateTime> internetDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // The shortest accepted form, with "Z", has 20 characters. The same text without a zone has 19
    // and stops here; Qt would otherwise read it as local time.
    if (text.size() < 20 || text.at(10) != QLatin1Char('T') || text.contains(QLatin1Char('.')))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

} // namespace

std::optional<int> TasteModel::score(const QList<float> &vector) const
{
    if (vector.size() != w.size() || mean.size() != w.size() || std.size() != w.size())
        return std::nullopt;
    // With b = 0 and one feature of w = 2, mean = 1 and std = 0.5, the value 1.5 gives z = 0.5 * 2
    // / 0.5 = 2, p = 0.881 and a score of 88.
    float z = b;
    for (qsizetype j = 0; j < w.size(); ++j)
        z = z + ((vector.at(j) - mean.at(j)) * w.at(j)) / std.at(j);
    const float p = 1.0f / (1.0f + std::exp(-z));
    const float percent = std::round(p * 100.0f);
    // Must come before the conversion to int, which is undefined for NaN. An infinite z passes,
    // because p is then exactly 0 or 1.
    if (!std::isfinite(percent))
        return std::nullopt;
    return std::clamp(int(percent), 0, 100);
}

std::optional<QByteArray> TasteModel::toJson() const
{
    if (!allFinite(w) || !std::isfinite(b) || !allFinite(mean) || !allFinite(std)
        || (accuracy && !std::isfinite(*accuracy)))
        return std::nullopt;
    QJsonObject object {
        { QStringLiteral("w"), numbers(w) },
        { QStringLiteral("b"), double(b) },
        { QStringLiteral("mean"), numbers(mean) },
        { QStringLiteral("std"), numbers(std) },
        { QStringLiteral("samples"), samples },
        { QStringLiteral("picked"), picked },
        { QStringLiteral("date"),
            QString(date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
                + QLatin1Char('Z')) },
    };
    if (accuracy)
        object.insert(QStringLiteral("accuracy"), *accuracy);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<TasteModel> TasteModel::fromJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QList<float>> w = floats(object.value(QStringLiteral("w")));
    const QJsonValue b = object.value(QStringLiteral("b"));
    const std::optional<QList<float>> mean = floats(object.value(QStringLiteral("mean")));
    // The local name std does not hide the namespace: a name before "::" is looked up among
    // namespaces and types only.
    const std::optional<QList<float>> std = floats(object.value(QStringLiteral("std")));
    const std::optional<qint64> samples = integer(object.value(QStringLiteral("samples")));
    const std::optional<qint64> picked = integer(object.value(QStringLiteral("picked")));
    const std::optional<QDateTime> date = internetDate(object.value(QStringLiteral("date")));
    const QJsonValue accuracy = object.value(QStringLiteral("accuracy"));
    if (!w || !b.isDouble() || !mean || !std || !samples || !picked || !date)
        return std::nullopt;
    // Accuracy may be absent or null, both meaning none; any other kind that is not a number
    // rejects the file.
    if (!accuracy.isUndefined() && !accuracy.isNull() && !accuracy.isDouble())
        return std::nullopt;

    TasteModel model;
    model.w = *w;
    model.b = float(b.toDouble());
    model.mean = *mean;
    model.std = *std;
    model.samples = *samples;
    model.picked = *picked;
    if (accuracy.isDouble())
        model.accuracy = accuracy.toDouble();
    model.date = *date;
    // Scoring walks the three lists together and divides by the deviations.
    if (model.w.isEmpty() || model.mean.size() != model.w.size()
        || model.std.size() != model.w.size() || !allFinite(model.w) || !std::isfinite(model.b)
        || !allFinite(model.mean) || !allFinite(model.std))
        return std::nullopt;
    // Relies on the finite check above, since NaN compares false with the minimum and would slip
    // through.
    if (std::any_of(model.std.cbegin(), model.std.cend(), [](float s) { return s < minimumStd; }))
        return std::nullopt;
    return model;
}
