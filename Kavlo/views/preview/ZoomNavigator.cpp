/*
 * Draws a small map of the document, with the visible part framed, and turns mouse input on it
 * into moves of the owning view. The box, the visible part and the thumbnail are pushed in through
 * setters. Painting places the thumbnail and frame through inner(), and the mouse handlers reverse
 * that mapping with normalised(). Input changes nothing here but the grab and the cursor: the
 * owner is asked to move, and the frame follows once setVisiblePart() is called. The widget starts
 * hidden and transparent, so fade() has to bring it in.
 */
#include "views/preview/ZoomNavigator.h"

#include "views/preview/ZoomImageView.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr double kBorder = 4;
constexpr double kFrameFloor = 6;
constexpr double kStroke = 1.5;
constexpr int kFadeInMs = 150;
constexpr int kFadeOutMs = 120;

} // namespace

ZoomNavigator::ZoomNavigator(ZoomImageView *owner, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("ZoomNavigator"));
    setCursor(Qt::OpenHandCursor);
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    hide();
}

void ZoomNavigator::setBox(const QRectF &box)
{
    if (box == m_box)
        return;
    m_box = box;
    // A box can shift by a fraction while the rounded widget size stays the same, which the size
    // check in paintEvent() would miss.
    m_base = QImage();
    setGeometry(box.toAlignedRect());
    update();
}

void ZoomNavigator::setVisiblePart(const QRectF &visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    update();
}

void ZoomNavigator::setThumb(const QImage &thumb)
{
    m_thumb = thumb;
    m_base = QImage();
    update();
    Q_EMIT thumbChanged();
}

double ZoomNavigator::opacity() const
{
    return m_opacity->opacity();
}

// The widget's geometry is the box rounded outwards to whole points, so the fraction is added back
// here. A box at x 10.5, 100 wide, gives a widget at 10, 101 wide, and an inner area from 4.5, 92
// wide.
QRectF ZoomNavigator::inner() const
{
    return QRectF(m_box.topLeft() - QPointF(geometry().topLeft()), m_box.size())
        .adjusted(kBorder, kBorder, -kBorder, -kBorder);
}

QRectF ZoomNavigator::frameRect() const
{
    const QRectF in = inner();
    // The visible part is in fractions of the document: with an inner area from 4.5, 92 wide, x
    // 0.25 and width 0.5 give a frame from 27.5, 46 wide.
    QRectF r(in.x() + in.width() * m_visible.x(), in.y() + in.height() * m_visible.y(),
        in.width() * m_visible.width(), in.height() * m_visible.height());
    const QRectF cut = r.intersected(in);
    // A frame under 4 points in either direction becomes a 6 point square around the same centre,
    // or around the middle of the map when nothing overlaps.
    if (cut.isEmpty() || cut.width() < 4 || cut.height() < 4) {
        const QPointF c = cut.isEmpty() ? in.center() : cut.center();
        return QRectF(c.x() - kFrameFloor / 2, c.y() - kFrameFloor / 2, kFrameFloor, kFrameFloor);
    }
    return cut;
}

void ZoomNavigator::fade(bool shown)
{
    if (shown == m_wanted)
        return;
    m_wanted = shown;
    if (m_fade)
        m_fade->stop();
    if (shown)
        show();
    // No start value is set, so the animation begins at the current opacity: a fade-in stopped at
    // 0.4 fades out from 0.4 without a jump.
    auto *animation = new QPropertyAnimation(m_opacity, "opacity", this);
    animation->setDuration(shown ? kFadeInMs : kFadeOutMs);
    animation->setEndValue(shown ? 1.0 : 0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        // A fade-in asked for meanwhile keeps the navigator.
        if (!m_wanted && m_opacity->opacity() == 0)
            hide();
        Q_EMIT faded();
    });
    m_fade = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZoomNavigator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The ground and the thumbnail change only with the size and the thumbnail: made once.
    const qreal dpr = devicePixelRatioF();
    // Compared in device pixels, so a new pixel ratio rebuilds the base too, as does the null
    // image left by the setters.
    if (m_base.size() != size() * dpr) {
        m_base = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_base.setDevicePixelRatio(dpr);
        m_base.fill(Qt::transparent);
        QPainter base(&m_base);
        base.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(m_box.topLeft() - QPointF(geometry().topLeft())), m_box.size());
        base.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.16f), 1));
        base.setBrush(QColor::fromRgbF(0.05f, 0.05f, 0.05f, 0.82f));
        base.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The border keeps the thumbnail inside the round corners.
        if (!m_thumb.isNull()) {
            base.setRenderHint(QPainter::SmoothPixmapTransform);
            base.drawImage(inner(), m_thumb);
        }
    }
    painter.drawImage(QPointF(0, 0), m_base);

    // Darkened outside the frame, filled even-odd so that only the part outside f is shaded.
    const QRectF in = inner();
    const QRectF f = frameRect().adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
    QPainterPath shade;
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(in);
    shade.addRect(f);
    painter.fillPath(shade, QColor::fromRgbF(0, 0, 0, 0.45f));
    // Keeps the radius below half the frame's shorter side: a 4 point frame is 2.5 after the
    // inset, giving 1.15 instead of 2.
    const double radius
        = std::max(0.0, std::min({ 2.0, f.width() * 0.5 - 0.1, f.height() * 0.5 - 0.1 }));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, kStroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(f, radius, radius);
}

QPointF ZoomNavigator::normalised(QPointF position) const
{
    const QRectF in = inner();
    // The divisor is at least 1, so an empty area cannot divide by zero. The result is not
    // clamped: a drag outside the map gives values below 0 or above 1.
    return QPointF((position.x() - in.x()) / std::max(in.width(), 1.0),
        (position.y() - in.y()) / std::max(in.height(), 1.0));
}

void ZoomNavigator::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_owner)
        return;
    const QPointF n = normalised(event->position());
    if (m_visible.contains(n)) {
        // Remembers where the frame was gripped, so it doesn't jump to the pointer. Gripped at 0.6
        // with the centre at 0.5, a move to 0.7 asks for centre 0.6. A set m_grab also marks the
        // drag as running.
        m_grab = n - m_visible.center();
    } else {
        m_grab = QPointF(0, 0);
        m_owner->centerOn(n);
    }
    setCursor(Qt::ClosedHandCursor);
}

void ZoomNavigator::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (m_grab && m_owner)
        m_owner->centerOn(normalised(event->position()) - *m_grab);
}

void ZoomNavigator::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_grab)
        return;
    m_grab.reset();
    setCursor(Qt::OpenHandCursor);
}

void ZoomNavigator::wheelEvent(QWheelEvent *event)
{
    // The wheel acts on the view under the navigator as if it had been used over the image at
    // the pointer: it scrolls, and with Ctrl zooms around the place under the pointer.
    if (m_owner) {
        QWidget *viewport = m_owner->viewport();
        // mapTo() needs the viewport to be an ancestor of this widget. sendEvent() delivers before
        // returning, so an event on the stack is enough.
        QWheelEvent over(mapTo(viewport, event->position()), event->globalPosition(),
            event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
            event->phase(), event->inverted(), event->source());
        QCoreApplication::sendEvent(viewport, &over);
    }
    // Accepted in every case, so the original event does not also travel up to the parent and
    // scroll a second time.
    event->accept();
}
