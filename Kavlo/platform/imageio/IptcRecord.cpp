/*
 * Edits the IPTC record held in a block of Photoshop image resources by taking the bytes apart,
 * changing the parts as lists and writing them out anew. The main path is updatedResources:
 * parseResources splits the block, parseRecord splits the record found in it into datasets, new
 * values come in by way of field and fittedText, and serializeRecord and serializeResources turn
 * the lists back into bytes. Both parsers refuse the whole input at the first thing they cannot
 * follow, so a result is only ever built from input read to its end. Nothing is kept between calls
 * but the constant field table.
 */
#include "platform/imageio/IptcRecord.h"

#include "platform/imageio/ImagePropertyKeys.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <algorithm>

using namespace ImageProperty;

namespace {

constexpr char kTagMarker = 0x1C;
constexpr quint16 kDigestResource = 0x0425;
constexpr quint16 kRecordResource = 0x0404;
constexpr int kEnvelope = 1;
constexpr int kApplication = 2;
constexpr quint8 kCodedCharacterSet = 90;
// Version 4 of the model, which the application record version (2:00) states in binary.
QByteArray recordVersion()
{
    // The length is given because the first byte is zero: read as a C string, the literal would
    // end there and give an empty array.
    return QByteArray("\x00\x04", 2);
}

// ESC % G: UTF-8.
QByteArray utf8CharacterSet()
{
    return QByteArray("\x1B%G", 3);
}

// One entry of the record, without its tag marker and length: serializeRecord derives those again
// from the bytes.
struct DataSet
{
    quint8 record = 0;
    quint8 number = 0;
    QByteArray bytes;
};

// One image resource in the form it is written back. The parts this code has no use for are kept
// as raw bytes, so that a resource that is not edited keeps its signature, id, name and data.
struct Resource
{
    QByteArray signature;
    quint16 id = 0;
    QByteArray name; // the Pascal string with its length byte and padding, as stored
    QByteArray data;
};

// Reads `size` bytes, the highest first: 04 25 gives 0x0425. The caller has to check that the
// bytes are there, and more than four would push the first ones out of the 32-bit value.
quint32 bigEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

void appendBigEndian(QByteArray &bytes, quint32 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// The datasets of a record; trailing padding (zero bytes after the last dataset) is dropped.
// Nothing when a dataset runs past the end.
std::optional<QList<DataSet>> parseRecord(const QByteArray &record)
{
    QList<DataSet> sets;
    qsizetype at = 0;
    while (at < record.size() && record.at(at) == kTagMarker) {
        // A dataset starts with five bytes: marker, record, number and a two-byte length. 1C 02 50
        // 00 03 followed by "Ann" is dataset 2:80 with three bytes of text.
        if (at + 5 > record.size())
            return std::nullopt;
        DataSet set;
        set.record = quint8(record.at(at + 1));
        set.number = quint8(record.at(at + 2));
        quint32 length = bigEndian(record, at + 3, 2);
        at += 5;
        // With the top bit set, the other 15 bits do not give the data's length but the number of
        // bytes that hold it, which follow here. More than four would not fit the 32-bit length.
        if (length & 0x8000) {
            const int count = int(length & 0x7FFF);
            if (count < 1 || count > 4 || at + count > record.size())
                return std::nullopt;
            length = bigEndian(record, at, count);
            at += count;
        }
        // Compared in 64 bits against what is left, so that a huge length can neither wrap nor
        // turn negative.
        if (qint64(length) > record.size() - at)
            return std::nullopt;
        set.bytes = record.mid(at, qsizetype(length));
        at += qsizetype(length);
        sets.append(set);
    }
    // The loop above stops at the first byte that is not a tag marker. Anything but zeros from
    // there on is data this parser does not understand, and a rewrite would silently lose it.
    for (; at < record.size(); ++at) {
        if (record.at(at) != 0)
            return std::nullopt;
    }
    return sets;
}

QByteArray serializeRecord(const QList<DataSet> &sets)
{
    QByteArray record;
    for (const DataSet &set : sets) {
        record.append(kTagMarker);
        record.append(char(set.record));
        record.append(char(set.number));
        // Lengths up to 32767 fit the two-byte form, whose top bit must stay clear. Longer data
        // takes the extended form: 40000 bytes are written as 80 04 00 00 9C 40, where 80 04 says
        // that four length bytes follow.
        if (set.bytes.size() < 0x8000) {
            appendBigEndian(record, quint32(set.bytes.size()), 2);
        } else {
            appendBigEndian(record, 0x8004, 2);
            appendBigEndian(record, quint32(set.bytes.size()), 4);
        }
        record.append(set.bytes);
    }
    return record;
}

bool isResourceSignature(const QByteArray &signature)
{
    // Any other signature makes parseResources give up on the whole block, since the position is
    // then no longer known to be the start of a resource.
    return signature == "8BIM" || signature == "PHUT" || signature == "AgHg" || signature == "DCSR";
}

std::optional<QList<Resource>> parseResources(const QByteArray &bytes)
{
    QList<Resource> resources;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Some writers pad the segment with zero bytes after the last resource.
        if (std::all_of(bytes.cbegin() + at, bytes.cend(), [](char c) { return c == 0; }))
            break;
        if (at + 7 > bytes.size())
            return std::nullopt;
        Resource resource;
        resource.signature = bytes.mid(at, 4);
        if (!isResourceSignature(resource.signature))
            return std::nullopt;
        resource.id = quint16(bigEndian(bytes, at + 4, 2));
        // The name is a length byte and its characters, rounded up to an even size: an empty name
        // takes 2 bytes, one of three characters 4, one of four characters 6.
        qsizetype nameSize = 1 + quint8(bytes.at(at + 6));
        nameSize += nameSize % 2;
        // Covers the name and the four-byte data size after it, both of which are read next.
        if (at + 6 + nameSize + 4 > bytes.size())
            return std::nullopt;
        resource.name = bytes.mid(at + 6, nameSize);
        at += 6 + nameSize;
        const quint32 size = bigEndian(bytes, at, 4);
        at += 4;
        if (qint64(size) > bytes.size() - at)
            return std::nullopt;
        resource.data = bytes.mid(at, qsizetype(size));
        // Data of odd size is followed by a padding byte that its size does not count. When the
        // last resource lacks that byte, the position ends one past the end, which simply ends the
        // loop.
        at += qsizetype(size) + qsizetype(size % 2);
        resources.append(resource);
    }
    return resources;
}

QByteArray serializeResources(const QList<Resource> &resources)
{
    QByteArray bytes;
    for (const Resource &resource : resources) {
        bytes.append(resource.signature);
        appendBigEndian(bytes, resource.id, 2);
        bytes.append(resource.name);
        appendBigEndian(bytes, quint32(resource.data.size()), 4);
        bytes.append(resource.data);
        // The size written above stays the odd one; the padding only brings the next resource to
        // an even offset, as parseResources expects.
        if (resource.data.size() % 2 != 0)
            bytes.append('\0');
    }
    return bytes;
}

// Datasets that hold numbers or pictures rather than text.
bool isBinary(const DataSet &set)
{
    if (set.record != kApplication)
        return true;
    return set.number == 0 || set.number == 125 || (set.number >= 200 && set.number <= 202);
}

// Text of a record written in another character set, in UTF-8: already valid UTF-8 stays as it
// is, anything else is read as Latin-1, the character set such records mostly hold.
QByteArray asUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return bytes;
    return QString::fromLatin1(bytes).toUtf8();
}

// Brings a dictionary value to a list of texts. An invalid value, which is what a map lookup gives
// for a missing key, becomes an empty list, and so updatedResources removes the dataset without
// adding one.
QStringList textsOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList texts;
        const QVariantList items = value.toList();
        for (const QVariant &item : items)
            texts.append(item.toString());
        return texts;
    }
    if (!value.isValid())
        return {};
    return { value.toString() };
}

} // namespace

const QList<IptcRecord::Field> &IptcRecord::fields()
{
    // Built once on first use and never changed, so the returned reference stays valid. The
    // numbers must stay below 256, as updatedResources narrows them to the single byte a dataset
    // has for them.
    static const QList<Field> table {
        { 3, QLatin1String("ObjectTypeReference"), false, 3, 67 },
        { 4, QLatin1String("ObjectAttributeReference"), true, 4, 68 },
        { 5, IPTCObjectName, false, 0, 64 },
        { 7, QLatin1String("EditStatus"), false, 0, 64 },
        { 8, QLatin1String("EditorialUpdate"), false, 2, 2 },
        { 10, IPTCUrgency, false, 1, 1 },
        { 12, QLatin1String("SubjectReference"), true, 13, 236 },
        { 15, IPTCCategory, false, 0, 3 },
        { 20, IPTCSupplementalCategory, true, 0, 32 },
        { 22, QLatin1String("FixtureIdentifier"), false, 0, 32 },
        { 25, IPTCKeywords, true, 0, 64 },
        { 26, QLatin1String("ContentLocationCode"), true, 3, 3 },
        { 27, QLatin1String("ContentLocationName"), true, 0, 64 },
        { 30, QLatin1String("ReleaseDate"), false, 8, 8 },
        { 35, QLatin1String("ReleaseTime"), false, 11, 11 },
        { 37, QLatin1String("ExpirationDate"), false, 8, 8 },
        { 38, QLatin1String("ExpirationTime"), false, 11, 11 },
        { 40, IPTCSpecialInstructions, false, 0, 256 },
        { 42, QLatin1String("ActionAdvised"), false, 2, 2 },
        { 45, QLatin1String("ReferenceService"), false, 0, 10 },
        { 47, QLatin1String("ReferenceDate"), false, 8, 8 },
        { 50, QLatin1String("ReferenceNumber"), false, 8, 8 },
        { 55, IPTCDateCreated, false, 8, 8 },
        { 60, IPTCTimeCreated, false, 11, 11 },
        { 62, QLatin1String("DigitalCreationDate"), false, 8, 8 },
        { 63, QLatin1String("DigitalCreationTime"), false, 11, 11 },
        { 65, QLatin1String("OriginatingProgram"), false, 0, 32 },
        { 70, QLatin1String("ProgramVersion"), false, 0, 10 },
        { 75, QLatin1String("ObjectCycle"), false, 1, 1 },
        { 80, IPTCByline, true, 0, 32 },
        { 85, IPTCBylineTitle, false, 0, 32 },
        { 90, IPTCCity, false, 0, 32 },
        { 92, IPTCSubLocation, false, 0, 32 },
        { 95, IPTCProvinceState, false, 0, 32 },
        { 100, IPTCCountryPrimaryLocationCode, false, 3, 3 },
        { 101, IPTCCountryPrimaryLocationName, false, 0, 64 },
        { 103, IPTCOriginalTransmissionReference, false, 0, 32 },
        { 105, IPTCHeadline, false, 0, 256 },
        { 110, IPTCCredit, false, 0, 32 },
        { 115, IPTCSource, false, 0, 32 },
        { 116, IPTCCopyrightNotice, false, 0, 128 },
        { 118, IPTCContact, true, 0, 128 },
        { 120, IPTCCaptionAbstract, false, 0, 2000 },
        { 122, IPTCWriterEditor, false, 0, 32 },
        { 130, QLatin1String("ImageType"), false, 2, 2 },
        { 131, QLatin1String("ImageOrientation"), false, 1, 1 },
        { 135, QLatin1String("LanguageIdentifier"), false, 2, 3 },
    };
    return table;
}

std::optional<IptcRecord::Field> IptcRecord::field(const QString &key)
{
    for (const Field &candidate : fields()) {
        if (candidate.key == key)
            return candidate;
    }
    return std::nullopt;
}

std::optional<QByteArray> IptcRecord::fittedText(const Field &field, const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QByteArray bytes = text.toUtf8();
    // The limits count UTF-8 bytes, not characters. With a limit of 32, 31 ASCII letters and an
    // "é" make 33 bytes; the byte at 32 is the second half of the "é", so the cut moves back to 31
    // and drops that letter whole.
    if (bytes.size() > field.maxBytes) {
        qsizetype end = field.maxBytes;
        // Back to the first byte of the character that would be cut (continuation bytes are
        // 10xxxxxx).
        while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    // Checked after the cut, which can itself leave too little. A text of two letters for a
    // dataset with a minimum of three is dropped here, not padded.
    if (bytes.size() < field.minBytes || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QByteArray IptcRecord::digest(const QByteArray &record)
{
    // The hash is the 16 raw bytes, not hexadecimal text, which is the form the resource stores.
    return QCryptographicHash::hash(record, QCryptographicHash::Md5);
}

std::optional<QByteArray> IptcRecord::recordOf(const QByteArray &resources)
{
    const std::optional<QList<Resource>> parsed = parseResources(resources);
    if (!parsed)
        return std::nullopt;
    for (const Resource &resource : *parsed) {
        if (resource.signature == "8BIM" && resource.id == kRecordResource)
            return resource.data;
    }
    return std::nullopt;
}

std::optional<QByteArray> IptcRecord::updatedResources(
    const QByteArray &resources, const QVariantMap &values, const QStringList &keys)
{
    std::optional<QList<Resource>> parsed = parseResources(resources);
    if (!parsed)
        return std::nullopt;
    const auto isRecord = [](const Resource &resource) {
        return resource.signature == "8BIM" && resource.id == kRecordResource;
    };
    const auto recordAt = std::find_if(parsed->begin(), parsed->end(), isRecord);
    if (recordAt == parsed->end())
        return std::nullopt;
    const std::optional<QList<DataSet>> old = parseRecord(recordAt->data);
    if (!old)
        return std::nullopt;

    // Stays false when the record does not declare its character set; the texts that are kept then
    // go through asUtf8 below.
    bool utf8 = false;
    for (const DataSet &set : *old) {
        if (set.record == kEnvelope && set.number == kCodedCharacterSet)
            utf8 = set.bytes == utf8CharacterSet();
    }
    QList<quint8> replaced;
    QList<DataSet> added;
    for (const QString &key : keys) {
        const std::optional<Field> found = field(key);
        if (!found)
            continue;
        // Noted before the values are looked at, so the old datasets go even when no new text is
        // usable.
        replaced.append(quint8(found->number));
        QStringList texts = textsOf(values.value(key));
        if (!found->list && texts.size() > 1)
            texts = texts.mid(0, 1);
        for (const QString &text : std::as_const(texts)) {
            if (const std::optional<QByteArray> bytes = fittedText(*found, text))
                added.append(DataSet { kApplication, quint8(found->number), *bytes });
        }
    }

    QList<DataSet> envelope;
    QList<DataSet> application;
    QList<DataSet> others;
    for (DataSet set : *old) {
        if (set.record == kEnvelope) {
            // The old character set is left out here and the UTF-8 one added after the loop, so
            // that the record declares it exactly once.
            if (set.number != kCodedCharacterSet)
                envelope.append(set);
            continue;
        }
        if (set.record != kApplication) {
            others.append(set);
            continue;
        }
        // The old version dataset is dropped as well, because a new one is put in front after
        // sorting.
        if (set.number == 0 || replaced.contains(set.number))
            continue;
        // Numbers and pictures must keep their exact bytes, so only text is converted.
        if (!utf8 && !isBinary(set))
            set.bytes = asUtf8(set.bytes);
        application.append(set);
    }
    envelope.append(DataSet { kEnvelope, kCodedCharacterSet, utf8CharacterSet() });
    application += added;
    const auto byNumber = [](const DataSet &a, const DataSet &b) { return a.number < b.number; };
    // The sort has to be stable: repeated datasets share a number, and keywords must keep the
    // order they were given in.
    std::stable_sort(envelope.begin(), envelope.end(), byNumber);
    std::stable_sort(application.begin(), application.end(), byNumber);
    application.prepend(DataSet { kApplication, 0, recordVersion() });

    const QByteArray record = serializeRecord(envelope + application + others);
    recordAt->data = record;
    // Taken as an index before the insertion below, which may move the list's storage and leave
    // the iterator dangling.
    const qsizetype recordIndex = recordAt - parsed->begin();
    const auto digestAt = std::find_if(parsed->begin(), parsed->end(),
        [](const Resource &r) { return r.signature == "8BIM" && r.id == kDigestResource; });
    // Computed from the very bytes stored as the record, without the padding that
    // serializeResources may add after them.
    if (digestAt != parsed->end())
        digestAt->data = digest(record);
    else
        parsed->insert(recordIndex + 1,
            Resource {
                QByteArrayLiteral("8BIM"), kDigestResource, QByteArray(2, '\0'), digest(record) });
    return serializeResources(*parsed);
}
