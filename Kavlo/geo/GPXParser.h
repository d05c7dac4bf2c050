#pragma once

#include "geo/TrackPoint.h"

#include <QByteArray>

#include <optional>

class QIODevice;

// Reads the timed positions of GPX, TCX and KML files in one streaming pass. Only a few element
// local names matter, wherever they stand: GPX trkpt/rtept/wpt with ele and time, TCX Trackpoint
// with Time, LatitudeDegrees, LongitudeDegrees and AltitudeMeters, and KML gx:Track's when and
// coord. A damaged file keeps the points completed before the damage, and says it stopped early.
class GPXParser
{
public:
    struct Reading
    {
        // In file order (not sorted).
        QList<TrackPoint> points;
        // Reading stopped inside the document: the file ends with elements still open (cut
        // short), or an XML error or a limit below stopped it.
        bool incomplete = false;
    };

    static Reading read(QIODevice &device);
    // Points in file order (not sorted).
    static QList<TrackPoint> parse(QIODevice &device);
    static QList<TrackPoint> parse(const QByteArray &data);

    // The loader of one chosen file: its points sorted and whether the file was cut short, or
    // nothing when the file cannot be read or holds no point.
    static std::optional<GPXTrack> readTrackFile(const QString &path);

    // A hostile file stops being read once one token has taken this much input or the elements
    // nest deeper than this.
    static constexpr qint64 kMaxTokenBytes = 1 << 20;
    static constexpr int kMaxDepth = 256;
};

// "2024-05-01T10:20:30Z", "2024-05-01T10:20:30.250+02:00": the instant, or nothing.
std::optional<QDateTime> parseTrackDate(QStringView text);
