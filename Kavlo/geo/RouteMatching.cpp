/*
 * Proposes positions for photos by placing their capture times on a time-sorted track. matchPhotos
 * merges the loaded tracks with the track made of already placed photos, filters the photos,
 * corrects each one's time for its zone and the shift, and asks positionAt for the place. All
 * comparisons are between instants, so photo times must be corrected before they meet track times.
 */
#include "geo/RouteMatching.h"

#include "model/Photo.h"

namespace {

qint64 localOffsetAt(const QDateTime &date, const QTimeZone &localZone)
{
    // The offset in force at that date, so summer and winter photos each get their own.
    return localZone.offsetFromUtc(date);
}

GeoPoint pointOf(const TrackPoint &point)
{
    return { point.lat, point.lon, point.alt };
}

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

QDateTime trueCaptureInstant(
    const QDateTime &date, std::optional<qint64> utcOffset, const QTimeZone &localZone)
{
    const qint64 local = localOffsetAt(date, localZone);
    // A date read as 10:00 at +2 h whose camera recorded +9 h moves by 7200 - 32400 = -25200 s,
    // seven hours earlier. Without a recorded offset it stays put.
    return date.addSecs(local - utcOffset.value_or(local));
}

QList<TrackPoint> buildPhotoTrack(
    const QList<std::shared_ptr<Photo>> &photos, const QTimeZone &localZone)
{
    QList<TrackPoint> track;
    for (const auto &photo : photos) {
        const auto &meta = photo->meta();
        if (!meta || !meta->lat || !meta->lon || !meta->date)
            continue;
        track.append({ trueCaptureInstant(*meta->date, meta->utcOffset, localZone), *meta->lat,
            *meta->lon, meta->altitude });
    }
    sortTrackPoints(track);
    return track;
}

std::optional<GeoPoint> positionAt(
    const QDateTime &time, const QList<TrackPoint> &points, double maxGap)
{
    if (points.isEmpty())
        return std::nullopt;
    const TrackPoint &first = points.first();
    // Before the first point nothing is extrapolated: its own position serves, if it is near
    // enough in time.
    if (time <= first.time) {
        if (secondsBetween(time, first.time) <= maxGap)
            return pointOf(first);
        return std::nullopt;
    }
    const TrackPoint &last = points.last();
    if (time >= last.time) {
        if (secondsBetween(last.time, time) <= maxGap)
            return pointOf(last);
        return std::nullopt;
    }
    // Finds the first point later than `time`. The returns above leave `time` strictly between the
    // ends, so that point exists and has one before it.
    qsizetype lo = 0;
    qsizetype hi = points.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (points[mid].time <= time)
            lo = mid + 1;
        else
            hi = mid;
    }
    const TrackPoint &b = points[lo];
    const TrackPoint &a = points[lo - 1];
    const double span = secondsBetween(a.time, b.time);
    const double dA = secondsBetween(a.time, time);
    const double dB = secondsBetween(time, b.time);
    // With a maxGap of 300 s, neighbours 600 s apart still interpolate; 150 s after the first, f
    // is 0.25.
    if (span <= 2 * maxGap) {
        const double f = span > 0 ? dA / span : 0;
        GeoPoint point { a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f, std::nullopt };
        // With one altitude missing, the other is taken unscaled.
        if (!a.alt)
            point.alt = b.alt;
        else if (!b.alt)
            point.alt = a.alt;
        else
            point.alt = *a.alt + (*b.alt - *a.alt) * f;
        return point;
    }
    // Neighbours this far apart leave at most one of them within maxGap.
    if (dA <= maxGap && dA <= dB)
        return pointOf(a);
    if (dB <= maxGap)
        return pointOf(b);
    return std::nullopt;
}

RouteState matchPhotos(const RouteInputs &inputs, const QTimeZone &localZone)
{
    RouteState state;
    if (inputs.usePhotoTrack)
        state.photoTrack = buildPhotoTrack(inputs.photos, localZone);
    for (const GPXTrack &track : inputs.tracks)
        state.points += track.points;
    state.points += state.photoTrack;
    // A single track alone is already sorted by time.
    if (!(state.photoTrack.isEmpty() && inputs.tracks.size() == 1))
        sortTrackPoints(state.points);

    // One placed photo does not make a route; two do.
    if (inputs.tracks.isEmpty() && state.photoTrack.size() < 2)
        return state;
    state.hasRoute = true;
    if (state.points.isEmpty())
        return state;

    const double maxGap = double(inputs.maxGapMin) * 60;
    // Narrowing to an empty selection means all photos.
    const bool narrowed = inputs.onlySelection && !inputs.stripSel.isEmpty();
    for (const auto &photo : inputs.photos) {
        if (narrowed && !inputs.stripSel.contains(photo->id()))
            continue;
        if (photo->offline())
            continue;
        const auto &meta = photo->meta();
        if (meta && meta->cameraGPS.value_or(false))
            continue;
        // Photos that feed the track are left out, or they would match themselves.
        if ((inputs.keepExisting || inputs.usePhotoTrack) && meta && meta->lat && meta->lon)
            continue;
        if (!meta || !meta->date)
            continue;
        const qint64 local = localOffsetAt(*meta->date, localZone);
        // A zone chosen in the sheet overrides the recorded offset.
        const qint64 offset
            = inputs.zone != kAutomaticZone ? inputs.zone : meta->utcOffset.value_or(local);
        const QDateTime time = meta->date->addSecs(inputs.shiftSec + (local - offset));
        if (const auto position = positionAt(time, state.points, maxGap))
            state.matches.append({ photo, *position });
    }
    return state;
}
