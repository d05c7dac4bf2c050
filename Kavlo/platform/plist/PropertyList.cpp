/*
 * Converts between QVariant trees and property lists, writing the binary form and reading both
 * binary and XML. For writing, flatten numbers every value into a list of nodes, appendObject
 * encodes them in that order while their offsets are noted, and an offset table and a 32-byte
 * trailer close the output. For reading, the first eight bytes choose the reader: BinaryReader
 * starts from the trailer and follows references, XmlReader walks the token stream. Both recurse
 * under the caller's limits, and a failure anywhere discards the whole result. A reader counts its
 * visits and serves one read.
 */
#include "platform/plist/PropertyList.h"

#include <QDateTime>
#include <QList>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char kMagic[] = "bplist00";
constexpr qint64 kMagicSize = 8;
constexpr qint64 kTrailerSize = 32;
// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceDateMSecs = 978307200LL * 1000;
// The root is at depth 0, so depth 512 still passes and 513 fails. It bounds the recursion of
// flatten; the readers take their depth from Limits instead.
constexpr int kMaxWriteDepth = 512;

// Marker types, the high four bits of an object's first byte.
enum Type : quint8 {
    Simple = 0x0,
    Integer = 0x1,
    Real = 0x2,
    Date = 0x3,
    Data = 0x4,
    AsciiString = 0x5,
    Utf16String = 0x6,
    // Accepted when reading only; appendObject writes text as ASCII or UTF-16.
    Utf8String = 0x7,
    Array = 0xA,
    Dictionary = 0xD,
};

QDateTime dateFromReference(double seconds)
{
    const double msecs = seconds * 1000.0;
    // Turns away NaN, infinities and values too large to round: 1e17 plus the reference offset
    // stays well inside qint64. The invalid date returned is the caller's sign of failure.
    if (!std::isfinite(msecs) || std::fabs(msecs) > 1e17)
        return {};
    return QDateTime::fromMSecsSinceEpoch(
        kReferenceDateMSecs + qint64(std::llround(msecs)), Qt::UTC);
}

// Milliseconds since the epoch do not depend on the date's time zone, so any valid date works.
// Dates before 2001 come out negative: 1970-01-01 UTC gives -978307200.
double secondsFromReference(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
}

// ---- writing ----

void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    // The highest byte goes first: 0x012C in width 2 gives 01, then 2C. Bytes above the width are
    // dropped, so the caller must choose one that holds the value.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Takes the narrowest width that holds the value, with its power of two in the marker's low bits:
// 300 becomes 11 01 2C. Negative numbers need all eight bytes, because the reader takes shorter
// integers as unsigned and would return 255 for a lone FF.
void appendInteger(QByteArray &out, qint64 value)
{
    if (value < 0 || quint64(value) > 0xFFFFFFFFULL) {
        out.append(char(Integer << 4 | 3));
        appendBigEndian(out, quint64(value), 8);
    } else if (value > 0xFFFF) {
        out.append(char(Integer << 4 | 2));
        appendBigEndian(out, quint64(value), 4);
    } else if (value > 0xFF) {
        out.append(char(Integer << 4 | 1));
        appendBigEndian(out, quint64(value), 2);
    } else {
        out.append(char(Integer << 4));
        appendBigEndian(out, quint64(value), 1);
    }
}

void appendMarker(QByteArray &out, Type type, qint64 length)
{
    // Lengths up to 14 fit in the marker. The value 15 says that an integer object with the length
    // follows, so 20 ASCII characters start with 5F 10 14.
    if (length < 15) {
        out.append(char(type << 4 | length));
    } else {
        out.append(char(type << 4 | 0xF));
        appendInteger(out, length);
    }
}

void appendDouble(QByteArray &out, double value)
{
    quint64 bits = 0;
    // Copies the bit pattern so that the shifts in appendBigEndian can order its bytes; a numeric
    // cast would lose the fraction.
    std::memcpy(&bits, &value, sizeof bits);
    appendBigEndian(out, bits, 8);
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// One object of the output. Its position in the node list is the number by which other objects
// refer to it.
struct Node
{
    // For a container only the type still counts after flatten, as its children have nodes of
    // their own.
    QVariant value;
    QList<qint64> refs; // an array's items; a dictionary's keys, then its values
};

// Lays the objects out in the order they will be written; returns the index of `value`.
std::optional<qint64> flatten(const QVariant &value, QList<Node> &nodes, int depth)
{
    if (depth > kMaxWriteDepth)
        return std::nullopt;
    // The index is taken before the children are visited, so a parent precedes them and the root
    // is 0, which the trailer relies on. The list ["a", "b"] gives nodes 0, 1 and 2, with refs 1
    // and 2 in node 0. Equal values are not merged.
    const qint64 index = nodes.size();
    nodes.append(Node { value, {} });
    QList<qint64> refs;
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList items = value.toList();
        for (const QVariant &item : items) {
            const auto ref = flatten(item, nodes, depth + 1);
            if (!ref)
                return std::nullopt;
            refs.append(*ref);
        }
        // Drops the duplicate copy of the children and turns a QStringList into a QVariantList,
        // the only list type appendObject knows; left as it was, it would fall into the integer
        // default there.
        nodes[index].value = QVariant(QVariantList());
        break;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QList<qint64> valueRefs;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const auto keyRef = flatten(it.key(), nodes, depth + 1);
            // A key that fails skips its value, so the single test below covers both.
            const auto valueRef = keyRef ? flatten(it.value(), nodes, depth + 1) : std::nullopt;
            if (!valueRef)
                return std::nullopt;
            refs.append(*keyRef);
            valueRefs.append(*valueRef);
        }
        // The format wants all keys before all values. {"a": 1, "b": 2} has its keys in nodes 1
        // and 3 and its values in 2 and 4, so refs become 1, 3, 2, 4.
        refs.append(valueRefs);
        nodes[index].value = QVariant(QVariantMap());
        break;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Integers are written as signed 64-bit, so a larger value would read back as negative.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        break;
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            return std::nullopt;
        break;
    // Null variants and unsupported types fail the whole write. A type newly accepted above also
    // needs a case in appendObject, whose default encodes whatever it gets as an integer.
    default:
        return std::nullopt;
    }
    // Set by index, not through a reference kept from the start, because the recursion appends to
    // the list and may move its elements.
    nodes[index].refs = refs;
    return index;
}

bool appendObject(QByteArray &out, const Node &node, int refSize)
{
    const QVariant &value = node.value;
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.append(char(value.toBool() ? 0x09 : 0x08));
        return true;
    case QMetaType::Double:
    // A float is widened, so reals are written with eight bytes, marker 23.
    case QMetaType::Float:
        out.append(char(Real << 4 | 3));
        appendDouble(out, value.toDouble());
        return true;
    case QMetaType::QDateTime:
        out.append(char(Date << 4 | 3));
        appendDouble(out, secondsFromReference(value.toDateTime()));
        return true;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        appendMarker(out, Data, bytes.size());
        out.append(bytes);
        return true;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        if (isAscii(text)) {
            appendMarker(out, AsciiString, text.size());
            out.append(text.toLatin1());
        } else {
            // The length counts UTF-16 units, not bytes, so a character outside the basic plane
            // counts as two.
            appendMarker(out, Utf16String, text.size());
            for (const QChar c : text)
                appendBigEndian(out, c.unicode(), 2);
        }
        return true;
    }
    case QMetaType::QVariantList:
        appendMarker(out, Array, node.refs.size());
        for (const qint64 ref : node.refs)
            appendBigEndian(out, quint64(ref), refSize);
        return true;
    case QMetaType::QVariantMap:
        // refs holds a key and a value for each entry, while the marker counts entries.
        appendMarker(out, Dictionary, node.refs.size() / 2);
        for (const qint64 ref : node.refs)
            appendBigEndian(out, quint64(ref), refSize);
        return true;
    default:
        appendInteger(out, value.toLongLong());
        return true;
    }
}

// Serves both object references and file offsets. With 256 objects the largest index is 255 and
// one byte is enough; with 257 it takes two.
int widthFor(quint64 largest)
{
    if (largest <= 0xFF)
        return 1;
    if (largest <= 0xFFFF)
        return 2;
    if (largest <= 0xFFFFFFFFULL)
        return 4;
    return 8;
}

// ---- reading binary lists ----

class BinaryReader
{
public:
    // Only a pointer into `bytes` is kept, so the array must outlive the reader and stay
    // unchanged.
    BinaryReader(const QByteArray &bytes, const PropertyList::Limits &limits)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(bytes.size())
        , m_limits(limits)
    { }

    std::optional<QVariant> read()
    {
        // Header, trailer and at least one more byte: 41 in all. The trailer reads below depend on
        // this check.
        if (m_size < kMagicSize + kTrailerSize + 1)
            return std::nullopt;
        const qint64 trailer = m_size - kTrailerSize;
        // Within the trailer the two widths sit at bytes 6 and 7, followed by the object count,
        // the root's index and the table's start, eight bytes each. The first six bytes are
        // ignored.
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        const quint64 count = unsignedAt(trailer + 8, 8);
        const quint64 top = unsignedAt(trailer + 16, 8);
        const quint64 tableStart = unsignedAt(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return std::nullopt;
        // No more objects than bytes are accepted, which also lets the count be cast to a signed
        // type later.
        if (count == 0 || count > quint64(m_size) || top >= count)
            return std::nullopt;
        if (tableStart <= quint64(kMagicSize) || tableStart > quint64(trailer))
            return std::nullopt;
        // Divides instead of multiplying, so a huge count cannot overflow. A table of 5 bytes with
        // 2-byte offsets has room for 2 entries, and a count of 3 is refused.
        if ((quint64(trailer) - tableStart) / quint64(m_offsetSize) < count)
            return std::nullopt;
        m_count = qint64(count);
        m_tableStart = qint64(tableStart);
        return object(qint64(top), 0);
    }

private:
    // Checks no bounds itself: callers first prove that the bytes exist and that the width is at
    // most 8.
    quint64 unsignedAt(qint64 position, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | m_data[position + i];
        return value;
    }

    // The object's first byte lies after the header and before the offset table.
    std::optional<qint64> offsetOf(quint64 ref) const
    {
        if (ref >= quint64(m_count))
            return std::nullopt;
        const quint64 offset = unsignedAt(m_tableStart + qint64(ref) * m_offsetSize, m_offsetSize);
        if (offset < quint64(kMagicSize) || offset >= quint64(m_tableStart))
            return std::nullopt;
        return qint64(offset);
    }

    // Whether `count` items of `width` bytes fit between `start` and the offset table.
    bool fits(qint64 start, quint64 count, int width) const
    {
        // The first test keeps the subtraction from going negative, which as an unsigned number
        // would let nearly any count pass.
        return start <= m_tableStart && count <= quint64(m_tableStart - start) / quint64(width);
    }

    // The object's length from its marker's low bits, or from the integer that follows;
    // `position` moves past what was read.
    std::optional<quint64> length(qint64 &position, quint8 low) const
    {
        // Steps over the marker even for a short length, so on success `position` is at the
        // payload in both cases.
        ++position;
        if (low != 0xF)
            return low;
        if (!fits(position, 1, 1))
            return std::nullopt;
        const quint8 marker = m_data[position];
        if (marker >> 4 != Integer || (marker & 0xF) > 3)
            return std::nullopt;
        // The low bits are a power of two: 0 to 3 mean 1, 2, 4 or 8 bytes.
        const int width = 1 << (marker & 0xF);
        ++position;
        if (!fits(position, 1, width))
            return std::nullopt;
        const quint64 value = unsignedAt(position, width);
        position += width;
        // Callers cast the length to signed types, so it must fit in qint64; only an eight-byte
        // one can fail to.
        if (width == 8 && value > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value;
    }

    std::optional<QVariant> object(qint64 ref, int depth)
    {
        // Counts visits, not distinct objects: one referred to twice is decoded and counted twice,
        // which bounds the growth from shared references. A container that contains itself is
        // stopped by the same two limits.
        if (++m_visited > m_limits.maxObjects || depth > m_limits.maxDepth)
            return std::nullopt;
        const auto offset = offsetOf(quint64(ref));
        if (!offset)
            return std::nullopt;
        qint64 position = *offset;
        const quint8 marker = m_data[position];
        const quint8 type = marker >> 4;
        const quint8 low = marker & 0xF;
        switch (type) {
        case Simple:
            if (marker == 0x08)
                return QVariant(false);
            if (marker == 0x09)
                return QVariant(true);
            return std::nullopt;
        case Integer: {
            if (low > 3 || !fits(position + 1, 1, 1 << low))
                return std::nullopt;
            const int width = 1 << low;
            const quint64 value = unsignedAt(position + 1, width);
            // Eight bytes of FF become -1 through the cast, while shorter integers stay
            // non-negative: a single FF is 255.
            return QVariant(qint64(value));
        }
        case Real: {
            if (low == 2 && fits(position + 1, 1, 4)) {
                const quint32 bits = quint32(unsignedAt(position + 1, 4));
                float number = 0;
                std::memcpy(&number, &bits, sizeof number);
                return QVariant(double(number));
            }
            if (low == 3 && fits(position + 1, 1, 8)) {
                const quint64 bits = unsignedAt(position + 1, 8);
                double number = 0;
                std::memcpy(&number, &bits, sizeof number);
                return QVariant(number);
            }
            return std::nullopt;
        }
        case Date: {
            if (low != 3 || !fits(position + 1, 1, 8))
                return std::nullopt;
            const quint64 bits = unsignedAt(position + 1, 8);
            double seconds = 0;
            std::memcpy(&seconds, &bits, sizeof seconds);
            const QDateTime date = dateFromReference(seconds);
            if (!date.isValid())
                return std::nullopt;
            return QVariant(date);
        }
        case Data:
        case AsciiString:
        case Utf8String: {
            const auto size = length(position, low);
            if (!size || !fits(position, *size, 1))
                return std::nullopt;
            const char *start = reinterpret_cast<const char *>(m_data + position);
            if (type == Data)
                return QVariant(QByteArray(start, qsizetype(*size)));
            // Bytes of 0x80 and above are not refused here; they become the Latin-1 characters of
            // the same number.
            if (type == AsciiString)
                return QVariant(QString::fromLatin1(start, qsizetype(*size)));
            return QVariant(QString::fromUtf8(start, qsizetype(*size)));
        }
        case Utf16String: {
            const auto size = length(position, low);
            if (!size || !fits(position, *size, 2))
                return std::nullopt;
            // The contents start undefined, and the loop fills each unit.
            QString text(qsizetype(*size), Qt::Uninitialized);
            for (qsizetype i = 0; i < text.size(); ++i)
                text[i] = QChar(char16_t(unsignedAt(position + 2 * i, 2)));
            return QVariant(text);
        }
        case Array: {
            const auto size = length(position, low);
            if (!size || !fits(position, *size, m_refSize))
                return std::nullopt;
            QVariantList items;
            for (quint64 i = 0; i < *size; ++i) {
                const quint64 itemRef = unsignedAt(position + qint64(i) * m_refSize, m_refSize);
                // A reference can be as wide as 64 bits, so it is clamped before the signed cast.
                // Out-of-range ones become m_count, which offsetOf refuses.
                const auto item = object(qint64(qMin(itemRef, quint64(m_count))), depth + 1);
                if (!item)
                    return std::nullopt;
                items.append(*item);
            }
            return QVariant(items);
        }
        case Dictionary: {
            const auto size = length(position, low);
            // The size is bounded before it is doubled, so `*size * 2` cannot overflow.
            if (!size || *size > quint64(m_tableStart) || !fits(position, *size * 2, m_refSize))
                return std::nullopt;
            QVariantMap map;
            // Values start after all the keys: with two entries and 1-byte references, keys are at
            // 0 and 1 and values at 2 and 3 from `position`.
            const qint64 valuesStart = position + qint64(*size) * m_refSize;
            for (quint64 i = 0; i < *size; ++i) {
                const quint64 keyRef = unsignedAt(position + qint64(i) * m_refSize, m_refSize);
                const quint64 valueRef = unsignedAt(valuesStart + qint64(i) * m_refSize, m_refSize);
                const auto key = object(qint64(qMin(keyRef, quint64(m_count))), depth + 1);
                if (!key || key->typeId() != QMetaType::QString)
                    return std::nullopt;
                const auto item = object(qint64(qMin(valueRef, quint64(m_count))), depth + 1);
                if (!item)
                    return std::nullopt;
                // With a repeated key the later entry replaces the earlier one.
                map.insert(key->toString(), *item);
            }
            return QVariant(map);
        }
        default:
            return std::nullopt;
        }
    }

    const uchar *m_data;
    qint64 m_size;
    PropertyList::Limits m_limits;
    int m_offsetSize = 0;
    int m_refSize = 0;
    qint64 m_count = 0;
    qint64 m_tableStart = 0;
    qint64 m_visited = 0;
};

// ---- reading XML lists ----

class XmlReader
{
public:
    XmlReader(const QByteArray &bytes, const PropertyList::Limits &limits)
        : m_xml(bytes)
        , m_limits(limits)
    {
        // Leaves a declared entity no characters to expand into; read() also turns away a DTD that
        // declares one.
        m_xml.setEntityExpansionLimit(0);
    }

    std::optional<QVariant> read()
    {
        // Up to the root element; a DTD may name the list's type but declare nothing.
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD
                && (!m_xml.entityDeclarations().isEmpty()
                    || !m_xml.notationDeclarations().isEmpty()))
                return std::nullopt;
            if (token == QXmlStreamReader::StartElement)
                break;
        }
        // The loop can also end without any element, as on empty input, so the current token is
        // checked before its name.
        if (m_xml.hasError() || !m_xml.isStartElement() || m_xml.name() != QLatin1String("plist"))
            return std::nullopt;
        if (!m_xml.readNextStartElement())
            return std::nullopt;
        const auto root = value(0);
        // After the value the next thing must be the end of the root element; a second value makes
        // the list invalid.
        if (!root || m_xml.readNextStartElement() || m_xml.hasError())
            return std::nullopt;
        // Reads on to the end, since malformed content after the root would otherwise go
        // unnoticed.
        while (!m_xml.atEnd()) {
            if (m_xml.readNext() == QXmlStreamReader::StartElement)
                return std::nullopt;
        }
        if (m_xml.hasError())
            return std::nullopt;
        return root;
    }

private:
    std::optional<QString> text()
    {
        // A child element inside the text raises an error. On success the reader stands on the end
        // element, as the callers' loops need.
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            return std::nullopt;
        return content;
    }

    // The value whose start element is the current token; ends on its end element.
    std::optional<QVariant> value(int depth)
    {
        // Dictionary keys are read by text() and do not count here, whereas BinaryReader counts
        // its keys as objects.
        if (++m_visited > m_limits.maxObjects || depth > m_limits.maxDepth)
            return std::nullopt;
        const QStringView name = m_xml.name();
        if (name == QLatin1String("dict")) {
            QVariantMap map;
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("key"))
                    return std::nullopt;
                const auto key = text();
                if (!key || !m_xml.readNextStartElement())
                    return std::nullopt;
                const auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                map.insert(*key, *item);
            }
            // readNextStartElement returns false both at the closing tag and on an error, so only
            // this check tells a complete dictionary from a broken one.
            return m_xml.hasError() ? std::nullopt : std::optional<QVariant>(map);
        }
        if (name == QLatin1String("array")) {
            QVariantList items;
            while (m_xml.readNextStartElement()) {
                const auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                items.append(*item);
            }
            return m_xml.hasError() ? std::nullopt : std::optional<QVariant>(items);
        }
        // Copied because text() advances the reader, after which the view in `name` may no longer
        // be valid.
        const QString kind = name.toString();
        const auto content = text();
        if (!content)
            return std::nullopt;
        if (kind == QLatin1String("string"))
            return QVariant(*content);
        if (kind == QLatin1String("true") || kind == QLatin1String("false")) {
            if (!content->trimmed().isEmpty())
                return std::nullopt;
            return QVariant(kind == QLatin1String("true"));
        }
        if (kind == QLatin1String("integer")) {
            bool ok = false;
            // Base 10 is fixed, so "0x1F" fails, as does a number outside the qint64 range.
            const qint64 number = content->trimmed().toLongLong(&ok, 10);
            return ok ? std::optional<QVariant>(number) : std::nullopt;
        }
        if (kind == QLatin1String("real")) {
            bool ok = false;
            const double number = content->trimmed().toDouble(&ok);
            return ok ? std::optional<QVariant>(number) : std::nullopt;
        }
        if (kind == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(content->trimmed(), Qt::ISODate);
            // A time without a zone parses as local and would change with the machine's settings,
            // so it is refused. 10:00:00+02:00 is accepted and returned as 08:00:00 UTC.
            if (!date.isValid() || date.timeSpec() == Qt::LocalTime)
                return std::nullopt;
            return QVariant(date.toUTC());
        }
        if (kind == QLatin1String("data")) {
            QByteArray base64 = content->toLatin1();
            // Base64 in XML is often wrapped and indented, and the strict decoding below would
            // fail on that whitespace.
            base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
            auto decoded
                = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            return QVariant(*decoded);
        }
        return std::nullopt;
    }

    QXmlStreamReader m_xml;
    PropertyList::Limits m_limits;
    qint64 m_visited = 0;
};

} // namespace

std::optional<QByteArray> PropertyList::writeBinary(const QVariant &root)
{
    QList<Node> nodes;
    if (!flatten(root, nodes, 0))
        return std::nullopt;
    // A successful flatten has added at least the root, so the size is not 0 here.
    const int refSize = widthFor(quint64(nodes.size() - 1));
    QByteArray out(kMagic, kMagicSize);
    QList<quint64> offsets;
    offsets.reserve(nodes.size());
    for (const Node &node : std::as_const(nodes)) {
        // Noted before the object is written, so entry i of the table is the first byte of node i.
        offsets.append(quint64(out.size()));
        if (!appendObject(out, node, refSize))
            return std::nullopt;
    }
    const quint64 tableStart = quint64(out.size());
    // Offsets grow with each object, so the last is the largest and sets the width for the whole
    // table.
    const int offsetSize = widthFor(offsets.isEmpty() ? 0 : offsets.last());
    for (const quint64 offset : std::as_const(offsets))
        appendBigEndian(out, offset, offsetSize);
    // The trailer must match what BinaryReader::read expects: 6 + 1 + 1 + 8 + 8 + 8 = 32 bytes. A
    // lone `true` takes 42 bytes in all: 8 of header, 1 of object, 1 of table and the trailer,
    // with the table starting at 9.
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetSize));
    out.append(char(refSize));
    appendBigEndian(out, quint64(nodes.size()), 8);
    // The root's index, 0 because flatten numbers it first.
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableStart, 8);
    return out;
}

std::optional<QVariant> PropertyList::read(const QByteArray &bytes, const Limits &limits)
{
    // The size limit comes before any parsing and holds for both formats.
    if (bytes.size() > limits.maxBytes)
        return std::nullopt;
    if (bytes.startsWith(QByteArrayView(kMagic, kMagicSize)))
        return BinaryReader(bytes, limits).read();
    // Whatever lacks the binary header is tried as XML, so empty or foreign input ends as a failed
    // parse.
    return XmlReader(bytes, limits).read();
}
