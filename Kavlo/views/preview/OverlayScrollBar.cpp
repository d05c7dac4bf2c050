/*
 * Draws a scroll bar as a lone knob and makes mouse handling agree with the drawing. knobFor turns
 * range, page and position into the knob's rectangle; the private style hands that rectangle to
 * QScrollBar's hit testing, and paintEvent insets the same rectangle to draw it. The drawn knob is
 * kept in a pixmap and painted anew only when its shape, thickness or pixel ratio changes, so
 * plain scrolling just moves a copy.
 */
#include "views/preview/OverlayScrollBar.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// The knob across the bar: thin at rest, thicker under the pointer, 2 points from the outer
// edge.
constexpr double kThinKnob = 6;
constexpr double kThickKnob = 8;
constexpr double kEdge = 2;

// The bar's parts as the scroll bar's mouse handling asks for them: the groove is the whole
// bar, the knob is OverlayScrollBar::knobFor, and there are no arrow buttons, so that a press
// lands where the knob is drawn.
class OverlayScrollBarStyle final : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
        const QWidget *widget) const override
    {
        if (control != CC_ScrollBar)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const auto *slider = static_cast<const QStyleOptionSlider *>(option);
        const QRect knob = OverlayScrollBar::knobFor(*slider);
        const bool horizontal = slider->orientation == Qt::Horizontal;
        const QRect &bar = slider->rect;
        switch (part) {
        case SC_ScrollBarGroove:
            return bar;
        case SC_ScrollBarSlider:
            return knob;
        case SC_ScrollBarSubPage:
            return horizontal ? QRect(bar.left(), bar.top(), knob.left() - bar.left(), bar.height())
                              : QRect(bar.left(), bar.top(), bar.width(), knob.top() - bar.top());
        case SC_ScrollBarAddPage:
            // QRect::right() is the last pixel inside, hence the + 1 for the start and none in the
            // width. With a bar 200 long and a knob over pixels 75 to 124, the three parts are 75,
            // 50 and 75 long and leave no pixel uncovered.
            return horizontal
                ? QRect(knob.right() + 1, bar.top(), bar.right() - knob.right(), bar.height())
                : QRect(bar.left(), knob.bottom() + 1, bar.width(), bar.bottom() - knob.bottom());
        default:
            return {};
        }
    }

    int pixelMetric(
        PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ScrollBarExtent)
            return OverlayScrollBar::kThickness;
        if (metric == PM_ScrollBarSliderMin)
            return OverlayScrollBar::kMinimumKnob;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        // A click beside the knob pages towards it, as a press on a track does.
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

OverlayScrollBar::OverlayScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    auto *style = new OverlayScrollBarStyle;
    // The style goes with the bar.
    style->setParent(this);
    setStyle(style);
    // An opaque widget promises to fill all its pixels; this one paints only the knob, so what
    // lies beneath must be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

QSize OverlayScrollBar::sizeHint() const
{
    return orientation() == Qt::Horizontal ? QSize(4 * kMinimumKnob, kThickness)
                                           : QSize(kThickness, 4 * kMinimumKnob);
}

QRect OverlayScrollBar::knobFor(const QStyleOptionSlider &option)
{
    const bool horizontal = option.orientation == Qt::Horizontal;
    const int length = horizontal ? option.rect.width() : option.rect.height();
    // The sums are done in 64 bits because the range, and the length times the page, can exceed an
    // int. With length 200, values 0 to 300 and page 100 the knob is 200 × 100 / 400 = 50 long; at
    // position 150 it starts at 75, halfway along the 150 left to travel. When range and page are
    // both 0 the knob fills the bar.
    const qint64 range = qint64(option.maximum) - option.minimum;
    const qint64 whole = range + option.pageStep;
    int knob = whole > 0 ? int(qint64(length) * option.pageStep / whole) : length;
    // std::clamp needs a lower bound no greater than its upper one, so on a bar shorter than 24
    // the minimum gives way to the length.
    knob = std::clamp(knob, std::min(kMinimumKnob, length), length);
    const int start = QStyle::sliderPositionFromValue(
        option.minimum, option.maximum, option.sliderPosition, length - knob, option.upsideDown);
    return horizontal
        ? QRect(option.rect.left() + start, option.rect.top(), knob, option.rect.height())
        : QRect(option.rect.left(), option.rect.top() + start, option.rect.width(), knob);
}

QRect OverlayScrollBar::knobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return knobFor(option);
}

bool OverlayScrollBar::isExpanded() const
{
    // A drag can run off the bar; isSliderDown keeps the knob thick until it is released.
    return underMouse() || isSliderDown();
}

void OverlayScrollBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double across = isExpanded() ? kThickKnob : kThinKnob;
    QRectF knob = knobRect();
    // Lengthwise the knob keeps 2 points from the bar's ends; across, from its outer edge.
    if (orientation() == Qt::Horizontal) {
        // The outer edge stays fixed and the knob grows inwards: in a bar 11 high it starts at 3
        // when thin and at 1 when thick, ending at 9 both times.
        knob = QRectF(knob.left() + kEdge, height() - kEdge - across,
            std::max(0.0, knob.width() - 2 * kEdge), across);
    } else {
        knob = QRectF(width() - kEdge - across, knob.top() + kEdge, across,
            std::max(0.0, knob.height() - 2 * kEdge));
    }
    const bool expanded = isExpanded();
    const auto draw = [&](QPainter &on, const QRectF &at) {
        on.setRenderHint(QPainter::Antialiasing);
        on.setPen(QPen(QColor(0, 0, 0, 90), 1));
        on.setBrush(QColor(255, 255, 255, expanded ? 200 : 150));
        const QRectF rim = at.adjusted(0.5, 0.5, -0.5, -0.5);
        on.drawRoundedRect(rim, across / 2, across / 2);
    };
    // A bar of up to 4 points leaves the knob no length, and a pixmap without pixels cannot be
    // painted on.
    if (knob.width() < 1 || knob.height() < 1) {
        draw(painter, knob);
        return;
    }
    // The rim lies within the knob's rectangle: the pixmap covers its whole pixels.
    const QRect whole = knob.toAlignedRect();
    // Relative to its pixmap the shape stays equal while the knob only moves, which is what lets
    // scrolling reuse the pixmap.
    const QRectF shape = knob.translated(-QPointF(whole.topLeft()));
    const qreal ratio = devicePixelRatioF();
    if (m_knob.isNull() || shape != m_knobShape || expanded != m_knobExpanded
        || m_knob.devicePixelRatio() != ratio) {
        m_knob = QPixmap(whole.size() * ratio);
        // Set before painting, so that draw works in the widget's units at any ratio.
        m_knob.setDevicePixelRatio(ratio);
        m_knob.fill(Qt::transparent);
        QPainter on(&m_knob);
        draw(on, shape);
        m_knobShape = shape;
        m_knobExpanded = expanded;
    }
    painter.drawPixmap(whole.topLeft(), m_knob);
}

void OverlayScrollBar::enterEvent(QEnterEvent *event)
{
    QScrollBar::enterEvent(event);
    // This only schedules the paint, which then asks isExpanded anew.
    update();
}

void OverlayScrollBar::leaveEvent(QEvent *event)
{
    QScrollBar::leaveEvent(event);
    update();
}
