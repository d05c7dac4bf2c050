/*
 * Reads timed positions from GPX, TCX and KML track documents in a single streaming pass. read
 * feeds the XML reader in chunks and passes element starts, text and ends to a TrackReader, which
 * collects the values of a point and appends it only when position and time are usable. Bad values
 * are dropped without stopping the reading, while broken XML or an exceeded limit ends it and
 * keeps the points found so far. Points come out of read and parse in document order; only
 * readTrackFile sorts them by time.
 */
#include "geo/GPXParser.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include <locale.h>

void sortTrackPoints(QList<TrackPoint> &points)
{
    // Stable, so points with the same time keep the order they had in the file.
    std::stable_sort(points.begin(), points.end(),
        [](const TrackPoint &a, const TrackPoint &b) { return a.time < b.time; });
}

// Returns the moment in UTC, or nothing if any part of the text does not fit the form. A time
// without a zone is refused, since it would not name a definite moment.
std::optional<QDateTime> parseTrackDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss, an optional fraction, then Z or ±hh:mm.
    const auto digits = [&text](qsizetype from, qsizetype count) -> int {
        // Returning -1 for missing or non-digit characters lets the callers test each field with a
        // simple "< 0".
        if (from + count > text.size())
            return -1;
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto at = [&text](qsizetype i, char16_t c) { return i < text.size() && text[i] == c; };
    // Nineteen characters for date and time and at least one for the zone. The digits between the
    // separators are checked below.
    if (text.size() < 20 || !at(4, u'-') || !at(7, u'-') || !at(10, u'T') || !at(13, u':')
        || !at(16, u':'))
        return std::nullopt;
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    const int hour = digits(11, 2);
    const int minute = digits(14, 2);
    const int second = digits(17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype i = 19;
    int msecs = 0;
    if (at(i, u'.')) {
        qsizetype end = ++i;
        // isDigit() also accepts digits of other scripts, so the range is limited to ASCII.
        while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
            ++end;
        if (end == i || end - i > 9)
            return std::nullopt;
        // Milliseconds, rounded.
        const double fraction = text.mid(i - 1, end - i + 1).toString().prepend(u'0').toDouble();
        msecs = int(std::lround(fraction * 1000));
        i = end;
    }
    int offset = 0;
    if (at(i, u'Z') && i + 1 == text.size()) {
        offset = 0;
    } else if ((at(i, u'+') || at(i, u'-')) && at(i + 3, u':') && i + 6 == text.size()) {
        const int hours = digits(i + 1, 2);
        const int minutes = digits(i + 4, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 60 + minutes) * 60 * (at(i, u'-') ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Catches values of the right shape that do not exist, such as 30 February, hour 24 or second
    // 60.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The offset is what local time is ahead of UTC, so it is subtracted: 12:00 at +05:30 has an
    // offset of 19,800 seconds and gives 06:30 UTC.
    return QDateTime(date, time, Qt::UTC).addMSecs(qint64(msecs) - qint64(offset) * 1000);
}

namespace {

// A whole text read as the C library reads a number in the C locale, whatever the process's
// locale: sign, digits with a point as decimal mark, exponent, and the library's hexadecimal,
// infinity and not-a-number forms (the callers' range tests turn the last two away). No blank
// around it.
std::optional<double> readNumber(QStringView text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    // Created at the first call and kept for the life of the process. With the process's own
    // locale a decimal comma could make "40.5" stop at the point.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const QByteArray bytes = text.toUtf8();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The number must take up the whole text: "12m" is refused, not read as 12.
    if (end == bytes.constData() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<double> usableAltitude(std::optional<double> value)
{
    // An unusable altitude becomes a missing one; it does not cost the point its place in the
    // track.
    if (value && std::isfinite(*value) && std::fabs(*value) < 100000)
        return value;
    return std::nullopt;
}

// Cuts off a namespace prefix, so "gx:coord" and "coord" are treated alike.
QStringView localName(QStringView qualified)
{
    const auto colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Collects points from two layouts. In the first, one element encloses position and time, as
// attributes or as child elements; in the second, separate lists of "when" and "coord" are joined
// when their "Track" ends. start, characters and end must be called in document order, as the text
// gathered since the last tag is the value of the element that ends.
class TrackReader
{
public:
    void start(QStringView name, const QXmlStreamAttributes &attributes)
    {
        if (name == u"trkpt" || name == u"rtept" || name == u"wpt" || name == u"Trackpoint") {
            m_inPoint = true;
            m_lat = attribute(attributes, u"lat");
            m_lon = attribute(attributes, u"lon");
            // Cleared so that a point without these elements does not take over the values of the
            // one before. Positions are simply overwritten, and become empty when the attributes
            // are absent, as in a Trackpoint.
            m_ele.reset();
            m_time.reset();
        }
        m_text.clear();
        m_textBytes = 0;
    }

    void characters(QStringView text)
    {
        // Past 4,095 bytes a value is of no use: keep memory flat for huge texts.
        if (m_textBytes > 4095)
            return;
        m_text.append(text);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Counts UTF-8 bytes. A character outside the basic plane arrives as a surrogate pair:
            // the high half counts 4 and the low half 0.
            m_textBytes += u < 0x80   ? 1
                : u < 0x800           ? 2
                : c.isHighSurrogate() ? 4
                : c.isLowSurrogate()  ? 0
                                      : 3;
        }
    }

    void end(QStringView name)
    {
        const QString value = m_text.trimmed();
        // "time" and "ele" count only inside a point, so the time in a file's metadata is ignored.
        if (m_inPoint) {
            if (name == u"ele" || name == u"AltitudeMeters") {
                m_ele = usableAltitude(readNumber(value));
            } else if (name == u"time" || name == u"Time") {
                m_time = parseTrackDate(value);
            } else if (name == u"LatitudeDegrees") {
                m_lat = readNumber(value);
            } else if (name == u"LongitudeDegrees") {
                m_lon = readNumber(value);
            } else if (name == u"trkpt" || name == u"rtept" || name == u"wpt"
                || name == u"Trackpoint") {
                // Position and time are required, the altitude is not. Infinity and not-a-number
                // fail these comparisons, so no separate test is needed.
                if (m_lat && m_lon && m_time && std::fabs(*m_lat) <= 90 && std::fabs(*m_lon) <= 180)
                    points.append({ *m_time, *m_lat, *m_lon, m_ele });
                m_inPoint = false;
            }
        } else if (name == u"when") {
            if (const auto when = parseTrackDate(value))
                m_whens.append(*when);
        } else if (name == u"coord") {
            QList<double> numbers;
            static const QRegularExpression separators(QStringLiteral("[ ,]+"));
            for (const QString &piece : value.split(separators, Qt::SkipEmptyParts)) {
                if (const auto number = readNumber(piece))
                    numbers.append(*number);
            }
            if (numbers.size() >= 2) {
                // The text has the longitude first: "-3.7 40.4 650" becomes latitude 40.4,
                // longitude -3.7 and altitude 650.
                m_coords.append({ numbers[1], numbers[0],
                    numbers.size() > 2 ? usableAltitude(numbers[2]) : std::nullopt });
            }
        } else if (name == u"Track") {
            // Times and positions are joined by their place in the lists, and a surplus on either
            // side is dropped. A TCX "Track" also arrives here, but with both lists empty, so it
            // adds nothing.
            const auto count = std::min(m_whens.size(), m_coords.size());
            for (qsizetype i = 0; i < count; ++i) {
                const Coord &coord = m_coords[i];
                if (std::fabs(coord.lat) <= 90 && std::fabs(coord.lon) <= 180)
                    points.append({ m_whens[i], coord.lat, coord.lon, coord.alt });
            }
            // Emptied so that a following track starts its own pairing from zero.
            m_whens.clear();
            m_coords.clear();
        }
        m_text.clear();
        m_textBytes = 0;
    }

    QList<TrackPoint> points;

private:
    struct Coord
    {
        double lat;
        double lon;
        std::optional<double> alt;
    };

    static std::optional<double> attribute(const QXmlStreamAttributes &attributes, QStringView name)
    {
        for (const QXmlStreamAttribute &attribute : attributes) {
            if (attribute.qualifiedName() == name)
                return readNumber(attribute.value());
        }
        return std::nullopt;
    }

    std::optional<double> m_lat;
    std::optional<double> m_lon;
    std::optional<double> m_ele;
    std::optional<QDateTime> m_time;
    bool m_inPoint = false;
    QString m_text;
    qsizetype m_textBytes = 0;
    QList<QDateTime> m_whens;
    QList<Coord> m_coords;
};

} // namespace

GPXParser::Reading GPXParser::read(QIODevice &device)
{
    QXmlStreamReader xml;
    // Prefixes are left in the names for localName to remove, and a prefix that was never declared
    // is not an error.
    xml.setNamespaceProcessing(false);
    TrackReader reader;
    int depth = 0;
    qint64 fedSinceToken = 0;
    constexpr qint64 chunkSize = 64 * 1024;
    // Stopping with elements open leaves the rest of the document unread; an error after the
    // root element has closed (trailing bytes) or before any element (no XML at all) does not.
    const auto stop = [&reader, &depth] { return Reading { reader.points, depth > 0 }; };

    // Fed in chunks so that a token never holds more than a bounded amount of the file.
    while (true) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token != QXmlStreamReader::Invalid)
            fedSinceToken = 0;
        switch (token) {
        // An element deeper than the limit is not passed on. The depth is already above zero, so
        // the reading counts as incomplete.
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return stop();
            reader.start(localName(xml.qualifiedName()), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            reader.end(localName(xml.qualifiedName()));
            break;
        case QXmlStreamReader::Characters:
            // Text in CDATA sections is skipped and never becomes part of a value.
            if (!xml.isCDATA())
                reader.characters(xml.text());
            break;
        case QXmlStreamReader::Invalid:
            // A premature end only means that the reader needs more data, and it goes on after
            // addData. Any other error is final.
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return stop();
            // The count returns to zero with every token, so this stops a single token that goes
            // on growing without an end.
            if (fedSinceToken > kMaxTokenBytes)
                return stop();
            {
                const QByteArray chunk = device.read(chunkSize);
                // The device has no more to give. If elements are still open, as in a file cut
                // short, stop reports the reading as incomplete.
                if (chunk.isEmpty())
                    return stop();
                fedSinceToken += chunk.size();
                xml.addData(chunk);
            }
            break;
        case QXmlStreamReader::EndDocument:
            return { reader.points, false };
        default:
            break;
        }
    }
}

QList<TrackPoint> GPXParser::parse(QIODevice &device)
{
    return read(device).points;
}

QList<TrackPoint> GPXParser::parse(const QByteArray &data)
{
    QBuffer buffer;
    // The data is set before opening, because QBuffer ignores setData while it is open.
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return parse(buffer);
}

std::optional<GPXTrack> GPXParser::readTrackFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Reading reading = read(file);
    sortTrackPoints(reading.points);
    // A file that cannot be opened and one without a usable point give the same empty result. A
    // damaged file with at least one point is still returned, marked as incomplete.
    if (reading.points.isEmpty())
        return std::nullopt;
    return GPXTrack { QUuid::createUuid(), QFileInfo(path).fileName(), reading.points,
        reading.incomplete };
}
