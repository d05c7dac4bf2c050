#include "model/FacetValues.h"

#include "marks/FileKinds.h"
#include "model/FacetFormat.h"

#include <QSet>

#include <cmath>

namespace {

// One value, or the no-data value when the text is absent or blank after trimming white space
// and line ends.
QList<FacetValue> textValue(const std::optional<QString> &text)
{
    if (!text)
        return { FacetValue::noData() };
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return { FacetValue::noData() };
    return { { trimmed, 0 } };
}

QList<FacetValue> typeValues(const QStringList &files)
{
    QList<FacetValue> values;
    QSet<QString> seen;
    for (const QString &file : files) {
        const QString extension = FileKinds::lowerExtension(file);
        if (extension.isEmpty())
            continue;
        QString label = extension.toUpper();
        if (label == QLatin1String("JPEG"))
            label = QStringLiteral("JPG");
        if (seen.contains(label))
            continue;
        seen.insert(label);
        double order = 2;
        if (FileKinds::rawExtensions().contains(extension))
            order = 0;
        else if (FileKinds::jpegExtensions().contains(extension))
            order = 1;
        values.append({ label, order });
    }
    if (values.isEmpty())
        return { FacetValue::noData() };
    return values;
}

QList<FacetValue> orientationValue(qint64 width, qint64 height)
{
    if (width < 1 || height < 1)
        return { FacetValue::noData() };
    if (width > height)
        return { { QStringLiteral("Horizontal"), 0 } };
    if (width < height)
        return { { QStringLiteral("Vertical"), 1 } };
    return { { QStringLiteral("Cuadrada"), 2 } };
}

QList<FacetValue> hourValue(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return { FacetValue::noData() };
    const int hour = date->toLocalTime().time().hour();
    return { { QStringLiteral("%1:00 – %1:59").arg(hour, 2, 10, QLatin1Char('0')), double(hour) } };
}

QList<FacetValue> biasValue(double bias)
{
    if (std::fabs(bias) < 0.01)
        return { { QStringLiteral("0 EV"), bias } };
    const QString sign = bias < 0 ? QStringLiteral("−") : QStringLiteral("+");
    QString number = formatDecimal(2, std::fabs(bias));
    number.replace(QLatin1Char('.'), QLatin1Char(','));
    return { { sign + number + QStringLiteral(" EV"), bias } };
}

QList<FacetValue> megapixelsValue(qint64 width, qint64 height)
{
    if (width < 1 || height < 1)
        return { FacetValue::noData() };
    const double megapixels = double(width) * double(height) / 1'000'000.0;
    QString label;
    if (megapixels < 10) {
        label = formatFixed(megapixels, 1);
        label.replace(QLatin1Char('.'), QLatin1Char(','));
    } else {
        label = formatFixed(std::round(megapixels), 0);
    }
    return { { label + QStringLiteral(" MP"), megapixels } };
}

QList<FacetValue> listValues(const QStringList &texts, const FacetValue &empty)
{
    if (texts.isEmpty())
        return { empty };
    QList<FacetValue> values;
    values.reserve(texts.size());
    for (const QString &text : texts)
        values.append({ text, 0 });
    return values;
}

template<typename T, typename Make>
QList<FacetValue> optionalValue(const std::optional<T> &value, Make make)
{
    if (!value)
        return { FacetValue::noData() };
    return make(*value);
}

QList<FacetValue> namedValue(qint64 code, const std::optional<QString> &name)
{
    if (!name)
        return { FacetValue::noData() };
    return { { *name, double(code) } };
}

} // namespace

QHash<Facet, QList<FacetValue>> facetValues(const PhotoMeta &meta, const QStringList &files,
    const std::optional<QDateTime> &fileCreated, const std::optional<QDateTime> &fileModified)
{
    // The displayed size: the quarter-turning orientations 5 to 8 swap the sides. Any other
    // number, valid or not, leaves the image as stored.
    const bool turned = meta.orientation >= 5 && meta.orientation <= 8;
    const qint64 width = turned ? meta.height : meta.width;
    const qint64 height = turned ? meta.width : meta.height;

    QHash<Facet, QList<FacetValue>> values;
    values.reserve(Facets::allCases().size());
    values.insert(Facet::type, typeValues(files));
    values.insert(Facet::orientation, orientationValue(width, height));
    values.insert(Facet::created, dayValue(fileCreated));
    values.insert(Facet::day, dayValue(meta.date));
    values.insert(Facet::hour, hourValue(meta.date));
    values.insert(Facet::modified, dayValue(fileModified));
    values.insert(Facet::ratio,
        width < 1 || height < 1 ? QList<FacetValue> { FacetValue::noData() }
                                : QList<FacetValue> { aspectRatioValue(width, height) });
    values.insert(Facet::camera, textValue(meta.cameraName()));
    values.insert(Facet::serial, textValue(meta.serial));
    values.insert(Facet::lens, textValue(meta.lens));
    values.insert(Facet::focal, optionalValue(meta.focal, [](double focal) {
        return QList<FacetValue> { { formatFocal(focal), std::round(focal) } };
    }));
    values.insert(Facet::focal35, optionalValue(meta.focal35, [](qint64 focal) {
        return QList<FacetValue> { { QString::number(focal) + QStringLiteral(" mm"),
            double(focal) } };
    }));
    values.insert(Facet::distance, optionalValue(meta.distance, [](double distance) {
        return QList<FacetValue> { distanceValue(distance) };
    }));
    values.insert(Facet::aperture, optionalValue(meta.aperture, [](double aperture) {
        return QList<FacetValue> { { QStringLiteral("f/") + formatDecimal(1, aperture),
            aperture } };
    }));
    values.insert(Facet::shutter, optionalValue(meta.exposure, [](double exposure) {
        return QList<FacetValue> { { formatShutter(exposure), exposure } };
    }));
    values.insert(Facet::iso, optionalValue(meta.iso, [](qint64 iso) {
        return QList<FacetValue> { { QStringLiteral("ISO ") + QString::number(iso), double(iso) } };
    }));
    values.insert(Facet::bias, optionalValue(meta.bias, &biasValue));
    values.insert(Facet::program, optionalValue(meta.program, [](qint64 program) {
        return namedValue(program, programName(program));
    }));
    values.insert(Facet::metering, optionalValue(meta.metering, [](qint64 metering) {
        return namedValue(metering, meteringName(metering));
    }));
    values.insert(Facet::flash, optionalValue(meta.flashFired, [](bool fired) {
        return fired ? QList<FacetValue> { { QStringLiteral("Disparado"), 0 } }
                     : QList<FacetValue> { { QStringLiteral("No disparado"), 1 } };
    }));
    values.insert(Facet::whiteBalance, optionalValue(meta.whiteBalance, [](qint64 balance) {
        return QList<FacetValue> { { balance == 1 ? QStringLiteral("Manual")
                                                  : QStringLiteral("Automático"),
            double(balance) } };
    }));
    values.insert(Facet::megapixels, megapixelsValue(width, height));
    values.insert(Facet::colorProfile, textValue(meta.colorProfile));
    values.insert(Facet::software, textValue(meta.software));
    values.insert(Facet::keywords, listValues(meta.keywords, FacetValue::noKeywords()));
    values.insert(Facet::persons, listValues(meta.persons, FacetValue::noData()));
    values.insert(Facet::event, textValue(meta.event));
    values.insert(Facet::city, textValue(meta.city));
    values.insert(Facet::country, textValue(meta.country));
    values.insert(Facet::gps,
        meta.lat && meta.lon ? QList<FacetValue> { { QStringLiteral("Con GPS"), 0 } }
                             : QList<FacetValue> { { QStringLiteral("Sin GPS"), 1 } });
    values.insert(Facet::artist, textValue(meta.artist));
    values.insert(Facet::copyright, textValue(meta.copyright));
    return values;
}
