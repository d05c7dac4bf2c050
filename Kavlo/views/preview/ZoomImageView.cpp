#include "views/preview/ZoomImageView.h"

#include "imaging/PerfStats.h"
#include "model/Prefs.h"
#include "model/ZoomSyncGroup.h"
#include "views/preview/OverlayScrollBar.h"
#include "views/preview/ZoomNavigator.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinMagnification = 0.01;
constexpr double kMaxMagnification = 8.0;
constexpr double kFitMargin = 16;
constexpr double kClickSlop = 3.0;
// Ctrl+wheel stands for a pinch on a mouse; this long without a notch ends the pinch.
constexpr int kWheelPinchQuietMs = 250;
// One wheel notch: a tenth more or less magnification, or 60 points of scrolling.
constexpr double kNotchFactor = 1.1;
constexpr double kNotchPoints = 60;
// The image at the magnification is made only while it is at most this many view areas.
constexpr double kRenditionAreas = 4;
constexpr double kFaceShare = 0.45;
constexpr double kFaceMaxMagnification = 4.0;
constexpr int kThumbSide = 480;
// The side of a tile of an image copied pixel for pixel, in pixels; as many tiles are kept as
// cover the view twice over.
constexpr int kTileSide = 512;
constexpr int kTileCopies = 2;

struct Rendering
{
    QList<QImage> chain;
    QImage rendition;
};

// The halvings of an image down to a long side of 64 pixels, the first being the image.
QList<QImage> halvings(const QImage &image)
{
    QList<QImage> chain { image };
    while (std::max(chain.last().width(), chain.last().height()) > 128) {
        const QImage &last = chain.last();
        chain.append(last.scaled(std::max(1, last.width() / 2), std::max(1, last.height() / 2),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return chain;
}

// The smallest level that still has at least `scale` of the image's pixels.
const QImage &levelFor(const QList<QImage> &chain, double scale)
{
    const double width = chain.first().width();
    for (qsizetype i = chain.size() - 1; i > 0; --i) {
        if (chain.at(i).width() >= width * scale)
            return chain.at(i);
    }
    return chain.first();
}

QImage renditionAt(const QList<QImage> &chain, double scale)
{
    const QImage &level = levelFor(chain, scale);
    const QSize size(std::max(1, int(std::lround(chain.first().width() * scale))),
        std::max(1, int(std::lround(chain.first().height() * scale))));
    return level.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Rendering renderLevels(QList<QImage> chain, const QImage &image, double scale)
{
    if (chain.isEmpty()) {
        // Formats the painter copies as they are stay shared with the caller's image.
        const bool direct = image.format() == QImage::Format_RGB32
            || image.format() == QImage::Format_ARGB32_Premultiplied;
        chain = halvings(direct ? image
                                : image.convertToFormat(image.hasAlphaChannel()
                                        ? QImage::Format_ARGB32_Premultiplied
                                        : QImage::Format_RGB32));
    }
    Rendering result { chain, {} };
    if (scale > 0)
        result.rendition = renditionAt(chain, scale);
    return result;
}

QImage navigatorThumb(const QImage &image)
{
    const double s = std::min(double(kThumbSide) / std::max(image.width(), image.height()), 1.0);
    const QSize size(std::max(1, int(image.width() * s)), std::max(1, int(image.height() * s)));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

ZoomImageView::ZoomImageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The area's own scroll bars would take room from the image: the view's scroll bars lie
    // over it instead (layoutScrollBars).
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
    m_wheelPinchEnd = new QTimer(this);
    m_wheelPinchEnd->setSingleShot(true);
    m_wheelPinchEnd->setInterval(kWheelPinchQuietMs);
    connect(m_wheelPinchEnd, &QTimer::timeout, this, &ZoomImageView::endPinch);
    m_navigator = new ZoomNavigator(this, viewport());
    for (const Qt::Orientation orientation : { Qt::Horizontal, Qt::Vertical }) {
        auto *bar = new OverlayScrollBar(orientation, viewport());
        bar->hide();
        bar->setSingleStep(int(kNotchPoints));
        connect(bar, &QScrollBar::valueChanged, this,
            [this, orientation](int value) { scrollBarMoved(orientation, value); });
        (orientation == Qt::Horizontal ? m_horizontalBar : m_verticalBar) = bar;
    }
}

ZoomImageView::~ZoomImageView() = default;

double ZoomImageView::backingScale() const
{
    if (const QWidget *top = window(); top && top->windowHandle())
        return top->windowHandle()->devicePixelRatio();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 2;
}

void ZoomImageView::setParams(Params params)
{
    // Handed over while the owner is told of zoom changes: applied once all of them are in.
    if (m_delivering) {
        m_heldParams = std::move(params);
        return;
    }
    // The image shown may become the final one without changing (an offline photo's full image
    // is its thumbnail): the speed meter is told then too, or its timing would never end.
    const bool sharpened = params.perfSharp && !m_params.perfSharp;
    m_holdRendition = params.perfURL && params.perfURL == m_params.perfURL
        && params.logicalSize == m_logicalSize;
    ZoomSyncGroup *group = params.syncGroup;
    if (params.background != m_params.background)
        viewport()->update();
    m_params = std::move(params);
    if (group != syncGroup()) {
        if (syncGroup())
            syncGroup()->leave(*this);
        if (group)
            group->join(*this);
        updateNavigator();
    }

    const bool isNew = !m_params.image.isNull() && m_params.image.cacheKey() != m_image.cacheKey();
    setImage(m_params.image, m_params.logicalSize);
    m_holdRendition = false;
    if (m_params.controlled && m_params.zoom != m_zoomPercent) {
        QPointF center = visibleCenter();
        m_zoomPercent = m_params.zoom;
        if (!m_zoomPercent)
            center = QPointF(0.5, 0.5);
        applyZoom(center);
    }
    setOverlay(m_params.overlay);
    const std::optional<FocusTarget> &focus = m_params.focus;
    if (focus && focus->id != m_lastFocus && !m_documentSize.isEmpty()) {
        m_lastFocus = focus->id;
        focusOn(focus->point, focus->percent, focus->faceHeight);
    }
    if ((isNew || sharpened) && !m_image.isNull() && m_params.perfURL)
        PerfStats::shared().hudLine(*m_params.perfURL, m_params.perfSharp);
}

void ZoomImageView::setImage(const QImage &image, QSize logicalSize)
{
    if (image.cacheKey() != m_image.cacheKey()) {
        // The final image of the file shown goes on being drawn from what was made for the
        // provisional one (the same picture) until its own halvings arrive; any other image
        // drops it.
        if (m_holdRendition && !image.isNull())
            m_rendition.key = image.cacheKey();
        else
            m_rendition = {};
        m_image = image;
        dropTiles();
        viewport()->update();
        updateNavigator();
        layoutScrollBars();
    }
    if (logicalSize.width() <= 0 || logicalSize == m_logicalSize)
        return;
    const QPointF center = visibleCenter();
    m_logicalSize = logicalSize;
    const double s = backingScale();
    m_documentSize
        = QSizeF(std::max(0, logicalSize.width()) / s, std::max(0, logicalSize.height()) / s);
    applyZoom(center);
}

void ZoomImageView::followBackingScale()
{
    // On a screen of another pixel ratio the same pixels are another number of points.
    if (m_logicalSize.width() <= 0)
        return;
    const double s = backingScale();
    const QSizeF size(m_logicalSize.width() / s, m_logicalSize.height() / s);
    if (size == m_documentSize)
        return;
    const QPointF center = visibleCenter();
    m_documentSize = size;
    applyZoom(center);
}

void ZoomImageView::setOverlay(const QImage &overlay)
{
    if (overlay.cacheKey() == m_overlay.cacheKey())
        return;
    m_overlay = overlay;
    viewport()->update();
}

QSizeF ZoomImageView::clipSize(double magnification) const
{
    return QSizeF(viewport()->width() / magnification, viewport()->height() / magnification);
}

QPointF ZoomImageView::constrained(QPointF origin, double magnification) const
{
    const QSizeF clip = clipSize(magnification);
    const auto axis = [](double value, double document, double visible) {
        if (visible > document)
            return (document - visible) * 0.5;
        return std::clamp(value, 0.0, document - visible);
    };
    return QPointF(axis(origin.x(), m_documentSize.width(), clip.width()),
        axis(origin.y(), m_documentSize.height(), clip.height()));
}

void ZoomImageView::setBounds(double magnification, QPointF origin)
{
    magnification = std::clamp(magnification, kMinMagnification, kMaxMagnification);
    origin = constrained(origin, magnification);
    if (magnification == m_magnification && origin == m_origin) {
        // The document or the view may have changed size all the same.
        layoutScrollBars();
        return;
    }
    m_magnification = magnification;
    m_origin = origin;
    viewport()->update();
    layoutScrollBars();
    boundsChanged();
}

void ZoomImageView::layoutScrollBars()
{
    const QSizeF content = m_documentSize * m_magnification;
    const QSize view = viewport()->size();
    // Whole points of overflow; a fraction of a point is not worth a bar.
    const int overflowX = int(std::lround(content.width() - view.width()));
    const int overflowY = int(std::lround(content.height() - view.height()));
    const bool horizontal = overflowX > 0 && !m_image.isNull();
    const bool vertical = overflowY > 0 && !m_image.isNull();
    const int thickness = OverlayScrollBar::kThickness;
    const auto place = [](OverlayScrollBar *bar, bool shown, int overflow, int page, int value,
                           const QRect &geometry) {
        const QSignalBlocker blocker(bar);
        if (shown) {
            bar->setRange(0, overflow);
            bar->setPageStep(page);
            bar->setValue(value);
            bar->setGeometry(geometry);
        }
        bar->setVisible(shown);
    };
    place(m_horizontalBar, horizontal, overflowX, view.width(),
        int(std::lround(m_origin.x() * m_magnification)),
        QRect(0, view.height() - thickness, view.width() - (vertical ? thickness : 0), thickness));
    place(m_verticalBar, vertical, overflowY, view.height(),
        int(std::lround(m_origin.y() * m_magnification)),
        QRect(
            view.width() - thickness, 0, thickness, view.height() - (horizontal ? thickness : 0)));
}

void ZoomImageView::scrollBarMoved(Qt::Orientation orientation, int value)
{
    const double m = std::max(m_magnification, 0.0001);
    QPointF origin = m_origin;
    if (orientation == Qt::Horizontal)
        origin.setX(value / m);
    else
        origin.setY(value / m);
    setBounds(m_magnification, origin);
}

void ZoomImageView::place(double magnification, QPointF center)
{
    magnification = std::clamp(magnification, kMinMagnification, kMaxMagnification);
    const QSizeF clip = clipSize(magnification);
    setBounds(magnification,
        QPointF(m_documentSize.width() * center.x() - clip.width() * 0.5,
            m_documentSize.height() * center.y() - clip.height() * 0.5));
}

void ZoomImageView::boundsChanged()
{
    updateNavigator();
    if (ZoomSyncGroup *group = syncGroup())
        group->propagate(*this);
}

QRectF ZoomImageView::visibleRect() const
{
    return QRectF(m_origin, clipSize(m_magnification))
        .intersected(QRectF(QPointF(0, 0), m_documentSize));
}

QPointF ZoomImageView::visibleCenter() const
{
    if (m_documentSize.width() <= 0 || m_documentSize.height() <= 0)
        return { 0.5, 0.5 };
    const QRectF visible = visibleRect();
    return QPointF(visible.center().x() / m_documentSize.width(),
        visible.center().y() / m_documentSize.height());
}

double ZoomImageView::fitMagnification() const
{
    if (m_documentSize.width() <= 0 || m_documentSize.height() <= 0 || viewport()->width() <= 0)
        return 1.0;
    return std::min((viewport()->width() - kFitMargin) / m_documentSize.width(),
        (viewport()->height() - kFitMargin) / m_documentSize.height());
}

void ZoomImageView::notifyZoom()
{
    layoutNavigator();
    updateNavigator();
    if (!m_params.onZoom)
        return;
    const double fit = fitMagnification() * 100;
    const double current = m_zoomPercent.value_or(fit);
    m_reports.append({ m_params.onZoom, current, fit });
    // One queued delivery takes every report made until it runs.
    if (m_reports.size() == 1)
        QMetaObject::invokeMethod(this, &ZoomImageView::deliverReports, Qt::QueuedConnection);
}

void ZoomImageView::deliverReports()
{
    const QList<ZoomReport> reports = std::exchange(m_reports, {});
    const QPointer<ZoomImageView> self(this);
    m_delivering = true;
    for (const ZoomReport &report : reports) {
        report.report(report.current, report.fit);
        // The owner may have let the view go.
        if (!self)
            return;
    }
    m_delivering = false;
    // What the owner handed over last, as the next update of its screen would apply it.
    if (m_heldParams)
        setParams(*std::exchange(m_heldParams, std::nullopt));
    Q_EMIT reportsDelivered();
}

void ZoomImageView::applyZoom(QPointF center)
{
    place(m_zoomPercent ? *m_zoomPercent / 100 : fitMagnification(), center);
    notifyZoom();
}

void ZoomImageView::setZoom(const std::optional<double> &percent, QPointF center)
{
    m_zoomPercent = percent;
    applyZoom(center);
}

void ZoomImageView::toggleZoomKey(QPointF at, Centring centring)
{
    if (!m_zoomPercent) {
        m_zoomPercent = Prefs::zoomKeyPercent();
        if (centring == Centring::onImage)
            at = QPointF(m_documentSize.width() * 0.5, m_documentSize.height() * 0.5);
        const QPointF center = m_documentSize.isEmpty()
            ? QPointF(0.5, 0.5)
            : QPointF(at.x() / m_documentSize.width(), at.y() / m_documentSize.height());
        place(*m_zoomPercent / 100, center);
    } else {
        m_zoomPercent.reset();
        place(fitMagnification(), QPointF(0.5, 0.5));
    }
    notifyZoom();
    if (ZoomSyncGroup *group = syncGroup())
        group->propagate(*this);
}

void ZoomImageView::focusOn(QPointF point, double percent, const std::optional<double> &faceHeight)
{
    double magnification = percent / 100;
    if (faceHeight && *faceHeight > 0 && m_documentSize.height() > 0 && viewport()->height() > 0) {
        const double faceFill
            = kFaceShare * viewport()->height() / (m_documentSize.height() * *faceHeight);
        magnification = std::min(kFaceMaxMagnification, std::max(magnification, faceFill));
    }
    m_zoomPercent = magnification * 100;
    place(magnification, point);
    notifyZoom();
}

void ZoomImageView::centerOn(QPointF point)
{
    const auto unit = [](double value) { return value > 0 ? std::min(value, 1.0) : 0.0; };
    place(m_magnification, QPointF(unit(point.x()), unit(point.y())));
}

void ZoomImageView::magnifyBy(double factor, QPointF anchor)
{
    const QPointF under = m_origin + anchor / m_magnification;
    const double magnification
        = std::clamp(m_magnification * factor, kMinMagnification, kMaxMagnification);
    setBounds(magnification, under - anchor / magnification);
}

void ZoomImageView::endPinch()
{
    const double percent = m_magnification * 100;
    if (std::abs(percent - fitMagnification() * 100) < 1.0)
        m_zoomPercent.reset();
    else
        m_zoomPercent = percent;
    notifyZoom();
    if (ZoomSyncGroup *group = syncGroup())
        group->propagate(*this);
}

void ZoomImageView::onClick(QPointF viewportPoint)
{
    if (m_params.beforeClickZoom && !m_params.beforeClickZoom())
        return;
    toggleZoomKey(m_origin + viewportPoint / m_magnification, Centring::atPoint);
}

bool ZoomImageView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture)
        return viewportEvent(event);
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) {
        const bool handled = QAbstractScrollArea::event(event);
        followBackingScale();
        return handled;
    }
    return QAbstractScrollArea::event(event);
}

bool ZoomImageView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnifyBy(1 + gesture->value(), viewport()->mapFromGlobal(gesture->globalPosition()));
        } else if (gesture->gestureType() == Qt::EndNativeGesture) {
            endPinch();
        }
        event->accept();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ZoomImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutNavigator();
    setBounds(m_zoomPercent ? m_magnification : fitMagnification(), m_origin);
    notifyZoom();
}

void ZoomImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_downPoint = event->position();
    m_lastDrag = event->position();
    m_dragging = false;
    event->accept();
}

void ZoomImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_downPoint)
        return;
    const QPointF p = event->position();
    if (!m_dragging) {
        if (std::hypot(p.x() - m_downPoint->x(), p.y() - m_downPoint->y()) <= kClickSlop)
            return;
        m_dragging = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    const double m = std::max(m_magnification, 0.0001);
    const QPointF origin = m_origin - (p - m_lastDrag) / m;
    m_lastDrag = p;
    setBounds(m_magnification, origin);
    event->accept();
}

void ZoomImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_downPoint || event->button() != Qt::LeftButton)
        return;
    const bool dragged = m_dragging;
    m_dragging = false;
    m_downPoint.reset();
    if (dragged)
        viewport()->unsetCursor();
    else
        onClick(event->position());
    event->accept();
}

void ZoomImageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const double notches = event->angleDelta().y() / 120.0;
        if (notches != 0) {
            magnifyBy(std::pow(kNotchFactor, notches), event->position());
            m_wheelPinchEnd->start();
        }
        event->accept();
        return;
    }
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * kNotchPoints;
    setBounds(m_magnification, m_origin - delta / m_magnification);
    event->accept();
}

QRectF ZoomImageView::imageRect() const
{
    if (m_image.isNull() || m_documentSize.isEmpty())
        return {};
    const double dpr = viewport()->devicePixelRatioF();
    // Whole device pixels, so that an image at the magnification is copied, not resampled.
    const QPointF topLeft(std::round(-m_origin.x() * m_magnification * dpr) / dpr,
        std::round(-m_origin.y() * m_magnification * dpr) / dpr);
    return QRectF(topLeft, m_documentSize * m_magnification);
}

double ZoomImageView::deviceScale() const
{
    // Device pixels per pixel of the image handed over.
    if (m_image.isNull() || m_documentSize.isEmpty())
        return 1;
    return m_documentSize.width() * m_magnification * viewport()->devicePixelRatioF()
        / m_image.width();
}

void ZoomImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // A region of several rectangles (the strips under the scroll bars and the navigator, when
    // they move) is painted one rectangle at a time: under a clip of one rectangle the painter
    // copies an image at memory speed, while under a clip of several its copies cost about as
    // much as painting the whole view.
    const QRegion region = event->region();
    if (region.rectCount() <= 1) {
        paintArea(painter);
    } else {
        for (const QRect &part : region) {
            painter.setClipRect(part);
            paintArea(painter);
        }
    }
    m_paintedKey = m_image.cacheKey();
    Q_EMIT painted(m_paintedKey);
}

void ZoomImageView::paintArea(QPainter &painter)
{
    const QRectF target = imageRect();
    // The ground only where the image leaves it free.
    const double grey = std::clamp(m_params.background, 0.0, 1.0);
    const QRegion ground = QRegion(viewport()->rect()) - QRegion(target.toAlignedRect());
    for (const QRect &part : ground)
        painter.fillRect(part, QColor::fromRgbF(float(grey), float(grey), float(grey)));
    if (!target.isEmpty()) {
        drawImage(painter, target);
        if (!m_overlay.isNull()) {
            const QRectF shown = target.intersected(QRectF(viewport()->rect()));
            const double k = m_overlay.width() / target.width();
            const double l = m_overlay.height() / target.height();
            const QRectF source((shown.x() - target.x()) * k, (shown.y() - target.y()) * l,
                shown.width() * k, shown.height() * l);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(shown, m_overlay, source);
        }
    }
}

void ZoomImageView::drawImage(QPainter &painter, const QRectF &imageTarget)
{
    if (imageTarget.intersected(QRectF(viewport()->rect())).isEmpty())
        return;
    const double scale = deviceScale();
    const bool current = m_chainKey == m_image.cacheKey() && !m_chain.isEmpty();
    const QImage *source = &m_image;
    if (std::abs(scale - 1) < 1e-9) {
        source = current ? &m_chain.first() : &m_image;
    } else if (scale < 1) {
        const double area = m_image.width() * scale * m_image.height() * scale;
        const double view = viewport()->width() * viewport()->height()
            * std::pow(viewport()->devicePixelRatioF(), 2);
        const bool wanted = area <= kRenditionAreas * view;
        const QSize size(
            int(std::lround(m_image.width() * scale)), int(std::lround(m_image.height() * scale)));
        if (wanted && m_rendition.key == m_image.cacheKey() && m_rendition.image.size() == size)
            source = &m_rendition.image;
        else if (current)
            source = &levelFor(m_chain, scale);
        if ((source != &m_rendition.image || !current) && (!current || wanted))
            requestRendering(wanted ? scale : 0);
    } else if (!current) {
        requestRendering(0);
    }
    // An image at the magnification is copied pixel for pixel; any other is resampled, smoothly.
    const bool exact = source == &m_rendition.image || std::abs(scale - 1) < 1e-9;
    const QRectF target = exact
        ? QRectF(imageTarget.topLeft(), QSizeF(source->size()) / viewport()->devicePixelRatioF())
        : imageTarget;
    const QRectF shown = target.intersected(QRectF(viewport()->rect()));
    const double k = source->width() / target.width();
    const double l = source->height() / target.height();
    const QRectF from((shown.x() - target.x()) * k, (shown.y() - target.y()) * l, shown.width() * k,
        shown.height() * l);
    // Until the halvings arrive, a reduced full image is sampled, not filtered: one quick frame.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact && (scale > 1 || current));
    // An image larger than the view is copied from its tiles: a frame then reads a few compact
    // blocks of memory, in the device's format, instead of short runs spread over the whole
    // image (at 100 % a 24-megapixel image spans 96 MB, each of its lines 24 KB).
    const QSizeF device = QSizeF(viewport()->size()) * viewport()->devicePixelRatioF();
    if (exact && (source->width() > device.width() || source->height() > device.height()))
        drawTiles(painter, *source, target, shown);
    else
        painter.drawImage(shown, *source, from);
}

void ZoomImageView::drawTiles(
    QPainter &painter, const QImage &source, const QRectF &target, const QRectF &shown)
{
    const qreal ratio = viewport()->devicePixelRatioF();
    if (m_tilesKey != source.cacheKey() || m_tilesRatio != ratio) {
        m_tiles.clear();
        m_tilesKey = source.cacheKey();
        m_tilesRatio = ratio;
    }
    const QSizeF device = QSizeF(viewport()->size()) * ratio;
    const int across = int(std::ceil(device.width() / kTileSide)) + 1;
    const int down = int(std::ceil(device.height() / kTileSide)) + 1;
    const qsizetype tileKB = qsizetype(kTileSide) * kTileSide * 4 / 1024;
    m_tiles.setMaxCost(std::max<qsizetype>(1, kTileCopies * across * down) * tileKB);
    // The image's pixels that show within the painter's clip, in whole pixels.
    const QRectF drawn
        = painter.hasClipping() ? shown.intersected(painter.clipBoundingRect()) : shown;
    const QRect from = QRectF((drawn.topLeft() - target.topLeft()) * ratio, drawn.size() * ratio)
                           .toAlignedRect()
                           .intersected(source.rect());
    if (from.isEmpty())
        return;
    for (int row = from.top() / kTileSide; row <= from.bottom() / kTileSide; ++row) {
        for (int column = from.left() / kTileSide; column <= from.right() / kTileSide; ++column) {
            const QRect part = QRect(column * kTileSide, row * kTileSide, kTileSide, kTileSide)
                                   .intersected(source.rect());
            const quint64 key = (quint64(row) << 32) | quint32(column);
            QPixmap *tile = m_tiles.object(key);
            if (!tile) {
                tile = new QPixmap(QPixmap::fromImage(source.copy(part)));
                tile->setDevicePixelRatio(ratio);
                // Drawn at once, before another tile can push it out.
                m_tiles.insert(
                    key, tile, std::max<qsizetype>(1, tile->width() * tile->height() / 256));
            }
            const QRect piece = part.intersected(from);
            painter.drawPixmap(QRectF(target.topLeft() + QPointF(piece.topLeft()) / ratio,
                                   QSizeF(piece.size()) / ratio),
                *tile, QRectF(piece.translated(-part.topLeft())));
        }
    }
}

void ZoomImageView::dropTiles()
{
    m_tiles.clear();
    m_tilesKey = 0;
    m_tilesRatio = 0;
}

void ZoomImageView::requestRendering(double scale)
{
    if (m_renderingBusy || m_image.isNull())
        return;
    m_renderingBusy = true;
    // The work starts once the frame that asks for it is drawn: it reads the whole image, and
    // beside the frame's own copies it would slow them.
    const qint64 key = m_image.cacheKey();
    QMetaObject::invokeMethod(
        this, [this, key, scale] { startRendering(key, scale); }, Qt::QueuedConnection);
}

void ZoomImageView::startRendering(qint64 key, double scale)
{
    // Asked for an image left behind meanwhile: the next paint asks for the one shown.
    if (key != m_image.cacheKey()) {
        m_renderingBusy = false;
        viewport()->update();
        return;
    }
    const QList<QImage> chain = m_chainKey == key ? m_chain : QList<QImage>();
    auto *watcher = new QFutureWatcher<Rendering>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, scale] {
        watcher->deleteLater();
        m_renderingBusy = false;
        // Work for an image left behind is dropped; the next paint asks for the one shown.
        if (key != m_image.cacheKey()) {
            viewport()->update();
            return;
        }
        const Rendering result = watcher->result();
        m_chain = result.chain;
        m_chainKey = key;
        if (!result.rendition.isNull())
            m_rendition = { key, result.rendition };
        viewport()->update();
        Q_EMIT renderingReady();
    });
    watcher->setFuture(QtConcurrent::run(&renderLevels, chain, m_image, scale));
}

void ZoomImageView::layoutNavigator()
{
    if (m_documentSize.width() <= 0 || m_documentSize.height() <= 0)
        return;
    const double a = m_documentSize.width() / m_documentSize.height();
    const double w = a >= 1 ? 200 : std::max(a * 200, 80.0);
    const double h = a >= 1 ? std::max(200 / a, 60.0) : 200;
    m_navigator->setBox(QRectF(
        viewport()->width() - w - 8 - 14, viewport()->height() - 14 - (h + 8), w + 8, h + 8));
}

void ZoomImageView::updateNavigator()
{
    const QSizeF d = m_documentSize;
    const QRectF v = visibleRect();
    const bool allVisible = d.width() <= 0 || d.height() <= 0
        || (v.width() >= d.width() - 1 && v.height() >= d.height() - 1);
    const bool show = !syncGroup() && m_zoomPercent && !allVisible && !m_image.isNull();
    if (show) {
        if (m_thumbSource != m_image.cacheKey())
            makeNavigatorThumb();
        m_navigator->setVisiblePart(QRectF(
            v.x() / d.width(), v.y() / d.height(), v.width() / d.width(), v.height() / d.height()));
    }
    m_navigator->fade(show);
}

void ZoomImageView::makeNavigatorThumb()
{
    m_thumbSource = m_image.cacheKey();
    if (m_image.isNull()) {
        m_navigator->setThumb(QImage());
        return;
    }
    const qint64 key = m_thumbSource;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        // A thumbnail of an image the view has moved on from is dropped.
        if (key == m_thumbSource)
            m_navigator->setThumb(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&navigatorThumb, m_image));
}
