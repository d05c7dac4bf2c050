/*
 * Translates between property dictionaries and the Exif, IPTC, XMP and ICC parts of image files
 * with Exiv2, and finds embedded JPEG previews. Reading decodes a TIFF block, Photoshop resources,
 * an XMP packet or a whole file and merges the values into the dictionary's maps. Writing turns
 * those maps into text for Exiv2's value parsers, then encodes separate blocks or patches an
 * encoded file. Both directions share the key-renaming functions and the IPTC field table, so that
 * keys match. Entry points using Exiv2 call prepareExiv2 first and turn its exceptions into
 * missing, empty or false results.
 */
#include "platform/imageio/ImageMetadata.h"

#include "platform/imageio/IptcRecord.h"
#include "platform/imageio/TiffReader.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

// Exiv2 0.27 hands its images and values out as std::auto_ptr, deprecated in C++11.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

using namespace ImageProperty;

namespace {

// Exiv2 is set up once per process: its log is silenced (bad files are common and not worth a
// line on standard error), the XMP toolkit gets a lock so that threads may parse at once, and
// ISO base media files (CR3, HEIF) are read.
std::mutex &xmpMutex()
{
    // A function-local static is built on first use, so the order in which static objects are
    // initialised does not matter.
    static std::mutex mutex;
    return mutex;
}

// Exiv2 calls this with true before it enters the XMP toolkit and with false when it leaves, so
// one plain mutex serves for both calls.
void xmpLock(void *, bool lock)
{
    if (lock)
        xmpMutex().lock();
    else
        xmpMutex().unlock();
}

// Must run before other Exiv2 calls. Threads that arrive during the first call wait in call_once
// until it is finished, so none of them can parse XMP before the lock is in place.
void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(xmpLock, nullptr);
        Exiv2::enableBMFF(true);
    });
}

// Cuts the bytes at the first null, then reads them as UTF-8 and, when that reports an error,
// reads the whole text again as Latin-1. The bytes E9 74 61 6C are not valid UTF-8, for instance,
// and become "étal".
QString decodeText(const std::string &bytes)
{
    const std::string::size_type end = bytes.find('\0');
    const QByteArrayView text(
        bytes.data(), qsizetype(end == std::string::npos ? bytes.size() : end));
    // Most texts are ASCII, which reads the same in UTF-8 and in Latin-1.
    if (std::all_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString result = utf8(text);
    if (utf8.hasError())
        result = QString::fromLatin1(text);
    return result;
}

// The text of a value as decodeText reads it from Value::toString(), taken straight from the
// string it holds where it is a plain string (an ASCII or IPTC string value), without a stream.
QString valueText(const Exiv2::Value &value)
{
    const Exiv2::TypeId type = value.typeId();
    if (type == Exiv2::asciiString || type == Exiv2::string) {
        // When the object is not of the class its type id suggests, the code falls through to the
        // stream conversion below.
        if (const auto *text = dynamic_cast<const Exiv2::StringValueBase *>(&value))
            return decodeText(text->value_);
    }
    return decodeText(value.toString());
}

// Rationals with a zero denominator are no number.
std::optional<double> rationalAt(const Exiv2::Value &value, long index)
{
    // Unsigned pairs are read from the value itself, because Exiv2's Rational holds two signed
    // 32-bit numbers and a part such as 4294967295 would not fit. This path also has to check the
    // index itself.
    if (value.typeId() == Exiv2::unsignedRational) {
        const auto &values = static_cast<const Exiv2::URationalValue &>(value).value_;
        if (index >= long(values.size()) || values[size_t(index)].second == 0)
            return std::nullopt;
        return double(values[size_t(index)].first) / double(values[size_t(index)].second);
    }
    const Exiv2::Rational rational = value.toRational(index);
    if (rational.second == 0)
        return std::nullopt;
    return double(rational.first) / double(rational.second);
}

bool isRationalType(Exiv2::TypeId type)
{
    return type == Exiv2::unsignedRational || type == Exiv2::signedRational;
}

// UNDEFINED is not among these types, so plainValue gives nothing for opaque bytes; the few such
// tags with a known reading are handled in exifValue.
bool isIntegerType(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::tiffIfd:
        return true;
    default:
        return false;
    }
}

// Keeps the common case a plain int and widens only where needed: an unsigned 4000000000 becomes a
// qlonglong instead of wrapping to a negative number.
QVariant integerVariant(long value)
{
    if (value >= INT_MIN && value <= INT_MAX)
        return int(value);
    return qlonglong(value);
}

// One value or a list of values, by the Exif type; nothing for types without a plain reading.
QVariant plainValue(const Exiv2::Value &value, bool forceList = false)
{
    const Exiv2::TypeId type = value.typeId();
    const long count = value.count();
    if (count <= 0)
        return {};
    // Text comes back as a single string even when forceList is set, since its count is a number
    // of characters and not of values.
    if (type == Exiv2::asciiString || type == Exiv2::string)
        return valueText(value);
    if (type == Exiv2::comment) {
        const auto *comment = dynamic_cast<const Exiv2::CommentValue *>(&value);
        return comment ? QVariant(decodeText(comment->comment()).trimmed()) : QVariant();
    }
    if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble) {
        if (count == 1 && !forceList)
            return double(value.toFloat(0));
        QVariantList list;
        // Float and rational lists are cut after 256 items, which bounds the work for a file that
        // states a huge count.
        for (long i = 0; i < count && i < 256; ++i)
            list.append(double(value.toFloat(i)));
        return list;
    }
    if (isRationalType(type)) {
        if (count == 1 && !forceList) {
            const std::optional<double> number = rationalAt(value, 0);
            return number ? QVariant(*number) : QVariant();
        }
        QVariantList list;
        for (long i = 0; i < count && i < 256; ++i) {
            const std::optional<double> number = rationalAt(value, i);
            // One zero denominator drops the whole list, because leaving out a single item would
            // shift the later ones to wrong positions.
            if (!number)
                return {};
            list.append(*number);
        }
        return list;
    }
    if (isIntegerType(type)) {
        if (count == 1 && !forceList)
            return integerVariant(value.toLong(0));
        // Integer lists longer than 256 are dropped entirely and not cut as the lists above are.
        if (count > 256)
            return {};
        QVariantList list;
        for (long i = 0; i < count; ++i)
            list.append(integerVariant(value.toLong(i)));
        return list;
    }
    return {};
}

// "0231" becomes [2, 3, 1], the way version tags are listed: major, minor and a non-zero patch.
QVariant versionValue(const Exiv2::Value &value)
{
    if (value.count() != 4)
        return {};
    int digits[4];
    for (long i = 0; i < 4; ++i) {
        // The four values are character codes, not numbers, so a byte outside '0' to '9' means
        // that this is no version.
        const long byte = value.toLong(i);
        if (byte < '0' || byte > '9')
            return {};
        digits[i] = int(byte - '0');
    }
    // The first two digits form the major number. "0100" becomes [1, 0] as its last digit is zero,
    // and versionText reads the missing third item as 0 on the way back.
    QVariantList list { digits[0] * 10 + digits[1], digits[2] };
    if (digits[3] != 0)
        list.append(digits[3]);
    return list;
}

// Adds up degrees, minutes and seconds into decimal degrees; trailing parts may be absent. 48/1
// 51/1 2964/100 gives 48 + 0.85 + 0.00823, about 48.85823. The hemisphere stays in the separate
// reference key and does not change the sign here.
QVariant degreesValue(const Exiv2::Value &value)
{
    const long count = value.count();
    if (count < 1 || !isRationalType(value.typeId()))
        return {};
    double degrees = 0;
    const double scale[3] = { 1, 60, 3600 };
    for (long i = 0; i < count && i < 3; ++i) {
        const std::optional<double> part = rationalAt(value, i);
        if (!part)
            return {};
        degrees += *part / scale[i];
    }
    return degrees;
}

// Formats three rationals as a clock time with two decimals of a second: 9/1 5/1 725/100 becomes
// "09:05:07.25". The C locale keeps the decimal point whatever the user's language, and addGps
// splits the text at the colons to get the parts back.
QVariant timeStampValue(const Exiv2::Value &value)
{
    if (value.count() != 3 || !isRationalType(value.typeId()))
        return {};
    const std::optional<double> hours = rationalAt(value, 0);
    const std::optional<double> minutes = rationalAt(value, 1);
    const std::optional<double> seconds = rationalAt(value, 2);
    if (!hours || !minutes || !seconds)
        return {};
    const QLocale c = QLocale::c();
    return QStringLiteral("%1:%2:%3")
        .arg(c.toString(int(*hours)).rightJustified(2, QLatin1Char('0')),
            c.toString(int(*minutes)).rightJustified(2, QLatin1Char('0')),
            c.toString(*seconds, 'f', 2).rightJustified(5, QLatin1Char('0')));
}

// Exif tag names where the dictionary spells a key differently from Exiv2.
QString exifKeyName(const std::string &tagName)
{
    // The table serves both directions, as tagNames runs Exiv2's tag list through this function to
    // build the reverse lookup. An entry changed here changes the key that is read and the key
    // that is accepted for writing.
    static const QHash<QByteArray, QLatin1String> renamed {
        { "FocalLengthIn35mmFilm", QLatin1String("FocalLenIn35mmFilm") },
        { "SubSecTime", QLatin1String("SubsecTime") },
        { "SubSecTimeOriginal", QLatin1String("SubsecTimeOriginal") },
        { "SubSecTimeDigitized", QLatin1String("SubsecTimeDigitized") },
        { "FlashpixVersion", QLatin1String("FlashPixVersion") },
        { "SubjectDistanceRange", QLatin1String("SubjectDistRange") },
    };
    // A view of the caller's characters, good only for the lookup; the returned string is a copy.
    const QByteArray name = QByteArray::fromRawData(tagName.data(), qsizetype(tagName.size()));
    const auto it = renamed.constFind(name);
    return it != renamed.cend() ? QString(it.value()) : QString::fromLatin1(name);
}

// Drops the "GPS" prefix, so "GPSLatitudeRef" becomes "LatitudeRef", apart from the two names
// handled first. addGps finds the tags again through a table made with this same function, so the
// spellings must stay as they are for both sides to meet.
QString gpsKeyName(const std::string &tagName)
{
    const QByteArray name(tagName.data(), qsizetype(tagName.size()));
    if (name == "GPSVersionID")
        return GPSVersion;
    if (name == "GPSDifferential")
        return QStringLiteral("Differental");
    if (name.startsWith("GPS"))
        return QString::fromLatin1(name.mid(3));
    return QString::fromLatin1(name);
}

// The tags of IFD0 that reach the "{TIFF}" map; addExifData ignores the others in that group.
// Orientation is in this list but not in the writable one, since exifData writes it separately
// after checking its range.
const QList<QByteArray> &tiffKeys()
{
    static const QList<QByteArray> keys { "Compression", "PhotometricInterpretation",
        "DocumentName", "ImageDescription", "Make", "Model", "Orientation", "XResolution",
        "YResolution", "ResolutionUnit", "Software", "DateTime", "Artist", "HostComputer",
        "Copyright", "WhitePoint", "PrimaryChromaticities", "TileWidth", "TileLength" };
    return keys;
}

// The descriptive TIFF tags that a writer may set; the structural ones belong to the encoder.
const QList<QByteArray> &writableTiffKeys()
{
    static const QList<QByteArray> keys { "DocumentName", "ImageDescription", "Make", "Model",
        "XResolution", "YResolution", "ResolutionUnit", "Software", "DateTime", "Artist",
        "HostComputer", "Copyright" };
    return keys;
}

// These tags hold opaque or structured bytes. The test is used for reading and for writing, so a
// dictionary that contains such a key does not get it into a file.
bool isSkippedExifTag(const std::string &name)
{
    return name == "MakerNote" || name == "InteroperabilityTag" || name == "OECF"
        || name == "SpatialFrequencyResponse" || name == "DeviceSettingDescription"
        || name == "CFAPattern" || name == "SourceExposureTimesOfCompositeImage";
}

// The order of the tests matters: version tags and the ones that are kept as lists are picked by
// name first, then UNDEFINED values are filtered, and what remains is read by its type.
QVariant exifValue(const Exiv2::Exifdatum &datum)
{
    const std::string name = datum.tagName();
    const Exiv2::Value &value = datum.value();
    if (name == "ExifVersion" || name == "FlashpixVersion")
        return versionValue(value);
    // A list even with a single value, so an ISO speed of 200 reads as [200] and users of these
    // keys see one shape.
    if (name == "ISOSpeedRatings" || name == "SubjectArea" || name == "SubjectLocation"
        || name == "LensSpecification")
        return plainValue(value, true);
    // UNDEFINED says nothing about the meaning of the bytes, so only the tags named here are read,
    // as numbers.
    if (value.typeId() == Exiv2::undefined) {
        if (name == "FileSource" || name == "SceneType")
            return integerVariant(value.toLong(0));
        if (name == "ComponentsConfiguration") {
            QVariantList list;
            for (long i = 0; i < value.count() && i < 4; ++i)
                list.append(integerVariant(value.toLong(i)));
            return list;
        }
        return {};
    }
    return plainValue(value);
}

// Coordinates become decimal degrees and the time stamp a clock text; the version is kept as a
// list of its numbers. The remaining tags are read by type, with UNDEFINED ones left out.
QVariant gpsValue(const Exiv2::Exifdatum &datum)
{
    const std::string name = datum.tagName();
    const Exiv2::Value &value = datum.value();
    if (name == "GPSLatitude" || name == "GPSLongitude" || name == "GPSDestLatitude"
        || name == "GPSDestLongitude")
        return degreesValue(value);
    if (name == "GPSTimeStamp")
        return timeStampValue(value);
    if (name == "GPSVersionID")
        return plainValue(value, true);
    if (value.typeId() == Exiv2::undefined)
        return {};
    return plainValue(value);
}

// Maker-note values that the dictionary keeps under "{ExifAux}".
struct AuxSource
{
    QLatin1String key;
    QList<const char *> exiv2Keys;
    bool interpreted; // the value as Exiv2 prints it (lens names), else as stored (serials)
};

// A value as stored: bytes of UNDEFINED values read as text.
QString storedText(const Exiv2::Exifdatum &datum)
{
    const Exiv2::TypeId type = datum.typeId();
    if (type == Exiv2::undefined || type == Exiv2::unsignedByte) {
        std::string bytes;
        // Collects characters up to the first null byte, at most 256 of them. Exiv2's own text for
        // such values would list the byte numbers, "65 66" where "AB" is wanted.
        for (long i = 0; i < datum.count() && i < 256; ++i) {
            const long byte = datum.toLong(i);
            if (byte == 0)
                break;
            bytes.push_back(char(byte));
        }
        return decodeText(bytes);
    }
    return decodeText(datum.toString());
}

// Tells a real value from a placeholder, so that addExifAux goes on to the next key of the list. A
// leading parenthesis is how Exiv2 prints a number it has no name for, as in "(123)"; a bare "0"
// counts as not set.
bool isMeaningful(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("n/a")
        && !trimmed.startsWith(QLatin1Char('('))
        && trimmed.compare(QLatin1String("Unknown"), Qt::CaseInsensitive) != 0
        && trimmed != QLatin1String("0");
}

// The maker-note values read into "{ExifAux}", by Exiv2 key, in the order they are tried.
const QList<AuxSource> &auxSources()
{
    // Within a list the first key with a meaningful text wins, so the order is a ranking: for
    // Canon the lens name stored as text comes before the one looked up from a lens number.
    static const QList<AuxSource> sources {
        { ExifAuxLensModel,
            { "Exif.Canon.LensModel", "Exif.CanonCs.LensType", "Exif.NikonLd3.LensIDNumber",
                "Exif.NikonLd2.LensIDNumber", "Exif.NikonLd1.LensIDNumber", "Exif.Nikon3.Lens",
                "Exif.OlympusEq.LensModel", "Exif.OlympusEq.LensType", "Exif.Pentax.LensType",
                "Exif.PentaxDng.LensType", "Exif.Sony2.LensID", "Exif.Sony1.LensID",
                "Exif.SonyMinolta.LensID", "Exif.Minolta.LensID", "Exif.Panasonic.LensType",
                "Exif.Samsung2.LensType", "Exif.Sigma.LensRange" },
            true },
        { ExifAuxSerialNumber,
            { "Exif.Canon.SerialNumber", "Exif.Nikon3.SerialNumber", "Exif.Nikon3.SerialNO",
                "Exif.Pentax.SerialNumber", "Exif.PentaxDng.SerialNumber",
                "Exif.OlympusEq.SerialNumber", "Exif.Olympus.SerialNumber2",
                "Exif.Panasonic.InternalSerialNumber", "Exif.Fujifilm.SerialNumber",
                "Exif.Sigma.SerialNumber", "Exif.Samsung2.SerialNumber" },
            false },
        { ExifAuxLensSerialNumber,
            { "Exif.OlympusEq.LensSerialNumber", "Exif.Nikon3.LensSerialNumber" }, false },
        { ExifAuxOwnerName, { "Exif.Canon.OwnerName" }, false },
        { ExifAuxFirmware, { "Exif.Canon.FirmwareVersion", "Exif.OlympusEq.FirmwareVersion" },
            false },
    };
    return sources;
}

// Read by addExifAux as numbers in addition to the texts above. auxKeys adds them by itself, so
// they stay indexed even when no list in auxSources names them.
constexpr char kCanonFileNumber[] = "Exif.Canon.FileNumber";
constexpr char kCanonLensType[] = "Exif.CanonCs.LensType";
constexpr char kNikonLens[] = "Exif.Nikon3.Lens";

// Every key addExifAux reads: a maker note's other values are not indexed.
const QSet<QByteArray> &auxKeys()
{
    // Built once from auxSources, so a key added to that table is indexed without a change here.
    static const QSet<QByteArray> keys = [] {
        QSet<QByteArray> all { kCanonFileNumber, kCanonLensType, kNikonLens };
        for (const AuxSource &source : auxSources()) {
            for (const char *key : source.exiv2Keys)
                all.insert(key);
        }
        return all;
    }();
    return keys;
}

// A key for looking up, over the caller's characters.
QByteArray lookupKey(const char *key)
{
    return QByteArray::fromRawData(key, qsizetype(std::strlen(key)));
}

// Fills "{ExifAux}" in two steps: it indexes the wanted maker-note values of the file, then picks
// a text for each dictionary key and adds the numeric entries. The index holds pointers into the
// Exif data, which must not change meanwhile.
void addExifAux(ImagePropertyDictionary &properties, const Exiv2::ExifData &exif)
{
    // Indexed once: looking up keys one by one would throw for groups that a file lacks. Only
    // the keys read below are kept, the last datum of a key winning.
    QHash<QByteArray, const Exiv2::Exifdatum *> byKey;
    for (const Exiv2::Exifdatum &datum : exif) {
        const std::string &group = datum.groupName();
        // The standard groups hold no maker-note values, and skipping them here saves building a
        // key string for each of their tags.
        if (group == "Image" || group == "Photo" || group == "GPSInfo" || group == "Thumbnail"
            || group == "Iop")
            continue;
        const std::string key = datum.key();
        const QByteArray found = QByteArray::fromRawData(key.data(), qsizetype(key.size()));
        if (auxKeys().contains(found))
            byKey.insert(QByteArray(key.data(), qsizetype(key.size())), &datum);
    }
    if (byKey.isEmpty())
        return;
    QVariantMap aux = properties.value(ExifAuxDictionary).toMap();
    for (const AuxSource &source : auxSources()) {
        for (const char *key : source.exiv2Keys) {
            const Exiv2::Exifdatum *datum = byKey.value(lookupKey(key));
            if (!datum)
                continue;
            // Exiv2 gets the whole Exif data for printing, as the name of a lens can depend on
            // other tags such as the focal length.
            const QString text
                = (source.interpreted ? decodeText(datum->print(&exif)) : storedText(*datum))
                      .trimmed();
            if (isMeaningful(text)) {
                aux.insert(source.key, text);
                break;
            }
        }
    }
    if (const Exiv2::Exifdatum *fileNumber = byKey.value(lookupKey(kCanonFileNumber))) {
        if (fileNumber->count() == 1)
            aux.insert(ExifAuxImageNumber, integerVariant(fileNumber->toLong(0)));
    }
    if (const Exiv2::Exifdatum *lensType = byKey.value(lookupKey(kCanonLensType))) {
        // A stored 65535 gives no lens ID.
        if (lensType->count() == 1 && lensType->toLong(0) != 65535)
            aux.insert(ExifAuxLensID, integerVariant(lensType->toLong(0)));
    }
    if (const Exiv2::Exifdatum *lens = byKey.value(lookupKey(kNikonLens))) {
        // Forced to a list, so the entry has the same shape whatever the count. A zero denominator
        // makes the value invalid and the entry is left out.
        const QVariant info = plainValue(lens->value(), true);
        if (info.isValid())
            aux.insert(ExifAuxLensInfo, info);
    }
    if (!aux.isEmpty())
        properties.insert(ExifAuxDictionary, aux);
}

// Unit 3 is the centimetre: 100 pixels per centimetre are 254 per inch. Other units pass
// unchanged, and the caller lets only 2 and 3 through.
double resolutionInInches(double value, int unit)
{
    return unit == 3 ? value * 2.54 : value;
}

// Sorts the tags into the three maps by group, then derives the top-level orientation and
// resolution from the TIFF map, and leaves the maker notes to addExifAux. The maps start from what
// the dictionary already holds: a tag read here replaces an entry of the same key, and the other
// entries stay.
void addExifData(ImagePropertyDictionary &properties, const Exiv2::ExifData &exif)
{
    QVariantMap exifMap = properties.value(ExifDictionary).toMap();
    QVariantMap tiffMap = properties.value(TIFFDictionary).toMap();
    QVariantMap gpsMap = properties.value(GPSDictionary).toMap();
    for (const Exiv2::Exifdatum &datum : exif) {
        const std::string &group = datum.groupName();
        if (group == "Photo") {
            const std::string name = datum.tagName();
            // Exiv2 names a tag it does not know by its hexadecimal number, so names that begin
            // with "0x" have no key in the dictionary.
            if (isSkippedExifTag(name) || name.rfind("0x", 0) == 0)
                continue;
            const QVariant value = exifValue(datum);
            if (value.isValid())
                exifMap.insert(exifKeyName(name), value);
        } else if (group == "Image") {
            const std::string name = datum.tagName();
            if (!tiffKeys().contains(QByteArray::fromRawData(name.data(), qsizetype(name.size()))))
                continue;
            const QVariant value = plainValue(datum.value());
            if (value.isValid())
                tiffMap.insert(QString::fromLatin1(name.data(), qsizetype(name.size())), value);
        } else if (group == "GPSInfo") {
            const std::string name = datum.tagName();
            if (name.rfind("0x", 0) == 0)
                continue;
            const QVariant value = gpsValue(datum);
            if (value.isValid())
                gpsMap.insert(gpsKeyName(name), value);
        }
    }
    // Empty maps are not stored, so the presence of a key tells that the file had such values.
    if (!exifMap.isEmpty())
        properties.insert(ExifDictionary, exifMap);
    if (!tiffMap.isEmpty())
        properties.insert(TIFFDictionary, tiffMap);
    if (!gpsMap.isEmpty())
        properties.insert(GPSDictionary, gpsMap);
    bool orientationOk = false;
    const int orientation = tiffMap.value(TIFFOrientation).toInt(&orientationOk);
    // An orientation found earlier is kept. The value is copied without a range check; the code
    // that writes it accepts 1 to 8 only.
    if (orientationOk && !properties.contains(Orientation))
        properties.insert(Orientation, orientation);
    // The resolution is taken only as a pair and only when none was found before.
    if (!properties.contains(DPIWidth) && tiffMap.contains(TIFFXResolution)
        && tiffMap.contains(TIFFYResolution)) {
        // The TIFF standard makes the inch (2) the default unit. Unit 1 means a mere aspect ratio,
        // which gives no dots per inch, so the top-level keys stay absent.
        const int unit = tiffMap.value(TIFFResolutionUnit, 2).toInt();
        if (unit == 2 || unit == 3) {
            properties.insert(
                DPIWidth, resolutionInInches(tiffMap.value(TIFFXResolution).toDouble(), unit));
            properties.insert(
                DPIHeight, resolutionInInches(tiffMap.value(TIFFYResolution).toDouble(), unit));
        }
    }
    addExifAux(properties, exif);
}

// IPTC datasets of the application record, by number, with their dictionary key.
using IptcField = IptcRecord::Field;

const QList<IptcField> &iptcFields()
{
    return IptcRecord::fields();
}

// Gives dates and times in the compact form of the IPTC standard, "20240307" and "143005+0100",
// where Exiv2's own text would have separators. iptcData accepts these forms when writing.
QString iptcText(const Exiv2::Iptcdatum &datum)
{
    const Exiv2::Value &value = datum.value();
    if (value.typeId() == Exiv2::date) {
        const Exiv2::DateValue::Date date = static_cast<const Exiv2::DateValue &>(value).getDate();
        return QStringLiteral("%1%2%3")
            .arg(date.year, 4, 10, QLatin1Char('0'))
            .arg(date.month, 2, 10, QLatin1Char('0'))
            .arg(date.day, 2, 10, QLatin1Char('0'));
    }
    if (value.typeId() == Exiv2::time) {
        const Exiv2::TimeValue::Time time = static_cast<const Exiv2::TimeValue &>(value).getTime();
        const int offset = time.tzHour * 60 + (time.tzHour < 0 ? -time.tzMinute : time.tzMinute);
        return QStringLiteral("%1%2%3%4%5%6")
            .arg(time.hour, 2, 10, QLatin1Char('0'))
            .arg(time.minute, 2, 10, QLatin1Char('0'))
            .arg(time.second, 2, 10, QLatin1Char('0'))
            .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
            .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    }
    return valueText(value);
}

// Gathers the texts of each dataset number first, because repeatable datasets such as keywords
// come as separate entries, and then names them through the field table. A field marked as a list
// gives a list even for one entry; for the others the first entry counts.
void addIptcData(ImagePropertyDictionary &properties, const Exiv2::IptcData &iptc)
{
    QVariantMap map = properties.value(IPTCDictionary).toMap();
    QHash<quint16, QVariantList> values;
    for (const Exiv2::Iptcdatum &datum : iptc) {
        // The other records, such as the envelope, describe the transmission and have no keys in
        // the field table.
        if (datum.record() != Exiv2::IptcDataSets::application2)
            continue;
        const QString text = iptcText(datum);
        if (!text.isEmpty())
            values[datum.tag()].append(text);
    }
    for (const IptcField &field : iptcFields()) {
        const auto it = values.constFind(field.number);
        if (it == values.cend() || it->isEmpty())
            continue;
        map.insert(field.key, field.list ? QVariant(*it) : it->first());
    }
    if (!map.isEmpty())
        properties.insert(IPTCDictionary, map);
}

// Writing: the text Exiv2's value parser reads for each kind of value.

QString rationalText(double value, bool isSigned)
{
    if (!std::isfinite(value))
        return {};
    // An unsigned field cannot hold the sign, so it is dropped: -2.8 is written as 14/5.
    if (!isSigned && value < 0)
        value = -value;
    const double limit = isSigned ? 2147483647.0 : 4294967295.0;
    if (std::fabs(value) >= limit)
        return {};
    // Continued fractions give the nearest fraction with terms that fit the field: 1/250 stays
    // 1/250 and 2.8 becomes 14/5.
    const double target = std::fabs(value);
    double x = target;
    double previousNumerator = 0;
    double numerator = 1;
    double previousDenominator = 1;
    double denominator = 0;
    // Each round appends one term of the continued fraction and combines it with the last two
    // fractions. 2.8 passes 2/1 and 3/1 and arrives at 14/5; 0.004 starts at 0/1 and goes on to
    // 1/250. The bound of 32 rounds ends the loop for numbers that do not settle.
    for (int i = 0; i < 32; ++i) {
        const double whole = std::floor(x);
        const double nextNumerator = whole * numerator + previousNumerator;
        const double nextDenominator = whole * denominator + previousDenominator;
        // A next fraction that would not fit the field ends the search, and the last one that did
        // fit is used.
        if (nextNumerator > limit || nextDenominator > limit)
            break;
        previousNumerator = numerator;
        numerator = nextNumerator;
        previousDenominator = denominator;
        denominator = nextDenominator;
        if (std::fabs(numerator / denominator - target) < 1e-12 * qMax(1.0, target))
            break;
        const double fraction = x - whole;
        // Nothing is left to refine, and the division below would be by zero or by rounding noise.
        if (fraction < 1e-15)
            break;
        x = 1 / fraction;
    }
    if (denominator <= 0)
        return {};
    // The C locale writes digits without group separators, which Exiv2's parser could not read.
    const QLocale c = QLocale::c();
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    return sign + c.toString(qint64(numerator)) + QLatin1Char('/')
        + c.toString(qint64(denominator));
}

// Lets callers treat single values and both list types alike; a scalar becomes a list of one.
QVariantList asList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &item : value.toStringList())
            list.append(item);
        return list;
    }
    return { value };
}

// Goes by the stored type, so the string "12" is no number here. valueText still accepts such a
// string for numeric tags, through its conversion to double.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The value as Exiv2 text for a tag of the given type; empty when it does not fit.
QString valueText(const QVariant &value, Exiv2::TypeId type)
{
    const QLocale c = QLocale::c();
    if (type == Exiv2::asciiString || type == Exiv2::string) {
        // A text tag holds one string, so only the first item of a list is written.
        if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
            const QVariantList list = asList(value);
            return list.isEmpty() ? QString() : list.first().toString();
        }
        return isNumber(value) ? c.toString(value.toDouble()) : value.toString();
    }
    if (type == Exiv2::comment) {
        const QString text = value.toString();
        bool ascii = true;
        for (const QChar ch : text)
            ascii = ascii && ch.unicode() < 128;
        // Exiv2's comment values read this prefix to choose the character code that they store in
        // front of the text. Plain ASCII stays in the shorter form, and one other character
        // switches the whole text to Unicode.
        return (ascii ? QStringLiteral("charset=Ascii ") : QStringLiteral("charset=Unicode "))
            + text;
    }
    QStringList parts;
    // One item that is no finite number voids the whole text, so a tag is written complete or not
    // at all. For an unsigned rational tag [24, 70, 2.8, 4] becomes "24/1 70/1 14/5 4/1".
    for (const QVariant &item : asList(value)) {
        if (!isNumber(item) && !item.canConvert<double>())
            return {};
        bool ok = false;
        const double number = item.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return {};
        if (isRationalType(type)) {
            const QString text = rationalText(number, type == Exiv2::signedRational);
            if (text.isEmpty())
                return {};
            parts.append(text);
        } else if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble) {
            parts.append(c.toString(number, 'g', 17));
        } else {
            // Integer tags get the nearest whole number: 199.6 is written as 200.
            parts.append(c.toString(qint64(std::llround(number))));
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Parses the text by the tag's default type and adds the result. Adding does not replace a tag
// that is already there, so callers that may meet an existing key have to check with hasKey first.
// An unknown key or unreadable text gives false, and the caller goes on without that tag.
bool setExif(Exiv2::ExifData &exif, const std::string &key, const QString &text)
{
    if (text.isEmpty())
        return false;
    try {
        const Exiv2::ExifKey exifKey(key);
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(exifKey.defaultTypeId());
        if (value->read(text.toStdString()) != 0)
            return false;
        exif.add(exifKey, value.get());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Looks up the tag's type only to format the value for it, so the same number 5 becomes "5/1" for
// a rational tag and "5" for an integer one.
bool setExifValue(Exiv2::ExifData &exif, const std::string &key, const QVariant &value)
{
    try {
        const Exiv2::ExifKey exifKey(key);
        return setExif(exif, key, valueText(value, exifKey.defaultTypeId()));
    } catch (const std::exception &) {
        return false;
    }
}

// Dictionary keys back to Exiv2 tag names, made from Exiv2's own tag lists.
QHash<QString, std::string> tagNames(const char *group, QString (*keyName)(const std::string &))
{
    QHash<QString, std::string> names;
    // The tag lists of Exiv2 end with an entry numbered 0xFFFF. A group without a list gives an
    // empty table.
    for (const Exiv2::TagInfo *tag = Exiv2::ExifTags::tagList(group); tag && tag->tag_ != 0xFFFF;
         ++tag)
        names.insert(keyName(tag->name_), tag->name_);
    return names;
}

// The reverse of degreesValue, without the sign, which belongs in the reference tag. Seconds are
// kept in ten-thousandths: 48.858222 leaves 51.49332 minutes and then 29.5992 seconds, written as
// "48/1 51/1 295992/10000".
QString degreesText(double degrees)
{
    degrees = std::fabs(degrees);
    const int whole = int(degrees);
    const double minutesExact = (degrees - whole) * 60;
    const int minutes = int(minutesExact);
    const qint64 seconds = std::llround((minutesExact - minutes) * 60 * 10000);
    const QLocale c = QLocale::c();
    return c.toString(whole) + QStringLiteral("/1 ") + c.toString(minutes) + QStringLiteral("/1 ")
        + c.toString(seconds) + QStringLiteral("/10000");
}

// Writes the entries whose keys name a GPS tag and ignores the rest. Coordinates, altitude, time
// and the two free texts need forms of their own; the other tags go by their default type.
void addGps(Exiv2::ExifData &exif, const QVariantMap &gps)
{
    static const QHash<QString, std::string> names = tagNames("GPSInfo", gpsKeyName);
    for (auto it = gps.cbegin(); it != gps.cend(); ++it) {
        const auto name = names.constFind(it.key());
        if (name == names.cend())
            continue;
        const std::string key = "Exif.GPSInfo." + name.value();
        const std::string &tag = name.value();
        bool ok = false;
        if (tag == "GPSLatitude" || tag == "GPSLongitude" || tag == "GPSDestLatitude"
            || tag == "GPSDestLongitude") {
            const double degrees = it.value().toDouble(&ok);
            // An angle that is not finite or is beyond a full turn is left out.
            if (ok && std::isfinite(degrees) && std::fabs(degrees) <= 360)
                setExif(exif, key, degreesText(degrees));
            // A reference missing from the dictionary comes from the sign.
            const bool latitude = tag == "GPSLatitude" || tag == "GPSDestLatitude";
            const QString refKey
                = (tag.find("Dest") != std::string::npos ? QStringLiteral("Dest") : QString())
                + (latitude ? QStringLiteral("LatitudeRef") : QStringLiteral("LongitudeRef"));
            // A reference given in the dictionary wins, and the sign of the number is then
            // ignored. Without one, a latitude of -33.5 is written as "33/1 30/1 0/10000" with
            // "S".
            if (ok && !gps.contains(refKey)) {
                const QString ref = latitude
                    ? (degrees < 0 ? QStringLiteral("S") : QStringLiteral("N"))
                    : (degrees < 0 ? QStringLiteral("W") : QStringLiteral("E"));
                setExif(exif, "Exif.GPSInfo.GPS" + refKey.toStdString(), ref);
            }
        } else if (tag == "GPSAltitude") {
            const double altitude = it.value().toDouble(&ok);
            if (ok)
                setExif(exif, key, rationalText(std::fabs(altitude), false));
            // The altitude itself is stored unsigned, and reference 1 means below sea level: -12.5
            // becomes 25/2 with "1".
            if (ok && !gps.contains(GPSAltitudeRef)) {
                setExif(exif, "Exif.GPSInfo.GPSAltitudeRef",
                    altitude < 0 ? QStringLiteral("1") : QStringLiteral("0"));
            }
        } else if (tag == "GPSTimeStamp") {
            const QStringList parts = it.value().toString().split(QLatin1Char(':'));
            if (parts.size() == 3) {
                QStringList rationals;
                // Takes "09:05:07.25" apart into 9/1, 5/1 and 29/4. A part that is no number ends
                // the loop early, so fewer than three rationals remain and the tag is not written.
                for (const QString &part : parts) {
                    const double number = QLocale::c().toDouble(part, &ok);
                    if (!ok)
                        break;
                    rationals.append(rationalText(number, false));
                }
                if (rationals.size() == 3)
                    setExif(exif, key, rationals.join(QLatin1Char(' ')));
            }
        } else if (tag == "GPSProcessingMethod" || tag == "GPSAreaInformation") {
            // The text gets its character code prefix here whatever default type the tag list
            // states.
            setExif(exif, key, valueText(it.value(), Exiv2::comment));
        } else {
            setExifValue(exif, key, it.value());
        }
    }
}

// The reverse of versionValue, as the decimal character codes that Exiv2 reads for UNDEFINED
// bytes. [2, 3, 1] gives the digits "0231" and then "48 50 51 49"; missing items count as 0.
// Numbers that do not fit their digits give an empty text, so the tag is left out.
QString versionText(const QVariant &value)
{
    const QVariantList parts = asList(value);
    if (parts.isEmpty())
        return {};
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    const int patch = parts.value(2).toInt();
    if (major < 0 || major > 99 || minor < 0 || minor > 9 || patch < 0 || patch > 9)
        return {};
    const QString digits
        = QStringLiteral("%1%2%3").arg(major, 2, 10, QLatin1Char('0')).arg(minor).arg(patch);
    QStringList bytes;
    for (const QChar ch : digits)
        bytes.append(QString::number(ch.unicode()));
    return bytes.join(QLatin1Char(' '));
}

// Maps the keys back to Exiv2 tags and writes each value in the form its tag needs. Keys without a
// tag in the Exif list are ignored, as are the opaque tags that are skipped on reading.
void addExifDictionary(Exiv2::ExifData &exif, const QVariantMap &map)
{
    static const QHash<QString, std::string> names = tagNames("Photo", exifKeyName);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto name = names.constFind(it.key());
        if (name == names.cend() || isSkippedExifTag(name.value()))
            continue;
        const std::string &tag = name.value();
        // The dictionary may come from a source of another size. exifData writes these two from
        // the image that is really encoded.
        if (tag == "PixelXDimension" || tag == "PixelYDimension")
            continue;
        const std::string key = "Exif.Photo." + tag;
        if (tag == "ExifVersion" || tag == "FlashpixVersion") {
            setExif(exif, key, versionText(it.value()));
        } else if (tag == "ComponentsConfiguration") {
            QStringList bytes;
            // The components are single bytes, so each number is held to 0..255 and written as
            // decimal text.
            for (const QVariant &item : asList(it.value()))
                bytes.append(QString::number(qBound(0, item.toInt(), 255)));
            setExif(exif, key, bytes.join(QLatin1Char(' ')));
        } else if (tag == "FileSource" || tag == "SceneType") {
            setExif(exif, key, QString::number(qBound(0, it.value().toInt(), 255)));
        } else {
            setExifValue(exif, key, it.value());
        }
    }
}

// Whether the IPTC datasets keep the model's length limits, as the record of a file must, or
// hold the whole texts, as the XMP made from them does.
enum class IptcLengths { whole, withinLimits };

// IPTC, written in UTF-8; within the limits, with the application record version first.
Exiv2::IptcData iptcData(const QVariantMap &map, IptcLengths lengths)
{
    Exiv2::IptcData iptc;
    for (const IptcField &field : iptcFields()) {
        const QVariant value = map.value(field.key);
        if (!value.isValid())
            continue;
        QVariantList items = asList(value);
        // Several values for a field that may occur only once are reduced to the first, as
        // addIptcData does when reading.
        if (!field.list && items.size() > 1)
            items = items.mid(0, 1);
        for (const QVariant &item : std::as_const(items)) {
            QString text
                = isNumber(item) ? QLocale::c().toString(item.toLongLong()) : item.toString();
            if (text.trimmed().isEmpty())
                continue;
            // Each item has its own try block, so one that Exiv2 refuses does not cost the others.
            try {
                const Exiv2::IptcKey key(field.number, Exiv2::IptcDataSets::application2);
                Exiv2::Value::AutoPtr datum = Exiv2::Value::create(Exiv2::IptcDataSets::dataSetType(
                    field.number, Exiv2::IptcDataSets::application2));
                // Removing the hyphens brings both accepted spellings to eight digits, and they
                // are put back because Exiv2's date parser wants them: "20240307" becomes
                // "2024-03-07". Another length is skipped.
                if (datum->typeId() == Exiv2::date) {
                    // "CCYYMMDD" or "CCYY-MM-DD".
                    text.remove(QLatin1Char('-'));
                    if (text.size() != 8)
                        continue;
                    text = text.left(4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-')
                        + text.mid(6, 2);
                } else if (datum->typeId() == Exiv2::time) {
                    // "HHMMSS", optionally with "+HHMM".
                    text.remove(QLatin1Char(':'));
                    if (text.size() == 6)
                        text += QStringLiteral("+0000");
                    if (text.size() != 11)
                        continue;
                    text = text.left(2) + QLatin1Char(':') + text.mid(2, 2) + QLatin1Char(':')
                        + text.mid(4, 2) + text.mid(6, 3) + QLatin1Char(':') + text.mid(9, 2);
                }
                QByteArray bytes = text.toUtf8();
                // Only string datasets have their length fitted; an item for which fittedText
                // gives nothing is left out. Texts meant for XMP pass here uncut.
                if (lengths == IptcLengths::withinLimits && datum->typeId() == Exiv2::string) {
                    const std::optional<QByteArray> fitted = IptcRecord::fittedText(field, text);
                    if (!fitted)
                        continue;
                    bytes = *fitted;
                }
                if (datum->read(bytes.toStdString()) != 0)
                    continue;
                iptc.add(key, datum.get());
            } catch (const std::exception &) {
                continue;
            }
        }
    }
    // The additions below come only when there are datasets, because callers take an empty result
    // to mean that there is no IPTC to write.
    if (!iptc.empty()) {
        try {
            // The escape sequence ESC % G declares the texts as UTF-8; without it readers may take
            // them for another character set.
            iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";
            if (lengths == IptcLengths::withinLimits) {
                // Version 4 of the model ("2:00"), before the datasets in their order.
                Exiv2::IptcData versioned;
                Exiv2::UShortValue version;
                version.read("4");
                versioned.add(Exiv2::IptcKey("Iptc.Application2.RecordVersion"), &version);
                for (const Exiv2::Iptcdatum &datum : iptc)
                    versioned.add(datum);
                iptc = versioned;
            }
        } catch (const std::exception &) { }
    }
    return iptc;
}

using WriteFormat = ImageMetadata::WriteTarget::Format;

bool hasKey(const Exiv2::ExifData &exif, const char *key)
{
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

// Builds the Exif data in two passes: first what the dictionary says (TIFF, orientation,
// resolution, Exif, ExifAux, GPS), then the defaults that a valid block needs. Since adding does
// not replace a tag, the second pass tests for each default's key, and the order of the passes
// must stay. An empty dictionary yields empty data, as defaults are added only to something.
Exiv2::ExifData exifData(
    const ImagePropertyDictionary &properties, const ImageMetadata::WriteTarget &target)
{
    Exiv2::ExifData exif;
    const QVariantMap tiff = properties.value(TIFFDictionary).toMap();
    const QVariantMap exifMap = properties.value(ExifDictionary).toMap();
    const QVariantMap gps = properties.value(GPSDictionary).toMap();
    const QVariantMap aux = properties.value(ExifAuxDictionary).toMap();
    for (auto it = tiff.cbegin(); it != tiff.cend(); ++it) {
        const QByteArray name = it.key().toLatin1();
        if (writableTiffKeys().contains(name))
            setExifValue(exif, "Exif.Image." + name.toStdString(), it.value());
    }
    bool ok = false;
    int orientation = properties.value(Orientation).toInt(&ok);
    if (!ok)
        orientation = tiff.value(TIFFOrientation).toInt(&ok);
    // Unlike the orientation handed to the HEIC encoder, a value out of range is left out here and
    // not replaced by 1.
    if (ok && orientation >= 1 && orientation <= 8)
        setExif(exif, "Exif.Image.Orientation", QString::number(orientation));
    // The top-level resolution is in dots per inch, hence unit 2. It is used only when the TIFF
    // dictionary has no horizontal resolution, which would otherwise be added twice.
    if (properties.contains(DPIWidth) && properties.contains(DPIHeight)
        && !tiff.contains(TIFFXResolution)) {
        setExifValue(exif, "Exif.Image.XResolution", properties.value(DPIWidth));
        setExifValue(exif, "Exif.Image.YResolution", properties.value(DPIHeight));
        setExif(exif, "Exif.Image.ResolutionUnit", QStringLiteral("2"));
    }
    addExifDictionary(exif, exifMap);
    // The lens name and serial number that came from maker notes move to the standard tags, unless
    // the Exif dictionary names its own.
    if (!exifMap.contains(ExifLensModel) && aux.contains(ExifAuxLensModel))
        setExifValue(exif, "Exif.Photo.LensModel", aux.value(ExifAuxLensModel));
    if (!exifMap.contains(ExifBodySerialNumber) && aux.contains(ExifAuxSerialNumber))
        setExifValue(exif, "Exif.Photo.BodySerialNumber", aux.value(ExifAuxSerialNumber));
    addGps(exif, gps);
    bool hasPhoto = false;
    bool hasGps = false;
    // Looks at what was really added and not at the dictionary, because values that did not fit
    // have been dropped by then.
    for (const Exiv2::Exifdatum &datum : exif) {
        hasPhoto = hasPhoto || datum.groupName() == "Photo";
        hasGps = hasGps || datum.groupName() == "GPSInfo";
    }
    // The tags the Exif standard requires of an Exif IFD, and of the format.
    if (hasPhoto) {
        // The numbers are character codes: "0232" here and "0100" for the next tag.
        if (!hasKey(exif, "Exif.Photo.ExifVersion"))
            setExif(exif, "Exif.Photo.ExifVersion", QStringLiteral("48 50 51 50"));
        if (!hasKey(exif, "Exif.Photo.FlashpixVersion"))
            setExif(exif, "Exif.Photo.FlashpixVersion", QStringLiteral("48 49 48 48"));
        // In the Exif standard 1 stands for sRGB and 65535 for uncalibrated, which sends readers
        // to the embedded profile.
        if (!hasKey(exif, "Exif.Photo.ColorSpace")) {
            setExif(exif, "Exif.Photo.ColorSpace",
                target.sRGB ? QStringLiteral("1") : QStringLiteral("65535"));
        }
        const bool compressed
            = target.format == WriteFormat::Jpeg || target.format == WriteFormat::Heif;
        // The standard's codes for Y, Cb, Cr and no fourth component.
        if (compressed && !hasKey(exif, "Exif.Photo.ComponentsConfiguration"))
            setExif(exif, "Exif.Photo.ComponentsConfiguration", QStringLiteral("1 2 3 0"));
        // The pixel dimensions belong to compressed files only; a TIFF has its own.
        if (target.format != WriteFormat::Tiff && target.imageSize.isValid()) {
            // addExifDictionary left these two tags out, so they cannot appear twice here.
            setExif(exif, "Exif.Photo.PixelXDimension", QString::number(target.imageSize.width()));
            setExif(exif, "Exif.Photo.PixelYDimension", QString::number(target.imageSize.height()));
        }
    }
    // The standard asks for this tag in JPEG files; 1 means centred chroma samples.
    if (!exif.empty() && target.format == WriteFormat::Jpeg
        && !hasKey(exif, "Exif.Image.YCbCrPositioning"))
        setExif(exif, "Exif.Image.YCbCrPositioning", QStringLiteral("1"));
    // The IFD0 of a compressed file names its resolution; where nothing says one (a source
    // without Exif), the standard's default of 72 pixels per inch. A TIFF's own IFD0 has the
    // resolution its writer set.
    const bool compressedFile
        = target.format == WriteFormat::Jpeg || target.format == WriteFormat::Heif;
    if (!exif.empty() && compressedFile) {
        const bool hasX = hasKey(exif, "Exif.Image.XResolution");
        const bool hasY = hasKey(exif, "Exif.Image.YResolution");
        if (!hasX || !hasY) {
            // With one direction given, the other takes the same value, so a lone 240/1 gives
            // square pixels. Only when both are missing does 72/1 apply.
            const auto given = exif.findKey(
                Exiv2::ExifKey(hasX ? "Exif.Image.XResolution" : "Exif.Image.YResolution"));
            const QString resolution = given != exif.end()
                ? QString::fromStdString(given->value().toString())
                : QStringLiteral("72/1");
            if (!hasX)
                setExif(exif, "Exif.Image.XResolution", resolution);
            if (!hasY)
                setExif(exif, "Exif.Image.YResolution", resolution);
        }
        if (!hasKey(exif, "Exif.Image.ResolutionUnit"))
            setExif(exif, "Exif.Image.ResolutionUnit", QStringLiteral("2"));
    }
    if (hasGps && !hasKey(exif, "Exif.GPSInfo.GPSVersionID"))
        setExif(exif, "Exif.GPSInfo.GPSVersionID", QStringLiteral("2 3 0 0"));
    return exif;
}

// The checksum PNG requires for each chunk, computed bytewise with a table that is built on the
// first call. The register starts with all bits set and is inverted at the end.
quint32 crc32(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> values {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// PNG stores its numbers with the high byte first, whatever the byte order of the machine.
void appendBigEndian(QByteArray &bytes, quint32 value)
{
    bytes.append(char(value >> 24));
    bytes.append(char(value >> 16));
    bytes.append(char(value >> 8));
    bytes.append(char(value));
}

// Adds a chunk to a PNG before its first image data chunk.
bool insertPngChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    // The chunks begin after the eight-byte PNG signature.
    qsizetype position = 8;
    // A chunk has 12 bytes around its data: length, type and checksum of four each. The condition
    // also guarantees that the length and type read below lie within the file.
    while (position + 12 <= png.size()) {
        const auto *p = reinterpret_cast<const uchar *>(png.constData() + position);
        const quint32 length
            = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
        if (std::memcmp(p + 4, "IDAT", 4) == 0) {
            QByteArray chunk;
            appendBigEndian(chunk, quint32(data.size()));
            const QByteArray body = QByteArray(type, 4) + data;
            chunk.append(body);
            // The checksum covers type and data but not the length.
            appendBigEndian(chunk, crc32(body));
            // Inserting may move the buffer, so the pointer p must not be used after this. Chunks
            // added by later calls end up behind earlier ones, still before the image data.
            png.insert(position, chunk);
            return true;
        }
        // PNG limits a chunk to this length, so a larger number means damaged data.
        if (length > 0x7FFFFFFF)
            return false;
        // From the signature on, a header chunk of 13 bytes leads from position 8 to 33.
        position += 12 + qsizetype(length);
    }
    return false;
}

} // namespace

// The bytes must begin with the TIFF header itself, without the "Exif" identifier of a JPEG
// segment. Fewer than 8 bytes cannot hold that header. Data that makes the decoder throw leaves
// the dictionary as it was.
void ImageMetadata::addExif(ImagePropertyDictionary &properties, const uchar *tiff, qsizetype size)
{
    if (!tiff || size < 8 || size > 0x7FFFFFFF)
        return;
    prepareExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, tiff, uint32_t(size));
        addExifData(properties, exif);
    } catch (const std::exception &) { }
}

void ImageMetadata::addPhotoshopIptc(
    ImagePropertyDictionary &properties, const QByteArray &resources)
{
    if (resources.isEmpty())
        return;
    prepareExiv2();
    try {
        const Exiv2::byte *record = nullptr;
        uint32_t headerSize = 0;
        uint32_t dataSize = 0;
        const auto *data = reinterpret_cast<const Exiv2::byte *>(resources.constData());
        if (Exiv2::Photoshop::locateIptcIrb(
                data, long(resources.size()), &record, &headerSize, &dataSize)
            != 0)
            return;
        // The record pointer stands at the resource's header, and the datasets follow after it.
        const qsizetype start = qsizetype(record - data) + headerSize;
        // The size comes from the file, so the end is checked against the buffer before decoding.
        if (start < 0 || start + qsizetype(dataSize) > resources.size())
            return;
        Exiv2::IptcData iptc;
        if (Exiv2::IptcParser::decode(iptc, data + start, dataSize) != 0)
            return;
        addIptcData(properties, iptc);
    } catch (const std::exception &) { }
}

// Does nothing when the dictionary already has IPTC values, so a record from the file takes
// precedence if addPhotoshopIptc is called first. The packet is converted to IPTC datasets and
// then takes the same path as a real record. Packets above 16 MiB are ignored.
void ImageMetadata::addXmpIptc(ImagePropertyDictionary &properties, const QByteArray &packet)
{
    if (packet.isEmpty() || properties.contains(IPTCDictionary) || packet.size() > 16 * 1024 * 1024)
        return;
    prepareExiv2();
    try {
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, packet.toStdString()) != 0)
            return;
        Exiv2::IptcData iptc;
        Exiv2::copyXmpToIptc(xmp, iptc);
        addIptcData(properties, iptc);
    } catch (const std::exception &) { }
}

// Lets Exiv2 recognise the file type and read the metadata in one go. The container is optional,
// and only what the file has is set in it. The size limit keeps the length within a 32-bit signed
// number.
bool ImageMetadata::addContainer(
    ImagePropertyDictionary &properties, const uchar *data, qsizetype size, Container *container)
{
    if (!data || size <= 0 || size > 0x7FFFFFFF)
        return false;
    prepareExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, long(size));
        if (!image.get())
            return false;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        addExifData(properties, exif);
        addIptcData(properties, image->iptcData());
        if (container) {
            if (image->iccProfileDefined()) {
                const Exiv2::DataBuf *profile = image->iccProfile();
                // Copied, because the buffer belongs to the image object, which ends with this
                // function.
                container->iccProfile
                    = QByteArray(reinterpret_cast<const char *>(profile->pData_), profile->size_);
            }
            container->pixelWidth = image->pixelWidth();
            container->pixelHeight = image->pixelHeight();
            if (!exif.empty()) {
                // Exiv2's lookup also knows places outside IFD0 where cameras keep the
                // orientation.
                const auto orientation = Exiv2::orientation(exif);
                if (orientation != exif.end() && orientation->count() == 1)
                    container->orientation = int(orientation->toLong(0));
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

namespace {

// One embedded preview: its bytes straight from the file when an IFD points at a JPEG strip,
// else through Exiv2's preview manager.
struct PreviewCandidate
{
    int side = 0; // the long side the tags state
    QByteArray direct; // a view of the file's bytes
    // Set for the candidates that come from the preview manager; direct is empty for those.
    std::optional<Exiv2::PreviewProperties> managed;
    bool wrapped = false; // Exiv2 would rebuild a TIFF around it: slow, tried last
};

// IFDs whose image is a single JPEG strip or an interchange-format JPEG (DNG and TIFF-based
// previews), read from the parsed Exif data without copying.
QList<PreviewCandidate> directPreviews(
    const Exiv2::ExifData &exif, const uchar *data, qsizetype size)
{
    struct Ifd
    {
        long compression = 0;
        // Minus one means that no offset was given; add refuses it.
        long offset = -1;
        long length = 0;
        long strips = 0;
        long width = 0;
        long height = 0;
        long jpegOffset = -1;
        long jpegLength = 0;
    };
    QHash<QByteArray, Ifd> ifds;
    for (const Exiv2::Exifdatum &datum : exif) {
        const std::string &group = datum.groupName();
        if (group != "Image" && group.rfind("SubImage", 0) != 0 && group.rfind("Image", 0) != 0)
            continue;
        if (datum.count() < 1)
            continue;
        Ifd &ifd = ifds[QByteArray::fromStdString(group)];
        // Tag numbers of the TIFF standard. The two in the 0x02 range are the offset and length of
        // an interchange-format JPEG.
        switch (datum.tag()) {
        case 0x0103:
            ifd.compression = datum.toLong(0);
            break;
        case 0x0111:
            ifd.offset = datum.toLong(0);
            // The number of offsets is the number of strips. Only an image in a single strip is
            // one continuous JPEG stream.
            ifd.strips = datum.count();
            break;
        case 0x0117:
            ifd.length = datum.toLong(0);
            break;
        case 0x0100:
            ifd.width = datum.toLong(0);
            break;
        case 0x0101:
            ifd.height = datum.toLong(0);
            break;
        case 0x0201:
            ifd.jpegOffset = datum.toLong(0);
            break;
        case 0x0202:
            ifd.jpegLength = datum.toLong(0);
            break;
        default:
            break;
        }
    }
    QList<PreviewCandidate> candidates;
    // Accepts a range only when it lies within the file and begins with the JPEG start marker FF
    // D8. The length is tested before the bytes are looked at, so the marker is not read past the
    // end.
    auto add = [&](long offset, long length, long side) {
        if (offset < 0 || length < 4 || qsizetype(offset) + length > size || data[offset] != 0xFF
            || data[offset + 1] != 0xD8)
            return;
        PreviewCandidate candidate;
        candidate.side = int(side);
        candidate.direct = QByteArray::fromRawData(
            reinterpret_cast<const char *>(data + offset), qsizetype(length));
        candidates.append(candidate);
    };
    // A QHash has no fixed order, so the order of the candidates means nothing; choosePreview goes
    // by their sizes.
    for (const Ifd &ifd : std::as_const(ifds)) {
        // Compression 6 and 7 are the two JPEG schemes of TIFF.
        if ((ifd.compression == 6 || ifd.compression == 7) && ifd.strips == 1)
            add(ifd.offset, ifd.length, qMax(ifd.width, ifd.height));
        if (ifd.jpegOffset > 0)
            add(ifd.jpegOffset, ifd.jpegLength, qMax(ifd.width, ifd.height));
    }
    return candidates;
}

// The smallest stated long side that reaches the minimum, else the largest; wrapped previews
// only when nothing else is left.
qsizetype choosePreview(const QList<PreviewCandidate> &candidates, int minimumLongSide)
{
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const PreviewCandidate &candidate = candidates.at(i);
        if (chosen < 0) {
            chosen = i;
            continue;
        }
        const PreviewCandidate &best = candidates.at(chosen);
        // Being wrapped or not decides before any size, so a small plain JPEG beats a large
        // wrapped preview.
        if (candidate.wrapped != best.wrapped) {
            if (!candidate.wrapped)
                chosen = i;
            continue;
        }
        const bool covers = minimumLongSide > 0 && candidate.side >= minimumLongSide;
        const bool bestCovers = minimumLongSide > 0 && best.side >= minimumLongSide;
        if ((covers && (!bestCovers || candidate.side < best.side))
            || (!covers && !bestCovers && candidate.side > best.side))
            chosen = i;
    }
    return chosen;
}

} // namespace

// Gives the preview that fits the wanted size together with the orientation of the file. When no
// candidate holds a JPEG stream or reading fails, the bytes stay empty, though the orientation may
// already be set.
ImageMetadata::EmbeddedPreview ImageMetadata::embeddedPreview(
    const uchar *data, qsizetype size, int minimumLongSide)
{
    EmbeddedPreview result;
    if (!data || size <= 0 || size > 0x7FFFFFFF)
        return result;
    prepareExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, long(size));
        if (!image.get())
            return result;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        if (!exif.empty()) {
            const auto orientation = Exiv2::orientation(exif);
            if (orientation != exif.end() && orientation->count() == 1)
                result.orientation = int(orientation->toLong(0));
        }
        // Candidates by the size their tags state; only the chosen one is copied out. One
        // that turns out to hold no JPEG stream is dropped and the choice made again.
        // The previews that IFDs point at come first; Exiv2's preview manager, which finds
        // maker-note previews too but measures TIFF-wrapped ones slowly, is asked only when
        // none of them covers the size.
        QList<PreviewCandidate> candidates = directPreviews(exif, data, size);
        const bool covered = minimumLongSide > 0
            && std::any_of(candidates.cbegin(), candidates.cend(),
                [minimumLongSide](const PreviewCandidate &candidate) {
                    return candidate.side >= minimumLongSide;
                });
        const Exiv2::PreviewManager previews(*image);
        if (!covered) {
            for (const Exiv2::PreviewProperties &properties : previews.getPreviewProperties()) {
                PreviewCandidate candidate;
                candidate.side = int(qMax(properties.width_, properties.height_));
                candidate.managed = properties;
                candidate.wrapped = properties.mimeType_ != "image/jpeg";
                candidates.append(candidate);
            }
        }
        while (!candidates.isEmpty()) {
            // Taking the candidate out of the list is what ends the loop, as each round leaves one
            // less to try.
            const PreviewCandidate chosen
                = candidates.takeAt(choosePreview(candidates, minimumLongSide));
            if (!chosen.direct.isEmpty()) {
                // These bytes remain a view of the caller's data, so that data has to live as long
                // as the result is used. A managed preview is copied instead.
                result.jpeg = chosen.direct;
                break;
            }
            // A candidate without direct bytes came from the preview manager, so managed is set:
            // directPreviews accepts no range shorter than four bytes.
            const Exiv2::PreviewImage preview = previews.getPreviewImage(*chosen.managed);
            const QByteArray bytes = QByteArray::fromRawData(
                reinterpret_cast<const char *>(preview.pData()), qsizetype(preview.size()));
            // A preview wrapped in a TIFF structure still holds its JPEG stream.
            const qsizetype start
                = bytes.startsWith("\xFF\xD8") ? 0 : bytes.indexOf("\xFF\xD8\xFF");
            if (start >= 0) {
                // The view above belongs to the preview object, which ends with this round, so the
                // stream is copied.
                result.jpeg = QByteArray(bytes.constData() + start, bytes.size() - start);
                break;
            }
        }
    } catch (const std::exception &) { }
    return result;
}

// Follows the TIFF structure by hand, without a full Exiv2 parse: the header points to IFD0, the
// link behind its entries to IFD1, and IFD1 names the thumbnail. The range counts from the start
// of the TIFF data; two zeros mean that there is none. Whether the range holds a JPEG is not
// checked here.
QPair<qsizetype, qsizetype> ImageMetadata::exifThumbnailRange(const uchar *tiff, qsizetype size)
{
    const TiffReader reader = TiffReader::forHeader(tiff, size);
    if (!reader.isValid())
        return { 0, 0 };
    quint32 ifd0 = 0;
    quint32 count = 0;
    quint32 ifd1 = 0;
    // An IFD is a two-byte count, entries of 12 bytes and the link to the next one. With IFD0 at 8
    // and 10 entries the link is at 8 + 2 + 120 = 130. A zero link ends the chain, a link back to
    // IFD0 would read the main image as the thumbnail, and a count above 1000 is taken as damage.
    if (!reader.u32(4, &ifd0) || !reader.u16(ifd0, &count) || count > 1000
        || !reader.u32(qsizetype(ifd0) + 2 + 12 * qsizetype(count), &ifd1) || ifd1 == 0
        || ifd1 == ifd0 || !reader.u16(ifd1, &count) || count > 1000)
        return { 0, 0 };
    quint32 offset = 0;
    quint32 length = 0;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = qsizetype(ifd1) + 2 + 12 * qsizetype(i);
        quint32 tag = 0;
        if (!reader.u16(entry, &tag))
            break;
        if (tag == 0x0201)
            reader.entryValue(entry, &offset);
        else if (tag == 0x0202)
            reader.entryValue(entry, &length);
    }
    // Both numbers come from the file, so the sum is formed in the wider type, where it cannot
    // wrap around, and compared with the real size.
    if (offset == 0 || length < 4 || qsizetype(offset) + qsizetype(length) > size)
        return { 0, 0 };
    return { qsizetype(offset), qsizetype(length) };
}

// Returns a bare little-endian TIFF structure. encodeJpeg puts the "Exif" identifier in front of
// it, and the PNG chunk takes it as it is. An empty result means that there is nothing to write or
// that encoding failed.
QByteArray ImageMetadata::exifBlock(
    const ImagePropertyDictionary &properties, const WriteTarget &target)
{
    prepareExiv2();
    try {
        const Exiv2::ExifData exif = exifData(properties, target);
        if (exif.empty())
            return {};
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        return QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
    } catch (const std::exception &) {
        return {};
    }
}

// Uses the texts as fitted to the record's lengths; xmpIptcPacket is the counterpart with the
// whole texts.
QByteArray ImageMetadata::photoshopIptcBlock(const ImagePropertyDictionary &properties)
{
    prepareExiv2();
    try {
        const Exiv2::IptcData iptc
            = iptcData(properties.value(IPTCDictionary).toMap(), IptcLengths::withinLimits);
        if (iptc.empty())
            return {};
        // With no existing resources to merge into, this makes a new block that contains the IPTC
        // resource alone.
        const Exiv2::DataBuf resources = Exiv2::Photoshop::setIptcIrb(nullptr, 0, iptc);
        return QByteArray(reinterpret_cast<const char *>(resources.pData_), resources.size_);
    } catch (const std::exception &) {
        return {};
    }
}

QByteArray ImageMetadata::xmpIptcPacket(const ImagePropertyDictionary &properties)
{
    prepareExiv2();
    try {
        const Exiv2::IptcData iptc
            = iptcData(properties.value(IPTCDictionary).toMap(), IptcLengths::whole);
        if (iptc.empty())
            return {};
        Exiv2::XmpData xmp;
        Exiv2::copyIptcToXmp(iptc, xmp);
        std::string packet;
        // The wrapper is omitted because encodeJpeg puts its own around the packet.
        if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::omitPacketWrapper) != 0)
            return {};
        return QByteArray::fromStdString(packet);
    } catch (const std::exception &) {
        return {};
    }
}

// Patches an encoded PNG or TIFF in memory: Exiv2 adds IPTC and XMP and, for TIFF, Exif and the
// profile, and then the PNG chunks are inserted by hand. On false the bytes may already hold some
// of the changes, so the caller has to discard them, as encodeWithQt does.
bool ImageMetadata::writeIntoFile(
    QByteArray &file, const ImagePropertyDictionary &properties, const WriteTarget &target)
{
    prepareExiv2();
    try {
        const bool png = target.format == WriteFormat::Png;
        // For PNG the Exif data is held back from Exiv2 and goes in as an eXIf chunk further down.
        const Exiv2::ExifData exif = png ? Exiv2::ExifData() : exifData(properties, target);
        const QVariantMap iptcMap = properties.value(IPTCDictionary).toMap();
        const Exiv2::IptcData iptc = iptcData(iptcMap, IptcLengths::withinLimits);
        const bool tiffProfile = !png && !target.iccProfile.isEmpty();
        // With nothing for Exiv2 to add, the encoder's bytes are not parsed and rewritten at all.
        if (!exif.empty() || !iptc.empty() || tiffProfile) {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
                reinterpret_cast<const Exiv2::byte *>(file.constData()), long(file.size()));
            if (!image.get())
                return false;
            image->readMetadata();
            // The encoder's own tags (sizes, strips, compression) stay; ours are added over them.
            Exiv2::ExifData &existing = image->exifData();
            for (const Exiv2::Exifdatum &datum : exif) {
                const auto found = existing.findKey(Exiv2::ExifKey(datum.key()));
                // The old tag is removed first, because adding does not replace it and the file
                // would end up with two.
                if (found != existing.end())
                    existing.erase(found);
                existing.add(datum);
            }
            image->setIptcData(iptc);
            if (!iptc.empty()) {
                // The whole texts, which the record may have had to cut, stay in the XMP.
                Exiv2::XmpData xmp;
                Exiv2::copyIptcToXmp(iptcData(iptcMap, IptcLengths::whole), xmp);
                image->setXmpData(xmp);
            }
            if (tiffProfile) {
                Exiv2::DataBuf profile(
                    reinterpret_cast<const Exiv2::byte *>(target.iccProfile.constData()),
                    long(target.iccProfile.size()));
                image->setIccProfile(profile);
            }
            image->writeMetadata();
            Exiv2::BasicIo &io = image->io();
            // The image was opened from memory, so writeMetadata has put the new file into the
            // image's own buffer. It has to be opened again to be read out from the start.
            if (io.open() != 0)
                return false;
            const long size = io.size();
            QByteArray written(size, Qt::Uninitialized);
            io.seek(0, Exiv2::BasicIo::beg);
            const long read = io.read(reinterpret_cast<Exiv2::byte *>(written.data()), size);
            io.close();
            // A short read would leave part of the uninitialised buffer in the file, so it counts
            // as failure.
            if (read != size || size <= 0)
                return false;
            file = written;
        }
        // These chunks come after the step above, which replaces the file's bytes with Exiv2's
        // rewritten ones.
        if (png) {
            const QByteArray block = exifBlock(properties, target);
            if (!block.isEmpty() && !insertPngChunk(file, "eXIf", block))
                return false;
            // The profile's name, its compression method (zlib) and the zlib stream, which is
            // what qCompress gives after its four-byte length.
            if (!target.iccProfile.isEmpty()
                && !insertPngChunk(file, "iCCP",
                    QByteArray("ICC Profile\0\0", 13) + qCompress(target.iccProfile).mid(4)))
                return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
