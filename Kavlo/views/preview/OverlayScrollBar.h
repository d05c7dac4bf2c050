#pragma once

#include <QPixmap>
#include <QRectF>
#include <QScrollBar>

class QStyleOptionSlider;

// A scroll bar that lies over the content it scrolls, as overlay scrollers do: no arrows and no
// track, only a rounded knob, light with a dark rim so that it shows on any picture, which
// thickens while the pointer is over the bar or drags the knob. A click beside the knob pages.
// Its owner places it along an edge of the content and shows it only while it is needed.
class OverlayScrollBar final : public QScrollBar
{
    Q_OBJECT

public:
    // The bar's width across its direction, in points.
    static constexpr int kThickness = 11;
    // The knob is never shorter than this.
    static constexpr int kMinimumKnob = 24;

    OverlayScrollBar(Qt::Orientation orientation, QWidget *parent);

    QSize sizeHint() const override;
    // Where the knob is drawn (and taken), in the bar's coordinates.
    QRect knobRect() const;
    // Whether the knob is drawn thick: the pointer is over the bar or drags the knob.
    bool isExpanded() const;

    // The knob of a bar described by `option`: as long as the page is of the whole range, at
    // least kMinimumKnob, placed by the value along the bar's length.
    static QRect knobFor(const QStyleOptionSlider &option);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The knob as last drawn, copied while its shape stays the same: where it lies within the
    // pixmap, its thickness and the pixel ratio it was drawn at. Each antialiased fill or stroke
    // of its many edge spans would otherwise wake the painter's helper threads at every frame.
    QPixmap m_knob;
    QRectF m_knobShape;
    bool m_knobExpanded = false;
};
