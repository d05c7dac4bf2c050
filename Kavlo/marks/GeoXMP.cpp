/*
 * Reads a photo's position from its sidecar and JPEG packets, and writes or clears it there and in
 * the EXIF GPS directory of its JPEG files. Coordinates pass between decimal degrees and the text
 * form "degrees,minutes" with a hemisphere letter. Reading lets the sidecar come before the first
 * JPEG file. Writing goes through the JPEG files one by one, noting the position and EXIF
 * directory each had, then makes one edit for the other files; a failure on the way writes the
 * noted values back to the JPEG files already done.
 */
#include "marks/GeoXMP.h"

#include "marks/ExifGPS.h"
#include "marks/FileKinds.h"
#include "marks/JPEGLayout.h"
#include "marks/XMLNodes.h"
#include "marks/XMPEditing.h"
#include "marks/XMPPacket.h"
#include "marks/XMPStore.h"
#include "platform/queue/SerialQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <libxml/tree.h>

#include <cmath>

namespace {

const QString kExifNamespace = QStringLiteral("http://ns.adobe.com/exif/1.0/");
// Everything that goes when a position is cleared. A property that gets written along with a
// position belongs here too, or it would outlive the position.
const QStringList kGPSProperties = {
    QStringLiteral("GPSVersionID"),
    QStringLiteral("GPSLatitude"),
    QStringLiteral("GPSLongitude"),
    QStringLiteral("GPSMapDatum"),
    QStringLiteral("GPSAltitude"),
    QStringLiteral("GPSAltitudeRef"),
    QStringLiteral("GPSTimeStamp"),
};

bool isJPEG(const QString &path)
{
    return FileKinds::jpegExtensions().contains(FileKinds::lowerExtension(path));
}

// An unreadable text gives nothing rather than zero, which would pass for a real coordinate or
// altitude.
std::optional<double> readDecimal(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

std::optional<QString> exifProperty(const QList<xmlNode *> &descriptions, const QString &name)
{
    return XMPStore::propertyValue(descriptions, name, kExifNamespace);
}

// Sets one EXIF property in attribute form on the first description, under the prefix in scope
// for the namespace, else "exif", else (when "exif" means something else there) "exifmorvek".
void setExifProperty(
    const QList<xmlNode *> &descriptions, const QString &name, const std::optional<QString> &value)
{
    xmlNode *first = descriptions.isEmpty() ? nullptr : descriptions.first();
    QString prefix = QStringLiteral("exif");
    // The search also covers the ancestors of the description, so a prefix declared further up
    // counts. Using "exif" while it is bound to another namespace would put the property into the
    // wrong one.
    if (first && XMLNodes::prefixFor(first, kExifNamespace.toUtf8()).isEmpty()) {
        const xmlNs *bound
            = xmlSearchNs(first->doc, first, reinterpret_cast<const xmlChar *>("exif"));
        if (bound && (!bound->href || !XMLNodes::equals(bound->href, kExifNamespace.toUtf8())))
            prefix = QStringLiteral("exifmorvek");
    }
    XMPStore::setProperty(descriptions, first, name, kExifNamespace, prefix, value);
}

// A packet as read from a JPEG, when it may be parsed.
std::optional<QByteArray> usablePacket(std::optional<QByteArray> packet)
{
    // The size is tested before the content, so an oversized packet is not scanned.
    if (!packet || packet->isEmpty() || packet->size() > XMPStore::maxBytes || isUnsafeXML(*packet))
        return std::nullopt;
    return packet;
}

std::optional<QByteArray> jpegPacket(const QString &path)
{
    return usablePacket(readJPEGXMP(path));
}

} // namespace

// The sign moves into the letter: 48.8583 is 2931498000 millionths of a minute, which gives
// "48,51.498000N" with N as the positive letter, and -0.5 gives "0,30.000000S" with S as the
// negative one. Zero takes the positive letter. The value must be finite, as it is rounded to an
// integer.
QString coordinateText(double value, QChar positive, QChar negative)
{
    // Whole millionths of a minute, so that 59.9999996 minutes become the next degree.
    const qint64 micro = std::llround(std::fabs(value) * 60.0 * 1e6);
    const qint64 degrees = micro / 60'000'000;
    const qint64 rest = micro % 60'000'000;
    // The fraction is padded to six digits; without that, 5000 millionths would read as .5000
    // instead of .005000.
    return QString::asprintf("%lld,%lld.%06lld", degrees, rest / 1'000'000, rest % 1'000'000)
        + (value < 0 ? negative : positive);
}

// Takes degrees alone, degrees and minutes, or all three with seconds, in either letter case:
// "48.8583", "48,51.498N" and "48,51,29.88n" all give 48.8583. The range is not checked here,
// since latitude and longitude share this function; gpsFromXMP() does that.
std::optional<double> parseGPSCoordinate(const QString &input)
{
    QString text = trimBlanks(input).toUpper();
    if (text.isEmpty())
        return std::nullopt;
    double sign = 1;
    const QChar last = text.back();
    if (last == u'N' || last == u'S' || last == u'E' || last == u'W') {
        sign = (last == u'S' || last == u'W') ? -1 : 1;
        text.chop(1);
    }
    QList<double> numbers;
    for (const QString &piece : text.split(u',', Qt::SkipEmptyParts)) {
        if (const auto number = readDecimal(trimBlanks(piece)))
            numbers.append(*number);
    }
    if (numbers.isEmpty())
        return std::nullopt;
    // Minutes and seconds are added to the size of the degrees and the sign is applied last; added
    // to -48 directly, 30 minutes would give -47.5 instead of -48.5.
    double value = std::fabs(numbers[0]);
    if (numbers.size() > 1)
        value += numbers[1] / 60;
    if (numbers.size() > 2)
        value += numbers[2] / 3600;
    // A minus on the degrees decides alone, so "-48.5S" stays at -48.5 and is not turned round
    // twice.
    return numbers[0] < 0 ? -value : sign * value;
}

// Reads "35/2" as 17.5 and also accepts a plain "17.5". A zero denominator leaves no value, and
// the second attempt fails on the slash, so "35/0" gives nothing. The limit of 100000 is the one
// applyGPS() keeps when it writes an altitude.
std::optional<double> parseRational(const QString &text)
{
    std::optional<double> value;
    const QStringList parts = text.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        const auto numerator = readDecimal(parts[0]);
        const auto denominator = readDecimal(parts[1]);
        if (numerator && denominator && *denominator != 0)
            value = *numerator / *denominator;
    }
    if (!value)
        value = readDecimal(text);
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 100000)
        return std::nullopt;
    return value;
}

std::optional<GeoPoint> gpsFromXMP(_xmlDoc *document)
{
    const QList<xmlNode *> descriptions = xmpDescriptions(document);
    const auto latText = exifProperty(descriptions, QStringLiteral("GPSLatitude"));
    const auto lonText = exifProperty(descriptions, QStringLiteral("GPSLongitude"));
    const auto lat = latText ? parseGPSCoordinate(*latText) : std::nullopt;
    const auto lon = lonText ? parseGPSCoordinate(*lonText) : std::nullopt;
    // Written as negated comparisons so that NaN, which fails every comparison, is rejected as
    // well.
    if (!lat || !lon || !(std::fabs(*lat) <= 90) || !(std::fabs(*lon) <= 180))
        return std::nullopt;
    GeoPoint point { *lat, *lon, std::nullopt };
    // The altitude is optional: one that cannot be read leaves the position valid without it. A
    // reference of "1" means below sea level.
    if (const auto altText = exifProperty(descriptions, QStringLiteral("GPSAltitude"))) {
        point.alt = parseRational(*altText);
        if (point.alt
            && exifProperty(descriptions, QStringLiteral("GPSAltitudeRef")) == QStringLiteral("1"))
            point.alt = -*point.alt;
    }
    return point;
}

// Returns false, with nothing changed, when the document has no description to hold the
// properties. The time stamp is removed with a cleared position but left alone with a new one;
// applyGeoWrite() settles it.
bool applyGPS(const std::optional<GeoPoint> &position, _xmlDoc *document)
{
    const QList<xmlNode *> descriptions = xmpDescriptions(document);
    if (descriptions.isEmpty())
        return false;
    if (!position) {
        for (const QString &property : kGPSProperties)
            removeXMPProperty(descriptions, property, kExifNamespace);
        return true;
    }
    setExifProperty(descriptions, QStringLiteral("GPSVersionID"), QStringLiteral("2.3.0.0"));
    setExifProperty(
        descriptions, QStringLiteral("GPSLatitude"), coordinateText(position->lat, u'N', u'S'));
    setExifProperty(
        descriptions, QStringLiteral("GPSLongitude"), coordinateText(position->lon, u'E', u'W'));
    setExifProperty(descriptions, QStringLiteral("GPSMapDatum"), QStringLiteral("WGS-84"));
    const std::optional<double> alt = position->alt;
    if (alt && std::isfinite(*alt) && std::fabs(*alt) < 100000) {
        // Stored in hundredths without the sign, which goes into the reference: -12.34 becomes
        // "1234/100" with "1".
        setExifProperty(descriptions, QStringLiteral("GPSAltitude"),
            QString::number(std::llround(std::fabs(*alt) * 100)) + QStringLiteral("/100"));
        setExifProperty(descriptions, QStringLiteral("GPSAltitudeRef"),
            *alt < 0 ? QStringLiteral("1") : QStringLiteral("0"));
    } else {
        // Without this, the altitude of the former position would stay beside the new coordinates.
        removeXMPProperty(descriptions, QStringLiteral("GPSAltitude"), kExifNamespace);
        removeXMPProperty(descriptions, QStringLiteral("GPSAltitudeRef"), kExifNamespace);
    }
    return true;
}

// The sidecar is read first and its position wins as a whole: a packet's altitude is never joined
// to a sidecar's coordinates. A sidecar that is absent or cannot be parsed leaves both results
// empty for the JPEG file to fill.
std::pair<IPTCData, std::optional<GeoPoint>> readXMPLocation(
    const IPTCTarget &target, FolderNameIndex *names, bool withSidecar, const JPEGPacketRead *known)
{
    IPTCData iptc;
    std::optional<GeoPoint> position;

    const auto sidecar = withSidecar
        ? XMPStore::existingSidecar(IPTCTarget::sidecarPath(target.primary), names)
        : std::nullopt;
    if (sidecar) {
        if (const auto bytes = XMPStore::readFile(*sidecar)) {
            const XMLDocument document = xmpDocument(*bytes);
            if (document) {
                iptc = IPTCData::fromXMP(document.get());
                position = gpsFromXMP(document.get());
            }
        }
    }

    for (const QString &file : target.files) {
        if (!isJPEG(file))
            continue;
        // A packet the caller has already read for this very file saves reading it again, but
        // passes the same checks.
        const std::optional<QByteArray> packet
            = known && !known->file.isEmpty() && known->file == file ? usablePacket(known->packet)
                                                                     : jpegPacket(file);
        if (packet) {
            const XMLDocument document = XMPStore::parseDocument(*packet);
            if (document) {
                iptc = iptc.fillingEmpty(IPTCData::fromXMP(document.get()));
                if (!position)
                    position = gpsFromXMP(document.get());
            }
        }
        // The first JPEG file ends the search even when it has no usable packet; later ones are
        // not consulted.
        break;
    }
    return { iptc, position };
}

namespace {

// The position and its time stamp applied to a packet or sidecar.
bool applyGeoWrite(const GeoWrite &write, _xmlDoc *document)
{
    if (!applyGPS(write.position, document))
        return false;
    const QList<xmlNode *> descriptions = xmpDescriptions(document);
    // Without a position or a valid time the old stamp is removed, so that it cannot pass for the
    // time of the new position.
    if (write.position && write.time && write.time->isValid()) {
        setExifProperty(descriptions, QStringLiteral("GPSTimeStamp"),
            write.time->toTimeZone(QTimeZone::utc())
                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")));
    } else {
        removeXMPProperty(descriptions, QStringLiteral("GPSTimeStamp"), kExifNamespace);
    }
    return true;
}

// The EXIF segment's payload of a JPEG file; nothing when it has none or cannot be read.
std::optional<QByteArray> exifPayload(const QString &path)
{
    const std::optional<QByteArray> header = readJPEGHeader(path);
    const std::optional<JPEGLayout> layout = header ? scanJPEGSegments(*header) : std::nullopt;
    if (!layout || !layout->exifSegment)
        return std::nullopt;
    const JPEGLayout::Range range = *layout->exifSegment;
    // The first four bytes are the segment's marker and its length, two bytes each. A segment from
    // 20 to 1020 gives the 996 bytes from 24 on.
    return header->mid(qsizetype(range.start + 4), qsizetype(range.end - range.start - 4));
}

std::optional<QString> writeGeoJPEG(const GeoWrite &write, const QString &path)
{
    std::optional<ExifGPS::Directory> directory;
    // An entry for the path wins over the position, even when it holds no directory: that means
    // the file had none and is to have none again. Hence the test with contains() and not on the
    // value.
    if (write.exifBefore.contains(path))
        directory = write.exifBefore.value(path);
    else if (write.position)
        directory = ExifGPS::fromPosition(*write.position, write.time);
    const auto exifEdit = [&directory](QByteArrayView payload) -> std::optional<QByteArray> {
        // An EXIF structure that cannot be followed is left as it is: no reader finds a
        // position in it either.
        if (!ExifGPS::read(payload).readable)
            return payload.toByteArray();
        return ExifGPS::replaced(payload, directory);
    };
    // The packet and the EXIF payload are handed over in one call, so one edit of the file covers
    // both.
    return editJPEGXMP(
        path, [&write](_xmlDoc *document) { return applyGeoWrite(write, document); }, exifEdit);
}

} // namespace

// A file in the result with no directory has a readable EXIF structure without GPS data. A file
// missing from it is no JPEG by its name, has no EXIF payload, or has one that cannot be followed.
ExifGPSDirectories readExifGPS(const IPTCTarget &target)
{
    ExifGPSDirectories directories;
    for (const QString &file : target.files) {
        if (!isJPEG(file))
            continue;
        if (const std::optional<QByteArray> payload = exifPayload(file)) {
            const ExifGPS::Reading reading = ExifGPS::read(*payload);
            if (reading.readable)
                directories.insert(file, reading.directory);
        }
    }
    return directories;
}

QStringList writeGeoXMP(const GeoWrite &write, const IPTCTarget &target)
{
    QStringList jpegs;
    QString firstOther;
    for (const QString &file : target.files) {
        if (isJPEG(file))
            jpegs.append(file);
        else if (firstOther.isEmpty())
            firstOther = file;
    }

    // Each JPEG file's state before, to put back when another file of the photo fails.
    QList<std::pair<QString, GeoWrite>> written;
    // Holds the list by reference, so it covers each file added after this point.
    const auto putBack = [&written] {
        for (const auto &[file, before] : std::as_const(written))
            writeGeoJPEG(before, file);
    };
    for (const QString &jpeg : std::as_const(jpegs)) {
        GeoWrite before;
        if (const std::optional<QByteArray> packet = jpegPacket(jpeg)) {
            const XMLDocument document = XMPStore::parseDocument(*packet);
            if (document)
                before.position = gpsFromXMP(document.get());
        }
        before.exifBefore = readExifGPS(IPTCTarget { { jpeg }, jpeg });
        // The entry must exist even where nothing was read. Without it, putting back would make a
        // new EXIF directory from the former XMP position, in a file that had none.
        if (!before.exifBefore.contains(jpeg))
            before.exifBefore.insert(jpeg, std::nullopt);
        // The state was read before this call, which overwrites it. A file that fails is not in
        // the list yet, so putting back touches just the files before it.
        if (const std::optional<QString> failure = writeGeoJPEG(write, jpeg)) {
            putBack();
            return { QFileInfo(jpeg).fileName() + QStringLiteral(": ") + *failure };
        }
        written.append({ jpeg, before });
    }

    if (!firstOther.isEmpty()) {
        const QString sidecar
            = IPTCTarget::sidecarPath(target.primary.isEmpty() ? firstOther : target.primary);
        // However many files are not JPEG, a single edit is made, with the first of them standing
        // for the rest. It comes last, so its failure can still put the JPEG files back.
        const QStringList failures = editTargetXMP(IPTCTarget { { firstOther }, target.primary },
            [&write](_xmlDoc *document) { return applyGeoWrite(write, document); });
        if (!failures.isEmpty()) {
            putBack();
            return failures;
        }
    }
    return {};
}

QStringList writeGeoXMP(const std::optional<GeoPoint> &position, const IPTCTarget &target)
{
    // With no time given, a stamp already in the XMP is removed, and a directory made from the
    // position gets no date or time.
    return writeGeoXMP(GeoWrite { position, std::nullopt, {} }, target);
}

// Deletes a sidecar whose descriptions hold no property at all. True means that the file was
// removed; one that is absent, cannot be parsed or has no description gives false.
bool removeBareSidecar(const QString &path)
{
    const std::optional<QString> sidecar = XMPStore::existingSidecar(path);
    if (!sidecar)
        return false;
    XMPStore &store = XMPStore::shared();
    bool removed = false;
    // Checking and deleting happen in one task on the store's queue, so no other task of that
    // queue can add a property between the two.
    store.queue().sync([&] {
        const XMLDocument document = XMPStore::loadDocument(*sidecar);
        if (!document)
            return;
        const QList<xmlNode *> descriptions = xmpDescriptions(document.get());
        if (descriptions.isEmpty())
            return;
        for (xmlNode *description : descriptions) {
            for (xmlNode *child = description->children; child; child = child->next) {
                // Properties can be child elements or attributes, so both are searched, and one
                // find in any description keeps the file. Blank text and comments between elements
                // do not count.
                if (child->type == XML_ELEMENT_NODE)
                    return;
            }
            for (xmlAttr *attribute = description->properties; attribute;
                 attribute = attribute->next) {
                // "about" names the subject and carries no data. Namespace declarations are not in
                // libxml2's attribute list, so unused ones do not keep the file.
                if (!XMLNodes::equals(attribute->name, "about"))
                    return;
            }
        }
        removed = QFile::remove(*sidecar);
    });
    return removed;
}
