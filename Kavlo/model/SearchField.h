#pragma once

#include "model/SearchOp.h"

#include <QList>
#include <QString>

#include <optional>

// What one rule of an advanced search tests. Stored by its raw value, the case name.
enum class SearchField {
    anyText,
    fileName,
    folderName,
    headline,
    title,
    caption,
    keywords,
    persons,
    event,
    city,
    country,
    artist,
    copyright,
    camera,
    lens,
    serial,
    captureDate,
    shutter,
    aperture,
    iso,
    focal,
    bias,
    flash,
    fileType,
    fileSize,
    megapixels,
    width,
    height,
    orientation,
    gps,
    color,
    rating,
    sharpness,
    burst,
    person,
};

// What kind of value a field holds; it decides the operators and how a rule reads.
enum class SearchFieldKind {
    text,
    date,
    number,
    choice,
};

// One value of a choice field: the id a rule stores and the title the menu shows.
struct SearchChoice
{
    QString id;
    QString title;

    friend bool operator==(const SearchChoice &, const SearchChoice &) = default;
};

namespace SearchFields {

QString rawValue(SearchField field);
// Exactly one of the 35 raw values; nothing for any other text.
std::optional<SearchField> fromRaw(const QString &rawValue);
// Every field, in menu order.
const QList<SearchField> &allCases();

QString title(SearchField field);
// The example shown in an empty value box.
QString placeholder(SearchField field);
// A symbol name of the symbol map.
QString icon(SearchField field);
SearchFieldKind kind(SearchField field);
// The suffix a number rule's text ends with (" mm"), empty for most fields.
QString unit(SearchField field);
// The operators the field offers; the first is the one a new rule starts with.
QList<SearchOp> ops(SearchField field);
// The choices of a choice field, built on each call (the colour names and the known people may
// have changed); none for the other fields.
QList<SearchChoice> choices(SearchField field);

} // namespace SearchFields

// A titled group of fields for the menu that adds a condition.
struct SearchFieldGroup
{
    QString title;
    QList<SearchField> fields;

    // The seven groups, in menu order; every field in exactly one.
    static const QList<SearchFieldGroup> &all();
};
