/*
 * Turns a route and a list of dated photos into a small chart with three labels under it.
 * setData() stores both lists and rewrites the labels from them; paintEvent() later draws the
 * chart from the same stored lists. Chart and labels take their time range from bounds(), so the
 * dates at the sides are those of the axis ends. The drawing and the range are static and depend
 * only on their arguments.
 */
#include "geo/ui/RouteTimeline.h"

#include "geo/GeoSheet.h"
#include "platform/colors/SystemColors.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

QString geoDateTimeText(const QDateTime &time)
{
    // A fixed locale, so the month names are Spanish whatever the system's language; built once,
    // on first use.
    static const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    return spanish.toString(time.toLocalTime(), QStringLiteral("d MMM HH:mm:ss"));
}

RouteTimeline::RouteTimeline(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    // The chart is painted on the widget itself, not by a child, so the layout has to leave its
    // band free: 30 for the chart and 4 of gap put the labels at 34.
    column->setContentsMargins(0, kChartHeight + 4, 0, 0);
    column->setSpacing(0);
    auto *labels = new QHBoxLayout;
    QFont small = font();
    small.setPointSizeF(10);
    const QFont digits = EqualDigits::font(small);
    const auto label = [&](const QFont &f) {
        auto *l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, secondaryTextColor());
        l->setPalette(p);
        return l;
    };
    m_lo = label(digits);
    m_count = label(small);
    // Between the two dates the count takes two lines when the column is narrow.
    m_count->setWordWrap(true);
    m_count->setAlignment(Qt::AlignCenter);
    m_hi = label(digits);
    labels->addWidget(m_lo);
    labels->addStretch(1);
    labels->addWidget(m_count);
    labels->addStretch(1);
    labels->addWidget(m_hi);
    column->addLayout(labels);
    column->addStretch(1);
    setMinimumHeight(54);
    // Gives the labels a first text: the current time at both ends and a count of 0 of 0.
    setData({}, {});
}

QString RouteTimeline::countText(qsizetype onRoute, qsizetype images)
{
    return QString::number(onRoute) + QStringLiteral(" de ") + QString::number(images)
        + QStringLiteral(" caen en la ruta");
}

// Photos count as well as the route, so one taken outside it widens the axis: a route from 10:00
// to 12:00 and a photo at 12:30 give 10:00 to 12:30.
std::pair<QDateTime, QDateTime> RouteTimeline::bounds(
    const QList<TrackPoint> &route, const QList<std::pair<QDateTime, bool>> &images)
{
    QList<QDateTime> instants;
    for (const auto &[start, end] : GeoSheet::routeSegments(route)) {
        instants.append(start);
        instants.append(end);
    }
    for (const auto &image : images)
        instants.append(image.first);
    // The elements found below are dereferenced, which an empty list would not allow.
    if (instants.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTime();
        return { now, now };
    }
    return { *std::min_element(instants.cbegin(), instants.cend()),
        *std::max_element(instants.cbegin(), instants.cend()) };
}

void RouteTimeline::drawTimeline(QPainter &painter, QSizeF size, const QList<TrackPoint> &route,
    const QList<std::pair<QDateTime, bool>> &images)
{
    const double w = size.width();
    const double h = size.height();
    const double mid = h / 2;
    const auto [lo, hi] = bounds(route, images);
    // In seconds, and at least 1: with a single instant the real span is 0 and the division below
    // would fail.
    const double span = std::max(double(lo.msecsTo(hi)) / 1000.0, 1.0);
    // Maps an instant to a position with 1 pixel left free at each side. On a width of 202 and a
    // span of 100 s, an instant 25 s after the start falls at 1 + 0.25 × 200 = 51. The start is
    // captured by name because a structured binding cannot be captured implicitly before C++20.
    const auto x = [&, lo = lo](const QDateTime &t) {
        return 1 + double(lo.msecsTo(t)) / 1000.0 / span * (w - 2);
    };

    const auto rounded = [&](const QRectF &r, double radius, const QColor &color) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        painter.fillPath(path, color);
    };
    rounded(QRectF(0, mid - 1, w, 2), 1, QColor::fromRgbF(1, 1, 1, 0.12f));
    // A segment is at least 2 pixels wide, so a very short one on a long axis can still be seen.
    for (const auto &[start, end] : GeoSheet::routeSegments(route)) {
        const double left = x(start);
        rounded(QRectF(left, mid - 4, std::max(x(end) - left, 2.0), 8), 4, SystemColors::orange());
    }
    // Ticks are 1.5 wide and centred on their instant. At a height of 30 the middle is 15: bars
    // fill 11 to 19, green ticks 2 to 11 and faint ones 21 to 28, so neither kind covers a bar.
    for (const auto &[instant, onRoute] : images) {
        const double left = x(instant) - 0.75;
        if (onRoute)
            painter.fillRect(
                QRectF(left, 2, 1.5, mid - 6), withOpacity(SystemColors::green(), 0.9));
        else
            painter.fillRect(QRectF(left, mid + 6, 1.5, mid - 8), QColor::fromRgbF(1, 1, 1, 0.35f));
    }
}

// The lists are stored first because the label texts and the colour are worked out from the
// fields.
void RouteTimeline::setData(
    const QList<TrackPoint> &route, const QList<std::pair<QDateTime, bool>> &images)
{
    m_route = route;
    m_images = images;
    m_lo->setText(loText());
    m_hi->setText(hiText());
    m_count->setText(countLine());
    QPalette p = m_count->palette();
    p.setColor(QPalette::WindowText, countColor());
    m_count->setPalette(p);
    update();
}

QString RouteTimeline::loText() const
{
    return geoDateTimeText(bounds(m_route, m_images).first);
}

QString RouteTimeline::hiText() const
{
    return geoDateTimeText(bounds(m_route, m_images).second);
}

QString RouteTimeline::countLine() const
{
    return countText(
        std::count_if(m_images.cbegin(), m_images.cend(), [](const auto &i) { return i.second; }),
        m_images.size());
}

// The test for all comes before the test for none, so an empty list is green. With 5 photos, 5 on
// the route give green, 0 orange and 3 the secondary colour.
QColor RouteTimeline::countColor() const
{
    const qsizetype on
        = std::count_if(m_images.cbegin(), m_images.cend(), [](const auto &i) { return i.second; });
    if (on == m_images.size())
        return SystemColors::green();
    if (on == 0)
        return SystemColors::orange();
    return secondaryTextColor();
}

// Only the top band is drawn here, over the full width; the labels paint themselves.
void RouteTimeline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawTimeline(painter, QSizeF(width(), kChartHeight), m_route, m_images);
}
