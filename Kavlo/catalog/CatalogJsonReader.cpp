#include "catalog/CatalogJson.h"

#include "catalog/CatalogJson_p.h"
#include "catalog/CatalogRecords.h"
#include "model/PhotoMeta.h"

#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using namespace CatalogJsonKeys;

// Entries read together in one step of the parallel loop.
constexpr qsizetype kSliceSize = 256;
// Fewer bytes than the shortest entry the reader takes (its required keys with empty values
// take 127), so that the places found for a long file of tiny elements stay few.
constexpr qsizetype kShortestEntry = 64;

// A JSON number as Qt's parser keeps it: a whole number that fits 64 bits (written as one, or
// a double of that value) as an integer, anything else as a double.
struct Number
{
    bool whole = false;
    qint64 integer = 0;
    double real = 0;

    double toDouble() const { return whole ? double(integer) : real; }
};

// What jsonInteger() takes: an integer, or a double that holds a whole number exactly.
std::optional<qint64> exactInteger(const Number &number)
{
    if (number.whole)
        return number.integer;
    const double value = number.real;
    if (!std::isfinite(value) || std::floor(value) != value || std::fabs(value) > kMaxExactInteger)
        return std::nullopt;
    return qint64(value);
}

// The length of the UTF-8 sequence that starts at `at` and its code point; 0 when it is not
// one Qt's decoder takes (a stray or missing continuation byte, an overlong form, a surrogate,
// beyond U+10FFFF, cut by the end).
int utf8Sequence(const unsigned char *at, const unsigned char *end, char32_t &code)
{
    const unsigned char lead = *at;
    int length = 0;
    char32_t minimum = 0;
    if (lead >= 0xc2 && lead < 0xe0) {
        length = 2;
        code = lead & 0x1f;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead < 0xf0) {
        length = 3;
        code = lead & 0x0f;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead < 0xf5) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (end - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (at[i] & 0x3f);
    }
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

bool hexValue(char digit, char32_t &value)
{
    value <<= 4;
    if (digit >= '0' && digit <= '9')
        value |= char32_t(digit - '0');
    else if (digit >= 'a' && digit <= 'f')
        value |= char32_t(digit - 'a' + 10);
    else if (digit >= 'A' && digit <= 'F')
        value |= char32_t(digit - 'A' + 10);
    else
        return false;
    return true;
}

// Where each element of an array ends, from just after its '[' (and any spacing, when the
// array is not empty): the position of the ',' that follows each element but the last, and of
// the ']' that closes the array. Strings are passed over (a backslash and the byte after it
// together), brackets and braces counted; nothing else is looked at, so for an array the Reader
// takes these are exactly the places where it finds its elements' separators. False when the
// array does not close before the end, a bracket closes what it did not open at its level, or
// an element is too short to be an entry.
bool elementEnds(const char *at, const char *const end, std::vector<const char *> &ends)
{
    qsizetype depth = 0;
    const char *element = at;
    while (at < end) {
        switch (*at) {
        case '"':
            ++at;
            while (at < end && *at != '"') {
                if (*at == '\\' && end - at < 2)
                    return false;
                at += *at == '\\' ? 2 : 1;
            }
            if (at == end)
                return false;
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (depth == 0) {
                if (*at != ']')
                    return false;
                ends.push_back(at);
                return true;
            }
            --depth;
            break;
        case ',':
            if (depth == 0) {
                if (at - element < kShortestEntry)
                    return false;
                ends.push_back(at);
                element = at + 1;
            }
            break;
        default:
            break;
        }
        ++at;
    }
    return false;
}

// Reads the volume file's form. Every step answers false for anything it does not take, and
// nothing is read at or past the end.
class Reader
{
public:
    Reader(const char *begin, const char *end)
        : m_at(begin)
        , m_end(end)
    { }

    bool volume(CatalogVolume &volume)
    {
        // A byte-order mark is left to the JSON parser.
        if (m_at < m_end && static_cast<unsigned char>(*m_at) == 0xef)
            return false;
        quint64 seen = 0;
        const bool read = object(kVolumeKeys, seen, [this, &volume](int key) {
            switch (VolumeKey(key)) {
            case VolumeKey::Date: {
                Number seconds;
                if (!number(seconds))
                    return false;
                volume.date = PhotoMeta::dateFromReferenceSeconds(seconds.toDouble());
                return true;
            }
            case VolumeKey::Entries:
                return entries(volume.entries);
            case VolumeKey::Name:
                return text(volume.name);
            case VolumeKey::Root:
                return text(volume.root);
            case VolumeKey::Uuid:
                return text(volume.uuid);
            case VolumeKey::Count:
                break;
            }
            return false;
        });
        if (!read || seen != kRequiredVolumeKeys)
            return false;
        skipSpace();
        return m_at == m_end;
    }

private:
    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    // The next token when it is `token`, consumed.
    bool consume(char token)
    {
        skipSpace();
        if (m_at < m_end && *m_at == token) {
            ++m_at;
            return true;
        }
        return false;
    }

    // The next value when it is null, consumed.
    bool null()
    {
        skipSpace();
        if (m_end - m_at >= 4 && std::memcmp(m_at, "null", 4) == 0) {
            m_at += 4;
            return true;
        }
        return false;
    }

    bool boolean(bool &value)
    {
        skipSpace();
        if (m_end - m_at >= 4 && std::memcmp(m_at, "true", 4) == 0) {
            m_at += 4;
            value = true;
            return true;
        }
        if (m_end - m_at >= 5 && std::memcmp(m_at, "false", 5) == 0) {
            m_at += 5;
            value = false;
            return true;
        }
        return false;
    }

    // An object of the keys given, each at most once; `field` reads the value of key index i.
    template<std::size_t N, typename Field>
    bool object(const std::array<std::string_view, N> &keys, quint64 &seen, Field &&field)
    {
        if (!consume('{'))
            return false;
        if (consume('}'))
            return true;
        std::size_t expected = 0;
        do {
            std::string_view name;
            if (!key(name))
                return false;
            std::size_t index = expected < N && keys[expected] == name
                ? expected
                : std::size_t(std::find(keys.begin(), keys.end(), name) - keys.begin());
            if (index == N || (seen & (quint64(1) << index)))
                return false;
            seen |= quint64(1) << index;
            expected = index + 1;
            if (!field(int(index)))
                return false;
        } while (consume(','));
        return consume('}');
    }

    // A key without escapes and its colon.
    bool key(std::string_view &name)
    {
        if (!consume('"'))
            return false;
        const char *start = m_at;
        while (m_at < m_end && *m_at != '"') {
            if (*m_at == '\\')
                return false;
            ++m_at;
        }
        if (m_at == m_end)
            return false;
        name = std::string_view(start, std::size_t(m_at - start));
        ++m_at;
        return consume(':');
    }

    bool text(QString &value)
    {
        if (!consume('"'))
            return false;
        const auto *const start = reinterpret_cast<const unsigned char *>(m_at);
        const auto *const end = reinterpret_cast<const unsigned char *>(m_end);
        const unsigned char *at = start;
        bool ascii = true;
        while (at < end && *at != '"') {
            if (*at == '\\')
                return escapedText(value);
            if (*at < 0x80) {
                ++at;
                continue;
            }
            char32_t code = 0;
            const int length = utf8Sequence(at, end, code);
            if (length == 0)
                return false;
            ascii = false;
            at += length;
        }
        if (at == end)
            return false;
        const auto *const bytes = reinterpret_cast<const char *>(start);
        value
            = ascii ? QString::fromLatin1(bytes, at - start) : QString::fromUtf8(bytes, at - start);
        m_at = reinterpret_cast<const char *>(at) + 1;
        return true;
    }

    // The rest of a string that holds escapes, from its first character, as Qt's parser reads
    // one: a \u escape gives its UTF-16 unit as it stands, an unknown escape of an ASCII letter
    // gives the letter.
    bool escapedText(QString &value)
    {
        const auto *at = reinterpret_cast<const unsigned char *>(m_at);
        const auto *const end = reinterpret_cast<const unsigned char *>(m_end);
        QString read;
        while (at < end && *at != '"') {
            if (*at == '\\') {
                if (end - at < 2)
                    return false;
                const unsigned char escaped = at[1];
                at += 2;
                switch (escaped) {
                case 'b':
                    read += QChar(0x08);
                    break;
                case 'f':
                    read += QChar(0x0c);
                    break;
                case 'n':
                    read += QChar(0x0a);
                    break;
                case 'r':
                    read += QChar(0x0d);
                    break;
                case 't':
                    read += QChar(0x09);
                    break;
                case 'u': {
                    if (end - at < 4)
                        return false;
                    char32_t unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        if (!hexValue(char(at[i]), unit))
                            return false;
                    }
                    at += 4;
                    read += QChar(char16_t(unit));
                    break;
                }
                default:
                    if (escaped >= 0x80)
                        return false;
                    read += QChar(escaped);
                }
                continue;
            }
            if (*at < 0x80) {
                read += QChar(*at);
                ++at;
                continue;
            }
            char32_t code = 0;
            const int length = utf8Sequence(at, end, code);
            if (length == 0)
                return false;
            at += length;
            if (code > 0xffff) {
                read += QChar(QChar::highSurrogate(code));
                read += QChar(QChar::lowSurrogate(code));
            } else {
                read += QChar(char16_t(code));
            }
        }
        if (at == end)
            return false;
        value = std::move(read);
        m_at = reinterpret_cast<const char *>(at) + 1;
        return true;
    }

    bool texts(QStringList &values)
    {
        values.clear();
        if (!consume('['))
            return false;
        if (consume(']'))
            return true;
        do {
            QString value;
            if (!text(value))
                return false;
            values.append(std::move(value));
        } while (consume(','));
        return consume(']');
    }

    // A number in JSON's strict form (anything looser is left to the parser), followed by more
    // of the document.
    bool number(Number &value)
    {
        skipSpace();
        const char *const start = m_at;
        const char *at = m_at;
        const auto digits = [&at, this] {
            const char *first = at;
            while (at < m_end && *at >= '0' && *at <= '9')
                ++at;
            return at > first;
        };
        if (at < m_end && *at == '-')
            ++at;
        if (at < m_end && *at == '0')
            ++at;
        else if (!digits())
            return false;
        bool whole = true;
        if (at < m_end && *at == '.') {
            ++at;
            whole = false;
            if (!digits())
                return false;
        }
        if (at < m_end && (*at == 'e' || *at == 'E')) {
            ++at;
            whole = false;
            if (at < m_end && (*at == '-' || *at == '+'))
                ++at;
            if (!digits())
                return false;
        }
        if (at == m_end)
            return false;
        m_at = at;
        if (whole) {
            qint64 integer = 0;
            const std::from_chars_result read = std::from_chars(start, at, integer);
            if (read.ec == std::errc() && read.ptr == at) {
                value = Number { true, integer, 0 };
                return true;
            }
        }
        double real = 0;
        const std::from_chars_result read = std::from_chars(start, at, real);
        if (read.ec != std::errc() || read.ptr != at || !std::isfinite(real))
            return false;
        // The parser keeps a double that holds a whole 64-bit number as that integer.
        if (real >= -kIntegerLimit && real < kIntegerLimit && double(qint64(real)) == real)
            value = Number { true, qint64(real), 0 };
        else
            value = Number { false, 0, real };
        return true;
    }

    // The value of a key whose absence the records allow: null leaves it absent.
    template<typename T, typename Read> bool optional(std::optional<T> &field, Read &&read)
    {
        if (null())
            return true;
        T value {};
        if (!read(value))
            return false;
        field = std::move(value);
        return true;
    }

    bool optionalText(std::optional<QString> &field)
    {
        return optional(field, [this](QString &value) { return text(value); });
    }

    bool optionalReal(std::optional<double> &field)
    {
        return optional(field, [this](double &value) {
            Number read;
            if (!number(read))
                return false;
            value = read.toDouble();
            return true;
        });
    }

    bool integer(qint64 &field)
    {
        Number read;
        if (!number(read))
            return false;
        const std::optional<qint64> whole = exactInteger(read);
        if (!whole)
            return false;
        field = *whole;
        return true;
    }

    bool optionalInteger(std::optional<qint64> &field)
    {
        return optional(field, [this](qint64 &value) { return integer(value); });
    }

    bool optionalBoolean(std::optional<bool> &field)
    {
        return optional(field, [this](bool &value) { return boolean(value); });
    }

    // "c" and "r": a whole number within int.
    bool optionalMark(std::optional<int> &field)
    {
        return optional(field, [this](int &value) {
            qint64 read = 0;
            if (!integer(read) || read < std::numeric_limits<int>::min()
                || read > std::numeric_limits<int>::max())
                return false;
            value = int(read);
            return true;
        });
    }

    bool date(std::optional<QDateTime> &field)
    {
        std::optional<double> seconds;
        if (!optionalReal(seconds))
            return false;
        // As PhotoMeta reads it: a number no date can have leaves the date absent.
        if (seconds && std::fabs(*seconds) <= 1e15)
            field = PhotoMeta::dateFromReferenceSeconds(*seconds);
        return true;
    }

    bool meta(PhotoMeta &meta)
    {
        quint64 seen = 0;
        const bool read = object(kMetaKeys, seen, [this, &meta](int key) {
            switch (MetaKey(key)) {
            case MetaKey::Altitude:
                return optionalReal(meta.altitude);
            case MetaKey::Aperture:
                return optionalReal(meta.aperture);
            case MetaKey::Artist:
                return optionalText(meta.artist);
            case MetaKey::Bias:
                return optionalReal(meta.bias);
            case MetaKey::CameraGPS:
                return optionalBoolean(meta.cameraGPS);
            case MetaKey::Caption:
                return optionalText(meta.caption);
            case MetaKey::City:
                return optionalText(meta.city);
            case MetaKey::ColorProfile:
                return optionalText(meta.colorProfile);
            case MetaKey::Copyright:
                return optionalText(meta.copyright);
            case MetaKey::Country:
                return optionalText(meta.country);
            case MetaKey::Date:
                return date(meta.date);
            case MetaKey::Distance:
                return optionalReal(meta.distance);
            case MetaKey::Duration:
                return optionalReal(meta.duration);
            case MetaKey::Event:
                return optionalText(meta.event);
            case MetaKey::Exposure:
                return optionalReal(meta.exposure);
            case MetaKey::FlashFired:
                return optionalBoolean(meta.flashFired);
            case MetaKey::Focal:
                return optionalReal(meta.focal);
            case MetaKey::Focal35:
                return optionalInteger(meta.focal35);
            case MetaKey::Headline:
                return optionalText(meta.headline);
            case MetaKey::Height:
                return integer(meta.height);
            case MetaKey::Iso:
                return optionalInteger(meta.iso);
            case MetaKey::Keywords:
                return texts(meta.keywords);
            case MetaKey::Lat:
                return optionalReal(meta.lat);
            case MetaKey::Lens:
                return optionalText(meta.lens);
            case MetaKey::Lon:
                return optionalReal(meta.lon);
            case MetaKey::Make:
                return optionalText(meta.make);
            case MetaKey::Metering:
                return optionalInteger(meta.metering);
            case MetaKey::Model:
                return optionalText(meta.model);
            case MetaKey::Orientation:
                return integer(meta.orientation);
            case MetaKey::Persons:
                return texts(meta.persons);
            case MetaKey::Program:
                return optionalInteger(meta.program);
            case MetaKey::Serial:
                return optionalText(meta.serial);
            case MetaKey::Software:
                return optionalText(meta.software);
            case MetaKey::Title:
                return optionalText(meta.title);
            case MetaKey::UtcOffset:
                return optionalInteger(meta.utcOffset);
            case MetaKey::WhiteBalance:
                return optionalInteger(meta.whiteBalance);
            case MetaKey::Width:
                return integer(meta.width);
            case MetaKey::Count:
                break;
            }
            return false;
        });
        return read && (seen & kRequiredMetaKeys) == kRequiredMetaKeys;
    }

    bool entry(CatalogEntry &entry)
    {
        quint64 seen = 0;
        const bool read = object(kEntryKeys, seen, [this, &entry](int key) {
            switch (EntryKey(key)) {
            case EntryKey::C:
                return optionalMark(entry.c);
            case EntryKey::Files:
                return texts(entry.files);
            case EntryKey::Meta:
                return meta(entry.meta);
            case EntryKey::Mtime: {
                Number seconds;
                if (!number(seconds))
                    return false;
                entry.mtime = seconds.toDouble();
                return true;
            }
            case EntryKey::R:
                return optionalMark(entry.r);
            case EntryKey::Rel:
                return text(entry.rel);
            case EntryKey::Size:
                return integer(entry.size);
            case EntryKey::Tl:
                return integer(entry.tl);
            case EntryKey::To:
                return integer(entry.to);
            case EntryKey::Count:
                break;
            }
            return false;
        });
        return read && (seen & kRequiredEntryKeys) == kRequiredEntryKeys;
    }

    // The entries are found by where they end, then read in slices on the parallel loop, each
    // by a reader of its own from its first byte, which must stop just before the ',' or ']'
    // found after it: the same reading, entry by entry, as one reader going through the array.
    bool entries(QList<CatalogEntry> &entries)
    {
        entries.clear();
        if (!consume('['))
            return false;
        if (consume(']'))
            return true;
        std::vector<const char *> ends;
        if (!elementEnds(m_at, m_end, ends))
            return false;
        const auto count = qsizetype(ends.size());
        entries.resize(count);
        CatalogEntry *const read = entries.data();
        const auto readSlice = [this, &ends, read, count](qsizetype slice) {
            const qsizetype last = std::min(count, (slice + 1) * kSliceSize);
            for (qsizetype i = slice * kSliceSize; i < last; ++i) {
                Reader reader(i == 0 ? m_at : ends[std::size_t(i - 1)] + 1, m_end);
                if (!reader.entry(read[i]))
                    return false;
                reader.skipSpace();
                if (reader.m_at != ends[std::size_t(i)])
                    return false;
            }
            return true;
        };
        std::vector<qsizetype> slices(std::size_t((count + kSliceSize - 1) / kSliceSize));
        std::iota(slices.begin(), slices.end(), 0);
        std::atomic_bool whole = true;
        if (slices.size() == 1) {
            whole = readSlice(0);
        } else {
            QtConcurrent::blockingMap(slices, [&whole, &readSlice](qsizetype slice) {
                if (whole && !readSlice(slice))
                    whole = false;
            });
        }
        if (!whole)
            return false;
        m_at = ends.back() + 1;
        return true;
    }

    const char *m_at;
    const char *const m_end;
};

} // namespace

namespace CatalogJson {

std::optional<CatalogVolume> read(const QByteArray &json)
{
    CatalogVolume volume;
    Reader reader(json.constData(), json.constData() + json.size());
    if (!reader.volume(volume))
        return std::nullopt;
    return volume;
}

} // namespace CatalogJson
