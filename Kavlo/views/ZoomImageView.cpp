/*
 * Draws one image, and an optional overlay over the same rectangle, centred on an opaque grey
 * ground. New parameters replace the old ones whole and ask for a repaint; each paint works the
 * rectangle out afresh from the given zoom or, without one, from the fit to the widget's present
 * size. Parameter changes and resizes also queue a zoom report, which runs later from the event
 * loop and calls the owner only when its numbers differ from the last ones sent.
 */
#include "views/ZoomImageView.h"

#include "imaging/PerfStats.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Taken once from each dimension, so a fitted, centred image keeps 8 points free on either side.
constexpr double kFitMargin = 16;

} // namespace

ZoomImageView::ZoomImageView(QWidget *parent)
    : QWidget(parent)
{
    // Qt then leaves the background unerased, so paintEvent must fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void ZoomImageView::setParams(Params params)
{
    // Both comparisons need the old parameters, which the move below overwrites.
    const bool newImage = params.image.cacheKey() != m_params.image.cacheKey();
    const bool sharpened = params.perfSharp && !m_params.perfSharp;
    m_params = std::move(params);
    if ((newImage || sharpened) && !m_params.image.isNull() && m_params.perfURL)
        PerfStats::shared().hudLine(*m_params.perfURL, m_params.perfSharp);
    scheduleZoomReport();
    update();
}

double ZoomImageView::fitPercent(QSizeF area, QSize logicalSize, double scale)
{
    if (logicalSize.width() <= 0 || logicalSize.height() <= 0 || scale <= 0)
        return 0;
    const double widthPt = logicalSize.width() / scale;
    const double heightPt = logicalSize.height() / scale;
    // The tighter side decides: 6000 x 4000 at scale 2 is 3000 x 2000 points, and in an area of
    // 1016 x 716 the ratios are 0.333 and 0.35, so about 33.3 %.
    const double k
        = std::min((area.width() - kFitMargin) / widthPt, (area.height() - kFitMargin) / heightPt);
    // An area smaller than the margin gives a negative ratio, held at 0.
    return std::max(0.0, k * 100);
}

double ZoomImageView::scale() const
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 2;
}

double ZoomImageView::shownPercent() const
{
    if (m_params.zoom)
        return *m_params.zoom;
    return fitPercent(size(), m_params.logicalSize, scale());
}

QRectF ZoomImageView::imageRect() const
{
    if (m_params.image.isNull())
        return {};
    QSizeF logical = m_params.logicalSize;
    if (logical.isEmpty())
        logical = m_params.image.size();
    // Points per logical pixel: 100 % at scale 2 gives 0.5.
    const double k = shownPercent() / 100 / scale();
    const QSizeF shown(logical.width() * k, logical.height() * k);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void ZoomImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double grey = std::clamp(m_params.background, 0.0, 1.0);
    painter.fillRect(rect(), QColor::fromRgbF(float(grey), float(grey), float(grey)));
    if (!m_params.image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target = imageRect();
        painter.drawImage(target, m_params.image);
        if (!m_params.overlay.isNull())
            painter.drawImage(target, m_params.overlay);
    }
    m_paintedKey = m_params.image.cacheKey();
    Q_EMIT painted(m_paintedKey);
}

void ZoomImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scheduleZoomReport();
}

void ZoomImageView::scheduleZoomReport()
{
    if (m_reportQueued || !m_params.onZoom)
        return;
    m_reportQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the callback, so that parameters set from inside it can queue another
        // report.
        m_reportQueued = false;
        if (!m_params.onZoom || m_params.logicalSize.isEmpty())
            return;
        const double fit = fitPercent(size(), m_params.logicalSize, scale());
        const double shown = m_params.zoom.value_or(fit);
        const std::pair<double, double> report { shown, fit };
        if (m_reported == report)
            return;
        m_reported = report;
        m_params.onZoom(shown, fit);
    });
}
