#pragma once

#include "marks/GeoXMP.h"
#include "geo/TrackPoint.h"

#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <limits>
#include <memory>
#include <optional>

class Photo;

// The zone value that means "each photo's own recorded offset".
inline constexpr qint64 kAutomaticZone = std::numeric_limits<qint64>::min();

// What the route matching reads of the map sheet.
struct RouteInputs
{
    QList<std::shared_ptr<Photo>> photos;
    QList<GPXTrack> tracks;
    bool usePhotoTrack = false;
    qint64 zone = kAutomaticZone;
    qint64 shiftSec = 0;
    qint64 maxGapMin = 5;
    bool keepExisting = true;
    bool onlySelection = false;
    QSet<QUuid> stripSel;
};

struct RouteMatch
{
    std::shared_ptr<Photo> photo;
    GeoPoint point;
};

struct RouteState
{
    QList<TrackPoint> photoTrack;
    QList<TrackPoint> points;
    QList<RouteMatch> matches;
    bool hasRoute = false;
};

// The instant a camera's wall clock meant: `date` was read as wall-clock time in `localZone`,
// `utcOffset` is the offset the camera recorded (none: the local zone's own).
QDateTime trueCaptureInstant(const QDateTime &date, std::optional<qint64> utcOffset,
    const QTimeZone &localZone = QTimeZone::systemTimeZone());

// The photos that have a position and a date, as a track sorted by time.
QList<TrackPoint> buildPhotoTrack(const QList<std::shared_ptr<Photo>> &photos,
    const QTimeZone &localZone = QTimeZone::systemTimeZone());

// The track position at `time`: interpolated between neighbours at most 2 × maxGap apart,
// else the nearer neighbour within maxGap; nothing further away.
std::optional<GeoPoint> positionAt(
    const QDateTime &time, const QList<TrackPoint> &points, double maxGap);

// Proposes a position for each photo of the sheet from the loaded tracks and, when asked, the
// photos that already have one.
RouteState matchPhotos(
    const RouteInputs &inputs, const QTimeZone &localZone = QTimeZone::systemTimeZone());
