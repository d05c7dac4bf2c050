#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class ZoomImageView;

// The mini-map of a zoomed-in view: a thumbnail of the whole image, darkened outside the part
// that shows, which is framed in white (never smaller than 6 × 6 points). A click outside the
// frame moves the view there; dragging moves it on, keeping the frame where it was grabbed; the
// wheel scrolls the view. Its owner sizes it, feeds it the visible part and fades it in and out.
class ZoomNavigator final : public QWidget
{
    Q_OBJECT

public:
    ZoomNavigator(ZoomImageView *owner, QWidget *parent);

    // The navigator's box in its parent, in points; the thumbnail fills it less 4 points.
    void setBox(const QRectF &box);
    QRectF box() const { return m_box; }
    // The part of the image that shows, normalised.
    void setVisiblePart(const QRectF &visible);
    QRectF visiblePart() const { return m_visible; }
    void setThumb(const QImage &thumb);
    QImage thumb() const { return m_thumb; }
    // The frame of the visible part, in the navigator's coordinates.
    QRectF frameRect() const;

    // Fades in (0.15 s) or out (0.12 s, then hidden); asking for the state already asked for
    // does nothing, and a fade-out overtaken by a fade-in never hides the navigator.
    void fade(bool shown);
    bool isWanted() const { return m_wanted; }
    double opacity() const;

Q_SIGNALS:
    void thumbChanged();
    // A fade has run to its end.
    void faded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRectF inner() const;
    QPointF normalised(QPointF position) const;

    QPointer<ZoomImageView> m_owner;
    QRectF m_box;
    QRectF m_visible { 0, 0, 1, 1 };
    QImage m_thumb;
    // The ground and the thumbnail, drawn once for the size.
    QImage m_base;
    std::optional<QPointF> m_grab;
    bool m_wanted = false;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPointer<QPropertyAnimation> m_fade;
};
