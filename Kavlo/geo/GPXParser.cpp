#include "geo/GPXParser.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

void sortTrackPoints(QList<TrackPoint> &points)
{
    std::stable_sort(points.begin(), points.end(),
                     [](const TrackPoint &a, const TrackPoint &b) { return a.time < b.time; });
}

std::optional<QDateTime> parseTrackDate(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:\d{2})$)"));
    const auto match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    const QStringView zone = match.capturedView(8);
    if (zone != u"Z") {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 60 + minutes) * 60 * (zone.front() == u'-' ? -1 : 1);
    }
    QDateTime result(date, time, QTimeZone(offset));
    const QStringView fraction = match.capturedView(7);
    if (!fraction.isEmpty())
        result = result.addMSecs(std::lround(QStringView(u"0.").toString().append(fraction).toDouble() * 1000));
    return result.toUTC();
}

namespace {

// A whole text read as a C number: no blank around it, point as decimal mark.
std::optional<double> readNumber(QStringView text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = text.toString().toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> usableAltitude(std::optional<double> value)
{
    if (value && std::isfinite(*value) && std::fabs(*value) < 100000)
        return value;
    return std::nullopt;
}

QStringView localName(QStringView qualified)
{
    const auto colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

class TrackReader
{
public:
    void start(QStringView name, const QXmlStreamAttributes &attributes)
    {
        if (name == u"trkpt" || name == u"rtept" || name == u"wpt" || name == u"Trackpoint") {
            m_inPoint = true;
            m_lat = attribute(attributes, u"lat");
            m_lon = attribute(attributes, u"lon");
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
        m_textBytes += text.toUtf8().size();
    }

    void end(QStringView name)
    {
        const QString value = m_text.trimmed();
        if (m_inPoint) {
            if (name == u"ele" || name == u"AltitudeMeters") {
                m_ele = usableAltitude(readNumber(value));
            } else if (name == u"time" || name == u"Time") {
                m_time = parseTrackDate(value);
            } else if (name == u"LatitudeDegrees") {
                m_lat = readNumber(value);
            } else if (name == u"LongitudeDegrees") {
                m_lon = readNumber(value);
            } else if (name == u"trkpt" || name == u"rtept" || name == u"wpt" || name == u"Trackpoint") {
                if (m_lat && m_lon && m_time && std::fabs(*m_lat) <= 90 && std::fabs(*m_lon) <= 180)
                    points.append({*m_time, *m_lat, *m_lon, m_ele});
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
                m_coords.append({numbers[1], numbers[0],
                                 numbers.size() > 2 ? usableAltitude(numbers[2]) : std::nullopt});
            }
        } else if (name == u"Track") {
            const auto count = std::min(m_whens.size(), m_coords.size());
            for (qsizetype i = 0; i < count; ++i) {
                const Coord &coord = m_coords[i];
                if (std::fabs(coord.lat) <= 90 && std::fabs(coord.lon) <= 180)
                    points.append({m_whens[i], coord.lat, coord.lon, coord.alt});
            }
            m_whens.clear();
            m_coords.clear();
        }
        m_text.clear();
        m_textBytes = 0;
    }

    QList<TrackPoint> points;

private:
    struct Coord {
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

QList<TrackPoint> GPXParser::parse(QIODevice &device)
{
    QXmlStreamReader xml;
    xml.setNamespaceProcessing(false);
    TrackReader reader;
    int depth = 0;
    qint64 fedSinceToken = 0;
    constexpr qint64 chunkSize = 64 * 1024;

    // Fed in chunks so that a token never holds more than a bounded amount of the file.
    while (true) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token != QXmlStreamReader::Invalid)
            fedSinceToken = 0;
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return reader.points;
            reader.start(localName(xml.qualifiedName()), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            reader.end(localName(xml.qualifiedName()));
            break;
        case QXmlStreamReader::Characters:
            if (!xml.isCDATA())
                reader.characters(xml.text());
            break;
        case QXmlStreamReader::Invalid:
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return reader.points;
            if (fedSinceToken > kMaxTokenBytes)
                return reader.points;
            {
                const QByteArray chunk = device.read(chunkSize);
                if (chunk.isEmpty())
                    return reader.points;
                fedSinceToken += chunk.size();
                xml.addData(chunk);
            }
            break;
        case QXmlStreamReader::EndDocument:
            return reader.points;
        default:
            break;
        }
    }
}

QList<TrackPoint> GPXParser::parse(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return parse(buffer);
}

std::optional<GPXTrack> GPXParser::readTrackFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<TrackPoint> points = parse(file);
    sortTrackPoints(points);
    if (points.isEmpty())
        return std::nullopt;
    return GPXTrack{QUuid::createUuid(), QFileInfo(path).fileName(), points};
}
