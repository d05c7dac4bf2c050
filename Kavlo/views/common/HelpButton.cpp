/*
 * Draws a round button and passes its section to one opener function that all the buttons share.
 * The function is looked up at the moment of the click, so a button made before setOpener is
 * called works too, and a later call changes what every button does. The enter and leave events
 * keep m_hover, from which paintEvent picks the stronger whites, and hitButton confines clicks to
 * the drawn disc.
 */
#include "views/common/HelpButton.h"

#include "model/CullingKeys.h"
#include "views/common/SymbolDrawing.h"

#include <QPainter>

namespace {

std::function<void(const QString &)> &opener()
{
    static std::function<void(const QString &)> open;
    return open;
}

} // namespace

void HelpButton::setOpener(std::function<void(const QString &section)> open)
{
    opener() = std::move(open);
}

HelpButton::HelpButton(const QString &section, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_section(section)
{
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    // The help key as the menus show it.
    const QString key = CullingKeys::keyText(CullingKeys::menuSequence(QStringLiteral("⌘?")));
    setToolTip(QStringLiteral("%1 (%2)").arg(label, key));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (opener())
            opener()(m_section);
    });
}

QSize HelpButton::sizeHint() const
{
    return QSize(24, 24);
}

void HelpButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(SymbolDrawing::white(m_hover ? 0.16 : 0.08));
    painter.drawEllipse(disc);
    // The ring lies inside the disc's edge.
    painter.setPen(QPen(SymbolDrawing::white(0.18), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    SymbolDrawing::draw(painter, QStringLiteral("questionmark"), disc,
        SymbolDrawing::white(m_hover ? 1.0 : 0.75), 11.5);
}

bool HelpButton::hitButton(const QPoint &pos) const
{
    // The added half moves from the pixel's corner to its middle, so opposite edges count alike.
    // At 24 wide, (0, 12) is off by (-11.5, 0.5), and 132.5 is within 144; the corner (0, 0) gives
    // 264.5 and is outside.
    const QPointF offset = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const double radius = width() / 2.0;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void HelpButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void HelpButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}
