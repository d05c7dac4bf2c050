#pragma once

#include "geo/TrackPoint.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <utility>

class QLabel;

// The route's time spans as orange bars on a time axis, each photo a thin tick at its corrected
// time (green above the bars when the route places it, faint white below when not); under the
// chart the first and last instants and how many photos fall on the route. One paint per
// redraw, however many photos.
class RouteTimeline final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChartHeight = 30;

    explicit RouteTimeline(QWidget *parent = nullptr);

    void setData(const QList<TrackPoint> &route, const QList<std::pair<QDateTime, bool>> &images);

    // The chart of `route` and `images` on a canvas of `size`.
    static void drawTimeline(QPainter &painter, QSizeF size, const QList<TrackPoint> &route,
        const QList<std::pair<QDateTime, bool>> &images);
    // The earliest and latest instant shown (now and now when there is none).
    static std::pair<QDateTime, QDateTime> bounds(
        const QList<TrackPoint> &route, const QList<std::pair<QDateTime, bool>> &images);
    static QString countText(qsizetype onRoute, qsizetype images);

    QString loText() const;
    QString hiText() const;
    QString countLine() const;
    QColor countColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<TrackPoint> m_route;
    QList<std::pair<QDateTime, bool>> m_images;
    QLabel *m_lo = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_hi = nullptr;
};

// "d MMM HH:mm:ss" in Spanish and the local zone, as the route tab writes instants.
QString geoDateTimeText(const QDateTime &time);
