/*
 * Draws the map and turns mouse, wheel and drop input into camera moves or calls on the GeoSheet.
 * The camera m_camera is the one state that the painting, hit testing and coordinate conversions
 * share. Each paint runs tiles, then layers, then controls; along the way it records which tiles
 * were missing and where the pins stand, which the notice, clicks and tooltips use later. The
 * sheet asks for camera moves through a signal, and reportRegion() hands the resulting region back
 * once a movement has ended. Scaled tiles, tracks, pins, titles and the banner's shadow are kept
 * as images between paints.
 */
#include "geo/ui/MapView.h"

#include "geo/ui/ClusterPin.h"
#include "geo/ui/GeoThumbs.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "platform/maps/TileLoader.h"
#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"
#include "views/common/PlainText.h"
#include "views/common/SoftShadow.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/folders/FolderTileMotion.h"

#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QColor kGrid(0xc8, 0xc8, 0xc8);
const QColor kGround(0xdd, 0xdd, 0xdd);

// A filled circle with a white border drawn inside its edge and a symbol in the middle.
void badgeCircle(QPainter &painter, QPointF centre, double size, const QColor &fill,
    const QString &symbol, int symbolPx)
{
    const QRectF box(centre.x() - size / 2, centre.y() - size / 2, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(box);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset of 0.75 is half the pen's width of 1.5, so the outer side of the stroke ends on
    // the circle's edge and a badge of 22 stays 22 across.
    painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    if (!symbol.isEmpty()) {
        painter.setFont(Symbol::font(symbolPx));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, Symbol::glyph(symbol));
    }
}

// Used for both measuring and drawing; if the two differed, a title would no longer fit the
// rectangle computed for it.
QFont annotationFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

// Where an annotation's title centred under `top` stands.
QRectF annotationRect(QPointF top, const QString &title, const QFont &base)
{
    const QFontMetricsF metrics(annotationFont(base));
    const double width = metrics.horizontalAdvance(title);
    return { top.x() - width / 2, top.y(), width, metrics.height() };
}

// An annotation's title in `rect` (from annotationRect): bold dark text on a white halo, legible
// over any tile.
void annotationTitle(QPainter &painter, const QRectF &rect, const QString &title, const QFont &base)
{
    if (title.isEmpty())
        return;
    const QFont font = annotationFont(base);
    const QFontMetricsF metrics(font);
    QPainterPath path;
    // addText() places text by its baseline, hence the ascent added to the top. The halo has to be
    // stroked before the letters are filled, because its pen also covers 1.5 points of their
    // inside.
    path.addText(rect.left(), rect.top() + metrics.ascent(), font, title);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawPath(path);
    painter.restore();
}

// `rect` moved down, past each of `taken` it would run into with its halo, so that two titles
// never write over each other: the ends of a track that comes back where it set out.
QRectF clearOf(QRectF rect, const QList<QRectF> &taken)
{
    // The halo reaches 1.5 points beyond the letters; 2 points apart keeps the halos apart too.
    constexpr double kApart = 2;
    // Moving below one title can bring the rectangle onto another that was already checked, so the
    // passes repeat until one moves nothing. Below a title that ends at 50, the new top is 52.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRectF &other : taken) {
            if (rect.adjusted(-kApart, -kApart, kApart, kApart).intersects(other)) {
                rect.moveTop(other.bottom() + kApart);
                moved = true;
            }
        }
    }
    return rect;
}

// A point moved to whole device pixels, where an image is copied rather than resampled.
QPointF snapped(QPointF point, qreal ratio)
{
    // At a ratio of 2, a coordinate of 10.3 is 20.6 device pixels, is rounded to 21 and comes back
    // as 10.5.
    return { std::round(point.x() * ratio) / ratio, std::round(point.y() * ratio) / ratio };
}

// The scale bar passes 1, 2 or 5 times a power of ten, so from one metre up nothing is lost by
// leaving out the decimals: 2000 gives "2 km".
QString niceDistance(double metres)
{
    if (metres >= 1000)
        return QString::number(metres / 1000, 'f', 0) + QStringLiteral(" km");
    return QString::number(metres, 'f', 0) + QStringLiteral(" m");
}

} // namespace

MapView::MapView(GeoSheet &sheet, GeoThumbs &thumbs, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_thumbs(thumbs)
    , m_tiles(new TileLoader({}, this))
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setMinimumSize(200, 200);
    m_tiles->setUrlTemplate(tileTemplate(sheet.mapStyleIndex));
    connect(m_tiles, &TileLoader::tileArrived, this, qOverload<>(&QWidget::update));
    connect(m_tiles, &TileLoader::reachabilityChanged, this, qOverload<>(&QWidget::update));
    connect(&m_thumbs, &GeoThumbs::arrived, this, qOverload<>(&QWidget::update));
    connect(&sheet, &GeoSheet::changed, this, &MapView::onSheetChanged);
    connect(&sheet, &GeoSheet::cameraRequested, this, &MapView::setCamera);

    // The widget has not been laid out yet, so the first camera is fitted to a nominal view of 800
    // by 600.
    m_camera = MapProjection::fitting(GeoSheet::kDefaultRegion, QSizeF(800, 600));
    m_move.setDuration(kAnimationMs);
    m_move.setEasingCurve(QEasingCurve::InOutQuad);
    // The animation only runs a fraction from 0 to 1; setCamera() connects the step that turns it
    // into a camera. Stopping it midway does not emit finished, so a glide that is cut short
    // reports no region from here.
    m_move.setStartValue(0.0);
    m_move.setEndValue(1.0);
    connect(&m_move, &QVariantAnimation::finished, this, &MapView::reportRegion);

    // Milliseconds since the first call. The timer is held by pointer so that the lambda, which is
    // not mutable, can start it, and copies of the function share one start.
    m_clock = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid())
            timer->start();
        return timer->elapsed();
    };
    // While a pin moves, the map is painted again at each frame.
    m_pinFrame.setSingleShot(true);
    m_pinFrame.setInterval(16);
    connect(&m_pinFrame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_pulse.setDuration(1100);
    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(1.0);
    // A loop count of -1 repeats until stopped, and each step repaints the map, so
    // onSheetChanged() stops the animation when nothing is hovered.
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    // Each turn of the wheel restarts this timer, so a series of turns reports one region, after
    // the last.
    m_wheelSettle.setSingleShot(true);
    m_wheelSettle.setInterval(kWheelSettleMs);
    connect(&m_wheelSettle, &QTimer::timeout, this, &MapView::reportRegion);

    // A click zooms about the middle of the view and reports straight away, unlike the wheel,
    // which waits for its timer.
    const auto button = [this](const QString &text, double steps) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setFixedSize(28, 28);
        b->setCursor(Qt::ArrowCursor);
        connect(b, &QToolButton::clicked, this, [this, steps] {
            zoomBy(steps, QPointF(width() / 2.0, height() / 2.0));
            reportRegion();
        });
        return b;
    };
    m_zoomIn = button(QStringLiteral("+"), 1);
    m_zoomOut = button(QStringLiteral("−"), -1);
}

MapView::~MapView() = default;

// Styles 1 and 2 use the imagery address if one is set. Without it they fall back, like the other
// styles, to the standard address, and an empty preference counts as unset, which ends at
// kDefaultTileURL.
QString MapView::tileTemplate(int style)
{
    const Preferences &prefs = Preferences::shared();
    if (style == 1 || style == 2) {
        const QString imagery = prefs.string(QStringLiteral("geo.imageryURL")).value_or(QString());
        if (!imagery.isEmpty())
            return imagery;
    }
    const QString standard = prefs.string(QStringLiteral("geo.tileURL")).value_or(QString());
    return standard.isEmpty() ? kDefaultTileURL : standard;
}

void MapView::setCamera(const GeoRegion &region, bool animated)
{
    if (width() <= 0 || height() <= 0 || !isVisible()) {
        // The region itself is kept, not just the camera made from it, because the fit depends on
        // the view's size. resizeEvent() fits it again once there is a real size.
        m_pendingRegion = region;
        m_camera
            = MapProjection::fitting(region, size().isEmpty() ? QSizeF(800, 600) : QSizeF(size()));
        if (!animated)
            return;
    }
    const MapProjection target = MapProjection::fitting(region, size());
    // The running glide stops before `from` is read below, so a new glide starts from where the
    // map stands at that moment.
    m_move.stop();
    if (!animated) {
        m_camera = target;
        update();
        reportRegion();
        return;
    }
    const MapProjection from = m_camera;
    // Removes the step of the previous glide; otherwise the old and the new one would both write
    // m_camera on each tick. It drops every connection from this signal to the view, so another
    // slot added for valueChanged would go with it.
    disconnect(&m_move, &QVariantAnimation::valueChanged, this, nullptr);
    connect(&m_move, &QVariantAnimation::valueChanged, this,
        [this, from, target](const QVariant &value) {
            const double t = value.toDouble();
            // Longitudes take the short way round.
            double dLon = target.centerLon - from.centerLon;
            // From -170 to 170 the plain difference is 340, which becomes -20: the map crosses the
            // 180th meridian instead of gliding round the world.
            if (dLon > 180)
                dLon -= 360;
            if (dLon < -180)
                dLon += 360;
            m_camera = { from.centerLat + (target.centerLat - from.centerLat) * t,
                from.centerLon + dLon * t, from.zoom + (target.zoom - from.zoom) * t };
            update();
        });
    m_move.start();
}

// Gives nothing where the camera has no coordinate for the point. Taps and drops pass that empty
// value on to the sheet, which has to deal with it.
std::optional<GeoCoordinate> MapView::coordinateAt(QPointF point) const
{
    const auto at = m_camera.toCoordinate(point, size());
    if (!at)
        return std::nullopt;
    return GeoCoordinate { at->first, at->second };
}

QPointF MapView::pointOf(const GeoCoordinate &coordinate) const
{
    return m_camera.toView(coordinate.lat, coordinate.lon, size());
}

// Silent during a glide or drag, so the sheet does not get a region for each frame. The end of the
// animation and the mouse release call it again for the final position.
void MapView::reportRegion()
{
    if (m_move.state() == QAbstractAnimation::Running || m_dragging || width() <= 0)
        return;
    m_sheet.cameraChanged(m_camera.region(size()));
}

// Stops a glide first, as its next step would overwrite the zoomed camera. It does not report the
// region; that is left to the caller.
void MapView::zoomBy(double steps, QPointF anchor)
{
    m_move.stop();
    m_camera = m_camera.zoomed(steps, anchor, size());
    update();
}

// The tile address is set again on each change of the sheet, since a new map style arrives through
// this same signal.
void MapView::onSheetChanged()
{
    m_tiles->setUrlTemplate(tileTemplate(m_sheet.mapStyleIndex));
    const bool hovering = m_sheet.derived().hovered.has_value();
    if (hovering && m_pulse.state() != QAbstractAnimation::Running)
        m_pulse.start();
    else if (!hovering)
        m_pulse.stop();
    update();
}

void MapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The buttons are 28 wide, so 40 leaves a margin of 12 at the right. The second stands at 44:
    // the top margin of 12, the first button's 28 and a gap of 4.
    m_zoomIn->move(width() - 40, 12);
    m_zoomOut->move(width() - 40, 44);
    if (m_pendingRegion && !size().isEmpty()) {
        // Taking the region out clears it, so later resizes keep the camera the user has moved
        // since.
        const GeoRegion region = *std::exchange(m_pendingRegion, std::nullopt);
        m_camera = MapProjection::fitting(region, size());
        reportRegion();
    }
}

// The order matters beyond what covers what: paintTiles() sets m_tilesMissing, which
// paintControls() reads through tilesNotice() in the same paint.
void MapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTiles(painter);
    paintLayers(painter);
    paintControls(painter);
}

// Draws each visible tile in one of three ways: copied at a whole zoom, scaled on the fly during a
// glide, or taken from the cache of scaled tiles at rest. The test for full cover looks only at
// the first and last tile, so it relies on visibleTiles() listing them from top to bottom.
void MapView::paintTiles(QPainter &painter)
{
    const QList<PlacedTile> placed = m_camera.visibleTiles(size());
    QList<TileKey> wanted;
    wanted.reserve(placed.size());
    // The ground only where a tile is missing or the world ends: a full view of tiles covers it.
    bool covered = !placed.isEmpty() && placed.first().rect.top() <= 0
        && placed.last().rect.bottom() >= height();
    m_tilesMissing = false;
    for (const PlacedTile &tile : placed)
        m_tilesMissing = m_tilesMissing || m_tiles->tile(tile.key) == nullptr;
    covered = covered && !m_tilesMissing;
    if (!covered)
        painter.fillRect(rect(), kGround);
    const bool whole = std::abs(m_camera.zoom - std::round(m_camera.zoom)) <= 1e-6;
    // Between whole zooms the tiles are scaled. While the camera glides every frame has its own
    // scale: they are drawn scaled. At rest they are scaled once and kept for the pans that follow.
    const bool gliding = m_move.state() == QAbstractAnimation::Running;
    const qreal ratio = devicePixelRatioF();
    // Rounded up to whole device pixels: a tile 300.3 wide at a ratio of 1.5 is 450.45 and becomes
    // 451. One size serves for all tiles of a view, so a changed size empties the cache.
    const int scaledSize
        = placed.isEmpty() ? 0 : int(std::ceil(placed.first().rect.width() * ratio));
    if (scaledSize != m_scaledSize) {
        m_scaledTiles.clear();
        m_scaledSize = scaledSize;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
    for (const PlacedTile &tile : placed) {
        wanted.append(tile.key);
        const QImage *image = m_tiles->tile(tile.key);
        if (!image) {
            // Where a tile is missing: the grey grid, never an error.
            painter.setPen(QPen(kGrid, 1));
            painter.drawRect(tile.rect);
        } else if (whole) {
            painter.drawImage(snapped(tile.rect.topLeft(), ratio), *image);
        } else if (gliding) {
            painter.drawImage(tile.rect, *image);
        } else {
            const ScaledTile *kept = m_scaledTiles.object(tile.key);
            QImage picture;
            // The cache key of the source image is compared too, because a tile key can come to
            // stand for another picture, for example after a change of map style.
            if (kept && kept->source == image->cacheKey()) {
                picture = kept->image;
            } else {
                picture = image->scaled(
                    scaledSize, scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                picture.setDevicePixelRatio(ratio);
                // The cost is in KiB: at four bytes a pixel, a tile of 451 by 451 costs 794. The
                // cache owns the entry and may drop it at once if it is too large, which does no
                // harm as `picture` shares the pixels and is what gets drawn.
                m_scaledTiles.insert(tile.key, new ScaledTile { image->cacheKey(), picture },
                    qsizetype(picture.sizeInBytes() / 1024));
            }
            // Each tile is at least as large as the step to the next one: they meet without a seam.
            painter.drawImage(snapped(tile.rect.topLeft(), ratio), picture);
        }
    }
    // Handed over after the loop, when the list holds every tile of this view, whether already
    // loaded or not.
    m_tiles->setWanted(wanted);
}

// Prepares a line in two steps that are kept apart: the projection at zoom 0 is redone only when
// the coordinates change, the scaled and thinned points when the zoom changes too. Panning touches
// neither.
void MapView::prepareLine(ProjectedLine &line, const QList<GeoCoordinate> &source)
{
    if (line.source != source || line.world.size() != source.size()) {
        line.source = source;
        line.world.clear();
        line.world.reserve(source.size());
        for (const GeoCoordinate &c : source)
            line.world.append(MapProjection::project(c.lat, c.lon, 0));
        // Marks the scaled points as stale, so that the comparison below does not return early
        // with points of the old source.
        line.zoom = -1;
    }
    if (line.zoom == m_camera.zoom)
        return;
    // paintTracks() compares this number with the one stored in its layer, and so learns that the
    // layer shows outdated points.
    ++m_linesGeneration;
    line.zoom = m_camera.zoom;
    // World coordinates double with each zoom level: 100 at zoom 0 is 800 at zoom 3.
    const double scale = std::exp2(line.zoom);
    line.points.clear();
    line.lengths.clear();
    double length = 0;
    for (qsizetype i = 0; i < line.world.size(); ++i) {
        const QPointF p = line.world[i] * scale;
        if (!line.points.isEmpty()) {
            const QPointF last = line.points.last();
            const bool isEnd = i == line.world.size() - 1;
            // Leaves out a point less than 1.5 pixels from the last kept one on both axes. With x
            // at 0, 1, 2 and 3 on a level line, 1 is dropped, 2 is kept, and 3 is kept because it
            // is the last, so the line still reaches its end.
            if (!isEnd && std::abs(p.x() - last.x()) < 1.5 && std::abs(p.y() - last.y()) < 1.5)
                continue;
            length += QLineF(last, p).length();
        }
        line.points.append(p);
        // The distance along the line up to this point, index for index with `points`;
        // strokeLine() needs it to place the dashes.
        line.lengths.append(length);
    }
    line.bounds = line.points.boundingRect();
}

void MapView::strokeLine(
    QPainter &painter, const ProjectedLine &line, QPen pen, QPointF origin, const QRectF &area)
{
    if (line.points.size() < 2)
        return;
    // Twice the pen's width beyond the view, 7 for a pen of 3.5, so a segment running just outside
    // still shows the part of its stroke that reaches in.
    const double margin = pen.widthF() * 2;
    const QRectF seen = area.adjusted(-margin, -margin, margin, margin);
    const bool dashed = pen.style() == Qt::CustomDashLine;
    // Only the runs of segments that cross the view are stroked. A dashed run starts its pattern
    // where the whole line would have it, so the dashes stay put while the map pans.
    QPolygonF run;
    qsizetype runStart = 0;
    const auto flush = [&] {
        if (run.size() >= 2) {
            // Qt counts the dash offset in pen widths: a run that starts 50 pixels along the line
            // has an offset of 20 with a pen of 2.5.
            if (dashed)
                pen.setDashOffset(line.lengths[runStart] / pen.widthF());
            painter.setPen(pen);
            painter.drawPolyline(run);
        }
        run.clear();
    };
    for (qsizetype i = 1; i < line.points.size(); ++i) {
        const QPointF a = line.points[i - 1] - origin;
        const QPointF b = line.points[i] - origin;
        // Compares the segment's bounding box with the view. That may keep a slanting segment that
        // only passes near a corner, but it drops none that crosses.
        const bool crosses = std::max(a.x(), b.x()) >= seen.left()
            && std::min(a.x(), b.x()) <= seen.right() && std::max(a.y(), b.y()) >= seen.top()
            && std::min(a.y(), b.y()) <= seen.bottom();
        if (!crosses) {
            flush();
            continue;
        }
        if (run.isEmpty()) {
            // A run opens with the segment's first point, and later segments add only their
            // second. `runStart` remembers that first point for the dash offset.
            run.append(a);
            runStart = i - 1;
        }
        run.append(b);
    }
    // A run that is still open at the last point has not been drawn yet.
    flush();
}

// Serves both the view and the layer image: `origin` is the world point at the target's top left
// corner and `seen` the area in the target's own coordinates. The lines must have been through
// prepareLine() for the current zoom.
void MapView::strokeTracks(QPainter &painter, QPointF origin, const QRectF &seen) const
{
    // 1. Loaded tracks.
    for (const ProjectedLine &line : m_trackLines) {
        strokeLine(painter, line,
            QPen(SystemColors::orange(), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), origin,
            seen);
    }
    // 2. The photo track: dashes of 6 and gaps of 5 points at 2.5 points (Qt counts in widths).
    if (!m_sheet.derived().photoTrackLine.isEmpty()) {
        QColor dashed = SystemColors::orange();
        dashed.setAlphaF(0.75f);
        QPen pen(dashed, 2.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern({ 6 / 2.5, 5 / 2.5 });
        strokeLine(painter, m_photoTrackLine, pen, origin, seen);
    }
}

// At rest the tracks are stroked once into an image somewhat larger than the view, and pans then
// only copy it. The image is kept while zoom, pixel ratio, lines and colour stay the same and it
// still covers the part of the tracks in view.
void MapView::paintTracks(QPainter &painter)
{
    const GeoSheet::Derived &d = m_sheet.derived();
    // Lines that keep their index keep their prepared points, so only new or changed ones are
    // projected again.
    m_trackLines.resize(d.trackLines.size());
    for (qsizetype i = 0; i < d.trackLines.size(); ++i)
        prepareLine(m_trackLines[i], d.trackLines[i]);
    prepareLine(m_photoTrackLine, d.photoTrackLine);
    // The world position of the view's top left corner at this zoom; subtracting it turns world
    // points into view points.
    const QPointF origin
        = MapProjection::project(m_camera.centerLat, m_camera.centerLon, m_camera.zoom)
        - QPointF(width() / 2.0, height() / 2.0);
    // While the camera glides every frame has its own zoom: stroked in place.
    if (m_move.state() == QAbstractAnimation::Running) {
        m_trackLayer = {};
        strokeTracks(painter, origin, QRectF(rect()));
        return;
    }
    QRectF lines;
    for (const ProjectedLine &line : std::as_const(m_trackLines))
        lines |= line.bounds;
    if (!d.photoTrackLine.isEmpty())
        lines |= m_photoTrackLine.bounds;
    // Wider than the widest pen and its round ends.
    lines.adjust(-8, -8, 8, 8);
    const QRectF view(origin, QSizeF(size()));
    const QRectF wanted = lines.intersected(view);
    if (wanted.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // Where the layer's pixels fall on the view's: they meet only when the map moved by whole
    // device pixels since the layer was stroked.
    TrackLayer &layer = m_trackLayer;
    // At a ratio of 1.5, a pan of 2 points is 3 device pixels and the layer can be reused; a pan
    // of 1 point is 1.5, and the tracks are stroked again rather than resampled.
    const QPointF shift = (layer.world.topLeft() - origin) * ratio;
    const bool whole = std::abs(shift.x() - std::round(shift.x())) < 1e-3
        && std::abs(shift.y() - std::round(shift.y())) < 1e-3;
    const bool current = !layer.image.isNull() && layer.zoom == m_camera.zoom
        && layer.ratio == ratio && layer.lines == m_linesGeneration
        && layer.colour == SystemColors::orange().rgba() && whole && layer.world.contains(wanted);
    if (!current) {
        // The part of the tracks in and around the view, a quarter of the view beyond each
        // edge, starting a whole number of device pixels from the view's corner.
        const QRectF around = lines.intersected(
            view.adjusted(-width() / 4.0, -height() / 4.0, width() / 4.0, height() / 4.0));
        const QPointF corner = origin
            + QPointF(std::floor((around.left() - origin.x()) * ratio),
                  std::floor((around.top() - origin.y()) * ratio))
                / ratio;
        // Rounded up with one pixel to spare, because the corner was rounded down and the far
        // edges must still fit.
        const QSize pixels(int(std::ceil((around.right() - corner.x()) * ratio)) + 1,
            int(std::ceil((around.bottom() - corner.y()) * ratio)) + 1);
        layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.image.setDevicePixelRatio(ratio);
        layer.image.fill(Qt::transparent);
        layer.world = QRectF(corner, QSizeF(pixels) / ratio);
        layer.zoom = m_camera.zoom;
        layer.ratio = ratio;
        layer.lines = m_linesGeneration;
        layer.colour = SystemColors::orange().rgba();
        QPainter on(&layer.image);
        on.setRenderHint(QPainter::Antialiasing);
        // The layer's corner takes the place of the view's origin, and the visible area is the
        // whole image.
        strokeTracks(on, corner, QRectF(QPointF(0, 0), layer.world.size()));
        ++m_trackLayerStrokes;
    }
    painter.drawImage(snapped(layer.world.topLeft() - origin, ratio), layer.image);
}

// The returned picture belongs to the cache, so it is to be drawn before the next call, which may
// evict it. Pins without a picture share the key 0, and counts from 1000 up share one sprite.
const QImage &MapView::pinSprite(const QImage *image, qsizetype count, bool selected)
{
    const qreal ratio = devicePixelRatioF();
    if (ratio != m_pinRatio) {
        m_pinSprites.clear();
        m_pinRatio = ratio;
    }
    const PinKey key { image && !image->isNull() ? image->cacheKey() : 0,
        std::min<qsizetype>(count, 1000), selected };
    if (const QImage *kept = m_pinSprites.object(key))
        return *kept;
    auto *sprite = new QImage(ClusterPin::sprite(image, count, selected, font(), ratio));
    m_pinSprites.insert(key, sprite);
    return *sprite;
}

// Draws a title from a kept image, made for its exact place within a device pixel. The same title
// at a new whole-pixel position reuses the image and looks just the same.
void MapView::drawTitle(QPainter &painter, const QRectF &rect, const QString &title)
{
    if (title.isEmpty())
        return;
    // The halo reaches 1.5 points beyond the letters, their antialiasing a pixel further.
    constexpr int kHalo = 3;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPointF device = rect.topLeft() * ratio;
    // A title at device position 20.25 has its corner at 20 and a fraction of 64, a quarter of
    // 256. Floor, not truncation, keeps the fraction positive for titles that start left of or
    // above the view.
    const QPoint corner(int(std::floor(device.x())), int(std::floor(device.y())));
    // Where the title starts within its first device pixel, to 1/256 of a pixel.
    const QPoint fraction(int(std::lround((device.x() - corner.x()) * 256)),
        int(std::lround((device.y() - corner.y()) * 256)));
    // The unit separator keeps neighbouring parts apart; without it, widths and fractions could
    // run together into the same key for different titles.
    const QString key = title + QChar(0x1f) + font().key() + QChar(0x1f)
        + QString::number(rect.width(), 'g', 10) + QChar(0x1f)
        + QString::number(rect.height(), 'g', 10) + QChar(0x1f) + QString::number(fraction.x())
        + QChar(0x1f) + QString::number(fraction.y()) + QChar(0x1f) + QString::number(ratio);
    const QPointF offset = QPointF(device - QPointF(corner)) / ratio;
    const QImage *sprite = m_titleSprites.object(key);
    if (!sprite) {
        // Room for the halo on both sides and one spare pixel: a width of 50.4 with an offset of
        // 0.25 at a ratio of 1 gives 51 + 6 + 1 = 58.
        const QSize pixels(int(std::ceil((rect.width() + offset.x()) * ratio)) + 2 * kHalo + 1,
            int(std::ceil((rect.height() + offset.y()) * ratio)) + 2 * kHalo + 1);
        auto *made = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        QPainter on(made);
        annotationTitle(
            on, QRectF(QPointF(kHalo / ratio, kHalo / ratio) + offset, rect.size()), title, font());
        // The painter has to finish before the image is drawn from below.
        on.end();
        m_titleSprites.insert(key, made);
        sprite = made;
    }
    // Starts the three halo pixels further up and left, so the letters land on `rect`.
    painter.drawImage(QPointF(corner - QPoint(kHalo, kHalo)) / ratio, *sprite);
}

// Progress is clamped, so a time before the start counts as the start and one after kPinMs as the
// end.
double MapView::PinMove::at(qint64 now) const
{
    const double progress = std::clamp(double(now - start) / kPinMs, 0.0, 1.0);
    return from + (to - from) * FolderTileMotion::eased(progress);
}

// Gives -1 for a cluster that the last paint did not draw; otherwise the pin's place between
// unselected, 0, and selected, 1.
double MapView::pinSelection(const QString &clusterID) const
{
    const auto found = m_pins.constFind(clusterID);
    return found == m_pins.constEnd() ? -1 : found->at(m_clock());
}

// The function must count in milliseconds, as its values are compared with kPinMs.
void MapView::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

// Reads the previous paint's pins and writes into `pins`, the map for this one, so clusters no
// longer drawn drop out.
double MapView::followPin(
    QHash<QString, PinMove> &pins, const QString &id, bool selected, qint64 now)
{
    const double target = selected ? 1 : 0;
    // A pin not seen before starts as if its move had already ended, so it appears in its final
    // look without animation.
    PinMove move { target, target, now - kPinMs };
    const auto found = m_pins.constFind(id);
    if (found != m_pins.constEnd()) {
        move = *found;
        // A pin seen before moves from where it stands to its new look.
        if (move.to != target)
            move = { move.at(now), target, now };
    }
    pins.insert(id, move);
    return move.at(now);
}

void MapView::paintLayers(QPainter &painter)
{
    const GeoSheet::Derived &d = m_sheet.derived();
    // Positions up to 60 points outside still count, since a badge or title centred there can
    // reach into the view.
    const QRectF visibleArea = QRectF(rect()).adjusted(-60, -60, 60, 60);
    painter.setRenderHint(QPainter::Antialiasing);
    // 1. and 2. The loaded tracks and the photo track.
    paintTracks(painter);
    // 3. Track ends, titled with their time; a title that would run into one written before goes
    // under it.
    m_endTitles.clear();
    for (const GeoSheet::TrackEnd &end : d.trackEnds) {
        const QPointF at = pointOf(end.coord);
        if (!visibleArea.contains(at))
            continue;
        badgeCircle(painter, at, 22, end.isStart ? SystemColors::green() : SystemColors::red(),
            end.isStart ? QStringLiteral("flag.fill") : QStringLiteral("flag.checkered"),
            SymbolDrawing::pixels(11));
    }
    // A second loop, so that the titles lie over all the badges, including those of later ends.
    QList<QRectF> taken;
    for (const GeoSheet::TrackEnd &end : d.trackEnds) {
        const QPointF at = pointOf(end.coord);
        if (!visibleArea.contains(at) || end.title.isEmpty())
            continue;
        // 13 is the badge's radius of 11 and a gap of 2. `taken` holds the rectangles as moved, so
        // a third title also avoids one that has been shifted.
        const QRectF rect = clearOf(annotationRect(at + QPointF(0, 13), end.title, font()), taken);
        drawTitle(painter, rect, end.title);
        taken.append(rect);
        m_endTitles.append({ end.title, rect });
    }
    // 4. Saved places, on their tab only, titled with their names.
    if (m_sheet.tab == GeoTab::places) {
        for (const SavedPlace &place : std::as_const(m_sheet.places)) {
            const QPointF at = pointOf({ place.lat, place.lon });
            if (!visibleArea.contains(at))
                continue;
            badgeCircle(painter, at, 20, QColor::fromRgbF(0.95f, 0.7f, 0.15f),
                QStringLiteral("star.fill"), SymbolDrawing::pixels(10));
            drawTitle(painter, annotationRect(at + QPointF(0, 12), place.name, font()), place.name);
        }
    }
    // 5. Planned positions.
    for (const GeoCluster &cluster : d.plannedClusters) {
        const QPointF at = pointOf(cluster.coord);
        if (visibleArea.contains(at))
            badgeCircle(painter, at, 13, SystemColors::orange(), {}, 0);
    }
    // 6. Located clusters, tips on their positions; their frames are the hit areas.
    m_pinAreas.clear();
    const qint64 now = m_clock();
    QHash<QString, PinMove> pins;
    QHash<QString, QImage> pictures;
    bool moving = false;
    for (const GeoCluster &cluster : d.locatedClusters) {
        const QPointF tip = pointOf(cluster.coord);
        // A pin stands above its tip, so tips up to 80 points lower still count: with the 60 from
        // before, 140 below the bottom edge.
        if (!visibleArea.adjusted(0, 0, 0, 80).contains(tip)) {
            // A pin off the view keeps its picture for when it comes back.
            const auto kept = m_pinPictures.constFind(cluster.id);
            if (kept != m_pinPictures.constEnd())
                pictures.insert(cluster.id, *kept);
            continue;
        }
        bool selected = false;
        // One photo in the open card is enough to select the whole cluster.
        for (qsizetype i = 0; !selected && !d.openCard.isEmpty() && i < cluster.photos.size(); ++i)
            selected = d.openCard.contains(cluster.photos[i]->id());
        // A pin given another first photo keeps its picture until the new one's comes.
        QImage image;
        if (!cluster.photos.isEmpty()) {
            image = m_pinPictures.value(cluster.id);
            m_thumbs.follow(cluster.photos.first(), image);
            pictures.insert(cluster.id, image);
        }
        const double selection = followPin(pins, cluster.id, selected, now);
        // Only the two resting looks come from the sprite cache; caching each step between them
        // would fill it with pictures used once.
        if (selection == 0 || selection == 1) {
            painter.drawImage(snapped(tip - ClusterPin::kSpriteTip, devicePixelRatioF()),
                pinSprite(&image, cluster.photos.size(), selection == 1));
        } else {
            // On its way between the two looks it is drawn in place, not from a kept sprite.
            painter.save();
            painter.setFont(font());
            ClusterPin::paint(painter, tip, &image, cluster.photos.size(), selection);
            painter.restore();
            moving = true;
        }
        // The hit area takes the final state, not the moving one, so it has its new size from the
        // first frame of the move.
        m_pinAreas.append({ ClusterPin::frame(tip, selected), cluster });
    }
    // Replaces the old maps only after the loop, because followPin() and the picture lookups still
    // read them during it.
    m_pins = std::move(pins);
    m_pinPictures = std::move(pictures);
    // Asks for one more paint after the timer's interval; the chain ends by itself with the first
    // paint in which no pin moves.
    if (moving)
        m_pinFrame.start();
    // 7. The hover ring.
    if (d.hovered)
        ClusterPin::paintPulse(painter, pointOf(*d.hovered), m_pulse.currentValue().toDouble());
    // 8. The picked place.
    if (m_sheet.picked) {
        const QPointF at = pointOf(*m_sheet.picked);
        painter.setFont(Symbol::font(30));
        painter.setPen(SystemColors::red());
        painter.drawText(QRectF(at.x() - 20, at.y() - 36, 40, 40), Qt::AlignCenter,
            Symbol::glyph(QStringLiteral("mappin")));
        QString label = m_sheet.pickedName.value_or(QString());
        if (label.isEmpty())
            label = QStringLiteral("Lugar elegido");
        drawTitle(painter, annotationRect(at + QPointF(0, 3), label, font()), label);
    }
}

// Blurring is kept out of ordinary paints: the shadow is made again only for another banner size
// or pixel ratio. The image is larger than the banner by kBannerShadowMargin, which the caller
// subtracts when placing it.
const QImage &MapView::bannerShadow(QSizeF size)
{
    const qreal ratio = devicePixelRatioF();
    if (m_bannerShadowSize != size || m_bannerShadow.devicePixelRatio() != ratio) {
        QImage silhouette((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        silhouette.setDevicePixelRatio(ratio);
        silhouette.fill(Qt::transparent);
        {
            // The inner block ends the painter before the silhouette is read for the blur.
            QPainter painter(&silhouette);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRoundedRect(
                QRectF(QPointF(0, 0), size), size.height() / 2, size.height() / 2);
        }
        // Black at 35 %, 2 points down, blurred by a radius of 6 (a deviation of 3).
        m_bannerShadow
            = softShadow(silhouette, 3 * ratio, 0.35, kBannerShadowMargin, QPointF(0, 2));
        m_bannerShadowSize = size;
    }
    return m_bannerShadow;
}

// Needs both conditions: an unreachable server goes unmentioned while the loaded tiles still fill
// the view. m_tilesMissing is as the last paint left it.
std::optional<QString> MapView::tilesNotice() const
{
    if (m_tiles->unreachable() && m_tilesMissing)
        return kUnreachableText;
    return std::nullopt;
}

void MapView::paintControls(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Stays 0 without a banner, so the notice then takes the banner's place at 14. Under a banner
    // 30 high, which ends at 44, it starts at 58.
    double bannerBottom = 0;
    // Drop border, 4 wide inside the edge: its middle line is rounded by 2 so that its outer
    // corners are rounded by 4.
    if (m_sheet.dropTargeted) {
        painter.setPen(QPen(accentColor(), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 2, 2);
    }
    // Instruction banner.
    if (const auto hint = m_sheet.hintText()) {
        QFont font = this->font();
        font.setPointSizeF(13);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(*hint) + 28, metrics.height() + 14);
        const QRectF capsule(QPointF((width() - size.width()) / 2, 14), size);
        painter.drawImage(capsule.topLeft() - QPointF(kBannerShadowMargin, kBannerShadowMargin),
            bannerShadow(size));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_sheet.syncing ? SystemColors::orange() : accentColor());
        painter.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, *hint);
        bannerBottom = capsule.bottom();
    }
    // Missing tiles that cannot be had: said under the banner, on a dark capsule.
    if (const auto notice = tilesNotice()) {
        QFont font = this->font();
        font.setPixelSize(13);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(*notice) + 28, metrics.height() + 12);
        const QRectF capsule(QPointF((width() - size.width()) / 2, bannerBottom + 14), size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 30, 30, 220));
        painter.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, *notice);
    }
    // Scale bar: the longest round distance under 100 pixels.
    const double metresPerPixel = m_camera.metresPerPixel();
    // At 3 metres a pixel, 100 pixels are 300 metres and the power of ten below is 100. Five times
    // that would take 167 pixels, twice takes 67, so the bar reads 200 m. The factor 5 must be
    // tried before 2 to find the longest.
    double metres = std::pow(10, std::floor(std::log10(metresPerPixel * 100)));
    for (const double factor : { 5.0, 2.0 }) {
        if (metres * factor / metresPerPixel <= 100) {
            metres *= factor;
            break;
        }
    }
    const double barWidth = metres / metresPerPixel;
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    const QPointF origin(12, height() - 14);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(origin, origin + QPointF(barWidth, 0));
    painter.drawLine(origin, origin - QPointF(0, 5));
    painter.drawLine(origin + QPointF(barWidth, 0), origin + QPointF(barWidth, -5));
    painter.drawText(QRectF(origin.x(), origin.y() - 20, 120, 14), Qt::AlignLeft | Qt::AlignBottom,
        niceDistance(metres));
    // Attribution, always.
    const QString credit = QStringLiteral("© OpenStreetMap");
    const QFontMetricsF metrics(small);
    // The box is 10 wider than the text and ends 4 from the right edge.
    const QRectF creditBox(width() - metrics.horizontalAdvance(credit) - 14,
        height() - metrics.height() - 6, metrics.horizontalAdvance(credit) + 10,
        metrics.height() + 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRect(creditBox);
    painter.setPen(Qt::black);
    painter.drawText(creditBox, Qt::AlignCenter, credit);
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    // Both start at the press: m_pressAt stays there to measure the drag threshold, m_lastDrag
    // follows the pointer.
    m_pressAt = m_lastDrag = event->position();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    // Less than 4 pixels of movement still counts as a click. m_lastDrag is not advanced until
    // then, so the first real step includes the distance already covered and the map stays under
    // the pointer.
    if (!m_dragging && (event->position() - m_pressAt).manhattanLength() < 4)
        return;
    m_dragging = true;
    m_move.stop();
    m_camera = m_camera.panned(event->position() - m_lastDrag, size());
    m_lastDrag = event->position();
    update();
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    if (m_dragging) {
        // Cleared before the report, because reportRegion() returns without doing anything while a
        // drag is on.
        m_dragging = false;
        reportRegion();
        return;
    }
    // The last pin drawn is on top.
    for (auto it = m_pinAreas.crbegin(); it != m_pinAreas.crend(); ++it) {
        if (it->first.contains(event->position())) {
            m_sheet.openCluster(it->second);
            return;
        }
    }
    // Reached by a click that hit no pin; what it means is up to the sheet.
    m_sheet.mapTapped(coordinateAt(event->position()));
}

void MapView::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch is 120 and gives half a zoom level, so two notches double the scale.
    // Purely horizontal scrolling gives 0 and leaves the map alone.
    const double steps = event->angleDelta().y() / 120.0 * 0.5;
    if (steps == 0)
        return;
    zoomBy(steps, event->position());
    m_wheelSettle.start();
}

// Pins are searched before planned positions because they are drawn over them. Where neither is
// hit, the old tip is hidden and the event still counts as handled.
bool MapView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        for (auto it = m_pinAreas.crbegin(); it != m_pinAreas.crend(); ++it) {
            if (it->first.contains(help->pos())) {
                QToolTip::showText(help->globalPos(),
                    PlainText::toolTip(ClusterPin::toolTip(it->second.photos)), this);
                return true;
            }
        }
        for (const GeoCluster &cluster : m_sheet.derived().plannedClusters) {
            // 6.5 is half the 13 points at which the planned badges are drawn.
            if (QLineF(pointOf(cluster.coord), help->pos()).length() <= 6.5) {
                const qsizetype n = cluster.photos.size();
                QToolTip::showText(help->globalPos(),
                    QString::number(n)
                        + (n == 1 ? QStringLiteral(" imagen irá")
                                  : QStringLiteral(" imágenes irán"))
                        + QStringLiteral(" aquí (aún sin guardar)"),
                    this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

bool MapView::dropTexts(const QStringList &texts, QPointF point)
{
    // Qt sends no leave event after a drop, so the border has to be switched off here, whether or
    // not the sheet takes the texts.
    m_sheet.setDropTargeted(false);
    return m_sheet.dropOnMap(texts, coordinateAt(point));
}

void MapView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText()) {
        // Without accepting here, the widget would get neither the move events nor the drop.
        event->acceptProposedAction();
        m_sheet.setDropTargeted(true);
    }
}

void MapView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void MapView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_sheet.setDropTargeted(false);
}

void MapView::dropEvent(QDropEvent *event)
{
    const bool taken = dropTexts({ event->mimeData()->text() }, event->position());
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}
