/*
 * Reads, builds and replaces the GPS directory inside an EXIF payload. locate() opens the TIFF
 * structure and finds the first directory and the GPS directory it points to. read() returns the
 * latter in a byte-order-free form made by encode(), and fromPosition() builds the same form from
 * a position. replaced() decodes that form and edits a copy of the payload, appending new data at
 * the end, because TIFF refers to values by their offset from the start and moving them would
 * break those offsets.
 */
#include "marks/ExifGPS.h"

#include "marks/GeoXMP.h"

#include <QList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// The entry of the first directory that holds the GPS directory's offset.
constexpr quint16 kGPSPointerTag = 0x8825;
// The length of "Exif" and its two zero bytes. Offsets in the TIFF structure count from the byte
// after them.
constexpr qsizetype kExifHeaderSize = 6;
// An APP1 segment holds at most this many payload bytes.
constexpr qsizetype kMaxPayload = 65533;

// One directory entry, independent of the file's byte order. `count` is the number of units of
// `type`, not of bytes, so `value` holds count times unitSize(type) bytes.
struct Entry
{
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    QByteArray value; // big-endian numbers
};

// The size of one number of a TIFF type, and the size in which its bytes are swapped; 0 for a
// type this code does not know.
int unitSize(quint16 type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

int swapSize(quint16 type)
{
    // A rational is 8 bytes long but made of two 32-bit numbers, so it is swapped in fours.
    // Swapping all 8 would also exchange numerator and denominator.
    return (type == 5 || type == 10) ? 4 : unitSize(type);
}

// The value's numbers with their bytes in the other order.
QByteArray swapped(QByteArrayView value, quint16 type)
{
    const int size = swapSize(type);
    QByteArray out(value.data(), value.size());
    if (size <= 1)
        return out;
    for (qsizetype at = 0; at + size <= out.size(); at += size)
        std::reverse(out.begin() + at, out.begin() + at + size);
    return out;
}

// The TIFF structure of an EXIF payload, read with bounds checks.
class Tiff
{
public:
    explicit Tiff(QByteArray bytes)
        : m_bytes(std::move(bytes))
    { }

    // Must succeed before anything is read, because it sets the byte order that the other methods
    // use.
    bool start()
    {
        if (m_bytes.size() < 8)
            return false;
        if (m_bytes.startsWith("II"))
            m_little = true;
        else if (m_bytes.startsWith("MM"))
            m_little = false;
        else
            return false;
        return u16(2) == 42;
    }

    bool little() const { return m_little; }
    QByteArray &bytes() { return m_bytes; }
    qint64 size() const { return m_bytes.size(); }

    // Reads in the structure's byte order; nothing when the two bytes are not wholly inside.
    std::optional<quint32> u16(qint64 at) const
    {
        if (at < 0 || at + 2 > size())
            return std::nullopt;
        const quint8 a = quint8(m_bytes[qsizetype(at)]), b = quint8(m_bytes[qsizetype(at + 1)]);
        return m_little ? quint32(a | (b << 8)) : quint32((a << 8) | b);
    }
    std::optional<quint32> u32(qint64 at) const
    {
        // Built from two 16-bit reads, so the bounds check of u16() covers all four bytes.
        const auto low = u16(m_little ? at : at + 2);
        const auto high = u16(m_little ? at + 2 : at);
        if (!low || !high)
            return std::nullopt;
        return (*high << 16) | *low;
    }
    // The writers check no bounds: the caller makes sure that the bytes exist.
    void put16(qint64 at, quint32 value)
    {
        const char a = char(value & 0xFF), b = char((value >> 8) & 0xFF);
        m_bytes[qsizetype(at)] = m_little ? a : b;
        m_bytes[qsizetype(at + 1)] = m_little ? b : a;
    }
    void put32(qint64 at, quint32 value)
    {
        put16(m_little ? at : at + 2, value & 0xFFFF);
        put16(m_little ? at + 2 : at, value >> 16);
    }

    // The entries of the directory at `offset`: nothing when it runs out of the structure.
    std::optional<QList<Entry>> directory(qint64 offset) const
    {
        const auto count = u16(offset);
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next one, so
        // 3 entries take 42 bytes. After this check the reads of the entries' fixed parts cannot
        // fail, which is why their results are used unchecked.
        if (!count || offset + 2 + 12 * qint64(*count) + 4 > size())
            return std::nullopt;
        QList<Entry> entries;
        for (quint32 i = 0; i < *count; ++i) {
            const qint64 at = offset + 2 + 12 * qint64(i);
            Entry entry;
            entry.tag = quint16(*u16(at));
            entry.type = quint16(*u16(at + 2));
            entry.count = *u32(at + 4);
            const int unit = unitSize(entry.type);
            // Without the unit size the value's length is unknown, so one such entry rejects the
            // whole directory rather than being dropped from it.
            if (unit == 0)
                return std::nullopt;
            // Computed in 64 bits, since a 32-bit count times 8 can pass the 32-bit range.
            const qint64 length = qint64(unit) * entry.count;
            qint64 from = at + 8;
            // A value of up to 4 bytes sits in the entry itself. For a longer one, such as three
            // rationals with 24 bytes, the entry holds the offset instead.
            if (length > 4) {
                from = *u32(at + 8);
                if (from + length > size())
                    return std::nullopt;
            }
            const QByteArrayView raw
                = QByteArrayView(m_bytes).sliced(qsizetype(from), qsizetype(length));
            entry.value = m_little ? swapped(raw, entry.type) : QByteArray(raw.data(), raw.size());
            entries.append(entry);
        }
        return entries;
    }

    // The bytes of a directory placed at `offset`: its entries sorted by tag, a zero link to a
    // next directory, then the values that do not fit in their entries.
    QByteArray serialized(
        QList<Entry> entries, qint64 offset, std::optional<quint32> next = 0) const
    {
        // TIFF wants the entries in ascending tag order; the stable sort keeps entries with equal
        // tags in their given order.
        std::stable_sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
        // A second Tiff serves as the writer. start() is not run on it, so it takes over the byte
        // order by hand.
        Tiff out(QByteArray(qsizetype(2 + 12 * entries.size() + 4), '\0'));
        out.m_little = m_little;
        out.put16(0, quint32(entries.size()));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry &entry = entries[i];
            const qint64 at = 2 + 12 * qint64(i);
            out.put16(at, entry.tag);
            out.put16(at + 2, entry.type);
            out.put32(at + 4, entry.count);
            const QByteArray value = m_little ? swapped(entry.value, entry.type) : entry.value;
            if (value.size() <= 4) {
                for (qsizetype b = 0; b < value.size(); ++b)
                    out.m_bytes[qsizetype(at + 8 + b)] = value[b];
            } else {
                // Long values begin at an even place, provided that `offset` is even too.
                if (out.m_bytes.size() % 2)
                    out.m_bytes.append('\0');
                // The stored offset counts from the start of the whole structure, not of this
                // block. With 2 entries at offset 100 the table takes 30 bytes, so the first long
                // value lands at 130.
                out.put32(at + 8, quint32(offset + out.m_bytes.size()));
                out.m_bytes.append(value);
            }
        }
        out.put32(2 + 12 * qint64(entries.size()), next.value_or(0));
        return out.m_bytes;
    }

private:
    QByteArray m_bytes;
    bool m_little = true;
};

// Writes tag, type, count and value of each entry one after another, big-endian. The form holds no
// offsets for long values, so it can be carried from one payload to another.
QByteArray encode(const QList<Entry> &entries)
{
    QByteArray out;
    for (const Entry &entry : entries) {
        out.append(char(entry.tag >> 8)).append(char(entry.tag & 0xFF));
        out.append(char(entry.type >> 8)).append(char(entry.type & 0xFF));
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((entry.count >> shift) & 0xFF));
        out.append(entry.value);
    }
    return out;
}

// The inverse of encode(). Type and count give each value's length, so 3 rationals take 8 + 24
// bytes and the next entry follows directly. A cut-off entry or an unknown type rejects
// everything, while empty input gives an empty list.
std::optional<QList<Entry>> decode(const ExifGPS::Directory &bytes)
{
    QList<Entry> entries;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (at + 8 > bytes.size())
            return std::nullopt;
        const auto byte = [&](qsizetype i) { return quint32(quint8(bytes[at + i])); };
        Entry entry;
        entry.tag = quint16((byte(0) << 8) | byte(1));
        entry.type = quint16((byte(2) << 8) | byte(3));
        entry.count = (byte(4) << 24) | (byte(5) << 16) | (byte(6) << 8) | byte(7);
        const qint64 length = qint64(unitSize(entry.type)) * entry.count;
        if (unitSize(entry.type) == 0 || at + 8 + length > bytes.size())
            return std::nullopt;
        entry.value = bytes.mid(at + 8, qsizetype(length));
        entries.append(entry);
        at += 8 + qsizetype(length);
    }
    return entries;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
    return out;
}

QByteArray rationals(const QList<std::pair<quint32, quint32>> &values)
{
    QByteArray out;
    for (const auto &[numerator, denominator] : values)
        out += bigEndian32(numerator) + bigEndian32(denominator);
    return out;
}

// Degrees and millionths of a minute, as the XMP coordinate text has them.
QByteArray coordinate(double value)
{
    // Rounding comes before the split, so minutes that round up to 60 carry into the degrees. 40.5
    // becomes 2,430,000,000 millionths of a minute: 40 degrees and 30,000,000 / 1,000,000 minutes,
    // with the seconds left at 0. The sign is lost here and must be stored separately.
    const qint64 micro = std::llround(std::fabs(value) * 60.0 * 1e6);
    return rationals({ { quint32(micro / 60'000'000), 1 },
        { quint32(micro % 60'000'000), 1'000'000 }, { 0, 1 } });
}

// The count includes the closing zero byte, so "N" has count 2.
Entry ascii(quint16 tag, const QByteArray &text)
{
    return { tag, 2, quint32(text.size() + 1), text + '\0' };
}

// What locate() found. The structure is a copy, so edits leave the caller's payload alone. A
// pointerIndex of -1 means no GPS pointer; otherwise gpsOffset and gps are both set.
struct Located
{
    Tiff tiff;
    QList<Entry> first;
    qint64 firstOffset = 0;
    qsizetype pointerIndex = -1;
    std::optional<qint64> gpsOffset;
    std::optional<QList<Entry>> gps;
};

std::optional<Located> locate(QByteArrayView payload)
{
    if (payload.size() < kExifHeaderSize || !payload.startsWith(QByteArrayView("Exif\0\0", 6)))
        return std::nullopt;
    Located found { Tiff(payload.sliced(kExifHeaderSize).toByteArray()), {}, 0, -1, {}, {} };
    if (!found.tiff.start())
        return std::nullopt;
    const auto firstOffset = found.tiff.u32(4);
    if (!firstOffset)
        return std::nullopt;
    found.firstOffset = *firstOffset;
    const auto first = found.tiff.directory(found.firstOffset);
    if (!first)
        return std::nullopt;
    found.first = *first;
    for (qsizetype i = 0; i < first->size(); ++i) {
        const Entry &entry = first->at(i);
        if (entry.tag != kGPSPointerTag)
            continue;
        // The pointer has to be a single 32-bit offset. With anything else the whole payload
        // counts as unreadable.
        if ((entry.type != 4 && entry.type != 13) || entry.count != 1)
            return std::nullopt;
        found.pointerIndex = i;
        // Entry values are already big-endian, so the high byte comes first whatever the file's
        // order.
        found.gpsOffset = (quint32(quint8(entry.value[0])) << 24)
            | (quint32(quint8(entry.value[1])) << 16) | (quint32(quint8(entry.value[2])) << 8)
            | quint32(quint8(entry.value[3]));
        found.gps = found.tiff.directory(*found.gpsOffset);
        // A pointer to a broken directory fails the search, so that it is not mistaken for a photo
        // without GPS data.
        if (!found.gps)
            return std::nullopt;
        break;
    }
    return found;
}

} // namespace

ExifGPS::Reading ExifGPS::read(QByteArrayView payload)
{
    const std::optional<Located> found = locate(payload);
    if (!found)
        return {};
    // Readable without a directory means a sound structure that has no GPS pointer; the default
    // result above stands for a payload that could not be followed.
    Reading reading;
    reading.readable = true;
    if (found->gps)
        reading.directory = encode(*found->gps);
    return reading;
}

ExifGPS::Directory ExifGPS::fromPosition(
    const GeoPoint &position, const std::optional<QDateTime> &time)
{
    QList<Entry> entries;
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    entries.append({ 0x0000, 1, 4, QByteArray("\x02\x03\x00\x00", 4) });
    // The letter carries the sign that coordinate() drops; zero counts as north, and as east
    // below.
    entries.append(ascii(0x0001, position.lat < 0 ? "S" : "N"));
    entries.append({ 0x0002, 5, 3, coordinate(position.lat) });
    entries.append(ascii(0x0003, position.lon < 0 ? "W" : "E"));
    entries.append({ 0x0004, 5, 3, coordinate(position.lon) });
    // The limit keeps the hundredths, below 10,000,000, well inside 32 bits. The sign goes into a
    // byte of its own: -12.34 is stored as 1 and 1234 / 100.
    if (position.alt && std::isfinite(*position.alt) && std::fabs(*position.alt) < 100000) {
        entries.append({ 0x0005, 1, 1, QByteArray(1, *position.alt < 0 ? '\x01' : '\x00') });
        entries.append({ 0x0006, 5, 1,
            rationals({ { quint32(std::llround(std::fabs(*position.alt) * 100)), 100 } }) });
    }
    if (time && time->isValid()) {
        const QDateTime utc = time->toTimeZone(QTimeZone::utc());
        const QTime clock = utc.time();
        // Milliseconds are kept in the seconds' fraction: 5.25 seconds become 5250 / 1000.
        entries.append({ 0x0007, 5, 3,
            rationals({ { quint32(clock.hour()), 1 }, { quint32(clock.minute()), 1 },
                { quint32(clock.second() * 1000 + clock.msec()), 1000 } }) });
    }
    entries.append(ascii(0x0012, "WGS-84"));
    if (time && time->isValid()) {
        // The date comes from the same UTC time as the clock, so the two agree across midnight:
        // 00:30 at two hours ahead of UTC is 22:30 on the day before.
        const QDateTime utc = time->toTimeZone(QTimeZone::utc());
        entries.append(ascii(0x001D, utc.date().toString(QStringLiteral("yyyy:MM:dd")).toLatin1()));
    }
    return encode(entries);
}

// Puts the given directory in place of the GPS data, or removes that data when none is given. The
// result is nothing when the payload or the directory cannot be read or the new payload is too
// long. Removing from a payload without a pointer returns it unchanged.
std::optional<QByteArray> ExifGPS::replaced(
    QByteArrayView payload, const std::optional<Directory> &directory)
{
    std::optional<Located> found = locate(payload);
    if (!found)
        return std::nullopt;
    std::optional<QList<Entry>> wanted;
    if (directory) {
        wanted = decode(*directory);
        if (!wanted)
            return std::nullopt;
    }
    Tiff &tiff = found->tiff;
    QByteArray &bytes = tiff.bytes();

    // A GPS directory that ends the structure, laid out as this code lays one out, is the one it
    // wrote last: its bytes are reused rather than left behind at every change.
    if (found->gpsOffset && *found->gpsOffset > found->firstOffset) {
        // Laying the directory out again and comparing it with the whole tail shows whether it can
        // be cut. Any byte after it, another entry order or a link to a further directory breaks
        // the match, and the old bytes stay. The first directory must start before it, or the cut
        // would remove that too.
        const QByteArray own = tiff.serialized(*found->gps, *found->gpsOffset);
        if (QByteArrayView(bytes).sliced(qsizetype(*found->gpsOffset)) == QByteArrayView(own))
            bytes.truncate(qsizetype(*found->gpsOffset));
    }

    if (!wanted) {
        if (found->pointerIndex < 0)
            return QByteArray(payload.data(), payload.size());
        // The pointer leaves the first directory, which keeps its place: the entries after it
        // move up and the link to the next directory follows them.
        const qint64 entriesAt = found->firstOffset + 2;
        const qint64 count = found->first.size();
        const qint64 linkAt = entriesAt + 12 * count;
        const QByteArray link = bytes.mid(qsizetype(linkAt), 4);
        const qint64 from = entriesAt + 12 * (found->pointerIndex + 1);
        // Every replacement has the length of what it replaces, so nothing outside the directory
        // shifts. With the directory at 8, 3 entries and the pointer second, linkAt is 46 and from
        // is 34: the third entry moves to 22, the link to 34, and the 12 bytes from 38 are zeroed.
        bytes.replace(qsizetype(from - 12), qsizetype(linkAt - from),
            bytes.mid(qsizetype(from), qsizetype(linkAt - from)));
        bytes.replace(qsizetype(linkAt - 12), 4, link);
        bytes.replace(qsizetype(linkAt - 8), 12, QByteArray(12, '\0'));
        tiff.put16(found->firstOffset, quint32(count - 1));
    } else {
        // The appended directory has to start at an even offset.
        if (bytes.size() % 2)
            bytes.append('\0');
        if (found->pointerIndex >= 0) {
            const qint64 gpsAt = bytes.size();
            const qint64 entryAt = found->firstOffset + 2 + 12 * qint64(found->pointerIndex);
            // The existing entry is redirected in place. Its type becomes 4 even if it was 13, and
            // its count is already known to be 1.
            tiff.put16(entryAt + 2, 4);
            tiff.put32(entryAt + 8, quint32(gpsAt));
            bytes.append(tiff.serialized(*wanted, gpsAt));
        } else {
            // The first directory gains the pointer: a copy of it with one more entry goes to
            // the end, its values left where they are, and the header points to the copy.
            const qint64 firstAt = bytes.size();
            // The size of the enlarged copy is worked out first, because its new entry must name
            // the place of the GPS directory that follows it. With 3 old entries at 200 it takes
            // 54 bytes, so the GPS directory starts at 254.
            const qint64 firstSize = 2 + 12 * (qint64(found->first.size()) + 1) + 4;
            const qint64 gpsAt = firstAt + firstSize;
            const qint64 oldCount = found->first.size();
            QList<std::pair<quint16, QByteArray>> raw;
            for (qint64 i = 0; i < oldCount; ++i) {
                const qint64 at = found->firstOffset + 2 + 12 * i;
                // The 12 bytes are copied undecoded, in the file's own byte order. Offsets in them
                // stay valid because the long values do not move.
                raw.append({ quint16(*tiff.u16(at)), bytes.mid(qsizetype(at), 12) });
            }
            QByteArray entry;
            {
                // A small structure in the same byte order is used to write the new entry. Its
                // first 4 bytes are there for start(), and the entry is the 12 bytes after them.
                Tiff temp(
                    QByteArray(tiff.little() ? "II\x2A\0" : "MM\0\x2A", 4) + QByteArray(12, '\0'));
                temp.start();
                temp.put16(4, kGPSPointerTag);
                temp.put16(6, 4);
                temp.put32(8, 1);
                temp.put32(12, quint32(gpsAt));
                entry = temp.bytes().mid(4, 12);
            }
            raw.append({ kGPSPointerTag, entry });
            // The pointer must take its place in the ascending tag order.
            std::stable_sort(raw.begin(), raw.end(),
                [](const auto &a, const auto &b) { return a.first < b.first; });
            // The copy takes over the link, so the directories after the first one stay reachable.
            const QByteArray link = bytes.mid(qsizetype(found->firstOffset + 2 + 12 * oldCount), 4);
            // Two bytes are held free for the entry count, which is written once the copy is in
            // place.
            QByteArray first(2, '\0');
            for (const auto &[tag, bytesOfEntry] : std::as_const(raw))
                first += bytesOfEntry;
            first += link;
            bytes.append(first);
            tiff.put16(firstAt, quint32(raw.size()));
            // Bytes 4 to 7 of the structure hold the offset of the first directory, which now
            // leads to the copy.
            tiff.put32(4, quint32(firstAt));
            bytes.append(tiff.serialized(*wanted, gpsAt));
        }
    }
    const QByteArray out = QByteArray("Exif\0\0", 6) + bytes;
    // The segment's 16-bit length also counts its own 2 bytes, which leaves 65535 - 2 for the
    // payload, "Exif" header included.
    if (out.size() > kMaxPayload)
        return std::nullopt;
    return out;
}
