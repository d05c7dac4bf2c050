#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One timed position of a track.
struct TrackPoint
{
    QDateTime time;
    double lat = 0;
    double lon = 0;
    std::optional<double> alt;

    bool operator==(const TrackPoint &) const = default;
};

// One loaded track file: its points sorted by time.
struct GPXTrack
{
    QUuid id;
    QString name;
    QList<TrackPoint> points;
    // The file stops before the end of its document (cut short or damaged): `points` are those
    // read before that.
    bool incomplete = false;

    std::optional<QDateTime> endTime() const
    {
        return points.isEmpty() ? std::nullopt : std::optional(points.last().time);
    }

    bool operator==(const GPXTrack &) const = default;
};

// Sorts by time, ascending; points of equal time keep their order.
void sortTrackPoints(QList<TrackPoint> &points);
