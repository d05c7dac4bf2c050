#pragma once

#include "marks/CropSpec.h"

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace JsonText {
class Reader;
}

// The stored marks of one image file (a RAW and JPEG pair shares one record): colour class,
// rating, tag, quarter turns and crop. A field left out of the record is absent ("not set"); the
// record with every field absent is the empty record.
//
// The same record is the value of the marks attribute of each image file and an entry of the
// folder's marks file. Reading is lenient field by field: a field that is missing, null, of the
// wrong JSON type or out of range is absent, and the others are kept.
struct Marks
{
    // Colour class, 1 to 8 (no colour is an absent field).
    std::optional<qint64> c;
    // Rating, 1 to 5.
    std::optional<qint64> r;
    // Tag. Records made from a photo carry only true; one read from disk may carry false.
    std::optional<bool> t;
    // Rotation in clockwise quarter turns, 1 to 3.
    std::optional<qint64> o;
    // Crop; never the identity crop.
    std::optional<CropSpec> k;

    bool isEmpty() const { return !c && !r && !t && !o && !k; }

    // One bit per field, for the fields a change touches.
    enum Field : quint8 {
        colorField = 1,
        ratingField = 2,
        tagField = 4,
        turnField = 8,
        cropField = 16,
    };
    using Fields = quint8;
    static constexpr Fields allFields = colorField | ratingField | tagField | turnField | cropField;
    // The fields whose values differ between the two records.
    static Fields differingFields(const Marks &a, const Marks &b);
    // This record with the `fields` of `from` in place of its own (absent where `from` has them
    // absent).
    Marks withFields(const Marks &from, Fields fields) const;

    // A crop that keeps the whole frame unturned: |angle| below 0.01, x and y at most 0.0001,
    // w and h at least 0.9999. It means no crop.
    static bool isIdentityCrop(const CropSpec &crop);

    // The record of a JSON value; nothing unless it is an object.
    static std::optional<Marks> fromJson(const QJsonValue &value);
    // Reads one record from `in` as a marks attribute or a marks file holds it: nothing unless an
    // object, each field on its own (a field out of range or of another type is left out). False
    // on a syntax error; `valid` cleared by a value a reader cannot take (a number too large, a
    // string that is not UTF-8).
    static bool read(JsonText::Reader &in, std::optional<Marks> *record, bool *valid);
    // The record of the bytes of a marks attribute; nothing unless they hold a JSON object.
    static std::optional<Marks> decode(const QByteArray &bytes);

    // The value of the marks attribute: compact JSON holding the present fields in the order c,
    // r, t, o, k. Nothing when a crop number is not finite.
    std::optional<QByteArray> encodeAttribute() const;
    // The compact JSON of the record with its keys sorted (c, k, o, r, t; a crop's angle, h, w,
    // x, y), as the folder's marks file holds it. False when a crop number is not finite.
    bool appendSorted(QByteArray &out) const;

    // Field by field; crops only when all five numbers are exactly equal.
    friend bool operator==(const Marks &, const Marks &) = default;
};
