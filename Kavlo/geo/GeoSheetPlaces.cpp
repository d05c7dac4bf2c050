// The map sheet's place search, placing by hand, saved places and route tab.

#include "geo/GeoSheet.h"

#include "geo/GPXParser.h"
#include "geo/TypedCoordinate.h"
#include "marks/IPTCData.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"

#include <QPointer>

// The completer is handed the member because `service` is empty after the move. Both then share
// one service: the completer for suggestions, runPlaceSearch for the full search.
void GeoSheet::setPlaceSearch(std::shared_ptr<PlaceSearchService> service)
{
    m_placeSearch = std::move(service);
    completer->setService(m_placeSearch);
}

void GeoSheet::searchTextChanged(const QString &text)
{
    search = text;
    completer->update(text, region);
    update();
}

void GeoSheet::clearSearch()
{
    search.clear();
    completer->cancel();
    update();
}

// The completer is asked again through searchTextChanged, since the field's text changes to the
// title. The `finish` step of runPlaceSearch cancels that update once the place arrives.
void GeoSheet::chooseSuggestion(const PlaceSuggestion &suggestion)
{
    const PlaceSuggestion chosen = suggestion; // it may be one of the results emptied here
    completer->cancel();
    searchTextChanged(chosen.title);
    runPlaceSearch({ chosen.title, region, chosen.place }, chosen.title);
}

// Tries the cheapest reading of the text first: a typed coordinate, then the first suggestion on
// show, and only then a search by text. Blank text does nothing.
void GeoSheet::submitSearch()
{
    const QString text = trimmingSpaces(search);
    if (text.isEmpty())
        return;
    // A coordinate is picked at once, without asking the service, so the pending suggestions are
    // cancelled here rather than by an answer.
    if (const auto coordinate = parseTypedCoordinate(text)) {
        completer->cancel();
        setPicked(coordinate->lat, coordinate->lon);
        cameraToPoint(coordinate->lat, coordinate->lon, 900, true);
        return;
    }
    if (!completer->results().isEmpty()) {
        chooseSuggestion(completer->results().first());
        return;
    }
    // No known place is passed, which makes runPlaceSearch ask the service.
    runPlaceSearch({ text, region, std::nullopt }, text);
}

// Both routes, a place already known and one asked of the service, end in the same `finish`, so
// the picked place, the tab and the camera are set in one spot. `label` is what the user sees in
// the notices and the name used when the place has none.
void GeoSheet::runPlaceSearch(const PlaceRequest &request, const QString &label)
{
    searching = true;
    update();
    // The answer comes later, when the sheet may have been destroyed or closed. The weak pointer
    // covers the first case and `m_closed` the second, and either one drops the answer.
    const QPointer<GeoSheet> weak(this);
    const auto finish = [weak, label](const PlaceSearchService::Answer &answer) {
        if (!weak || weak->m_closed)
            return;
        GeoSheet &sheet = *weak;
        sheet.searching = false;
        sheet.completer->cancel();
        if (!answer || answer->isEmpty()) {
            sheet.update();
            // A search that could not be made says why; only an answer without places is
            // "not found". Neither is a result: both carry the warning, never the check.
            if (answer || answer.why.isEmpty())
                sheet.showNotice(
                    QStringLiteral("No se ha encontrado «") + label + QStringLiteral("»"), true);
            else
                sheet.showNotice(QStringLiteral("No se ha podido buscar «") + label
                        + QStringLiteral("»: ") + answer.why,
                    true);
            return;
        }
        // Only the first place counts; further ones in the answer are ignored.
        PlaceItem place = answer->first();
        if (place.name.isEmpty())
            place.name = label;
        sheet.picked = place.coordinate;
        sheet.pickedName = place.name;
        sheet.naming = false;
        sheet.tab = GeoTab::place;
        sheet.update();
        sheet.cameraToPoint(place.coordinate.lat, place.coordinate.lon, 900, true);
    };
    if (request.known) {
        // A chosen suggestion already knows its place: nothing is asked, the answer still
        // arrives later, as a search's would.
        const PlaceItem known = *request.known;
        // The place is copied because `request` is a reference that may be gone when the queued
        // call runs. With `this` as context, Qt drops the call if the sheet is destroyed first.
        QMetaObject::invokeMethod(
            this, [finish, known] { finish(QList<PlaceItem> { known }); }, Qt::QueuedConnection);
        return;
    }
    m_placeSearch->search(request.query, request.region, 1, this, finish);
}

// Picking by hand and syncing exclude each other: this turns syncing off, and toggleSync turns
// picking off.
void GeoSheet::togglePicking()
{
    picking = !picking;
    syncing = false;
    update();
}

void GeoSheet::startNaming()
{
    newPlaceName = pickedName.value_or(QString());
    naming = true;
    update();
}

// Needs a picked point and a name that is not blank. Each save gets a fresh id, so saving the same
// name twice gives two entries that removePlace can tell apart.
void GeoSheet::savePlace()
{
    if (!picked)
        return;
    const QString name = trimmingSpaces(newPlaceName);
    if (name.isEmpty())
        return;
    places.append({ QUuid::createUuid(), name, picked->lat, picked->lon });
    saveSavedPlaces(places);
    pickedName = name;
    naming = false;
    update();
    showNotice(QStringLiteral("«") + name + QStringLiteral("» guardado en Lugares"));
}

// Leaves locked photos out and keeps the order of the selection.
QList<std::shared_ptr<Photo>> GeoSheet::movableSelected() const
{
    QList<std::shared_ptr<Photo>> movable;
    for (const auto &photo : selectedStripPhotos()) {
        if (!isLocked(*photo))
            movable.append(photo);
    }
    return movable;
}

void GeoSheet::selectPlace(const SavedPlace &place)
{
    picked = GeoCoordinate { place.lat, place.lon };
    pickedName = place.name;
    naming = false;
    update();
    cameraToPoint(place.lat, place.lon, 700, true);
}

void GeoSheet::removePlace(const QUuid &id)
{
    places.removeIf([&](const SavedPlace &place) { return place.id == id; });
    saveSavedPlaces(places);
    update();
}

void GeoSheet::openSpot(const GeoCluster &spot)
{
    openCluster(spot);
    zoomToPhotos(spot.photos);
}

QList<GeoCluster> GeoSheet::spots() const
{
    return spotClusters(m_derived.located, kMaxSpots);
}

// Runs on the background task started by loadTracks, so it must not touch the sheet's state. A
// file that yields no track is skipped, and an empty result is what loadTracks reports as a
// failure.
QList<GPXTrack> GeoSheet::readTrackFiles(const QStringList &paths)
{
    QList<GPXTrack> tracks;
    for (const QString &path : paths) {
        if (auto track = GPXParser::readTrackFile(path))
            tracks.append(std::move(*track));
    }
    return tracks;
}

// The files are read in the background and the second function takes the result back into the
// sheet. `readingGPX` stays on between the two.
void GeoSheet::loadTracks(const QStringList &paths)
{
    readingGPX = true;
    update();
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(), [paths] { return readTrackFiles(paths); },
        [this](const QList<GPXTrack> &loaded) {
            if (m_closed)
                return;
            readingGPX = false;
            if (loaded.isEmpty()) {
                update();
                showNotice(QStringLiteral("Ese archivo no tiene puntos con hora"), true);
                return;
            }
            // New tracks are added to those already loaded, not put in their place.
            tracks += loaded;
            tab = GeoTab::route;
            update();
            frameAll(true);
            showNotice(loadedNotice(loaded));
        });
}

// A single cut file gets a message of its own; otherwise the points are added up and the cut
// tracks listed after the total. Two tracks of 120 and 30 points, the second named B and cut, give
// "2 rutas cargadas: 150 puntos. «B» se corta: solo se han leído 30 puntos".
QString GeoSheet::loadedNotice(const QList<GPXTrack> &loaded)
{
    const auto readText = [](qsizetype points) {
        return points == 1 ? QStringLiteral("solo se ha leído 1 punto")
                           : QStringLiteral("solo se han leído %1 puntos").arg(points);
    };
    if (loaded.size() == 1 && loaded.first().incomplete) {
        return QStringLiteral("Ruta incompleta: el archivo se corta y ")
            + readText(loaded.first().points.size());
    }
    qsizetype points = 0;
    QStringList cut;
    for (const GPXTrack &track : loaded) {
        points += track.points.size();
        // Both texts go in one `arg` call, so a "%2" inside a track's name is not taken for a
        // placeholder.
        if (track.incomplete)
            cut.append(
                QStringLiteral("«%1» se corta: %2").arg(track.name, readText(track.points.size())));
    }
    const QString counted = QString::number(points) + QStringLiteral(" puntos");
    QString notice = loaded.size() == 1
        ? QString(QStringLiteral("Ruta cargada: ") + counted)
        : QString(QString::number(loaded.size()) + QStringLiteral(" rutas cargadas: ") + counted);
    if (!cut.isEmpty())
        notice += QStringLiteral(". ") + cut.join(QStringLiteral("; "));
    return notice;
}

void GeoSheet::removeTrack(const QUuid &id)
{
    tracks.removeIf([&](const GPXTrack &track) { return track.id == id; });
    update();
}

void GeoSheet::shiftBy(qint64 seconds)
{
    shiftSec += seconds;
    update();
}

// shiftBy has no limit, so the shift can already lie outside the stepper's range; a step is then
// allowed only if it brings the shift closer to zero. With a range of 100 and a shift of 150, a
// step of -10 gives 140 and passes, while +10 gives 160 and is refused.
bool GeoSheet::canStepShift(qint64 seconds) const
{
    const qint64 next = shiftSec + seconds;
    return std::abs(next) <= kStepperRange || std::abs(next) < std::abs(shiftSec);
}

void GeoSheet::stepShift(qint64 seconds)
{
    if (!canStepShift(seconds))
        return;
    shiftBy(seconds);
}

void GeoSheet::resetShift()
{
    shiftSec = 0;
    update();
}

void GeoSheet::toggleSync()
{
    syncing = !syncing;
    picking = false;
    update();
}

// Places the matched photos at the points last derived for the route, through the same applyPlan
// step and with the sheet's `fillPlace` choice.
void GeoSheet::applyRoute()
{
    const QList<RouteMatch> &matches = m_derived.route.matches;
    if (matches.isEmpty())
        return;
    QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> plan;
    for (const RouteMatch &match : matches)
        plan.append({ match.photo, match.point });
    applyPlan(plan, fillPlace);
}

// Gives one entry per dated candidate: its instant with the shift added, and whether the route
// matched it. Undated photos are left out, so the list can be shorter than the candidates.
QList<std::pair<QDateTime, bool>> GeoSheet::timelineImages() const
{
    QSet<const Photo *> onRoute;
    for (const RouteMatch &match : m_derived.route.matches)
        onRoute.insert(match.photo.get());
    QList<std::pair<QDateTime, bool>> images;
    for (const auto &photo : routeCandidates(m_derived.sheetPhotos)) {
        const auto &meta = photo->meta();
        if (!meta || !meta->date)
            continue;
        // In automatic mode each photo uses its own offset, or none when its metadata lacks one. A
        // zone chosen by hand overrides the offset of every photo.
        const std::optional<qint64> offset = zone == kAutomaticZone
            ? (meta->utcOffset ? std::optional<qint64>(*meta->utcOffset) : std::nullopt)
            : std::optional<qint64>(zone);
        images.append({ trueCaptureInstant(*meta->date, offset).addSecs(shiftSec),
            onRoute.contains(photo.get()) });
    }
    return images;
}

// Reads the metadata without a check, so `located` must hold only photos that have it.
qsizetype GeoSheet::photosWithPositionAndDate() const
{
    qsizetype n = 0;
    for (const GeoClusterItem &item : m_derived.located)
        n += item.photo->meta()->date.has_value();
    return n;
}
