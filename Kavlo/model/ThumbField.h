#pragma once

#include <QList>
#include <QString>

#include <optional>

class DateFormatter;
class Photo;

// What a caption line under a thumbnail shows: one datum of the photo or a combination. The
// grid cells show up to four lines, the contact sheets print the same fields, and the thumbnail
// settings offer them in groups. The raw value (the case name) is what the caption-line settings
// "thumbLine1" to "thumbLine4" store.
enum class ThumbField {
    none,
    expoTriad,
    expoFull,
    expoBias,
    dimsSize,
    typeSize,
    cameraLens,
    dateTime,
    location,
    titleOrCaption,
    fileName,
    type,
    fileSize,
    dims,
    megapixels,
    orientation,
    colorProfile,
    folderName,
    shutter,
    aperture,
    iso,
    focal,
    focal35,
    bias,
    program,
    metering,
    flash,
    camera,
    lens,
    serial,
    dayLong,
    dateShort,
    time,
    title,
    caption,
    keywords,
    city,
    artist,
    copyright,
    gps,
    headline,
    persons,
    event,
    colorName,
    stars,
    sharpness,
    burst,
};

namespace ThumbFields {

// A titled group of fields, as the field pickers list them.
struct Group
{
    QString title;
    QList<ThumbField> fields;
    friend bool operator==(const Group &, const Group &) = default;
};

// Every field in declaration order (47).
const QList<ThumbField> &allCases();
// The case name; fromRaw() matches it exactly (letter case counts), nothing for another text.
QString rawValue(ThumbField field);
std::optional<ThumbField> fromRaw(const QString &rawValue);
// A stored caption line: the field it names, `none` for any other text.
ThumbField fromStored(const std::optional<QString> &stored);
// The Spanish title shown in pickers ("Dimensiones · peso").
QString title(ThumbField field);
// The fixed example shown where no photo gives a value ("8256 × 5504 · 93,9 MB"); empty for
// `none`.
QString sample(ThumbField field);
// The seven groups of the pickers; every field but `none` is in exactly one.
const QList<Group> &groups();

// The field's text for the photo, or nothing when the photo lacks the value. Stored texts come
// back unchanged, an empty one as an empty text. Spanish numbers where the caption is Spanish
// ("93,9 MB", "−0,33 EV", "45,4 MP"), a full stop in the GPS position, whatever the process
// locale. Main thread, like every reader of a photo.
std::optional<QString> text(ThumbField field, const Photo &photo);
// The present, non-empty parts joined with " · "; nothing when no part is left.
std::optional<QString> join(const QList<std::optional<QString>> &parts);

// "dd/MM/yyyy" and "HH:mm:ss" in Spanish, in the process's time zone; made once.
const DateFormatter &dateFormatter();
const DateFormatter &timeFormatter();
// A file size as the desktop shows it: decimal units, "93,9 MB", "512 KB", "1,23 GB".
QString fileSizeText(qint64 bytes);

} // namespace ThumbFields
