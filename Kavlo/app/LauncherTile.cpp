/*
 * Draws a launcher tile by hand and reports the size it needs for its texts. A single amount from
 * 0 to 1, moved by the hover animation, drives the whole lit look, and each step of it asks for a
 * repaint. sizeHint() and paintEvent() use the same fonts, gaps and paddings, so a change to one
 * has to be made in the other. Changes of title or shortcut display refresh the tooltip and
 * announce a new size, but whoever fixed the tile's size must fit it again.
 */
#include "app/LauncherTile.h"

#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/PlainText.h"
#include "views/common/SymbolDrawing.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVariantAnimation>

namespace {

constexpr int kSquare = 46;
constexpr double kRadius = 12;
constexpr int kPadX = 8;
constexpr int kPadY = 6;
constexpr int kLineGap = 5;
// The least width of the content, before the padding: the narrowest tile is 96 + 2 * 8 = 112 wide.
constexpr int kMinWidth = 96;

QFont titleFont()
{
    return SymbolDrawing::uiFont(12, QFont::Medium);
}

QFont hintFont()
{
    return SymbolDrawing::uiFont(10, QFont::Medium);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

LauncherTile::LauncherTile(
    const QString &icon, const QString &title, const QString &hint, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_title(title)
    , m_hint(hint)
{
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(140);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(
        m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_hoverAmount = value.toDouble();
            update();
        });
    refreshToolTip();
}

// LauncherPanel calls this for each tile whenever it measures the row; the early return spares a
// new layout and repaint when nothing changes.
void LauncherTile::setShowHint(bool show)
{
    if (m_showHint == show)
        return;
    m_showHint = show;
    refreshToolTip();
    updateGeometry();
    update();
}

void LauncherTile::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    refreshToolTip();
    updateGeometry();
    update();
}

// Both texts go into one arg() call, so a "%2" inside a title is not taken for the shortcut's
// place.
void LauncherTile::refreshToolTip()
{
    // The title alone while the shortcut shows below it, or when there is none. A title may hold
    // an editor's name: escaped when Qt would read markup into it.
    const QString tip
        = m_showHint || m_hint.isEmpty() ? m_title : QStringLiteral("%1 (%2)").arg(m_title, m_hint);
    setToolTip(Qt::mightBeRichText(tip) ? PlainText::toolTip(tip) : tip);
}

// A title 120 wide gives 120 + 4 + 16 = 140; one 60 wide falls back to the minimum of 112. The
// shortcut counts only while it is shown, which is what makes the compact row lower and possibly
// narrower.
QSize LauncherTile::sizeHint() const
{
    const QFontMetrics title(titleFont());
    const QFontMetrics hint(hintFont());
    // A little more than the advance: eliding measures the glyphs' ink as well.
    int width = qMax(kSquare, title.horizontalAdvance(m_title) + 4);
    int height = kSquare + kLineGap + title.height();
    if (m_showHint) {
        width = qMax(width, hint.horizontalAdvance(m_hint) + 4);
        height += kLineGap + hint.height();
    }
    return QSize(qMax(kMinWidth, width) + 2 * kPadX, height + 2 * kPadY);
}

void LauncherTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.35);
    // A disabled tile is drawn unlit at once, even while the animation is still fading out.
    const double lit = isEnabled() ? m_hoverAmount : 0.0;

    if (lit > 0) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(back, SymbolDrawing::white(0.05 * lit));
    }

    // Fully lit, the square grows from 46 to 48.3 about its own centre, so 1.15 spills into the
    // padding on each side. The texts below are placed from kSquare and stay still.
    const double side = kSquare * (1.0 + 0.05 * lit);
    const QRectF square((width() - side) / 2.0, kPadY + (kSquare - side) / 2.0, side, side);
    QPainterPath squarePath;
    squarePath.addRoundedRect(square, kRadius, kRadius);
    // The accent's opacity runs from 0.16 to 0.95, halfway at 0.555. The symbol does not blend:
    // past halfway it turns white.
    painter.fillPath(squarePath, withAlpha(accentColor(), 0.16 + (0.95 - 0.16) * lit));
    const QColor symbol = lit > 0.5 ? QColor(Qt::white) : accentColor();
    SymbolDrawing::draw(painter, m_icon, square, symbol, 20, 1.0 + 0.05 * lit);

    const QFontMetrics title(titleFont());
    int y = kPadY + kSquare + kLineGap;
    painter.setFont(titleFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(kPadX, y, width() - 2 * kPadX, title.height()), Qt::AlignCenter,
        title.elidedText(m_title, Qt::ElideRight, width() - 2 * kPadX));
    if (m_showHint) {
        y += title.height() + kLineGap;
        const QFontMetrics hint(hintFont());
        painter.setFont(hintFont());
        painter.setPen(tertiaryTextColor());
        painter.drawText(
            QRect(kPadX, y, width() - 2 * kPadX, hint.height()), Qt::AlignCenter, m_hint);
    }
}

void LauncherTile::setHover(bool hover)
{
    // A disabled tile never shows the hover look.
    hover = hover && isEnabled();
    if (m_hover == hover)
        return;
    m_hover = hover;
    m_hoverAnimation->stop();
    // Starting from the present amount avoids a jump when the pointer turns back midway: leaving
    // at 0.6 fades from 0.6 to 0.
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hover ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void LauncherTile::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHover(true);
}

void LauncherTile::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHover(false);
}

void LauncherTile::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The pointer may still be over the tile, so no leave event would come to end the hover.
        if (!isEnabled())
            setHover(false);
        update();
    }
}
