// The open map sheet: its state, the lists derived from it and the operations of its pieces.

#include "geo/GeoSheet.h"

#include "geo/GeoState.h"
#include "geo/PlaceNamer.h"
#include "geo/PlaceSuggestionSearch.h"
#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QString kStyleKey = QStringLiteral("geo.style");
const QString kFillPlaceKey = QStringLiteral("geo.fillPlace");
// Length of one degree of latitude. A degree of longitude is this times the cosine of the
// latitude.
constexpr double kMetresPerDegree = 111320.0;

// `one` is the whole text for a count of 1, while `many` is only what follows the number, so it
// brings its own leading space. Zero takes the `many` form.
QString countText(qsizetype n, const QString &one, const QString &many)
{
    return n == 1 ? one : QString::number(n) + many;
}

} // namespace

CoreState &GeoSheet::state() const
{
    return m_state;
}

GeoSheet::GeoSheet(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_timer([this](int ms, const std::function<void()> &action) {
        // With the sheet as context object, Qt drops the pending call if the sheet is destroyed
        // first.
        QTimer::singleShot(ms, this, action);
    })
{
    mapStyleIndex = int(Preferences::shared().integer(kStyleKey).value_or(0));
    fillPlace = Preferences::shared().boolValue(kFillPlaceKey).value_or(true);
    places = loadSavedPlaces();
    m_placeSearch = std::make_shared<NominatimPlaceSearch>();
    // Suggestions come from a service made for search-as-you-type.
    completer = new PlaceCompleter(std::make_shared<PlaceSuggestionSearch>(), this);
    connect(completer, &PlaceCompleter::resultsChanged, this, &GeoSheet::changed);
    // Several signals can arrive in one turn of the event loop. The flag lets the first queue a
    // recompute and the rest join it; update() lowers the flag again.
    const auto later = [this] {
        if (m_updateQueued)
            return;
        m_updateQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
    };
    connect(&m_state, &AppState::visibleChanged, this, later);
    connect(&m_state, &AppState::progressChanged, this, later);
    connect(&m_state, &AppState::selectionChanged, this, later);
    // Called directly rather than queued, so the derived lists are filled before a view can read
    // them.
    update();
}

QSize GeoSheet::sheetSize(std::optional<QSize> window, std::optional<QSize> screen)
{
    const QSize w = window.value_or(QSize(1440, 900));
    const QSize s = screen.value_or(w);
    // Without a window or screen the default 1440 × 900 gives min(1900, 1380, 1400) = 1380 wide
    // and min(1200, 830, 850) = 830 high. The minimum of 1120 × 760 is applied last, so it wins
    // even when the screen is smaller.
    return { std::max(1120, std::min(1900, std::min(s.width() - 60, w.width() - 40))),
        std::max(760, std::min(1200, std::min(s.height() - 70, w.height() - 50))) };
}

std::optional<GeoCoordinate> GeoSheet::photoCoordinate(const Photo &photo)
{
    const auto &meta = photo.meta();
    if (!meta || !meta->lat || !meta->lon)
        return std::nullopt;
    return GeoCoordinate { *meta->lat, *meta->lon };
}

bool GeoSheet::isLocked(const Photo &photo)
{
    // Missing metadata and an unknown GPS origin both count as not locked.
    return photo.meta() && photo.meta()->cameraGPS.value_or(false);
}

QString GeoSheet::dragText(const QList<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts.append(id.toString(QUuid::WithoutBraces).toUpper());
    return kDragPrefix + texts.join(u',');
}

QSet<QUuid> GeoSheet::droppedIDs(const QStringList &texts)
{
    QSet<QUuid> ids;
    for (const QString &text : texts) {
        if (!text.startsWith(kDragPrefix))
            continue;
        const QStringList pieces = text.mid(kDragPrefix.size()).split(u',', Qt::SkipEmptyParts);
        for (const QString &piece : pieces) {
            // Only the canonical 36-character form.
            if (piece.size() != 36)
                continue;
            // Text of the right length that is no identifier parses to a null id and is skipped.
            // The set also absorbs repeats within or between the dropped texts.
            const QUuid id = QUuid::fromString(piece);
            if (!id.isNull())
                ids.insert(id);
        }
    }
    return ids;
}

void GeoSheet::update()
{
    // Lowered first, so a signal that arrives during the recompute queues another one instead of
    // being lost.
    m_updateQueued = false;
    // Everything is built in a local value and moved into place at the end. Until then m_derived
    // holds the old lists, which is why helpers such as stripPhotos receive the new photo list as
    // an argument.
    Derived d;
    for (const auto &photo : m_state.visible()) {
        // Videos stay out of the sheet, and so out of every list derived below.
        if (!geoVideoExtensions().contains(FileKinds::lowerExtension(photo->url())))
            d.sheetPhotos.append(photo);
    }
    d.located = locatedItems(d.sheetPhotos);
    // Every sheet photo with a position and a date is part of the photo track, also those left
    // out of the matching (not selected, offline); the matching narrows the candidates itself.
    d.route = matchPhotos({ d.sheetPhotos, tracks, usePhotoTrack, zone, shiftSec, maxGapMin,
        keepExisting, onlySelection, stripSel });
    QList<GeoClusterItem> plannedItems;
    for (const RouteMatch &match : std::as_const(d.route.matches)) {
        d.planned.insert(match.photo->id());
        plannedItems.append({ match.photo, match.point.lat, match.point.lon });
    }
    // The cells scale with the visible region, so clusters split when zooming in and merge when
    // zooming out. Located and planned photos are grouped apart but with the same cells.
    const auto [cellHeight, cellWidth] = cellSize(region);
    d.locatedClusters = mapClusters(d.located, kMaxMapClusters, cellHeight, cellWidth);
    d.plannedClusters = mapClusters(plannedItems, kMaxMapClusters, cellHeight, cellWidth);
    for (const auto &photo : std::as_const(clusterPhotos))
        d.openCard.insert(photo->id());
    if (hoverID) {
        // The hovered photo may have left the sheet since; hoverID then stays set but no position
        // is marked.
        const auto hovered = std::find_if(d.sheetPhotos.cbegin(), d.sheetPhotos.cend(),
            [this](const auto &photo) { return photo->id() == *hoverID; });
        if (hovered != d.sheetPhotos.cend())
            d.hovered = photoCoordinate(**hovered);
    }
    // A line needs two points, so a photo track with one draws nothing.
    if (d.route.photoTrack.size() >= 2)
        d.photoTrackLine = trackCoordinates(d.route.photoTrack);
    for (const GPXTrack &track : std::as_const(tracks))
        d.trackLines.append(trackCoordinates(track.points));
    d.trackEnds = trackEnds(tracks);
    d.shown = stripPhotos(d.sheetPhotos);
    // The order matters: watchPhotos compares against the new m_derived, and the views read it as
    // soon as changed() is emitted.
    m_derived = std::move(d);
    watchPhotos();
    Q_EMIT changed();
}

void GeoSheet::watchPhotos()
{
    // A photo's metadata arriving changes what is located; one recompute per burst.
    if (m_watched == m_derived.sheetPhotos)
        return;
    // The old connections go first, because connecting a lambda again adds a second one and a
    // photo kept from the old list would then report twice. m_watched shares ownership, so these
    // pointers remain valid until they are disconnected.
    for (const auto &photo : std::as_const(m_watched))
        disconnect(photo.get(), &Photo::metaChanged, this, nullptr);
    m_watched = m_derived.sheetPhotos;
    for (const auto &photo : std::as_const(m_watched)) {
        connect(photo.get(), &Photo::metaChanged, this, [this] {
            // Uses the same flag as the constructor's signals, so metadata and state changes
            // arriving together lead to one recompute.
            if (m_updateQueued)
                return;
            m_updateQueued = true;
            QMetaObject::invokeMethod(
                this, [this] { update(); }, Qt::QueuedConnection);
        });
    }
}

void GeoSheet::setMapStyleIndex(int index)
{
    mapStyleIndex = index;
    Preferences::shared().setValue(kStyleKey, qint64(index));
    update();
}

void GeoSheet::setFillPlace(bool on)
{
    fillPlace = on;
    Preferences::shared().setValue(kFillPlaceKey, on);
    update();
}

// Offline photos may stay in stripSel but are left out here. The result follows the sheet's order,
// not the order of clicking.
QList<std::shared_ptr<Photo>> GeoSheet::selectedStripPhotos() const
{
    QList<std::shared_ptr<Photo>> photos;
    for (const auto &photo : m_derived.sheetPhotos) {
        if (stripSel.contains(photo->id()) && !photo->offline())
            photos.append(photo);
    }
    return photos;
}

std::shared_ptr<Photo> GeoSheet::activePhoto() const
{
    if (!activeID)
        return nullptr;
    // Searches the current sheet, so the result is null when the active photo is no longer in it,
    // even though activeID is still set.
    for (const auto &photo : m_derived.sheetPhotos) {
        if (photo->id() == *activeID)
            return photo;
    }
    return nullptr;
}

QList<std::shared_ptr<Photo>> GeoSheet::routeCandidates(
    const QList<std::shared_ptr<Photo>> &photos) const
{
    // With nothing selected the restriction is ignored, so the route considers all online photos
    // instead of none.
    const bool onlySelected = onlySelection && !stripSel.isEmpty();
    QList<std::shared_ptr<Photo>> candidates;
    for (const auto &photo : photos) {
        if ((!onlySelected || stripSel.contains(photo->id())) && !photo->offline())
            candidates.append(photo);
    }
    return candidates;
}

QList<std::shared_ptr<Photo>> GeoSheet::stripPhotos(
    const QList<std::shared_ptr<Photo>> &photos) const
{
    QList<std::shared_ptr<Photo>> shown;
    for (const auto &photo : photos) {
        const auto at = photoCoordinate(*photo);
        bool keep = false;
        switch (stripFilter) {
        case StripFilter::all:
            keep = true;
            break;
        case StripFilter::without:
            keep = !at;
            break;
        case StripFilter::with:
            keep = at.has_value();
            break;
        case StripFilter::inView:
            // Half the span on each side of the centre, edges included: centre 40 with a span of 2
            // keeps latitudes 39 to 41. Before the map has reported a region, a position alone is
            // enough.
            keep = at
                && (!region
                    || (std::fabs(at->lat - region->centerLat) <= 0.5 * region->latSpan
                        && std::fabs(at->lon - region->centerLon) <= 0.5 * region->lonSpan));
            break;
        }
        if (keep)
            shown.append(photo);
    }
    return shown;
}

void GeoSheet::sheetAppeared()
{
    const QSet<QUuid> selection = m_state.selection();
    const auto current = m_state.current();
    // Two or more photos selected in the main window carry over as they are and also restrict the
    // route to them. Otherwise the current photo, if there is one, becomes the strip selection.
    if (selection.size() >= 2)
        stripSel = selection;
    else if (current)
        stripSel = { current->id() };
    activeID = current ? std::optional<QUuid>(current->id()) : std::nullopt;
    onlySelection = selection.size() >= 2;
    update();
    // The sheet may be gone by the time the metadata has been read, so the callback holds only a
    // weak pointer.
    const QPointer<GeoSheet> weak(this);
    m_state.loadMetadata(m_state.visible(), false, [weak] {
        if (!weak)
            return;
        weak->loading = false;
        // Recomputed before framing, because frameAll takes its photos from the derived sheet
        // list.
        weak->update();
        weak->frameAll(false);
    });
}

void GeoSheet::frameAll(bool animated)
{
    const GeoRegion target = frameAllRegion(m_derived.sheetPhotos, tracks);
    // Set without waiting for the map to report back, so the clusters are already cut for the
    // region about to be shown.
    region = target;
    update();
    cameraToRegion(target, animated);
}

void GeoSheet::cameraToPoint(double lat, double lon, double metres, bool animated)
{
    // 600 metres span 600 / 111320 ≈ 0.0054 degrees of latitude. At latitude 60, where the cosine
    // is 0.5, the longitude span doubles to about 0.0108 to cover the same ground.
    const double latSpan = metres / kMetresPerDegree;
    // The lower bound keeps the division below finite at the poles, where the cosine reaches zero.
    const double cosLat = std::max(std::cos(lat * std::numbers::pi / 180.0), 1e-6);
    cameraToRegion({ lat, lon, latSpan, latSpan / cosLat }, animated);
}

void GeoSheet::cameraToRegion(const GeoRegion &target, bool animated)
{
    // Only records and announces the request. `region`, which the clusters and the in-view filter
    // depend on, is left to the caller or to cameraChanged.
    position = target;
    Q_EMIT cameraRequested(target, animated);
}

void GeoSheet::cameraChanged(const GeoRegion &shown)
{
    region = shown;
    saveLastRegion(shown);
    // Both the cluster cells and the in-view filter depend on the region, so each finished
    // movement needs a recompute.
    update();
}

void GeoSheet::mapTapped(std::optional<GeoCoordinate> coordinate)
{
    if ((!picking && !syncing) || !coordinate)
        return;
    // A local copy that handleMapTap switches off. Each callback copies its flag back before doing
    // its work, because adjustClock and setPicked can emit changed() and the views must not still
    // see the mode waiting.
    TapModes modes { syncing, picking };
    handleMapTap(
        modes, m_derived.route.points, *coordinate,
        [this, &modes](const QList<TrackPoint> &points, GeoCoordinate at) {
            syncing = modes.syncing;
            adjustClock(points, at);
        },
        [this, &modes](GeoCoordinate at) {
            picking = modes.picking;
            setPicked(at.lat, at.lon);
        });
    // adjustClock returns without a recompute when no photo is active, so this call makes sure the
    // views learn that the mode ended.
    update();
}

bool GeoSheet::dropOnMap(const QStringList &texts, std::optional<GeoCoordinate> coordinate)
{
    if (!coordinate)
        return false;
    const QSet<QUuid> ids = droppedIDs(texts);
    QList<std::shared_ptr<Photo>> photos;
    // The ids are matched against the current sheet, so unknown ones are ignored, and offline
    // photos are passed over.
    for (const auto &photo : std::as_const(m_derived.sheetPhotos)) {
        if (ids.contains(photo->id()) && !photo->offline())
            photos.append(photo);
    }
    // Refuses the drop while another operation shows progress; the caller learns from the result
    // that nothing was placed.
    if (photos.isEmpty() || m_state.progress())
        return false;
    placePhotos(photos, coordinate->lat, coordinate->lon);
    return true;
}

void GeoSheet::setDropTargeted(bool targeted)
{
    // Repeated calls with the same value during a drag cause no repaint. No derived list depends
    // on this flag, so changed() is enough without update().
    if (dropTargeted == targeted)
        return;
    dropTargeted = targeted;
    Q_EMIT changed();
}

std::optional<QString> GeoSheet::hintText() const
{
    // Tested in the same order as handleMapTap, so the hint names the mode that the next click
    // will serve.
    if (syncing) {
        const auto active = activePhoto();
        return QStringLiteral("Haz clic en la ruta, en el punto donde se hizo «")
            + (active ? active->name() : QStringLiteral("la imagen"))
            + QStringLiteral("» · Esc para cancelar");
    }
    if (picking)
        return QStringLiteral(
            "Haz clic en el mapa donde se hicieron las imágenes · Esc para cancelar");
    if (dropTargeted)
        return QStringLiteral("Suelta para situar las imágenes aquí");
    return std::nullopt;
}

void GeoSheet::openCluster(const GeoCluster &cluster)
{
    clusterPhotos = cluster.photos;
    update();
}

void GeoSheet::pickInCluster(const std::shared_ptr<Photo> &photo)
{
    stripSel = { photo->id() };
    // The "without" filter would hide a photo that has a position. The switch comes before
    // setActive, whose update() rebuilds the strip from the filter and only then asks it to
    // scroll.
    if (stripFilter == StripFilter::without)
        stripFilter = StripFilter::with;
    setActive(photo->id());
}

void GeoSheet::selectClusterInStrip()
{
    stripSel.clear();
    for (const auto &photo : std::as_const(clusterPhotos))
        stripSel.insert(photo->id());
    if (stripFilter == StripFilter::without)
        stripFilter = StripFilter::with;
    setActive(
        clusterPhotos.isEmpty() ? std::nullopt : std::optional<QUuid>(clusterPhotos.first()->id()));
}

void GeoSheet::zoomToPhotos(const QList<std::shared_ptr<Photo>> &photos)
{
    QList<GeoCoordinate> coordinates;
    for (const auto &photo : photos) {
        if (const auto at = photoCoordinate(*photo))
            coordinates.append(*at);
    }
    // Photos without a position are skipped; if none has one, the camera stays where it is.
    if (const auto fitted = fitRegion(coordinates))
        cameraToRegion(*fitted, true);
}

void GeoSheet::closeCluster()
{
    clusterPhotos.clear();
    update();
}

void GeoSheet::setPicked(double lat, double lon)
{
    picked = GeoCoordinate { lat, lon };
    // No name means the lookup is still pending. namePicked later stores a text, which is empty if
    // no place was found.
    pickedName.reset();
    naming = false;
    tab = GeoTab::place;
    update();
    // Must follow the assignment of `picked`, since the answer is accepted only if it still
    // matches that point.
    namePicked(lat, lon);
}

void GeoSheet::placePhotos(const QList<std::shared_ptr<Photo>> &photos, double lat, double lon)
{
    QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> plan;
    // Placing by hand gives no altitude, so none is passed on.
    for (const auto &photo : photos)
        plan.append({ photo, GeoPoint { lat, lon, std::nullopt } });
    if (!plan.isEmpty())
        applyPlan(plan, fillPlace);
}

void GeoSheet::setStripFilter(StripFilter filter)
{
    stripFilter = filter;
    update();
}

void GeoSheet::selectShown()
{
    stripSel.clear();
    for (const auto &photo : std::as_const(m_derived.shown)) {
        // Offline photos are not selected, yet the first one shown becomes active even if it is
        // offline.
        if (!photo->offline())
            stripSel.insert(photo->id());
    }
    setActive(m_derived.shown.isEmpty() ? std::nullopt
                                        : std::optional<QUuid>(m_derived.shown.first()->id()));
}

void GeoSheet::clearStripSelection()
{
    stripSel.clear();
    setActive(std::nullopt);
}

void GeoSheet::stripClick(const std::shared_ptr<Photo> &photo, Qt::KeyboardModifiers modifiers)
{
    const QUuid id = photo->id();
    if (modifiers & Qt::ControlModifier) {
        // remove returns false when the id was not there, which makes this a toggle. The clicked
        // photo becomes active even when the click deselected it.
        if (!stripSel.remove(id))
            stripSel.insert(id);
        setActive(id);
        return;
    }
    // Adds the range between the active and the clicked photo, in either direction, to the current
    // selection: with index 5 active, a click on 2 adds 2 to 5. The clicked photo becomes the
    // anchor of the next range.
    if ((modifiers & Qt::ShiftModifier) && activeID) {
        const auto &shown = m_derived.shown;
        const auto anchor = std::find_if(
            shown.cbegin(), shown.cend(), [this](const auto &p) { return p->id() == *activeID; });
        const qsizetype b = shown.indexOf(photo);
        // If the filter now hides the active photo there is no anchor, and the click falls through
        // to a plain selection.
        if (anchor != shown.cend() && b >= 0) {
            const qsizetype a = anchor - shown.cbegin();
            for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i)
                stripSel.insert(shown[i]->id());
            setActive(id);
            return;
        }
    }
    stripSel = { id };
    setActive(id);
}

void GeoSheet::setActive(const std::optional<QUuid> &id)
{
    // Compared before activeID is overwritten. The scroll request follows update(), so the strip's
    // list is already rebuilt when it arrives.
    const bool moved = activeID != id;
    activeID = id;
    update();
    if (moved && id)
        Q_EMIT scrollToActiveRequested(*id);
}

void GeoSheet::stripHover(const std::shared_ptr<Photo> &photo, bool inside)
{
    const auto before = hoverID;
    // Leaving clears the hover only if it still belongs to this photo: when the next cell's enter
    // comes before this cell's leave, the newer hover must survive.
    if (inside)
        hoverID = photoCoordinate(*photo) ? std::optional<QUuid>(photo->id()) : std::nullopt;
    else if (hoverID == photo->id())
        hoverID.reset();
    if (hoverID != before)
        update();
}

QString GeoSheet::stripDragPayload(const std::shared_ptr<Photo> &photo) const
{
    // Dragging a selected photo takes the whole selection along; an unselected one travels alone
    // and the selection stays as it was.
    if (stripSel.contains(photo->id()))
        return dragText(stripSel.values());
    return dragText({ photo->id() });
}

void GeoSheet::locatePhoto(const std::shared_ptr<Photo> &photo, double lat, double lon)
{
    cameraToPoint(lat, lon, 600, true);
    clusterPhotos = { photo };
    // Needed for the opened cluster card, since moving the camera does not recompute the derived
    // lists.
    update();
}

void GeoSheet::showNotice(const QString &text, bool failure)
{
    notice = text;
    noticeIsFailure = failure;
    Q_EMIT changed();
    const QPointer<GeoSheet> weak(this);
    m_timer(kNoticeMs, [weak, text] {
        // A newer notice with another text must not be cleared by the timer of the one it
        // replaced.
        if (weak && weak->notice == text) {
            weak->notice.reset();
            Q_EMIT weak->changed();
        }
    });
}

void GeoSheet::applyPlan(const QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> &plan, bool fill)
{
    const QPointer<GeoSheet> weak(this);
    m_state.geo().applyGeo(
        plan, fill, [weak](const std::optional<GeoUndo> &step, const QString &message) {
            if (!weak)
                return; // the sheet closed meanwhile: the files are written all the same
            if (step) {
                weak->undos.append(*step);
                // The 21st step pushes out the oldest, which can then no longer be undone from
                // here.
                if (weak->undos.size() > kMaxUndos)
                    weak->undos.removeFirst();
                // Photos just placed disappear from a strip that lists those without a position.
                // Deselecting them keeps the next placement from moving photos the user no longer
                // sees there.
                if (weak->stripFilter == StripFilter::without) {
                    for (const GeoUndo::Item &item : step->items)
                        weak->stripSel.remove(item.photo->id());
                }
                weak->update();
            }
            weak->showNotice(message, step && step->failed > 0);
        });
}

void GeoSheet::undoLast()
{
    if (undos.isEmpty())
        return;
    const QPointer<GeoSheet> weak(this);
    // The step stays in the list while the undo runs and is removed only once it is reported as
    // done.
    m_state.geo().undoGeo(undos.last(), [weak](bool undone, const QString &message) {
        if (!weak)
            return;
        // A step that could not be undone (another operation was running) stays on offer.
        if (undone && !weak->undos.isEmpty()) {
            weak->undos.removeLast();
            weak->update();
        }
        weak->showNotice(message, !undone);
    });
}

void GeoSheet::selectStripInMain()
{
    selectInMainWindow(selectedStripPhotos());
}

void GeoSheet::selectInMainWindow(const QList<std::shared_ptr<Photo>> &photos)
{
    // An empty list leaves the main window's selection alone and keeps the sheet open.
    if (photos.isEmpty())
        return;
    QSet<QUuid> ids;
    for (const auto &photo : photos)
        ids.insert(photo->id());
    m_state.setSelection(ids);
    const qsizetype index = m_state.visible().indexOf(photos.first());
    // The first photo may have left the visible list; the current index then stays as it was.
    if (index >= 0)
        m_state.setCurrentIndex(int(index));
    if (dismiss)
        dismiss();
}

void GeoSheet::closeOrCancel()
{
    // While a mode waits or suggestions are showing, the first call only cancels those; the sheet
    // closes on the next one.
    if (picking || syncing || !completer->results().isEmpty()) {
        picking = false;
        syncing = false;
        completer->cancel();
        update();
        return;
    }
    if (dismiss)
        dismiss();
}

void GeoSheet::adjustClock(const QList<TrackPoint> &points, GeoCoordinate clicked)
{
    const auto photo = activePhoto();
    if (!photo)
        return;
    if (points.isEmpty()) {
        showNotice(QStringLiteral("No hay ninguna ruta cargada"), true);
        return;
    }
    // Degrees of longitude shrink with the cosine of the latitude: at 60 degrees, 0.02 of
    // longitude counts as 0.01. Squared distances are enough, as they are only compared with each
    // other.
    const double k = std::cos(std::numbers::pi * clicked.lat / 180.0);
    const auto measure = [&](const TrackPoint &p) {
        const double dx = (p.lon - clicked.lon) * k;
        const double dy = p.lat - clicked.lat;
        return dx * dx + dy * dy;
    };
    const TrackPoint *nearest = &points.first();
    double best = measure(*nearest);
    for (const TrackPoint &point : points) {
        const double m = measure(point);
        // The strict comparison keeps the first of equally near points, so where a route passes
        // the same spot twice, the earlier entry in the list wins.
        if (m < best) {
            best = m;
            nearest = &point;
        }
    }
    const auto &meta = photo->meta();
    if (!meta || !meta->date) {
        showNotice(QStringLiteral("Esa imagen no tiene hora"), true);
        return;
    }
    // An explicit zone overrides the offset in the photo's metadata. With the automatic choice and
    // no such offset, none is passed on to trueCaptureInstant.
    const std::optional<qint64> offset = zone == kAutomaticZone
        ? (meta->utcOffset ? std::optional<qint64>(*meta->utcOffset) : std::nullopt)
        : std::optional<qint64>(zone);
    const QDateTime instant = trueCaptureInstant(*meta->date, offset);
    // Route time minus photo time, in whole seconds: a photo at 10:00:00 matched to a point at
    // 10:01:30 gives +90. The instant does not include the current shiftSec, so the result
    // replaces the old shift instead of adding to it.
    const double shift = std::round(double(instant.msecsTo(nearest->time)) / 1000.0);
    if (std::fabs(shift) > kMaxClockShift) {
        showNotice(
            QStringLiteral(
                "La diferencia sale de más de un día: revisa la zona horaria o elige otra imagen"),
            true);
        return;
    }
    shiftSec = qint64(shift);
    update();
    showNotice(QStringLiteral("Reloj de la cámara ajustado: ") + shiftLabel(shiftSec));
}

void GeoSheet::namePicked(double lat, double lon)
{
    BackgroundTask::run(
        this, BackgroundTask::utility(),
        [lat, lon] { return PlaceNamer::shared().name(lat, lon, false); },
        [this, lat, lon](const std::optional<PlaceName> &place) {
            // Drops an answer for a point that has since been cleared or moved, so a slow lookup
            // cannot name the wrong place.
            if (!picked || std::fabs(picked->lat - lat) >= 1e-9
                || std::fabs(picked->lon - lon) >= 1e-9)
                return;
            const QString joined
                = place ? joinPlaceParts({ place->sublocation, place->city }) : QString();
            pickedName = joined;
            update();
        });
}

QString GeoSheet::undoLabel() const
{
    return undos.size() <= 1 ? QStringLiteral("Deshacer")
                             : QStringLiteral("Deshacer (%1 pasos)").arg(undos.size());
}

QString GeoSheet::undoHelp() const
{
    // Counts only the latest step, because undoLast reverts one step at a time.
    const qsizetype n = undos.isEmpty() ? 0 : undos.last().items.size();
    return QStringLiteral("Deja las últimas situadas como estaban (")
        + countText(n, QStringLiteral("1 imagen"), QStringLiteral(" imágenes")) + u')';
}

QString GeoSheet::selectionCountText() const
{
    if (stripSel.isEmpty())
        return QStringLiteral("Ninguna seleccionada");
    return countText(
        stripSel.size(), QStringLiteral("1 seleccionada"), QStringLiteral(" seleccionadas"));
}

QString GeoSheet::emptyStripMessage() const
{
    switch (stripFilter) {
    case StripFilter::all:
        return QStringLiteral("No hay imágenes en esta carpeta.");
    case StripFilter::without:
        return QStringLiteral("Todas las imágenes tienen ubicación.");
    case StripFilter::with:
        return QStringLiteral("Ninguna imagen tiene ubicación todavía.");
    case StripFilter::inView:
        return QStringLiteral("No hay imágenes situadas en la zona del mapa que estás viendo.");
    }
    return {};
}

QStringList GeoSheet::filterTitles() const
{
    const qsizetype total = m_derived.sheetPhotos.size();
    // Located items are drawn from the sheet's photos, at most one per photo, so the difference
    // below cannot be negative.
    const qsizetype located = m_derived.located.size();
    // This order differs from that of StripFilter, which starts with `all`, so an index into these
    // titles cannot be cast to the enum.
    return { QStringLiteral("Sin ubicación (%1)").arg(total - located),
        QStringLiteral("Con ubicación (%1)").arg(located), QStringLiteral("En el mapa"),
        QStringLiteral("Todas (%1)").arg(total) };
}
