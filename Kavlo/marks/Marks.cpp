#include "marks/Marks.h"

#include "marks/JsonText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// A JSON number that holds a whole value within 64 bits.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr qint64 absent = std::numeric_limits<qint64>::min();
    const qint64 integer = value.toInteger(absent);
    if (integer == absent)
        return std::nullopt;
    return integer;
}

std::optional<qint64> inRange(const QJsonValue &value, qint64 low, qint64 high)
{
    const std::optional<qint64> integer = integerOf(value);
    if (!integer || *integer < low || *integer > high)
        return std::nullopt;
    return integer;
}

std::optional<CropSpec> cropOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue x = object.value(QLatin1String("x"));
    const QJsonValue y = object.value(QLatin1String("y"));
    const QJsonValue w = object.value(QLatin1String("w"));
    const QJsonValue h = object.value(QLatin1String("h"));
    const QJsonValue angle = object.value(QLatin1String("angle"));
    if (!x.isDouble() || !y.isDouble() || !w.isDouble() || !h.isDouble() || !angle.isDouble())
        return std::nullopt;
    return CropSpec{x.toDouble(), y.toDouble(), w.toDouble(), h.toDouble(), angle.toDouble()};
}

bool appendKeyed(QByteArray &out, const char *key, double value, bool first = false)
{
    if (!first)
        out.append(',');
    out.append('"');
    out.append(key);
    out.append("\":");
    return JsonText::appendNumber(out, value);
}

void appendKey(QByteArray &out, const char *key, bool &first)
{
    if (!first)
        out.append(',');
    first = false;
    out.append('"');
    out.append(key);
    out.append("\":");
}

} // namespace

bool Marks::isIdentityCrop(const CropSpec &crop)
{
    return std::abs(crop.angle) < 0.01 && crop.x <= 0.0001 && crop.y <= 0.0001 && crop.w >= 0.9999
           && crop.h >= 0.9999;
}

std::optional<Marks> Marks::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Marks marks;
    marks.c = inRange(object.value(QLatin1String("c")), 1, 8);
    marks.r = inRange(object.value(QLatin1String("r")), 1, 5);
    const QJsonValue tag = object.value(QLatin1String("t"));
    if (tag.isBool())
        marks.t = tag.toBool();
    marks.o = inRange(object.value(QLatin1String("o")), 1, 3);
    marks.k = cropOf(object.value(QLatin1String("k")));
    if (marks.k && isIdentityCrop(*marks.k))
        marks.k.reset();
    return marks;
}

std::optional<Marks> Marks::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

std::optional<QByteArray> Marks::encodeAttribute() const
{
    QByteArray out;
    out.append('{');
    bool first = true;
    if (c) {
        appendKey(out, "c", first);
        JsonText::appendInteger(out, *c);
    }
    if (r) {
        appendKey(out, "r", first);
        JsonText::appendInteger(out, *r);
    }
    if (t) {
        appendKey(out, "t", first);
        out.append(*t ? "true" : "false");
    }
    if (o) {
        appendKey(out, "o", first);
        JsonText::appendInteger(out, *o);
    }
    if (k) {
        appendKey(out, "k", first);
        out.append('{');
        const bool finite = appendKeyed(out, "x", k->x, true) && appendKeyed(out, "y", k->y)
                            && appendKeyed(out, "w", k->w) && appendKeyed(out, "h", k->h)
                            && appendKeyed(out, "angle", k->angle);
        if (!finite)
            return std::nullopt;
        out.append('}');
    }
    out.append('}');
    return out;
}

bool Marks::appendSorted(QByteArray &out) const
{
    out.append('{');
    bool first = true;
    if (c) {
        appendKey(out, "c", first);
        JsonText::appendInteger(out, *c);
    }
    if (k) {
        appendKey(out, "k", first);
        out.append('{');
        const bool finite = appendKeyed(out, "angle", k->angle, true)
                            && appendKeyed(out, "h", k->h) && appendKeyed(out, "w", k->w)
                            && appendKeyed(out, "x", k->x) && appendKeyed(out, "y", k->y);
        if (!finite)
            return false;
        out.append('}');
    }
    if (o) {
        appendKey(out, "o", first);
        JsonText::appendInteger(out, *o);
    }
    if (r) {
        appendKey(out, "r", first);
        JsonText::appendInteger(out, *r);
    }
    if (t) {
        appendKey(out, "t", first);
        out.append(*t ? "true" : "false");
    }
    out.append('}');
    return true;
}
