#pragma once

#include "geo/GeoCoordinate.h"
#include "geo/GeoUndo.h"
#include "geo/PlaceCompleter.h"
#include "geo/PlaceSearch.h"
#include "geo/RouteMatching.h"
#include "geo/SavedPlace.h"
#include "geo/TrackPoint.h"
#include "platform/maps/MapProjection.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AppState;
class CoreState;
class Photo;

// The side panel's tabs.
enum class GeoTab { place, route, places };
// Which photos the strip lists.
enum class StripFilter { all, without, with, inView };

// Photos grouped under one map pin or one row of places.
struct GeoCluster
{
    QString id;
    GeoCoordinate coord;
    QList<std::shared_ptr<Photo>> photos;
};

// One photo at one position, as the clustering takes it.
struct GeoClusterItem
{
    std::shared_ptr<Photo> photo;
    double lat = 0;
    double lon = 0;
};

// The map sheet without its window: its state (the fields below, which last while the sheet is
// open; "geo.style" and "geo.fillPlace" are settings), the values derived from it (recomputed
// when the state or the photos change, not on every paint), and its operations. The widgets
// read the fields, call the operations and repaint on changed(). Main thread.
//
// The static part is the logic shared with the rest of the program: clustering, framing, the
// remembered region, the route's ends and segments, the clock and zone labels, and what a click
// on the map does.
class GeoSheet : public QObject
{
    Q_OBJECT

public:
    // A flag at one end of a loaded track.
    struct TrackEnd
    {
        QString id;
        QString title;
        GeoCoordinate coord;
        bool isStart = false;

        bool operator==(const TrackEnd &) const = default;
    };

    // The two modes that wait for one click on the map.
    struct TapModes
    {
        bool syncing = false;
        bool picking = false;
    };

    static constexpr int kMaxMapClusters = 350;
    static constexpr int kMaxSpots = 20;
    static const GeoRegion kDefaultRegion;

    // Map cells: a tenth of the region's latitude span by a twelfth of its longitude span
    // (12 × 20 degrees with no region), never under 0.00001 degrees.
    static std::pair<double, double> cellSize(const std::optional<GeoRegion> &region);
    static QString cellKey(double lat, double lon, double cellHeight, double cellWidth);
    static QList<GeoCluster> mapClusters(
        const QList<GeoClusterItem> &items, int maxCount, double cellHeight, double cellWidth);
    // Groups by the position rounded to two decimals.
    static QList<GeoCluster> spotClusters(const QList<GeoClusterItem> &items, int maxCount);
    // The located photos of a list as clustering items.
    static QList<GeoClusterItem> locatedItems(const QList<std::shared_ptr<Photo>> &photos);

    static std::optional<GeoRegion> fitRegion(const QList<GeoCoordinate> &coordinates);
    // A track's points to draw or frame: all of them under 8,000, else about 4,000 and the last.
    static QList<GeoCoordinate> trackCoordinates(const QList<TrackPoint> &points);
    static void saveLastRegion(const GeoRegion &region);
    static std::optional<GeoRegion> loadLastRegion();
    // What framing all shows: the located photos and the tracks, else the remembered region,
    // else the default one.
    static GeoRegion frameAllRegion(
        const QList<std::shared_ptr<Photo>> &photos, const QList<GPXTrack> &tracks);

    // Stretches of continuous recording: cut where neighbours are more than 600 s apart.
    static QList<std::pair<QDateTime, QDateTime>> routeSegments(const QList<TrackPoint> &points);
    static QList<TrackEnd> trackEnds(const QList<GPXTrack> &tracks);

    // "UTC+5:30", "UTC−5", or the automatic choice's text.
    static QString zoneLabel(qint64 zone);
    // The automatic zone, then every offset a camera is likely set to, ascending.
    static QList<qint64> zoneChoices();
    // "sin corrección", "+1 h 5 s", "−1 min 30 s".
    static QString shiftLabel(qint64 seconds);

    // A click on the map while a mode waits: the clock adjustment wins over picking a point;
    // the mode that acts is switched off first.
    static void handleMapTap(TapModes &modes, const QList<TrackPoint> &points,
        GeoCoordinate coordinate,
        const std::function<void(const QList<TrackPoint> &, GeoCoordinate)> &adjustClock,
        const std::function<void(GeoCoordinate)> &pickPoint);

    // ---- The open sheet ----------------------------------------------------------------------

    static constexpr int kMaxUndos = 20;
    static constexpr int kNoticeMs = 7000;
    static constexpr double kMaxClockShift = 86400;
    static inline const QString kDragPrefix = QStringLiteral("kavlo-geo:");

    // Lists from the state, in the order the sheet uses them.
    struct Derived
    {
        QList<std::shared_ptr<Photo>> sheetPhotos;
        QList<GeoClusterItem> located;
        RouteState route;
        QSet<QUuid> planned;
        QList<GeoCluster> locatedClusters;
        QList<GeoCluster> plannedClusters;
        QSet<QUuid> openCard;
        std::optional<GeoCoordinate> hovered;
        QList<GeoCoordinate> photoTrackLine;
        QList<QList<GeoCoordinate>> trackLines; // each loaded track, thinned
        QList<TrackEnd> trackEnds;
        QList<std::shared_ptr<Photo>> shown;
    };

    // Runs `action` after `ms` milliseconds (the notices' clock; tests give their own).
    using Timer = std::function<void(int ms, const std::function<void()> &action)>;

    explicit GeoSheet(AppState &state, QObject *parent = nullptr);

    // The sheet's content size from the main window's frame and its screen's available area.
    static QSize sheetSize(std::optional<QSize> window, std::optional<QSize> screen);
    static std::optional<GeoCoordinate> photoCoordinate(const Photo &photo);
    static bool isLocked(const Photo &photo);
    // "kavlo-geo:" and the identifiers, upper-case, joined by ",".
    static QString dragText(const QList<QUuid> &ids);
    // The identifiers of the dropped texts that carry the prefix; other texts and pieces skipped.
    static QSet<QUuid> droppedIDs(const QStringList &texts);

    CoreState &state() const;
    const Derived &derived() const { return m_derived; }
    // Recomputes the derived lists and tells the views; call after changing fields directly.
    void update();
    void setTimer(Timer timer) { m_timer = std::move(timer); }

    // The fields, as the views read them.
    std::function<void()> dismiss;
    std::optional<GeoRegion> position; // the camera asked for; none lets the map choose
    std::optional<GeoRegion> region; // what the map reported last
    int mapStyleIndex = 0;
    QList<std::shared_ptr<Photo>> clusterPhotos;
    bool dropTargeted = false;
    std::optional<QUuid> hoverID;
    GeoTab tab = GeoTab::place;
    bool fillPlace = true;
    PlaceCompleter *completer = nullptr; // the search field's suggestions
    QString search;
    bool searching = false;
    bool picking = false;
    std::optional<GeoCoordinate> picked;
    std::optional<QString> pickedName;
    QList<SavedPlace> places;
    bool naming = false;
    QString newPlaceName;
    QList<GPXTrack> tracks;
    bool readingGPX = false;
    bool usePhotoTrack = false;
    qint64 zone = kAutomaticZone;
    qint64 shiftSec = 0;
    qint64 maxGapMin = 5;
    bool keepExisting = true;
    bool onlySelection = false;
    bool syncing = false;
    StripFilter stripFilter = StripFilter::without;
    QSet<QUuid> stripSel;
    std::optional<QUuid> activeID;
    bool loading = true;
    QList<GeoUndo> undos;
    std::optional<QString> notice;
    // The notice tells of files that could not be written (shown with a warning, not a check).
    bool noticeIsFailure = false;
    QSize size;

    // Settings-bound fields: stored as they change.
    void setMapStyleIndex(int index);
    void setFillPlace(bool on);

    QList<std::shared_ptr<Photo>> selectedStripPhotos() const;
    std::shared_ptr<Photo> activePhoto() const;
    QList<std::shared_ptr<Photo>> routeCandidates(
        const QList<std::shared_ptr<Photo>> &photos) const;
    QList<std::shared_ptr<Photo>> stripPhotos(const QList<std::shared_ptr<Photo>> &photos) const;

    // Seeds the strip selection and the active photo from the main window, then reads the
    // missing metadata and frames everything.
    void sheetAppeared();
    void frameAll(bool animated);
    void cameraToPoint(double lat, double lon, double metres, bool animated);
    void cameraToRegion(const GeoRegion &region, bool animated);
    // The map's movement ended on `shown`: kept and remembered in "geo.lastRegion".
    void cameraChanged(const GeoRegion &shown);

    // A click on the map with the coordinate under it (none beyond the map).
    void mapTapped(std::optional<GeoCoordinate> coordinate);
    // Whether a drop of these texts at that coordinate placed photos.
    bool dropOnMap(const QStringList &texts, std::optional<GeoCoordinate> coordinate);
    void setDropTargeted(bool targeted);
    std::optional<QString> hintText() const;
    void openCluster(const GeoCluster &cluster);
    void pickInCluster(const std::shared_ptr<Photo> &photo);
    void selectClusterInStrip();
    void zoomToPhotos(const QList<std::shared_ptr<Photo>> &photos);
    void closeCluster();

    void setPicked(double lat, double lon);
    void placePhotos(const QList<std::shared_ptr<Photo>> &photos, double lat, double lon);

    void setStripFilter(StripFilter filter);
    void selectShown();
    void clearStripSelection();
    void stripClick(const std::shared_ptr<Photo> &photo, Qt::KeyboardModifiers modifiers);
    void stripHover(const std::shared_ptr<Photo> &photo, bool inside);
    QString stripDragPayload(const std::shared_ptr<Photo> &photo) const;
    void locatePhoto(const std::shared_ptr<Photo> &photo, double lat, double lon);

    void showNotice(const QString &text, bool failure = false);
    void applyPlan(const QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> &plan, bool fill);
    void undoLast();
    void selectStripInMain();
    void selectInMainWindow(const QList<std::shared_ptr<Photo>> &photos);
    void closeOrCancel();
    void adjustClock(const QList<TrackPoint> &points, GeoCoordinate clicked);
    void namePicked(double lat, double lon);

    // The header's place search: the service asked on Return, which then also gives the
    // suggestions while typing (tests give a service of their own).
    void setPlaceSearch(std::shared_ptr<PlaceSearchService> service);
    void searchTextChanged(const QString &text);
    void clearSearch();
    void chooseSuggestion(const PlaceSuggestion &suggestion);
    void submitSearch();
    void runPlaceSearch(const PlaceRequest &request, const QString &label);
    // The dialog closed: answers still on their way change nothing.
    void sheetClosed() { m_closed = true; }

    // Placing by hand and the saved places.
    void togglePicking();
    void startNaming();
    void savePlace();
    // The selected photos the place buttons move: those without camera GPS.
    QList<std::shared_ptr<Photo>> movableSelected() const;
    void selectPlace(const SavedPlace &place);
    void removePlace(const QUuid &id);
    void openSpot(const GeoCluster &spot);
    // Where the located photos were taken, by position to two decimals, the 20 largest.
    QList<GeoCluster> spots() const;

    // The route tab.
    static constexpr qint64 kStepperRange = 86400;
    // Reads the files off the main thread and adds the tracks they give.
    void loadTracks(const QStringList &paths);
    // One track per file that has timed points, in the order given. Any thread.
    static QList<GPXTrack> readTrackFiles(const QStringList &paths);
    // The notice after tracks were added: how many tracks and points, and which files were cut
    // short with how many points read from each.
    static QString loadedNotice(const QList<GPXTrack> &loaded);
    void removeTrack(const QUuid &id);
    // The hour buttons: no bound.
    void shiftBy(qint64 seconds);
    // The steppers: a step that would leave ±86400 is not taken, unless it comes back towards it.
    bool canStepShift(qint64 seconds) const;
    void stepShift(qint64 seconds);
    void resetShift();
    void toggleSync();
    void applyRoute();
    // Each candidate with a date: its corrected instant and whether the route places it.
    QList<std::pair<QDateTime, bool>> timelineImages() const;
    // Sheet photos with a position and a date: the photos that can serve as a route.
    qsizetype photosWithPositionAndDate() const;

    // Footer and strip texts.
    QString undoLabel() const;
    QString undoHelp() const;
    QString selectionCountText() const;
    QString emptyStripMessage() const;
    QStringList filterTitles() const;

Q_SIGNALS:
    void changed();
    // The camera should show `region`, at once or over 0.6 s.
    void cameraRequested(const GeoRegion &region, bool animated);
    // The strip should centre this photo's cell.
    void scrollToActiveRequested(const QUuid &id);

private:
    void setActive(const std::optional<QUuid> &id);
    void watchPhotos();

    AppState &m_state;
    Timer m_timer;
    Derived m_derived;
    QList<std::shared_ptr<Photo>> m_watched;
    bool m_updateQueued = false;
    bool m_closed = false;
    std::shared_ptr<PlaceSearchService> m_placeSearch;
};

// "HH:mm:ss" in the local zone, as the map sheet writes times of day.
QString geoTimeText(const QDateTime &time);
