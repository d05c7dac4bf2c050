/*
 * Turns a photo and its optional metadata into short caption texts in Spanish, and converts each
 * field to and from its stored name, title and sample. The fixed strings sit in one constant table
 * indexed by the enum value, which the lookups by field and by name both read. A caption starts in
 * the switch of text(), which passes the photo or a pointer to its metadata to small block
 * helpers; each returns nothing when its source value is missing. Combined captions hand those
 * optional blocks to join(), which drops the gaps. The only shared state is a few function-local
 * constants, built on first use and then left unchanged.
 */
#include "model/ThumbField.h"

#include "model/Appearance.h"
#include "model/DateFormatter.h"
#include "model/FacetFormat.h"
#include "model/Photo.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <iterator>

namespace {

// Holds plain pointers to string literals, so the whole table can be constexpr and needs no
// construction at startup.
struct FieldRow
{
    // Must equal the row's own position in kRows, because row() finds a row by index and does not
    // compare this value.
    ThumbField field;
    // This spelling is what the settings store: after a change here, a line saved under the old
    // name reads back as `none`.
    const char *rawValue;
    // UTF-8 text with accents and middle dots, so it has to be decoded with fromUtf8, not as
    // Latin-1.
    const char *title;
    // Also UTF-8. It is a literal that no formatter produces, so a change to a caption's format
    // has to be repeated here by hand.
    const char *sample;
};

// One table for the raw values, titles, samples and the order of the cases.
constexpr FieldRow kRows[] = {
    { ThumbField::none, "none", "Nada", "" },
    { ThumbField::expoTriad, "expoTriad", "Velocidad · diafragma · ISO",
        "1/1000 · f/2.8 · ISO 6400" },
    { ThumbField::expoFull, "expoFull", "Velocidad · diafragma · ISO · focal",
        "1/1000 · f/2.8 · ISO 6400 · 200 mm" },
    { ThumbField::expoBias, "expoBias", "Velocidad · diafragma · ISO · compensación",
        "1/1000 · f/2.8 · ISO 6400 · −0,3 EV" },
    { ThumbField::dimsSize, "dimsSize", "Dimensiones · peso", "8256 × 5504 · 93,9 MB" },
    { ThumbField::typeSize, "typeSize", "Tipo · peso", "NEF+JPG · 93,9 MB" },
    { ThumbField::cameraLens, "cameraLens", "Cámara · objetivo",
        "NIKON Z 9 · NIKKOR Z 70-200mm f/2.8" },
    { ThumbField::dateTime, "dateTime", "Fecha y hora", "04/10/2026 19:42:08" },
    { ThumbField::location, "location", "Ciudad · país", "Bilbao · España" },
    { ThumbField::titleOrCaption, "titleOrCaption", "Título (o pie de imagen si no hay)",
        "Equipo Local – Equipo Visitante" },
    { ThumbField::fileName, "fileName", "Nombre de archivo", "_DSC2304.NEF" },
    { ThumbField::type, "type", "Tipo de archivo", "NEF+JPG" },
    { ThumbField::fileSize, "fileSize", "Peso", "93,9 MB" },
    { ThumbField::dims, "dims", "Dimensiones", "8256 × 5504" },
    { ThumbField::megapixels, "megapixels", "Megapíxeles", "45,4 MP" },
    { ThumbField::orientation, "orientation", "Orientación", "Horizontal" },
    { ThumbField::colorProfile, "colorProfile", "Perfil de color", "Adobe RGB (1998)" },
    { ThumbField::folderName, "folderName", "Carpeta", "Ceremonia" },
    { ThumbField::shutter, "shutter", "Velocidad", "1/1000" },
    { ThumbField::aperture, "aperture", "Diafragma", "f/2.8" },
    { ThumbField::iso, "iso", "ISO", "ISO 6400" },
    { ThumbField::focal, "focal", "Distancia focal", "200 mm" },
    { ThumbField::focal35, "focal35", "Focal equivalente en 35 mm", "200 mm (equiv.)" },
    { ThumbField::bias, "bias", "Compensación de exposición", "−0,3 EV" },
    { ThumbField::program, "program", "Modo de exposición", "Manual" },
    { ThumbField::metering, "metering", "Medición", "Matricial" },
    { ThumbField::flash, "flash", "Flash", "Sin flash" },
    { ThumbField::camera, "camera", "Cámara", "NIKON Z 9" },
    { ThumbField::lens, "lens", "Objetivo", "NIKKOR Z 70-200mm f/2.8 VR S" },
    { ThumbField::serial, "serial", "Nº de serie", "Nº 3051187" },
    { ThumbField::dayLong, "dayLong", "Fecha (con día de la semana)", "sáb 4 oct 2026" },
    { ThumbField::dateShort, "dateShort", "Fecha (dd/mm/aaaa)", "04/10/2026" },
    { ThumbField::time, "time", "Hora", "19:42:08" },
    { ThumbField::title, "title", "Título", "Equipo Local – Equipo Visitante" },
    { ThumbField::caption, "caption", "Pie de imagen",
        "Mate del pívot local en el segundo cuarto" },
    { ThumbField::keywords, "keywords", "Palabras clave", "baloncesto, liga, final" },
    { ThumbField::city, "city", "Ciudad", "Bilbao" },
    { ThumbField::artist, "artist", "Autor", "Nombre Apellido" },
    { ThumbField::copyright, "copyright", "Copyright", "© Nombre Apellido" },
    { ThumbField::gps, "gps", "Coordenadas GPS", "43.26271, -2.92528" },
    { ThumbField::headline, "headline", "Titular", "Equipo Local – Equipo Visitante" },
    { ThumbField::persons, "persons", "Personas en la imagen", "Jugador 4, Jugador 7" },
    { ThumbField::event, "event", "Evento", "Liga regular · Jornada 3" },
    { ThumbField::colorName, "colorName", "Nombre del color", "Verde" },
    { ThumbField::stars, "stars", "Estrellas", "★★★★" },
    { ThumbField::sharpness, "sharpness", "Nitidez", "Ojos nítidos · 82" },
    { ThumbField::burst, "burst", "Ráfaga", "Ráfaga 3 de 8 · la más nítida" },
};

// Catches a row added or removed without updating the count, but not two rows swapped; their order
// still has to follow the enum by hand.
static_assert(std::size(kRows) == 47);

// Finds the row by position, with no search: `expoFull` has the value 2 and so takes kRows[2]. A
// value outside the table falls back to the first row, `none`, instead of reading past the end.
const FieldRow &row(ThumbField field)
{
    const auto index = std::size_t(field);
    return index < std::size(kRows) ? kRows[index] : kRows[0];
}

// Kept as one shared string that join() puts between blocks. The burst caption writes the same " ·
// " inside its own literal, so a new separator has to be changed there too.
const QString &separator()
{
    static const QString text = QStringLiteral(" · ");
    return text;
}

// A descriptive text as stored (an empty one stays empty); nothing without metadata.
std::optional<QString> storedText(const PhotoMeta *meta, std::optional<QString> PhotoMeta::*text)
{
    // The metadata pointer is null for a photo without metadata, so it has to be tested before the
    // member pointer is applied.
    if (!meta)
        return std::nullopt;
    // The member pointer picks the field, which lets one helper serve all the plain text captions.
    // An absent value passes through as absent.
    return meta->*text;
}

// The blocks of the captions, each absent without its source value.

QString sizeBlock(const Photo &photo)
{
    // Returns a plain text rather than an optional, so captions that include the size have at
    // least this block.
    return ThumbFields::fileSizeText(photo.fileSize());
}

std::optional<QString> dimensionsBlock(const Photo &photo)
{
    // Uses the same oriented size as orientationText(), so the figures and the word "Horizontal"
    // or "Vertical" cannot disagree.
    const std::optional<QSize> size = photo.orientedSize();
    if (!size)
        return std::nullopt;
    return QString::number(size->width()) + QStringLiteral(" × ") + QString::number(size->height());
}

std::optional<QString> shutterBlock(const PhotoMeta *meta)
{
    if (!meta || !meta->exposure)
        return std::nullopt;
    return formatShutter(*meta->exposure);
}

std::optional<QString> apertureBlock(const PhotoMeta *meta)
{
    // A value that is infinite or not a number counts as missing, so it never reaches the
    // formatter.
    if (!meta || !meta->aperture || !std::isfinite(*meta->aperture))
        return std::nullopt;
    // The full stop stays here, as in "f/2.8", while megapixels, file sizes and compensation
    // switch to a decimal comma.
    return QStringLiteral("f/") + formatDecimal(1, *meta->aperture);
}

std::optional<QString> isoBlock(const PhotoMeta *meta)
{
    if (!meta || !meta->iso)
        return std::nullopt;
    return QStringLiteral("ISO ") + QString::number(*meta->iso);
}

std::optional<QString> focalBlock(const PhotoMeta *meta)
{
    if (!meta || !meta->focal)
        return std::nullopt;
    return formatFocal(*meta->focal);
}

// Builds the sign and the magnitude separately, so that the sign can be a true minus character. A
// bias of −1/3 becomes "−" followed by 0.33 with its point replaced, giving "−0,33 EV"; a positive
// one gets an explicit "+".
std::optional<QString> compensationBlock(const PhotoMeta *meta)
{
    if (!meta || !meta->bias || !std::isfinite(*meta->bias))
        return std::nullopt;
    const double bias = *meta->bias;
    // Values this close to zero get no sign; without this test −0.004 would round to zero and
    // still show a minus.
    if (std::fabs(bias) < 0.01)
        return QStringLiteral("0 EV");
    const QString sign = bias > 0 ? QStringLiteral("+") : QStringLiteral("−");
    return sign + formatDecimal(2, std::fabs(bias)).replace(QLatin1Char('.'), QLatin1Char(','))
        + QStringLiteral(" EV");
}

// Treats an invalid date like a missing one, so the four date and time fields can format the
// result without checking it again.
std::optional<QDateTime> dateBlock(const PhotoMeta *meta)
{
    if (!meta || !meta->date || !meta->date->isValid())
        return std::nullopt;
    return meta->date;
}

// An empty list gives nothing rather than an empty text, unlike storedText(), which keeps empty
// texts.
std::optional<QString> joinedList(const PhotoMeta *meta, const QStringList PhotoMeta::*list)
{
    if (!meta || (meta->*list).isEmpty())
        return std::nullopt;
    return (meta->*list).join(QStringLiteral(", "));
}

std::optional<QString> orientationText(const Photo &photo)
{
    const std::optional<QSize> size = photo.orientedSize();
    if (!size)
        return std::nullopt;
    if (size->width() > size->height())
        return QStringLiteral("Horizontal");
    if (size->width() < size->height())
        return QStringLiteral("Vertical");
    // Reached only when both sides are equal, since the two comparisons above have returned for
    // every other size.
    return QStringLiteral("Cuadrada");
}

std::optional<QString> megapixelsText(const PhotoMeta *meta)
{
    if (!meta)
        return std::nullopt;
    // In floating point: two 64-bit sizes may overflow as a product of integers.
    const double pixels = double(meta->width) * double(meta->height);
    // Written as a negated comparison so that a product that is not a number is rejected along
    // with zero, as when either side is unknown and stored as 0.
    if (!(pixels > 0))
        return std::nullopt;
    // For 8256 × 5504 the product is 45441024, which divides to about 45.44 and is shown as "45,4
    // MP".
    return formatFixed(pixels / 1'000'000.0, 1).replace(QLatin1Char('.'), QLatin1Char(','))
        + QStringLiteral(" MP");
}

// Takes the folder of the file, then the last part of that folder's path: "/fotos/Ceremonia/a.NEF"
// gives "Ceremonia". A file directly in "/" has a folder without a name, so the path "/" itself is
// shown.
QString folderNameText(const Photo &photo)
{
    const QString folder = QFileInfo(photo.url()).absolutePath();
    const QString name = QFileInfo(folder).fileName();
    return name.isEmpty() ? folder : name;
}

// Needs both coordinates, each finite; half a position is not shown. The decimal point is kept
// because a comma already separates latitude from longitude.
std::optional<QString> gpsText(const PhotoMeta *meta)
{
    if (!meta || !meta->lat || !meta->lon || !std::isfinite(*meta->lat)
        || !std::isfinite(*meta->lon))
        return std::nullopt;
    return formatFixed(*meta->lat, 5) + QStringLiteral(", ") + formatFixed(*meta->lon, 5);
}

std::optional<QString> burstText(const Photo &photo)
{
    // A count of zero or less means there is no burst to describe, so the index is not looked at.
    if (photo.burstCount() <= 0)
        return std::nullopt;
    // The index is printed as the photo gives it, with no offset added, so it has to count from 1
    // for the text to read "Ráfaga 3 de 8".
    QString text
        = QStringLiteral("Ráfaga %1 de %2")
              .arg(QString::number(photo.burstIndex()), QString::number(photo.burstCount()));
    if (photo.isBurstBest())
        text += QStringLiteral(" · la más nítida");
    return text;
}

std::optional<QString> starsText(const Photo &photo)
{
    // Also keeps a negative rating away from the QString constructor below, which takes the value
    // as a length.
    if (photo.rating() <= 0)
        return std::nullopt;
    // Repeats the star character once per point: a rating of 4 gives "★★★★".
    return QString(photo.rating(), QChar(0x2605));
}

} // namespace

// Copies the field column of the table once, so the list follows the table's order and a new row
// appears here without further edits. The reference stays valid for the life of the program.
const QList<ThumbField> &ThumbFields::allCases()
{
    static const QList<ThumbField> cases = [] {
        QList<ThumbField> fields;
        for (const FieldRow &candidate : kRows)
            fields.append(candidate.field);
        return fields;
    }();
    return cases;
}

QString ThumbFields::rawValue(ThumbField field)
{
    return QString::fromLatin1(row(field).rawValue);
}

// Scans the table from the top and stops at the first match, so the raw names have to stay unique
// for rawValue() and this method to be inverses.
std::optional<ThumbField> ThumbFields::fromRaw(const QString &rawValue)
{
    for (const FieldRow &candidate : kRows) {
        if (rawValue == QLatin1String(candidate.rawValue))
            return candidate.field;
    }
    return std::nullopt;
}

ThumbField ThumbFields::fromStored(const std::optional<QString> &stored)
{
    if (!stored)
        return ThumbField::none;
    // An unknown name, such as one that no row carries any more, leaves the caption line empty
    // instead of failing.
    return fromRaw(*stored).value_or(ThumbField::none);
}

QString ThumbFields::title(ThumbField field)
{
    return QString::fromUtf8(row(field).title);
}

QString ThumbFields::sample(ThumbField field)
{
    return QString::fromUtf8(row(field).sample);
}

// Written by hand and not derived from the table, so no compile-time check covers it: a new field
// has to be added to one group here or the pickers will not offer it.
const QList<ThumbFields::Group> &ThumbFields::groups()
{
    using F = ThumbField;
    static const QList<Group> list = {
        { QStringLiteral("Combinaciones"),
            { F::expoTriad, F::expoFull, F::expoBias, F::dimsSize, F::typeSize, F::cameraLens,
                F::dateTime, F::location, F::titleOrCaption } },
        { QStringLiteral("Archivo"),
            { F::fileName, F::folderName, F::type, F::fileSize, F::dims, F::megapixels,
                F::orientation, F::colorProfile } },
        { QStringLiteral("Exposición"),
            { F::shutter, F::aperture, F::iso, F::focal, F::focal35, F::bias, F::program,
                F::metering, F::flash } },
        { QStringLiteral("Cámara"), { F::camera, F::lens, F::serial } },
        { QStringLiteral("Fecha y hora"), { F::dayLong, F::dateShort, F::time } },
        { QStringLiteral("Descripción (IPTC)"),
            { F::headline, F::title, F::caption, F::persons, F::event, F::keywords, F::city,
                F::artist, F::copyright, F::gps } },
        { QStringLiteral("Marcas y análisis de Kavlo"),
            { F::colorName, F::stars, F::sharpness, F::burst } },
    };
    return list;
}

// Filters before joining, so a missing part leaves no stray separator: with no aperture, the triad
// reads "1/1000 · ISO 6400". Returning nothing for an empty result lets the caller tell "no value"
// from a blank text.
std::optional<QString> ThumbFields::join(const QList<std::optional<QString>> &parts)
{
    QStringList present;
    for (const std::optional<QString> &part : parts) {
        if (part && !part->isEmpty())
            present.append(*part);
    }
    if (present.isEmpty())
        return std::nullopt;
    return present.join(separator());
}

const DateFormatter &ThumbFields::dateFormatter()
{
    // The locale is fixed rather than taken from the system, in keeping with the Spanish captions
    // around it.
    static const DateFormatter formatter(
        QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("dd/MM/yyyy"));
    return formatter;
}

const DateFormatter &ThumbFields::timeFormatter()
{
    static const DateFormatter formatter(
        QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("HH:mm:ss"));
    return formatter;
}

// Divides by 1000 until the rounded number fits its unit. For 93900000 bytes, 93900 KB is too
// large, so the next step gives "93,9 MB". For 999600 bytes, 999.6 KB rounds to 1000 and moves on,
// ending as "1 MB" rather than "1000 KB".
QString ThumbFields::fileSizeText(qint64 bytes)
{
    // Decimal units; whole kilobytes, one decimal for megabytes, two above; no padding zeros.
    // A value that rounds up to 1000 of a unit is shown in the next one.
    static const char *const units[] = { "KB", "MB", "GB", "TB", "PB", "EB" };
    // Runs parallel to `units`: the same index gives the unit and its number of decimals, so both
    // arrays must keep the same length.
    static const int digits[] = { 0, 1, 2, 2, 2, 2 };
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // Converted to floating point before the sign is dropped, because the lowest 64-bit integer
    // has no positive counterpart.
    const double magnitude = std::fabs(double(bytes));
    if (magnitude < 1000) {
        const qint64 whole = qint64(magnitude);
        return sign + QString::number(whole)
            + (whole == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    double value = magnitude;
    for (std::size_t unit = 0; unit < std::size(units); ++unit) {
        value /= 1000;
        const QString number = formatDecimal(digits[unit], value);
        // The last unit accepts any number. A 64-bit size reaches only about 9.22 EB, so the loop
        // always ends by returning a text.
        const bool last = unit + 1 == std::size(units);
        if (!last && number.toDouble() >= 1000)
            continue;
        return sign + QString(number).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char(' ')
            + QLatin1String(units[unit]);
    }
    return QString();
}

// Picks the blocks for one field and holds almost no formatting of its own, so a datum reads the
// same alone and inside a combination.
std::optional<QString> ThumbFields::text(ThumbField field, const Photo &photo)
{
    const std::optional<PhotoMeta> &metaValue = photo.meta();
    // Null stands for a photo without metadata, which the helpers accept; cases that read the
    // metadata directly have to test it first. The pointer looks into `metaValue` and must not be
    // kept beyond this call.
    const PhotoMeta *meta = metaValue ? &*metaValue : nullptr;
    // Has no default case, so compilers that warn about unhandled enum values can point out a new
    // field that lacks a case.
    switch (field) {
    case ThumbField::none:
        return std::nullopt;
    case ThumbField::expoTriad:
        return join({ shutterBlock(meta), apertureBlock(meta), isoBlock(meta) });
    case ThumbField::expoFull:
        return join({ shutterBlock(meta), apertureBlock(meta), isoBlock(meta), focalBlock(meta) });
    case ThumbField::expoBias:
        return join(
            { shutterBlock(meta), apertureBlock(meta), isoBlock(meta), compensationBlock(meta) });
    case ThumbField::dimsSize:
        return join({ dimensionsBlock(photo), sizeBlock(photo) });
    case ThumbField::typeSize:
        return join({ photo.badge(), sizeBlock(photo) });
    case ThumbField::cameraLens:
        if (!meta)
            return std::nullopt;
        return join({ meta->cameraName(), meta->lens });
    case ThumbField::dateTime: {
        const std::optional<QDateTime> date = dateBlock(meta);
        if (!date)
            return std::nullopt;
        // Both halves come from the same date and the same formatters as `dateShort` and `time`,
        // joined by a plain space and not by the caption separator.
        return dateFormatter().string(*date) + QLatin1Char(' ') + timeFormatter().string(*date);
    }
    case ThumbField::location:
        if (!meta)
            return std::nullopt;
        return join({ meta->city, meta->country });
    case ThumbField::titleOrCaption:
        if (!meta)
            return std::nullopt;
        // Presence decides, not content: a title stored as an empty text is still taken ahead of
        // the caption.
        return meta->title ? meta->title : meta->caption;
    case ThumbField::fileName:
        return photo.name();
    case ThumbField::type:
        return photo.badge();
    case ThumbField::fileSize:
        return sizeBlock(photo);
    case ThumbField::dims:
        return dimensionsBlock(photo);
    case ThumbField::megapixels:
        return megapixelsText(meta);
    case ThumbField::orientation:
        return orientationText(photo);
    case ThumbField::colorProfile:
        return storedText(meta, &PhotoMeta::colorProfile);
    case ThumbField::folderName:
        return folderNameText(photo);
    case ThumbField::shutter:
        return shutterBlock(meta);
    case ThumbField::aperture:
        return apertureBlock(meta);
    case ThumbField::iso:
        return isoBlock(meta);
    case ThumbField::focal:
        return focalBlock(meta);
    case ThumbField::focal35:
        if (!meta || !meta->focal35)
            return std::nullopt;
        return QString::number(*meta->focal35) + QStringLiteral(" mm (equiv.)");
    case ThumbField::bias:
        return compensationBlock(meta);
    case ThumbField::program:
        if (!meta || !meta->program)
            return std::nullopt;
        return programName(*meta->program);
    case ThumbField::metering:
        if (!meta || !meta->metering)
            return std::nullopt;
        return meteringName(*meta->metering);
    case ThumbField::flash:
        // Tests whether the flash state is known at all; the value itself is read below. An
        // unknown state gives no text rather than "Sin flash".
        if (!meta || !meta->flashFired)
            return std::nullopt;
        return *meta->flashFired ? QStringLiteral("Con flash") : QStringLiteral("Sin flash");
    case ThumbField::camera:
        if (!meta)
            return std::nullopt;
        return meta->cameraName();
    case ThumbField::lens:
        return storedText(meta, &PhotoMeta::lens);
    case ThumbField::serial:
        if (!meta || !meta->serial)
            return std::nullopt;
        return QStringLiteral("Nº ") + *meta->serial;
    case ThumbField::dayLong: {
        const std::optional<QDateTime> date = dateBlock(meta);
        if (!date)
            return std::nullopt;
        return dayFormatter().string(*date);
    }
    case ThumbField::dateShort: {
        const std::optional<QDateTime> date = dateBlock(meta);
        if (!date)
            return std::nullopt;
        return dateFormatter().string(*date);
    }
    case ThumbField::time: {
        const std::optional<QDateTime> date = dateBlock(meta);
        if (!date)
            return std::nullopt;
        return timeFormatter().string(*date);
    }
    case ThumbField::title:
        return storedText(meta, &PhotoMeta::title);
    case ThumbField::caption:
        return storedText(meta, &PhotoMeta::caption);
    case ThumbField::keywords:
        return joinedList(meta, &PhotoMeta::keywords);
    case ThumbField::city:
        return storedText(meta, &PhotoMeta::city);
    case ThumbField::artist:
        return storedText(meta, &PhotoMeta::artist);
    case ThumbField::copyright:
        return storedText(meta, &PhotoMeta::copyright);
    case ThumbField::gps:
        return gpsText(meta);
    case ThumbField::headline:
        return storedText(meta, &PhotoMeta::headline);
    case ThumbField::persons:
        return joinedList(meta, &PhotoMeta::persons);
    case ThumbField::event:
        return storedText(meta, &PhotoMeta::event);
    case ThumbField::colorName:
        if (photo.colorClass() == ColorClass::none)
            return std::nullopt;
        // The name is looked up in the shared Appearance by the colour's raw value, so it is not a
        // fixed string of this table.
        return Appearance::shared().labelName(ColorClasses::rawValue(photo.colorClass()));
    case ThumbField::stars:
        return starsText(photo);
    case ThumbField::sharpness:
        return photo.sharpnessCaption();
    case ThumbField::burst:
        return burstText(photo);
    }
    // Reached only by a value outside the enum, for example one made by a cast; it gives no text,
    // as `none` does.
    return std::nullopt;
}
