// The metadata of exported copies: a property dictionary built key by key from what the source,
// the photo's IPTC record and the settings allow, never the source's metadata as a whole.

#include "export/ExportRunner.h"

#include "marks/GeoXMP.h"
#include "marks/IPTCData.h"
#include "platform/imageio/ImageSource.h"

#include <cmath>

using namespace ImageProperty;

namespace {

// What a copy never carries: owner names and serial numbers, and the pixel dimensions and colour
// space of the source's pixels, which the writer sets from the copy's own.
const QSet<QString> &removedExifKeys()
{
    // Built once and then shared. The workers of a run ask for it from several threads, which the
    // one-time initialisation of a function's static allows, and nobody changes the set
    // afterwards.
    static const QSet<QString> keys { ExifPixelXDimension, ExifPixelYDimension,
        ExifBodySerialNumber, ExifLensSerialNumber, ExifCameraOwnerName,
        QStringLiteral("ColorSpace") };
    return keys;
}

const QSet<QString> &removedExifAuxKeys()
{
    static const QSet<QString> keys { ExifAuxSerialNumber, ExifAuxLensSerialNumber,
        ExifAuxOwnerName };
    return keys;
}

// The source's sub-dictionary under `key`, when it is one.
std::optional<QVariantMap> dictionary(const ImagePropertyDictionary &properties, QLatin1String key)
{
    // A missing key yields an invalid QVariant, so this one type test turns away both an absent
    // entry and one that holds something other than a map.
    const QVariant value = properties.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

// The keys of a source dictionary, less the removed ones.
QVariantMap copied(const QVariantMap &source, const QSet<QString> &removed = {})
{
    QVariantMap copy;
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        // Invalid values are dropped as well, so a key in the copy always has a value behind it.
        if (!removed.contains(it.key()) && it.value().isValid())
            copy.insert(it.key(), it.value());
    }
    return copy;
}

// Only the named keys of a source dictionary.
QVariantMap picked(const QVariantMap &source, std::initializer_list<QLatin1String> keys)
{
    QVariantMap copy;
    for (const QLatin1String key : keys) {
        // Without this test an absent key would be inserted with an invalid value, and the
        // caller's isEmpty() check would no longer show that nothing was found.
        if (source.contains(key))
            copy.insert(key, source.value(key));
    }
    return copy;
}

QVariantMap gpsDictionary(const GeoPoint &position)
{
    QVariantMap gps;
    gps.insert(GPSLatitude, std::fabs(position.lat));
    gps.insert(GPSLatitudeRef, position.lat < 0 ? QStringLiteral("S") : QStringLiteral("N"));
    gps.insert(GPSLongitude, std::fabs(position.lon));
    gps.insert(GPSLongitudeRef, position.lon < 0 ? QStringLiteral("W") : QStringLiteral("E"));
    gps.insert(GPSVersion, QVariantList { 2, 3, 0, 0 });
    // The altitude follows the same scheme with a number as its reference: -12 m is stored as 12
    // with reference 1 (below sea level). Without an altitude neither key is written, so an
    // unknown height does not read as sea level.
    if (position.alt) {
        gps.insert(GPSAltitude, std::fabs(*position.alt));
        gps.insert(GPSAltitudeRef, *position.alt < 0 ? 1 : 0);
    }
    return gps;
}

// The rights and contact fields of a record: all that mode `copyright` keeps of it.
IPTCData rightsOnly(const IPTCData &record)
{
    QList<IPTCKey> keys { IPTCKey::creator, IPTCKey::creatorTitle, IPTCKey::credit, IPTCKey::source,
        IPTCKey::copyright, IPTCKey::usageTerms, IPTCKey::webStatement };
    keys += IPTCKeys::contactKeys();
    IPTCData rights;
    for (const IPTCKey key : std::as_const(keys)) {
        // Fields without a value stay unset, so addRecord finds nothing to merge for them and the
        // source's own value can remain.
        if (!record.hasValue(key))
            continue;
        if (IPTCKeys::isList(key))
            rights.setList(key, record.listValue(key));
        else
            rights.setText(key, record.textValue(key));
    }
    return rights;
}

void addSourceProperties(
    ImagePropertyDictionary &result, const ExportItem &item, const ExportSettings &settings)
{
    // A source that cannot be opened or has no properties is no failure: `result` stays as it is,
    // and the record and the author are still added by the caller.
    const std::unique_ptr<ImageSource> file = ImageSource::createWithFile(item.source);
    const std::optional<ImagePropertyDictionary> source = file ? file->properties(0) : std::nullopt;
    if (!source)
        return;
    if (settings.metadata == MetadataMode::copyright) {
        if (const auto tiff = dictionary(*source, TIFFDictionary)) {
            const QVariantMap kept = picked(*tiff, { TIFFArtist, TIFFCopyright });
            if (!kept.isEmpty())
                result.insert(TIFFDictionary, kept);
        }
        if (const auto iptc = dictionary(*source, IPTCDictionary)) {
            const QVariantMap kept = picked(*iptc, { IPTCByline, IPTCCopyrightNotice });
            if (!kept.isEmpty())
                result.insert(IPTCDictionary, kept);
        }
        return;
    }
    if (const auto exif = dictionary(*source, ExifDictionary))
        result.insert(ExifDictionary, copied(*exif, removedExifKeys()));
    if (const auto tiff = dictionary(*source, TIFFDictionary))
        result.insert(TIFFDictionary, copied(*tiff));
    if (const auto iptc = dictionary(*source, IPTCDictionary))
        result.insert(IPTCDictionary, copied(*iptc));
    if (const auto aux = dictionary(*source, ExifAuxDictionary))
        result.insert(ExifAuxDictionary, copied(*aux, removedExifAuxKeys()));
    // Covers both origins of a position, the source's GPS dictionary and the XMP location below,
    // so the test must stay ahead of the two.
    if (settings.removeGPS)
        return;
    if (const auto gps = dictionary(*source, GPSDictionary))
        result.insert(GPSDictionary, copied(*gps));
    if (item.iptcTarget) {
        // The XMP position wins over the source's. It replaces the whole GPS dictionary rather
        // than merging, so that no altitude or other value of the old place is left beside the new
        // coordinates.
        if (const std::optional<GeoPoint> position = readXMPLocation(*item.iptcTarget).second)
            result.insert(GPSDictionary, gpsDictionary(*position));
    }
}

// Lays the photo's IPTC record over what addSourceProperties left. An empty record changes
// nothing.
void addRecord(ImagePropertyDictionary &result, const IPTCTarget &target, MetadataMode mode)
{
    IPTCData record = IPTCData::load(target);
    if (record.isEmpty())
        return;
    if (mode == MetadataMode::copyright)
        record = rightsOnly(record);
    QVariantMap iptc = result.value(IPTCDictionary).toMap();
    // Merged key by key: a field of the record replaces the source's field of the same key, and
    // source fields the record does not have stay.
    const ImagePropertyDictionary fields = record.imageIOProperties();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        iptc.insert(it.key(), it.value());
    result.insert(IPTCDictionary, iptc);
    QVariantMap tiff = result.value(TIFFDictionary).toMap();
    if (record.hasValue(IPTCKey::creator))
        tiff.insert(TIFFArtist, record.textValue(IPTCKey::creator));
    if (record.hasValue(IPTCKey::copyright))
        tiff.insert(TIFFCopyright, record.textValue(IPTCKey::copyright));
    result.insert(TIFFDictionary, tiff);
}

void addAuthor(ImagePropertyDictionary &result, const ExportSettings &settings)
{
    const QString author = trimmingSpaces(settings.author);
    const QString copyright = trimmingSpaces(settings.copyright);
    if (author.isEmpty() && copyright.isEmpty())
        return;
    QVariantMap tiff = result.value(TIFFDictionary).toMap();
    QVariantMap iptc = result.value(IPTCDictionary).toMap();
    if (!author.isEmpty()) {
        tiff.insert(TIFFArtist, author);
        iptc.insert(IPTCByline, QStringList { author });
    }
    if (!copyright.isEmpty()) {
        tiff.insert(TIFFCopyright, copyright);
        iptc.insert(IPTCCopyrightNotice, copyright);
    }
    result.insert(TIFFDictionary, tiff);
    result.insert(IPTCDictionary, iptc);
}

} // namespace

// Builds the layers from weakest to strongest, and the order of the calls is what decides. With
// artist "A" in the source, creator "B" in the record and author "C" in the settings, the copy
// says "C"; without the setting it says "B".
ImagePropertyDictionary ExportRunner::outputProperties(
    const ExportItem &item, const ExportSettings &settings)
{
    ImagePropertyDictionary result;
    if (settings.metadata != MetadataMode::none) {
        addSourceProperties(result, item, settings);
        if (item.iptcTarget)
            addRecord(result, *item.iptcTarget, settings.metadata);
        addAuthor(result, settings);
    }
    QVariantMap tiff = result.value(TIFFDictionary).toMap();
    // Set last and in every mode, `none` included. Orientation 1 means the pixels are shown as
    // stored; a 6 copied from the source's TIFF dictionary would make viewers turn the copy by a
    // quarter.
    tiff.insert(TIFFOrientation, 1);
    result.insert(TIFFDictionary, tiff);
    result.insert(Orientation, 1);
    return result;
}
