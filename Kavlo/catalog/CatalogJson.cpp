#include "catalog/CatalogJson.h"

#include "catalog/CatalogJson_p.h"
#include "catalog/CatalogRecords.h"
#include "model/PhotoMeta.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace CatalogJsonKeys;

// Entries written together in one step of the parallel loop.
constexpr qsizetype kSliceSize = 256;
// Room made at once for each entry of a slice; a typical entry with camera data takes less.
constexpr std::size_t kEntryBytes = 1024;

char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendInteger(std::string &out, qint64 value)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end.ptr);
}

// A finite, non-zero double in Qt's shortest form (QByteArray::number(value, 'g',
// QLocale::FloatingPointShortest)): the fewest digits that read back as the same double, written
// with a decimal point unless the exponent form ("1.5e-07", "2e+22") is shorter.
void appendShortest(std::string &out, double value)
{
    // The digits and the exponent, as "-d.ddde-XX".
    char scientific[32];
    const std::to_chars_result written = std::to_chars(
        scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const char *at = scientific;
    if (*at == '-') {
        out += '-';
        ++at;
    }
    const char *const mark = std::find(at, static_cast<const char *>(written.ptr), 'e');
    char digits[24];
    int count = 0;
    for (; at < mark; ++at) {
        if (*at != '.')
            digits[count++] = *at;
    }
    int exponent = 0;
    std::from_chars(mark[1] == '+' ? mark + 2 : mark + 1, written.ptr, exponent);
    const int magnitude = std::abs(exponent);
    // Where the decimal point falls among the digits.
    const int point = exponent + 1;
    const int exponentLength = count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    const int decimalLength = point <= 0 ? 2 - point + count : std::max(point, count + 1);
    if (decimalLength <= exponentLength) {
        if (point <= 0) {
            out += "0.";
            out.append(std::size_t(-point), '0');
            out.append(digits, std::size_t(count));
        } else if (point >= count) {
            out.append(digits, std::size_t(count));
            out.append(std::size_t(point - count), '0');
        } else {
            out.append(digits, std::size_t(point));
            out += '.';
            out.append(digits + point, std::size_t(count - point));
        }
        return;
    }
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits + 1, std::size_t(count - 1));
    }
    out += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10)
        out += '0';
    appendInteger(out, magnitude);
}

// A finite double as a JSON value holds it: a whole number within 2^53 becomes an integer (so
// 2.0 is written "2" and -0.0 "0"), any other number is written in Qt's shortest form. JSON has
// no number for what is not finite (a JSON document would write null, which does not read back
// as a number): the callers leave such a value out, or write `otherwise` in its place.
void appendReal(std::string &out, double value, double otherwise = 0)
{
    if (!std::isfinite(value))
        value = otherwise;
    if (value <= kMaxExactInteger && value >= -kMaxExactInteger) {
        const qint64 whole = qint64(value);
        if (double(whole) == value) {
            appendInteger(out, whole);
            return;
        }
    }
    appendShortest(out, value);
}

// A string escaped as Qt's JSON writer escapes it: the quote, the backslash and the control
// characters escaped (the short forms where JSON has one), everything else in UTF-8, and a
// surrogate without its pair as a \u escape of its own.
void appendText(std::string &out, const QString &text)
{
    out += '"';
    const char16_t *at = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = at + text.size();
    while (at != end) {
        // A run of characters that stand as they are, copied in one go.
        const char16_t *const run = at;
        while (at != end && *at >= 0x20 && *at < 0x80 && *at != u'"' && *at != u'\\')
            ++at;
        if (at != run) {
            const std::size_t written = out.size();
            out.resize(written + std::size_t(at - run));
            std::transform(run, at, out.begin() + std::ptrdiff_t(written),
                [](char16_t unit) { return char(unit); });
            continue;
        }
        const char16_t unit = *at++;
        if (unit < 0x80) {
            out += '\\';
            switch (unit) {
            case u'"':
                out += '"';
                break;
            case u'\\':
                out += '\\';
                break;
            case 0x08:
                out += 'b';
                break;
            case 0x0c:
                out += 'f';
                break;
            case 0x0a:
                out += 'n';
                break;
            case 0x0d:
                out += 'r';
                break;
            case 0x09:
                out += 't';
                break;
            default:
                out += "u00";
                out += hexDigit(unit >> 4);
                out += hexDigit(unit & 0xf);
            }
        } else if (unit < 0x800) {
            out += char(0xc0 | (unit >> 6));
            out += char(0x80 | (unit & 0x3f));
        } else if (!QChar::isSurrogate(unit)) {
            out += char(0xe0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3f));
            out += char(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && at != end && QChar::isLowSurrogate(*at)) {
            const char32_t code = QChar::surrogateToUcs4(unit, *at++);
            out += char(0xf0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3f));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        } else {
            out += "\\u";
            for (const int shift : { 12, 8, 4, 0 })
                out += hexDigit((unit >> shift) & 0xf);
        }
    }
    out += '"';
}

void appendTexts(std::string &out, const QStringList &texts)
{
    out += '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ',';
        appendText(out, texts.at(i));
    }
    out += ']';
}

// The members of one object, each preceded by its key and, after the first, a comma.
class ObjectWriter
{
public:
    explicit ObjectWriter(std::string &out)
        : m_out(out)
    {
        m_out += '{';
    }
    ~ObjectWriter() { m_out += '}'; }

    std::string &member(std::string_view key)
    {
        if (!m_first)
            m_out += ',';
        m_first = false;
        m_out += '"';
        m_out += key;
        m_out += "\":";
        return m_out;
    }

private:
    std::string &m_out;
    bool m_first = true;
};

// PhotoMeta's stored form. A real that is not finite and an invalid date have no coding: they
// are left out, and read back as absent.
void appendMeta(std::string &out, const PhotoMeta &meta)
{
    ObjectWriter object(out);
    const auto text = [&object](MetaKey key, const std::optional<QString> &value) {
        if (value)
            appendText(object.member(kMetaKeys[int(key)]), *value);
    };
    const auto integer = [&object](MetaKey key, const std::optional<qint64> &value) {
        if (value)
            appendInteger(object.member(kMetaKeys[int(key)]), *value);
    };
    const auto real = [&object](MetaKey key, const std::optional<double> &value) {
        if (value && std::isfinite(*value))
            appendReal(object.member(kMetaKeys[int(key)]), *value);
    };
    const auto boolean = [&object](MetaKey key, const std::optional<bool> &value) {
        if (value)
            object.member(kMetaKeys[int(key)]) += *value ? "true" : "false";
    };
    for (int index = 0; index < int(MetaKey::Count); ++index) {
        const MetaKey key = MetaKey(index);
        switch (key) {
        case MetaKey::Altitude:
            real(key, meta.altitude);
            break;
        case MetaKey::Aperture:
            real(key, meta.aperture);
            break;
        case MetaKey::Artist:
            text(key, meta.artist);
            break;
        case MetaKey::Bias:
            real(key, meta.bias);
            break;
        case MetaKey::CameraGPS:
            boolean(key, meta.cameraGPS);
            break;
        case MetaKey::Caption:
            text(key, meta.caption);
            break;
        case MetaKey::City:
            text(key, meta.city);
            break;
        case MetaKey::ColorProfile:
            text(key, meta.colorProfile);
            break;
        case MetaKey::Copyright:
            text(key, meta.copyright);
            break;
        case MetaKey::Country:
            text(key, meta.country);
            break;
        case MetaKey::Date:
            if (meta.date && meta.date->isValid())
                appendReal(object.member(kMetaKeys[index]),
                    PhotoMeta::secondsSinceReferenceDate(*meta.date));
            break;
        case MetaKey::Distance:
            real(key, meta.distance);
            break;
        case MetaKey::Duration:
            real(key, meta.duration);
            break;
        case MetaKey::Event:
            text(key, meta.event);
            break;
        case MetaKey::Exposure:
            real(key, meta.exposure);
            break;
        case MetaKey::FlashFired:
            boolean(key, meta.flashFired);
            break;
        case MetaKey::Focal:
            real(key, meta.focal);
            break;
        case MetaKey::Focal35:
            integer(key, meta.focal35);
            break;
        case MetaKey::Headline:
            text(key, meta.headline);
            break;
        case MetaKey::Height:
            integer(key, meta.height);
            break;
        case MetaKey::Iso:
            integer(key, meta.iso);
            break;
        case MetaKey::Keywords:
            appendTexts(object.member(kMetaKeys[index]), meta.keywords);
            break;
        case MetaKey::Lat:
            real(key, meta.lat);
            break;
        case MetaKey::Lens:
            text(key, meta.lens);
            break;
        case MetaKey::Lon:
            real(key, meta.lon);
            break;
        case MetaKey::Make:
            text(key, meta.make);
            break;
        case MetaKey::Metering:
            integer(key, meta.metering);
            break;
        case MetaKey::Model:
            text(key, meta.model);
            break;
        case MetaKey::Orientation:
            integer(key, meta.orientation);
            break;
        case MetaKey::Persons:
            appendTexts(object.member(kMetaKeys[index]), meta.persons);
            break;
        case MetaKey::Program:
            integer(key, meta.program);
            break;
        case MetaKey::Serial:
            text(key, meta.serial);
            break;
        case MetaKey::Software:
            text(key, meta.software);
            break;
        case MetaKey::Title:
            text(key, meta.title);
            break;
        case MetaKey::UtcOffset:
            integer(key, meta.utcOffset);
            break;
        case MetaKey::WhiteBalance:
            integer(key, meta.whiteBalance);
            break;
        case MetaKey::Width:
            integer(key, meta.width);
            break;
        case MetaKey::Count:
            break;
        }
    }
}

void appendEntry(std::string &out, const CatalogEntry &entry)
{
    ObjectWriter object(out);
    for (int index = 0; index < int(EntryKey::Count); ++index) {
        const std::string_view key = kEntryKeys[index];
        switch (EntryKey(index)) {
        case EntryKey::C:
            if (entry.c)
                appendInteger(object.member(key), *entry.c);
            break;
        case EntryKey::Files:
            appendTexts(object.member(key), entry.files);
            break;
        case EntryKey::Meta:
            appendMeta(object.member(key), entry.meta);
            break;
        case EntryKey::Mtime:
            // Not finite: unknown, as for a file whose time the walk did not know; the next run
            // then reads the image again (unless its time is unknown too).
            appendReal(object.member(key), entry.mtime, 0);
            break;
        case EntryKey::R:
            if (entry.r)
                appendInteger(object.member(key), *entry.r);
            break;
        case EntryKey::Rel:
            appendText(object.member(key), entry.rel);
            break;
        case EntryKey::Size:
            appendInteger(object.member(key), entry.size);
            break;
        case EntryKey::Tl:
            appendInteger(object.member(key), entry.tl);
            break;
        case EntryKey::To:
            appendInteger(object.member(key), entry.to);
            break;
        case EntryKey::Count:
            break;
        }
    }
}

} // namespace

namespace CatalogJson {

std::optional<QByteArray> write(const CatalogVolume &volume)
{
    // The entries are written in slices on the parallel loop, each slice's entries joined by
    // commas, and the slices joined by commas in their order.
    const qsizetype count = volume.entries.size();
    std::vector<std::string> slices(std::size_t((count + kSliceSize - 1) / kSliceSize));
    std::vector<qsizetype> indices(slices.size());
    std::iota(indices.begin(), indices.end(), 0);
    QtConcurrent::blockingMap(indices, [&volume, &slices, count](qsizetype slice) {
        std::string &out = slices[std::size_t(slice)];
        out.reserve(std::size_t(kSliceSize) * kEntryBytes);
        const qsizetype end = std::min(count, (slice + 1) * kSliceSize);
        for (qsizetype i = slice * kSliceSize; i < end; ++i) {
            if (i > slice * kSliceSize)
                out += ',';
            appendEntry(out, volume.entries.at(i));
        }
    });

    // The volume's own members around the entries, in the order of its keys.
    std::string head("{\"date\":");
    appendReal(head, PhotoMeta::secondsSinceReferenceDate(volume.date));
    head += ",\"entries\":[";
    std::string tail("],\"name\":");
    appendText(tail, volume.name);
    tail += ",\"root\":";
    appendText(tail, volume.root);
    tail += ",\"uuid\":";
    appendText(tail, volume.uuid);
    tail += '}';

    std::size_t total = head.size() + tail.size() + slices.size();
    for (const std::string &slice : slices)
        total += slice.size();
    QByteArray json;
    json.reserve(qsizetype(total));
    json.append(head.data(), qsizetype(head.size()));
    for (std::size_t i = 0; i < slices.size(); ++i) {
        if (i > 0)
            json += ',';
        json.append(slices[i].data(), qsizetype(slices[i].size()));
    }
    json.append(tail.data(), qsizetype(tail.size()));
    return json;
}

} // namespace CatalogJson
