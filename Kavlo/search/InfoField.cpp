// The six sections of the info tab, their fields' texts and sort keys, and the summary of a
// field over several photos.

#include "search/InfoField.h"

#include "model/DateFormatter.h"
#include "model/FacetFormat.h"
#include "model/GroupedNumber.h"
#include "model/PeopleNames.h"
#include "model/Photo.h"
#include "model/SharpnessPercent.h"
#include "model/ThumbField.h"
#include "search/InfoFormat.h"
#include "tether/CameraOffsets.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

using Value = std::optional<FacetValue>;

// Replaces every point, not just the decimal one, so the text passed in must have no grouping
// points: 24.2 becomes 24,2.
QString withComma(QString text)
{
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A stored text as it is (an empty text is a value).
Value stored(const std::optional<QString> &text)
{
    // Only an unset optional is dropped. A photo with an empty text still counts among the values
    // and labels in summary. The sort key 0 is a filler, as the fields built on this are not
    // numeric.
    if (!text)
        return std::nullopt;
    return FacetValue { *text, 0 };
}

// A list in stored order joined with ", "; nothing for an empty list.
Value joined(const QStringList &list)
{
    // The joined text is what summary compares, so "a, b" and "b, a" count as two different
    // values.
    if (list.isEmpty())
        return std::nullopt;
    return FacetValue { list.join(QStringLiteral(", ")), 0 };
}

// A field read from the metadata summary: nothing while the photo has none.
InfoField::Value fromMeta(std::function<Value(const PhotoMeta &)> read)
{
    // The returned function owns its reader and calls it only when metadata is there, so the
    // readers below take a reference and check just their own member.
    return [read = std::move(read)](const Photo &photo) -> Value {
        return photo.meta() ? read(*photo.meta()) : std::nullopt;
    };
}

// The titles hold accented letters in plain char literals, hence the UTF-8 conversion. A field
// without a facet gets no select or filter items in its menu.
InfoField field(const char *title, bool numeric, std::optional<Facet> facet, InfoField::Value value)
{
    return { QString::fromUtf8(title), numeric, facet, std::move(value) };
}

// Names in code point order (UTF-16 order differs beyond the basic plane).
bool codePointLess(const QString &a, const QString &b)
{
    // UCS-4 turns each surrogate pair into one number. U+1F600 is stored as D83D DE00, which as
    // UTF-16 would sort before U+FF21; by code point it sorts after it.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

// The inner path() drops the file name and the outer fileName() keeps the last part of what
// remains: /a/b/c.jpg gives /a/b, then b. A file directly under the root gives an empty label,
// which still counts as a value.
Value folderName(const Photo &photo)
{
    return FacetValue { QFileInfo(QFileInfo(photo.url()).path()).fileName(), 0 };
}

// The suffix is part of the label, so summary treats a volume's name with it and without it as two
// different values.
Value volume(const Photo &photo)
{
    if (!photo.volumeName())
        return std::nullopt;
    QString text = *photo.volumeName();
    if (photo.offline())
        text += QStringLiteral(" (no conectado)");
    return FacetValue { text, 0 };
}

Value recognisedPeople(const Photo &photo)
{
    QStringList names;
    // Identifiers for which PeopleNames has no name are left out, and a photo left with no names
    // at all has no value.
    for (const QUuid &id : photo.personIDs()) {
        if (const std::optional<QString> name = PeopleNames::shared().name(id))
            names.append(*name);
    }
    if (names.isEmpty())
        return std::nullopt;
    // Sorting makes the label independent of the order of the identifiers, so two photos of the
    // same people agree in summary.
    std::sort(names.begin(), names.end(), codePointLess);
    return FacetValue { names.join(QStringLiteral(", ")), 0 };
}

// The sides come from the oriented size, while the megapixels and the sort key use the stored
// width and height; turning a photo swaps the sides but leaves their product alone. For 6000 by
// 4000 the key is 24000000, shown as 24 megapixels.
Value dimensions(const Photo &photo)
{
    if (!photo.meta())
        return std::nullopt;
    // Each side is converted before multiplying, so the product cannot overflow an integer.
    const double pixels = double(photo.meta()->width) * double(photo.meta()->height);
    const std::optional<QSize> size = photo.orientedSize();
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // products.
    if (!(pixels > 0) || !size)
        return std::nullopt;
    const QString text = QString::number(size->width()) + QStringLiteral(" × ")
        + QString::number(size->height()) + QStringLiteral(" px · ")
        + withComma(formatFixed(pixels / 1'000'000, 1)) + QStringLiteral(" MP");
    return FacetValue { text, pixels };
}

// The key is seconds since the epoch with the milliseconds kept as a fraction (1500 ms gives 1.5),
// so shots within one second still sort in the order they were taken.
Value capture(const PhotoMeta &meta)
{
    if (!meta.date)
        return std::nullopt;
    return FacetValue { dateTimeFormatter().string(*meta.date),
        double(meta.date->toMSecsSinceEpoch()) / 1000 };
}

// An offset of zero counts as no value, so the line is absent for photos that were not adjusted,
// and a mixed selection with one common offset shows how many photos have it.
Value clockOffset(const Photo &photo)
{
    if (photo.timeOffset() == 0)
        return std::nullopt;
    return FacetValue { formatClockOffset(photo.timeOffset())
            + QStringLiteral(" (cámaras sincronizadas)"),
        photo.timeOffset() };
}

// The caption decides whether there is a value. A photo with a caption but no score gets the key
// 0.
Value sharpness(const Photo &photo)
{
    const std::optional<QString> caption = photo.sharpnessCaption();
    if (!caption)
        return std::nullopt;
    return FacetValue { *caption, photo.sharpness().value_or(0) };
}

// A face score takes precedence over the score of the whole photo. The two forms carry keys from
// different measures, which does no harm because the field is not numeric and summary never ranks
// them.
Value sharpnessDetail(const Photo &photo)
{
    if (!photo.sharpness())
        return std::nullopt;
    const double score = *photo.sharpness();
    if (const std::optional<double> &face = photo.faceSharpness()) {
        QString text = QStringLiteral("ojos ") + QString::number(faceSharpnessPercent(*face))
            + QStringLiteral(" · ") + groupedDecimal(*face, 2) + QStringLiteral(" del umbral");
        if (const std::optional<double> &open = photo.eyeOpen())
            text += QStringLiteral(" · apertura ") + groupedDecimal(*open, 2);
        return FacetValue { text, *face };
    }
    return FacetValue { QStringLiteral("sin caras · zona más nítida ")
            + QString::number(sharpnessPercent(score)),
        score };
}

// A count below 1 means there is no burst to show. Index 3 of 8 reads "3 de 8", with the suffix
// only on the photo marked as best.
Value burst(const Photo &photo)
{
    if (photo.burstCount() < 1)
        return std::nullopt;
    QString text = QString::number(photo.burstIndex()) + QStringLiteral(" de ")
        + QString::number(photo.burstCount());
    if (photo.isBurstBest())
        text += QStringLiteral(" · la más nítida");
    return FacetValue { text, double(photo.burstIndex()) };
}

Value focal(const PhotoMeta &meta)
{
    if (!meta.focal)
        return std::nullopt;
    const double millimetres = *meta.focal;
    QString text = formatFocal(millimetres);
    // The equivalent is added only when it tells something new: 49.6 rounds to 50, so an
    // equivalent of 50 adds nothing, while 35 with 52 adds "(eq. 52 mm)". A NaN differs from every
    // number and would always get the suffix, hence the finite check.
    if (meta.focal35 && std::isfinite(millimetres)
        && double(*meta.focal35) != std::round(millimetres)) {
        text += QStringLiteral("  (eq. ") + QString::number(*meta.focal35) + QStringLiteral(" mm)");
    }
    return FacetValue { text, millimetres };
}

Value bias(const PhotoMeta &meta)
{
    if (!meta.bias)
        return std::nullopt;
    const double ev = *meta.bias;
    // Anything closer to zero than 0.01 is shown without a sign, which avoids texts such as "+0
    // EV". The key keeps the exact value.
    if (std::abs(ev) < 0.01)
        return FacetValue { QStringLiteral("0 EV"), ev };
    // The sign is written by hand, with the true minus character, and the formatter gets the
    // magnitude; passing it the signed value would show two signs for a negative one.
    const QString sign = ev > 0 ? QStringLiteral("+") : QStringLiteral("−");
    return FacetValue { sign + withComma(formatDecimal(2, std::abs(ev))) + QStringLiteral(" EV"),
        ev };
}

// The order of the appends, and of the fields in each list, is the display order. The numeric flag
// chooses between a range and "Varios" when values differ, so a field marked numeric must give a
// meaningful sort key.
QList<InfoSection> makeSections()
{
    const std::optional<Facet> none;
    QList<InfoSection> sections;
    sections.append({ QStringLiteral("Archivo"),
        {
            field("Carpeta", false, none, folderName),
            field("Duración", true, none, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.duration)
                    return std::nullopt;
                // The key is the unrounded length, but summary compares labels: clips of 61.2 and
                // 61.4 seconds both read "1:01" and count as the same value.
                return FacetValue { formatDuration(*meta.duration), *meta.duration };
            })),
            field("Disco", false, none, volume),
            field("Personas reconocidas", false, none, recognisedPeople),
            field("Tipo", false, Facet::type,
                [](const Photo &photo) -> Value {
                    return FacetValue { photo.badge(), 0 };
                }),
            field("Tamaño", true, none,
                [](const Photo &photo) -> Value {
                    // The key is the byte count, so a range runs from the smallest file to the
                    // largest whatever units the texts use.
                    return FacetValue { ThumbFields::fileSizeText(photo.fileSize()),
                        double(photo.fileSize()) };
                }),
            field("Dimensiones", true, Facet::orientation, dimensions),
            field("Disparo", true, Facet::day, fromMeta(capture)),
            field("Hora ajustada", false, none, clockOffset),
            field("Perfil de color", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.colorProfile); })),
        } });
    sections.append({ QStringLiteral("Análisis"),
        {
            field("Nitidez", true, none, sharpness),
            field("Detalle nitidez", false, none, sharpnessDetail),
            field("Ráfaga", false, none, burst),
        } });
    sections.append({ QStringLiteral("Cámara"),
        {
            field("Cámara", false, Facet::camera,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.cameraName()); })),
            field("Objetivo", false, Facet::lens,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.lens); })),
            field("Nº de serie", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.serial); })),
        } });
    sections.append({ QStringLiteral("Exposición"),
        {
            field("Velocidad", true, Facet::shutter, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.exposure)
                    return std::nullopt;
                // The key is the exposure time itself, so a range starts at the shortest exposure
                // even where the labels would sort otherwise as text.
                return FacetValue { formatShutter(*meta.exposure), *meta.exposure };
            })),
            field("Diafragma", true, Facet::aperture, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.aperture)
                    return std::nullopt;
                // Ordering by the number puts f/2.8 before f/11; as text, f/11 would come first.
                return FacetValue { QStringLiteral("f/") + formatDecimal(1, *meta.aperture),
                    *meta.aperture };
            })),
            field("ISO", true, Facet::iso, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.iso)
                    return std::nullopt;
                return FacetValue { QString::number(*meta.iso), double(*meta.iso) };
            })),
            field("Focal", true, Facet::focal, fromMeta(focal)),
            field("Compensación", true, none, fromMeta(bias)),
            field("Programa", false, none, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.program)
                    return std::nullopt;
                return stored(programName(*meta.program));
            })),
            field("Medición", false, none, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.metering)
                    return std::nullopt;
                return stored(meteringName(*meta.metering));
            })),
            field("Flash", false, Facet::flash, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.flashFired)
                    return std::nullopt;
                // There are three cases: an unset flag gives no line at all, while a known false
                // is a value of its own, "No disparado".
                return FacetValue { *meta.flashFired ? QStringLiteral("Disparado")
                                                     : QStringLiteral("No disparado"),
                    0 };
            })),
            field("Balance de blancos", false, none, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.whiteBalance)
                    return std::nullopt;
                // Only 1 reads as manual; every other stored number reads as automatic.
                return FacetValue { *meta.whiteBalance == 1 ? QStringLiteral("Manual")
                                                            : QStringLiteral("Automático"),
                    0 };
            })),
        } });
    sections.append({ QStringLiteral("Ubicación"),
        {
            field("Coordenadas", false, none, fromMeta([](const PhotoMeta &meta) -> Value {
                // Half a position is no position: both coordinates are needed, the same rule
                // mapLink applies to a photo.
                if (!meta.lat || !meta.lon)
                    return std::nullopt;
                // Five decimals of a degree are about one metre of latitude. Photos that agree to
                // that many places share a label.
                return FacetValue {
                    formatFixed(*meta.lat, 5) + QStringLiteral(", ") + formatFixed(*meta.lon, 5), 0
                };
            })),
            field("Altitud", true, none, fromMeta([](const PhotoMeta &meta) -> Value {
                if (!meta.altitude)
                    return std::nullopt;
                return FacetValue { formatFixed(*meta.altitude, 0) + QStringLiteral(" m"),
                    *meta.altitude };
            })),
            field("Ciudad", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.city); })),
            field("País", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.country); })),
        } });
    sections.append({ QStringLiteral("Descripción y autor"),
        {
            field("Titular", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.headline); })),
            field("Título", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.title); })),
            field("Pie de imagen", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.caption); })),
            field("Personas", false, none,
                fromMeta([](const PhotoMeta &meta) { return joined(meta.persons); })),
            field("Evento", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.event); })),
            field("Palabras clave", false, none,
                fromMeta([](const PhotoMeta &meta) { return joined(meta.keywords); })),
            field("Autor", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.artist); })),
            field("Copyright", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.copyright); })),
            field("Software", false, none,
                fromMeta([](const PhotoMeta &meta) { return stored(meta.software); })),
        } });
    return sections;
}

} // namespace

std::optional<FieldSummary> InfoField::summary(
    bool numeric, const Value &value, const QList<std::shared_ptr<Photo>> &targets)
{
    QList<FacetValue> values;
    // Photos without a value are skipped here and show up later only as the difference between the
    // two list sizes. The pointers in the list must not be null.
    for (const std::shared_ptr<Photo> &photo : targets) {
        if (std::optional<FacetValue> one = value(*photo))
            values.append(std::move(*one));
    }
    if (values.isEmpty())
        return std::nullopt;

    // Sameness is judged by the text shown, not by the sort key, so values that differ only beyond
    // the displayed precision agree.
    QSet<QString> labels;
    for (const FacetValue &one : std::as_const(values))
        labels.insert(one.label);

    if (labels.size() == 1) {
        // Uniform requires that no photo lacks the value: if three of five photos have f/8 and the
        // others have none, the text is "f/8  (en 3)" and uniform is false.
        FieldSummary result { values.first().label, values.size() == targets.size() };
        if (values.size() < targets.size())
            result.text
                += QStringLiteral("  (en ") + QString::number(values.size()) + QStringLiteral(")");
        return result;
    }
    if (numeric) {
        // The first of the lowest and the first of the highest, in target order.
        const FacetValue *low = &values.first();
        // Both pointers refer to elements of the local list, which must not change until the
        // labels have been copied. ISO values 400, 100 and 800 end as "100 – 800".
        const FacetValue *high = &values.first();
        for (const FacetValue &one : std::as_const(values)) {
            if (one.order < low->order)
                low = &one;
            if (one.order > high->order)
                high = &one;
        }
        return FieldSummary { low->label + QStringLiteral(" – ") + high->label, false };
    }
    // The number counts distinct labels, not photos: a, b, a gives "Varios (2)".
    return FieldSummary {
        QStringLiteral("Varios (") + QString::number(labels.size()) + QStringLiteral(")"), false
    };
}

std::optional<FieldSummary> InfoField::summary(const QList<std::shared_ptr<Photo>> &targets) const
{
    return summary(numeric, value, targets);
}

const QList<InfoSection> &InfoSection::all()
{
    // Built on the first call, with initialisation that the language makes thread-safe. The list
    // is constant and lives until the program ends, so the field pointers kept in InfoRow stay
    // valid.
    static const QList<InfoSection> sections = makeSections();
    return sections;
}
