#include "views/bars/ChromeButton.h"

#include "platform/workspace/MotionPreference.h"
#include "views/bars/PanelMotion.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/SymbolDrawing.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// A colour part of the way from one to the other, as the one fading into the other draws it
// (premultiplied), so that a faint tint turning into the accent never looks washed out.
QColor blend(const QColor &from, const QColor &to, double amount)
{
    if (amount <= 0)
        return from;
    if (amount >= 1)
        return to;
    const auto along = [amount](double a, double b) { return a + (b - a) * amount; };
    const double alpha = along(from.alphaF(), to.alphaF());
    if (alpha <= 0)
        return QColor(Qt::transparent);
    const auto part = [&](double a, double b) {
        return float(along(a * from.alphaF(), b * to.alphaF()) / alpha);
    };
    return QColor::fromRgbF(part(from.redF(), to.redF()), part(from.greenF(), to.greenF()),
        part(from.blueF(), to.blueF()), float(alpha));
}

double clamped(double value)
{
    return qBound(0.0, value, 1.0);
}

} // namespace

ChromeButton::ChromeButton(const Look &look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setFixedSize(look.tile);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // The desktop's answer may come after the button is made, and the user may change it later.
    m_reduceMotion = MotionPreference::shared().reduceMotion();
    connect(&MotionPreference::shared(), &MotionPreference::reduceMotionChanged, this,
        &ChromeButton::setReduceMotion);
    m_blend = new QVariantAnimation(this);
    m_blend->setObjectName(QStringLiteral("openBlend"));
    m_blend->setStartValue(0.0);
    m_blend->setEndValue(1.0);
    // The panels' curve: their springs settle without a visible overshoot.
    m_blend->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_blend, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_along = value.toDouble();
        update();
    });
    connect(m_blend, &QVariantAnimation::finished, this, [this] {
        m_replaced.clear();
        update();
    });
}

bool ChromeButton::isBlending() const
{
    return m_blend->state() != QAbstractAnimation::Stopped;
}

double ChromeButton::openness() const
{
    if (!isBlending())
        return isOpen() ? 1.0 : 0.0;
    return m_blendFrom + (m_blendTo - m_blendFrom) * m_along;
}

QString ChromeButton::replacedSymbol() const
{
    return isBlending() ? m_replaced : QString();
}

void ChromeButton::followOpen(const QString &replaced)
{
    // Called once the state has changed: at rest the look was the other one.
    const double from = isBlending() ? openness() : (isOpen() ? 0.0 : 1.0);
    m_blend->stop();
    // Less motion stops only the launcher's pulse: the buttons move with their panels, which
    // move all the same.
    m_blendMs = PanelMotions::length(PanelMotions::now(isOpen()));
    m_replaced.clear();
    if (m_blendMs > 0) {
        m_blendFrom = from;
        m_blendTo = isOpen() ? 1.0 : 0.0;
        m_along = 0;
        m_replaced = replaced;
        m_blend->setDuration(m_blendMs);
        m_blend->start();
    }
    update();
}

QColor ChromeButton::fillColor() const
{
    if (m_look.plain)
        return m_hover ? SymbolDrawing::white(0.08) : QColor(Qt::transparent);
    return blend(SymbolDrawing::white(m_hover ? 0.14 : 0.08), accentColor(), openness());
}

QColor ChromeButton::symbolColor() const
{
    if (m_look.plain)
        return blend(secondaryTextColor(), accentColor(), openness());
    return blend(accentColor(), QColor(Qt::white), openness());
}

double ChromeButton::borderOpacity() const
{
    if (m_look.plain)
        return 0;
    return 0.10 * (1.0 - openness());
}

QRectF ChromeButton::tileRect() const
{
    const QSizeF tile = m_look.tile;
    return QRectF((width() - tile.width()) / 2.0, (height() - tile.height()) / 2.0, tile.width(),
        tile.height());
}

void ChromeButton::paintTile(QPainter &painter, double scale) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect();
    painter.translate(tile.center());
    painter.scale(scale, scale);
    painter.translate(-tile.center());
    QPainterPath shape;
    shape.addRoundedRect(tile, m_look.radius, m_look.radius);
    painter.fillPath(shape, fillColor());
    if (borderOpacity() > 0) {
        painter.setPen(QPen(SymbolDrawing::white(borderOpacity()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            tile.adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius - 0.5, m_look.radius - 0.5);
    }
    paintSymbol(painter, tile);
    painter.restore();
}

void ChromeButton::paintSymbol(QPainter &painter, const QRectF &tile) const
{
    const QString replaced = replacedSymbol();
    if (replaced.isEmpty()) {
        SymbolDrawing::draw(painter, symbol(), tile, symbolColor(), m_look.symbolPoints);
        return;
    }
    // The replacement: the old symbol shrinks and fades out, and, overlapping its end, the new
    // one grows in from half its size.
    const double out = clamped(m_along / 0.5);
    const double in = clamped((m_along - 0.35) / 0.65);
    const QColor color = symbolColor();
    painter.save();
    painter.setOpacity(painter.opacity() * (1.0 - out));
    SymbolDrawing::draw(painter, replaced, tile, color, m_look.symbolPoints, 1.0 - 0.5 * out);
    painter.restore();
    painter.save();
    painter.setOpacity(painter.opacity() * in);
    SymbolDrawing::draw(painter, symbol(), tile, color, m_look.symbolPoints, 0.5 + 0.5 * in);
    painter.restore();
}

void ChromeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter);
}

void ChromeButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void ChromeButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}
