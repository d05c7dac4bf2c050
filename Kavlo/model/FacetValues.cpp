#include "model/FacetValues.h"

#include "marks/FileKinds.h"
#include "model/FacetFormat.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QSet>
#include <QWriteLocker>

#include <cmath>

namespace {

// One list of each single value, held by every photo that has that value: a photo holds a value
// of each of the 32 facets, and the photos of a folder share few of them (a camera, a day, an
// aperture), where a list and often a label of its own for each took kilobytes a photo. The
// lists are never changed in place (a photo's facets are replaced whole), and a shared list is
// equal to the one it stands for.
struct SharedValues
{
    QReadWriteLock lock;
    QHash<FacetValue, QList<FacetValue>> lists;
};

SharedValues &sharedValues()
{
    static SharedValues shared;
    return shared;
}

// The lists a thread has met, kept by that thread, as FacetLabelKey keeps its numbers: the
// readers of a metadata pass ask for the same few values photo after photo. Emptied when it
// holds more than a bound.
constexpr qsizetype kKeptPerThread = 4096;

QHash<FacetValue, QList<FacetValue>> &threadValues()
{
    thread_local QHash<FacetValue, QList<FacetValue>> lists;
    return lists;
}

QList<FacetValue> keptOnThread(const QList<FacetValue> &list)
{
    QHash<FacetValue, QList<FacetValue>> &lists = threadValues();
    if (lists.size() >= kKeptPerThread)
        lists.clear();
    lists.insert(list.first(), list);
    return list;
}

// The shared list of the one value of `list`. An order that equals nothing (not a number) could
// never be found again, so such a value keeps its own list.
QList<FacetValue> sharedList(const QList<FacetValue> &list)
{
    const FacetValue &value = list.first();
    if (std::isnan(value.order))
        return list;
    const QHash<FacetValue, QList<FacetValue>> &kept = threadValues();
    if (const auto it = kept.constFind(value); it != kept.cend())
        return *it;
    SharedValues &shared = sharedValues();
    {
        QReadLocker locker(&shared.lock);
        if (const auto it = shared.lists.constFind(value); it != shared.lists.cend())
            return keptOnThread(*it);
    }
    QWriteLocker locker(&shared.lock);
    // Another thread may have added it between the two locks.
    const auto it = shared.lists.constFind(value);
    if (it != shared.lists.cend())
        return keptOnThread(*it);
    shared.lists.insert(value, list);
    return keptOnThread(list);
}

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
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->size() == 1)
            *it = sharedList(*it);
    }
    return values;
}
