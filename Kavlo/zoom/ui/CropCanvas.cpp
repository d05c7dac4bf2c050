/*
 * Draws the picture being cropped and turns mouse drags into changes of the shared CropEditor,
 * which owns the frame and its geometry. Painting, hit testing and dragging all start from
 * pictureBox(), so they agree on where the picture lies; an empty box stops the three of them and
 * shows the spinner. A left press picks the kind of drag, moves pass the translation since that
 * press to the editor, and the release ends the editor's drag. The editor reports nothing itself,
 * so code that changes it from outside must call update() on the canvas.
 */
#include "zoom/ui/CropCanvas.h"

#include "views/common/BusySpinner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double handleSide = 14;
// The picture gets the canvas less these margins.
constexpr double marginWidth = 60;
// Both margins are totals for two opposite sides: 30 points left and right, 25 above and below.
constexpr double marginHeight = 50;

QPointF cornerPoint(const QRectF &frame, CropEditor::Corner corner)
{
    switch (corner) {
    case CropEditor::Corner::tl:
        return frame.topLeft();
    case CropEditor::Corner::tr:
        return frame.topRight();
    case CropEditor::Corner::bl:
        return frame.bottomLeft();
    case CropEditor::Corner::br:
        return frame.bottomRight();
    }
    return frame.bottomRight();
}

// paintEvent() draws the handles in this order and handleAt() searches it backwards by index, so
// the two must keep using the same array.
const CropEditor::Corner corners[] = { CropEditor::Corner::tl, CropEditor::Corner::tr,
    CropEditor::Corner::bl, CropEditor::Corner::br };

} // namespace

CropCanvas::CropCanvas(CropEditor &editor, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_spinner(new BusySpinner(20, this))
{
    setObjectName(QStringLiteral("cropCanvas"));
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateSpinner();
}

void CropCanvas::setImage(const QImage &image)
{
    m_image = image;
    // Must be set before updateSpinner(), because pictureBox() gets its proportions from the
    // editor's image size, not from m_image.
    m_editor.imageSize = image.isNull() ? QSizeF() : QSizeF(image.size());
    updateSpinner();
    update();
}

QRectF CropCanvas::pictureBox() const
{
    const QSizeF fitted
        = m_editor.fittedSize(QSizeF(width() - marginWidth, height() - marginHeight));
    // A picture 10 points wide or less counts as having no room: the empty box also keeps presses
    // from starting a drag.
    if (m_image.isNull() || fitted.width() <= 10)
        return {};
    // Centred in the whole canvas. With a canvas of 1200 × 650 and a 3:2 image, 1140 × 600 is
    // available, the picture takes 900 × 600 and its corner lies at (150, 25).
    return QRectF(
        QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void CropCanvas::updateSpinner()
{
    m_spinner->move((width() - m_spinner->sizeHint().width()) / 2,
        (height() - m_spinner->sizeHint().height()) / 2);
    m_spinner->resize(m_spinner->sizeHint());
    m_spinner->setVisible(pictureBox().isEmpty());
}

void CropCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateSpinner();
}

void CropCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    const QRectF box = pictureBox();
    if (box.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The straightened picture, enlarged to cover its box.
    painter.save();
    painter.setClipRect(box);
    const double scale = CropSpec::coverScale(box.width(), box.height(), m_editor.frame.angle);
    // With the origin at the box's centre the picture turns and grows about its middle; the clip
    // set above cuts off what then sticks out of the box. The frame is drawn after restore(), so
    // it stays upright.
    painter.translate(box.center());
    painter.rotate(m_editor.frame.angle);
    painter.scale(scale, scale);
    painter.drawImage(
        QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()), m_image);
    painter.restore();

    // frameRect() answers in the box's own points, so from here on the origin is the box's corner.
    painter.translate(box.topLeft());
    const QRectF frame = m_editor.frameRect(box.size());
    QPainterPath dimmed;
    // The frame lies inside two rectangles, an even number, and stays unpainted; only the area
    // around it is darkened.
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(QRectF(QPointF(0, 0), box.size()));
    dimmed.addRect(frame);
    painter.fillPath(dimmed, QColor::fromRgbF(0, 0, 0, 0.55f));

    const int divisions = m_editor.guideDivisions();
    QPen guide(QColor::fromRgbF(1, 1, 1, 0.35f), 0.7);
    guide.setCapStyle(Qt::FlatCap);
    guide.setJoinStyle(Qt::MiterJoin);
    painter.setPen(guide);
    // Starts at 1 because the outline already marks the edges: 3 divisions give lines at 1/3 and
    // 2/3 in both directions.
    for (int i = 1; i < divisions; ++i) {
        const double x = frame.left() + frame.width() * i / divisions;
        const double y = frame.top() + frame.height() * i / divisions;
        painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }

    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width of 1.5, so the whole stroke falls inside the frame's edge.
    painter.drawRect(frame.adjusted(0.75, 0.75, -0.75, -0.75));

    painter.setPen(Qt::NoPen);
    for (const CropEditor::Corner corner : corners) {
        const QPointF centre = cornerPoint(frame, corner);
        const QRectF handle(
            centre.x() - handleSide / 2, centre.y() - handleSide / 2, handleSide, handleSide);
        // A soft shadow of two points around the handle.
        for (int ring = 2; ring >= 1; --ring) {
            // The two layers overlap: the outer ring has an opacity of 0.25, the inner one 1 −
            // 0.75² ≈ 0.44, which fades the shadow outwards.
            painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.5f / 2));
            painter.drawRoundedRect(handle.adjusted(-ring, -ring, ring, ring), 3 + ring, 3 + ring);
        }
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(handle, 3, 3);
    }
}

std::optional<CropEditor::Corner> CropCanvas::handleAt(QPointF point) const
{
    const QRectF box = pictureBox();
    const QRectF frame = m_editor.frameRect(box.size()).translated(box.topLeft());
    // The last handle drawn lies on top.
    for (int i = 3; i >= 0; --i) {
        const QPointF centre = cornerPoint(frame, corners[i]);
        // The target is the drawn square, 7 points each way from the corner, so half of it reaches
        // outside the frame. This is why mousePressEvent() tries the handles before the frame's
        // interior.
        if (std::abs(point.x() - centre.x()) <= handleSide / 2
            && std::abs(point.y() - centre.y()) <= handleSide / 2) {
            return corners[i];
        }
    }
    return std::nullopt;
}

void CropCanvas::mousePressEvent(QMouseEvent *event)
{
    const QRectF box = pictureBox();
    if (event->button() != Qt::LeftButton || box.isEmpty())
        return QWidget::mousePressEvent(event);
    m_pressAt = event->position();
    if (const std::optional<CropEditor::Corner> corner = handleAt(m_pressAt)) {
        m_drag = Drag::corner;
        m_corner = *corner;
        // A zero translation makes the corner drag begin with the press itself, not with the first
        // movement.
        m_editor.dragCorner(m_corner, QPointF(0, 0), box.size());
        Q_EMIT frameChanged();
        update();
    } else if (m_editor.frameRect(box.size()).translated(box.topLeft()).contains(m_pressAt)) {
        // Nothing changes yet, so a plain click inside the frame leaves it alone and emits no
        // signal.
        m_drag = Drag::pendingFrame;
    }
}

void CropCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QRectF box = pictureBox();
    if (m_drag == Drag::none || box.isEmpty())
        return;
    // Measured from the press and not from the last move, since the editor applies the total to
    // the frame as it was when the drag began. m_pressAt must therefore stay unchanged during a
    // drag.
    const QPointF translation = event->position() - m_pressAt;
    if (m_drag == Drag::pendingFrame) {
        // A move of (0.6, 0.6) is 0.85 points long and still waits; (0.8, 0.8) is 1.13 and starts
        // the drag. Once started, the threshold no longer applies, so the frame can be brought
        // back to exactly where it was.
        if (std::hypot(translation.x(), translation.y()) < 1)
            return;
        m_drag = Drag::frame;
    }
    if (m_drag == Drag::frame)
        m_editor.moveFrame(translation, box.size());
    else
        m_editor.dragCorner(m_corner, translation, box.size());
    Q_EMIT frameChanged();
    update();
}

void CropCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_drag = Drag::none;
    // Without this the next drag would still be measured from the frame at the start of this one.
    m_editor.endDrag();
}
