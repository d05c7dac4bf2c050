/*
 * Shifts each camera's raw dates by its working offset, finds the time range they share and paints
 * them as rows of ticks. setCameras() is where the series and both bounds are written; it then
 * schedules a repaint, and paintEvent() hands those stored values to drawTimeline(). seriesOf()
 * and drawTimeline() are static and use just their arguments, so they also work without a widget.
 */
#include "tether/ui/CameraTimeline.h"

#include "views/common/ControlColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

CameraTimeline::CameraTimeline(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CameraTimeline::setCameras(const QList<CameraInfo> &cameras, const CameraOffsets &offsets)
{
    m_series = seriesOf(cameras, offsets);
    m_lo = QDateTime();
    m_hi = QDateTime();
    // The first and last entry of a series stand for its minimum and maximum, so rawDates must be
    // in ascending order; the constant shift keeps that order. Cameras without dates leave the
    // bounds alone.
    for (const QList<QDateTime> &dates : std::as_const(m_series)) {
        if (dates.isEmpty())
            continue;
        if (!m_lo.isValid() || dates.first() < m_lo)
            m_lo = dates.first();
        if (!m_hi.isValid() || dates.last() > m_hi)
            m_hi = dates.last();
    }
    setFixedHeight(laneHeight * int(m_series.size()));
    update();
}

QList<QList<QDateTime>> CameraTimeline::seriesOf(
    const QList<CameraInfo> &cameras, const CameraOffsets &offsets)
{
    QList<QList<QDateTime>> series;
    for (const CameraInfo &camera : cameras) {
        const double offset = offsets.value(camera.id, 0);
        QList<QDateTime> dates;
        dates.reserve(camera.rawDates.size());
        for (const QDateTime &date : camera.rawDates)
            dates.append(shiftedDate(date, offset));
        // A camera without dates still adds an empty list, so index i keeps meaning the same
        // camera, lane and colour.
        series.append(dates);
    }
    return series;
}

void CameraTimeline::drawTimeline(QPainter &painter, double width, double height,
    const QDateTime &lo, const QDateTime &hi, const QList<QList<QDateTime>> &series)
{
    const qsizetype n = series.size();
    // Leaves before the division by n below. Without a valid start there is no axis, so not even
    // the lane lines are drawn.
    if (n == 0 || !lo.isValid())
        return;
    const double span = double(lo.msecsTo(hi)) / 1000.0;
    // The 60 s floor avoids dividing by zero when all photos share one instant. Two photos 10 s
    // apart in a width of 400 land at x = 3 and 3 + 10 / 60 × 394 ≈ 68.7.
    const double range = std::max(span, 60.0);
    const double lane = height / double(n);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (qsizetype i = 0; i < n; ++i) {
        const double y = (double(i) + 0.5) * lane;
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.06f), 1));
        painter.drawLine(QPointF(0, y), QPointF(width, y));
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(cameraPalette().at(std::size_t(i % 6)), 0.75));
        for (const QDateTime &date : series.at(i)) {
            // The 3 point margin keeps the 4 point wide ticks inside the canvas: the earliest one
            // covers x = 1 to 5.
            const double x = 3 + (double(lo.msecsTo(date)) / 1000.0 / range) * (width - 6);
            painter.drawEllipse(QRectF(x - 2, y - 6, 4, 12));
        }
    }
    painter.restore();
}

QSize CameraTimeline::sizeHint() const
{
    return QSize(400, laneHeight * int(m_series.size()));
}

QSize CameraTimeline::minimumSizeHint() const
{
    return QSize(100, laneHeight * int(m_series.size()));
}

void CameraTimeline::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(background, QColor::fromRgbF(0, 0, 0, 0.25f));
    drawTimeline(painter, width(), height(), m_lo, m_hi, m_series);
}
