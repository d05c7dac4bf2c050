/*
 * Turns a marks record into JSON and back, and compares or combines two records field by field.
 * Reading goes through read(), which hands the value of each known key to a reader for its type;
 * decode() wraps it for a whole text, and fromJson() first writes its object out as text, so one
 * set of rules serves them all. The two writers put out the same fields in different key orders.
 * Reading empties a field before filling it, so when a key of the record is repeated the last one
 * counts.
 */
#include "marks/Marks.h"

#include "marks/JsonText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
namespace {

// A JSON number field of a record: nothing unless a whole number from `low` to `high`.
bool readInteger(
    JsonText::Reader &in, std::optional<qint64> *field, qint64 low, qint64 high, bool *valid)
{
    field->reset();
    if (in.peek() != JsonText::Reader::Kind::number)
        return in.skipValue(valid);
    std::optional<qint64> integer;
    if (!in.readNumber(nullptr, &integer, valid))
        return false;
    // A rating of 7 read with the range 1 to 5 leaves the field absent but `valid` untouched,
    // since the number itself is well formed; 3.0 counts as 3.
    if (integer && *integer >= low && *integer <= high)
        *field = integer;
    return true;
}

// Gathers the five numbers as optionals, in whatever order they come, and hands them to
// CropSpec::repaired() only once the object has been read to its end, so a crop cut off by a
// syntax error stays absent.
bool readCrop(JsonText::Reader &in, std::optional<CropSpec> *crop, bool *valid)
{
    crop->reset();
    if (in.peek() != JsonText::Reader::Kind::object)
        return in.skipValue(valid);
    std::optional<double> x, y, w, h, angle;
    const bool read = in.readObject([&](const QString &key, bool keyValid) {
        if (!keyValid)
            *valid = false;
        std::optional<double> *number = key == QLatin1String("x") ? &x
            : key == QLatin1String("y")                           ? &y
            : key == QLatin1String("w")                           ? &w
            : key == QLatin1String("h")                           ? &h
            : key == QLatin1String("angle")                       ? &angle
                                                                  : nullptr;
        if (!number || in.peek() != JsonText::Reader::Kind::number) {
            // A repeated key whose value is not a number drops the number read before it.
            if (number)
                number->reset();
            return in.skipValue(valid);
        }
        double value = 0;
        bool numberValid = true;
        if (!in.readNumber(&value, nullptr, &numberValid))
            return false;
        if (numberValid)
            *number = value;
        else if (valid)
            *valid = false;
        return true;
    });
    // A field that is missing or odd takes its default and the record is repaired, so one bad
    // number does not lose the crop.
    if (read)
        *crop = CropSpec::repaired(x, y, w, h, angle);
    return read;
}

// `first` is passed by value, so appendKey() clears only a copy, and the caller passes true for
// the first key of the crop alone. When the number is not finite the key is already in `out`, so
// the caller has to give up the whole text.
bool appendKeyed(QByteArray &out, const char *key, double value, bool first = false)
{
    JsonText::appendKey(out, key, first);
    return JsonText::appendNumber(out, value);
}

} // namespace

Marks::Fields Marks::differingFields(const Marks &a, const Marks &b)
{
    Fields fields = 0;
    if (a.c != b.c)
        fields |= colorField;
    if (a.r != b.r)
        fields |= ratingField;
    if (a.t != b.t)
        fields |= tagField;
    if (a.o != b.o)
        fields |= turnField;
    if (a.k != b.k)
        fields |= cropField;
    return fields;
}

// With fields 5 (colorField | tagField) the result has c and t from `from` and keeps its own r, o
// and k.
Marks Marks::withFields(const Marks &from, Fields fields) const
{
    Marks marks = *this;
    if (fields & colorField)
        marks.c = from.c;
    if (fields & ratingField)
        marks.r = from.r;
    if (fields & tagField)
        marks.t = from.t;
    if (fields & turnField)
        marks.o = from.o;
    if (fields & cropField)
        marks.k = from.k;
    return marks;
}

bool Marks::isIdentityCrop(const CropSpec &crop)
{
    return crop.isIdentity();
}

// A value that is not an object is passed over and gives true with no record; false is kept for
// syntax errors, and `record` is then empty too.
bool Marks::read(JsonText::Reader &in, std::optional<Marks> *record, bool *valid)
{
    record->reset();
    if (in.peek() != JsonText::Reader::Kind::object)
        return in.skipValue(valid);
    Marks marks;
    const bool read = in.readObject([&](const QString &key, bool keyValid) {
        if (!keyValid)
            *valid = false;
        if (key == QLatin1String("c"))
            return readInteger(in, &marks.c, 1, 8, valid);
        if (key == QLatin1String("r"))
            return readInteger(in, &marks.r, 1, 5, valid);
        if (key == QLatin1String("o"))
            return readInteger(in, &marks.o, 1, 3, valid);
        if (key == QLatin1String("k"))
            return readCrop(in, &marks.k, valid);
        if (key == QLatin1String("t")) {
            marks.t.reset();
            if (in.peek() != JsonText::Reader::Kind::boolean)
                return in.skipValue(valid);
            bool tag = false;
            if (!in.readBool(&tag))
                return false;
            marks.t = tag;
            return true;
        }
        return in.skipValue(valid);
    });
    if (!read)
        return false;
    // An identity crop means no crop, and dropping it lets isEmpty() be true for a record that
    // holds nothing else.
    if (marks.k && isIdentityCrop(*marks.k))
        marks.k.reset();
    *record = marks;
    return true;
}

std::optional<Marks> Marks::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return decode(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

std::optional<Marks> Marks::decode(const QByteArray &bytes)
{
    JsonText::Reader in(bytes);
    if (in.peek() != JsonText::Reader::Kind::object)
        return std::nullopt;
    std::optional<Marks> marks;
    bool valid = true;
    // Text after the object gets the whole value refused, while `valid` is not looked at: a number
    // too large only costs its own field.
    if (!read(in, &marks, &valid) || !in.atEnd())
        return std::nullopt;
    return marks;
}

std::optional<QByteArray> Marks::encodeAttribute() const
{
    QByteArray out;
    out.append('{');
    bool first = true;
    if (c) {
        JsonText::appendKey(out, "c", first);
        JsonText::appendInteger(out, *c);
    }
    if (r) {
        JsonText::appendKey(out, "r", first);
        JsonText::appendInteger(out, *r);
    }
    if (t) {
        JsonText::appendKey(out, "t", first);
        out.append(*t ? "true" : "false");
    }
    if (o) {
        JsonText::appendKey(out, "o", first);
        JsonText::appendInteger(out, *o);
    }
    if (k) {
        JsonText::appendKey(out, "k", first);
        out.append('{');
        // The && chain fixes the key order and stops at the first number that is not finite.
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

// On false `out` keeps the part already appended, opening brace included, so the caller must throw
// it away or cut it back.
bool Marks::appendSorted(QByteArray &out) const
{
    out.append('{');
    bool first = true;
    if (c) {
        JsonText::appendKey(out, "c", first);
        JsonText::appendInteger(out, *c);
    }
    if (k) {
        JsonText::appendKey(out, "k", first);
        out.append('{');
        const bool finite = appendKeyed(out, "angle", k->angle, true) && appendKeyed(out, "h", k->h)
            && appendKeyed(out, "w", k->w) && appendKeyed(out, "x", k->x)
            && appendKeyed(out, "y", k->y);
        if (!finite)
            return false;
        out.append('}');
    }
    if (o) {
        JsonText::appendKey(out, "o", first);
        JsonText::appendInteger(out, *o);
    }
    if (r) {
        JsonText::appendKey(out, "r", first);
        JsonText::appendInteger(out, *r);
    }
    if (t) {
        JsonText::appendKey(out, "t", first);
        out.append(*t ? "true" : "false");
    }
    out.append('}');
    return true;
}
