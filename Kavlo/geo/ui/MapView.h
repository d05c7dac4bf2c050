#pragma once

#include "geo/GeoSheet.h"
#include "platform/maps/MapProjection.h"

#include <QCache>
#include <QHash>
#include <QPointer>
#include <QPolygonF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class GeoThumbs;
class QToolButton;
class TileLoader;

// The map pane of the map sheet: raster tiles under the sheet's layers (tracks, the photo
// track, track ends, saved places, planned positions, cluster pins, the hover ring, the picked
// point), the drop border and the instruction banner. Drag to pan, the wheel or the buttons to
// zoom; the region goes to the sheet when a movement ends. A click on a pin opens its card;
// any other click is the sheet's map tap. Drops of "kavlo-geo:" texts place photos.
// The tiles are flat and north-up: the map neither turns nor tilts, so it has no compass and
// no pitch control, only the zoom buttons and the scale bar. The hybrid style shows the imagery
// tiles alone, the one imagery source the settings name.
class MapView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kAnimationMs = 600;
    static constexpr int kWheelSettleMs = 250;
    static inline const QString kDefaultTileURL
        = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");

    MapView(GeoSheet &sheet, GeoThumbs &thumbs, QWidget *parent = nullptr);
    ~MapView() override;

    // The tile template of a style: imagery ("geo.imageryURL") for styles 1 and 2 when it is
    // set, else the standard tiles ("geo.tileURL", else OpenStreetMap's).
    static QString tileTemplate(int style);

    const MapProjection &camera() const { return m_camera; }
    // Shows `region` at once or over 0.6 s; the region is reported when the move ends.
    void setCamera(const GeoRegion &region, bool animated);
    std::optional<GeoCoordinate> coordinateAt(QPointF point) const;
    QPointF pointOf(const GeoCoordinate &coordinate) const;
    // Handles a drop of texts at a point as a real drop does; whether it was taken.
    bool dropTexts(const QStringList &texts, QPointF point);
    TileLoader &tiles() const { return *m_tiles; }
    // The word over the map while tiles of the view are missing because their server cannot
    // be reached; nothing otherwise.
    std::optional<QString> tilesNotice() const;
    static inline const QString kUnreachableText
        = QStringLiteral("Sin conexión: no se pueden cargar los mapas");

    // A pin moves into and out of its selected look along an ease-out of this length.
    static constexpr int kPinMs = 150;
    // How far a cluster's pin, as last painted, is into its selected look (0 to 1); -1 for a
    // cluster not painted.
    double pinSelection(const QString &clusterID) const;
    // A title written on the map and where it stands, in the view's coordinates.
    struct Title
    {
        QString text;
        QRectF rect;
    };
    // How many times the track layer was stroked, for tests.
    int trackLayerStrokes() const { return m_trackLayerStrokes; }
    // The titles of the track ends as last painted, for tests.
    const QList<Title> &trackEndTitles() const { return m_endTitles; }

    // Milliseconds of a steady clock, which the pins' motions are timed by (tests give their own).
    void setClock(std::function<qint64()> clock);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A line of the map (a loaded track, the photo track) in Web Mercator, kept between frames:
    // projected once, thinned once per zoom, and only moved when the map pans.
    struct ProjectedLine
    {
        QList<GeoCoordinate> source;
        QList<QPointF> world; // at zoom 0
        double zoom = -1; // of `points`
        QPolygonF points; // world pixels at `zoom`, none closer than 1.5 to the one before
        QList<double> lengths; // length along the line up to each of `points`
        QRectF bounds; // of `points`
    };
    // The tracks stroked once into an image of part of the world at one zoom, copied while the
    // map is dragged by whole pixels; stroked again at another zoom, another fraction of a pixel,
    // when the lines change or when the view leaves the part it covers.
    struct TrackLayer
    {
        QImage image;
        QRectF world; // world pixels the image covers, at `zoom`
        double zoom = -1;
        qreal ratio = 0;
        quint64 lines = 0; // m_linesGeneration it was stroked from
        QRgb colour = 0;
    };
    struct PinKey
    {
        qint64 image = 0;
        qsizetype count = 0;
        bool selected = false;
        bool operator==(const PinKey &) const = default;
        friend size_t qHash(const PinKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.image, key.count, key.selected);
        }
    };
    // A pin's move towards its selected look (1) or away from it (0), started at a time.
    struct PinMove
    {
        double from = 0;
        double to = 0;
        qint64 start = 0;
        double at(qint64 now) const;
    };
    struct ScaledTile
    {
        qint64 source = 0;
        QImage image;
    };

    void prepareLine(ProjectedLine &line, const QList<GeoCoordinate> &source);
    // Strokes the runs of the line that cross `seen`, the line's world pixels less `origin`.
    static void strokeLine(
        QPainter &painter, const ProjectedLine &line, QPen pen, QPointF origin, const QRectF &seen);
    // The loaded tracks and the photo track, from the track layer while the camera holds still
    // or is dragged, else stroked in place.
    void paintTracks(QPainter &painter);
    void strokeTracks(QPainter &painter, QPointF origin, const QRectF &seen) const;
    const QImage &pinSprite(const QImage *image, qsizetype count, bool selected);
    // An annotation's title in `rect`, copied from an image of it made once for its text, the
    // font, the pixel ratio and where it falls within a device pixel.
    void drawTitle(QPainter &painter, const QRectF &rect, const QString &title);
    // The soft shadow under the instruction banner of a size, kept while the size stays.
    const QImage &bannerShadow(QSizeF size);
    // Where a cluster's pin stands now, given whether it is selected; starts its move when that
    // changed since the last paint.
    double followPin(QHash<QString, PinMove> &pins, const QString &id, bool selected, qint64 now);
    void paintTiles(QPainter &painter);
    void paintLayers(QPainter &painter);
    void paintControls(QPainter &painter);
    void reportRegion();
    void zoomBy(double steps, QPointF anchor);
    void onSheetChanged();

    GeoSheet &m_sheet;
    GeoThumbs &m_thumbs;
    TileLoader *m_tiles = nullptr;
    MapProjection m_camera;
    std::optional<GeoRegion> m_pendingRegion;
    QVariantAnimation m_move;
    QVariantAnimation m_pulse;
    QHash<QString, PinMove> m_pins;
    QList<Title> m_endTitles;
    // The picture each cluster's pin showed last, by cluster.
    QHash<QString, QImage> m_pinPictures;
    std::function<qint64()> m_clock;
    QTimer m_pinFrame;
    QTimer m_wheelSettle;
    QToolButton *m_zoomIn = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QPointF m_pressAt;
    QPointF m_lastDrag;
    bool m_dragging = false;
    bool m_pressed = false;
    QList<std::pair<QRectF, GeoCluster>> m_pinAreas;
    QList<ProjectedLine> m_trackLines;
    ProjectedLine m_photoTrackLine;
    // Counts the changes of the lines' points (another line, another zoom).
    quint64 m_linesGeneration = 1;
    TrackLayer m_trackLayer;
    QCache<PinKey, QImage> m_pinSprites { 256 };
    qreal m_pinRatio = 0;
    QCache<QString, QImage> m_titleSprites { 64 };
    // Tiles scaled to the current fractional zoom, so that a pan copies them unscaled; costs in
    // kilobytes, 48 MB at most.
    QCache<TileKey, ScaledTile> m_scaledTiles { 48 * 1024 };
    int m_scaledSize = 0;
    std::optional<QString> m_pinToolTip;
    // Room around the banner for its shadow: three deviations of the blur and the offset.
    static constexpr double kBannerShadowMargin = 12;
    QImage m_bannerShadow;
    QSizeF m_bannerShadowSize;
    bool m_tilesMissing = false; // in the last frame painted
    int m_trackLayerStrokes = 0;
};
