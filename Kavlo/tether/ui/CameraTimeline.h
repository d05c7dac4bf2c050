#pragma once

#include "tether/CameraOffsets.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

class QPainter;

// The timeline of the synchronisation window: one lane per camera, one tick per dated photo at
// its own capture time plus the camera's working offset, on one time axis. Everything is drawn
// by one paintEvent, however many photos there are. 34 points high per camera.
class CameraTimeline final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int laneHeight = 34;

    explicit CameraTimeline(QWidget *parent = nullptr);

    // The cameras in the window's order and the working offsets; redraws.
    void setCameras(const QList<CameraInfo> &cameras, const CameraOffsets &offsets);
    const QList<QList<QDateTime>> &series() const { return m_series; }
    // The earliest and latest corrected dates; invalid when no camera has a date.
    const QDateTime &earliest() const { return m_lo; }
    const QDateTime &latest() const { return m_hi; }

    // Each camera's own dates plus its working offset, ascending, in the cameras' order.
    static QList<QList<QDateTime>> seriesOf(
        const QList<CameraInfo> &cameras, const CameraOffsets &offsets);
    // Draws the lanes and ticks into a canvas of `width` × `height`: lane i centred at
    // (i + 0.5) × height / n, a tick at x = 3 + (d − lo) / max(hi − lo, 60 s) × (width − 6)
    // in palette entry i % 6 at opacity 0.75.
    static void drawTimeline(QPainter &painter, double width, double height, const QDateTime &lo,
        const QDateTime &hi, const QList<QList<QDateTime>> &series);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QList<QDateTime>> m_series;
    QDateTime m_lo;
    QDateTime m_hi;
};
