/*
 * Measures and paints a capsule with a badge beside a text, and builds two ready-made forms of it.
 * Both builders start from a bare chip and go through the public setters, which store their values
 * and ask for a repaint, and for a new layout where the size depends on them. The choice between
 * number, symbol and no badge is made in badgeSize, which sizeHint and badgeRect both use, so the
 * measured and the painted places agree.
 */
#include "ingest/ui/IngestChip.h"

#include "ingest/IngestSheetTexts.h"
#include "platform/colors/SystemColors.h"
#include "settings/Palette.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const QColor kGreen = SystemColors::green();

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

IngestChip::IngestChip(QWidget *parent)
    : QWidget(parent)
    , m_textFont(font())
{
    // A layout gives the chip exactly its sizeHint, so the capsule stays as wide as its content.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

IngestChip *IngestChip::statePill(const IngestPill &pill, const QColor &colour, QWidget *parent)
{
    auto *chip = new IngestChip(parent);
    QFont font = chip->font();
    font.setPointSizeF(14);
    font.setWeight(QFont::DemiBold);
    chip->setText(pill.text, font, colour);
    // The symbol at the text's 14 points.
    chip->setSymbol(pill.symbol, colour, SymbolDrawing::pixels(14));
    chip->setSpacing(6);
    chip->setFill(withAlpha(colour, 0.15));
    return chip;
}

IngestChip *IngestChip::step(int number, const QString &name, bool done, bool active,
    const QColor &primary, const QColor &secondary, QWidget *parent)
{
    auto *chip = new IngestChip(parent);
    QFont font = chip->font();
    font.setPointSizeF(13.5);
    font.setWeight(active ? QFont::DemiBold : QFont::Normal);
    chip->setText(name, font, active || done ? primary : secondary);
    if (done)
        chip->setSymbol(QStringLiteral("checkmark.circle.fill"), kGreen, kBadgeSide);
    else
        chip->setNumber(number, active ? Palette::accent() : withAlpha(Qt::white, 0.15));
    chip->setSpacing(7);
    chip->setFill(withAlpha(Qt::white, active ? 0.10 : 0.04));
    return chip;
}

void IngestChip::setText(const QString &text, const QFont &font, const QColor &colour)
{
    m_text = text;
    m_textFont = font;
    m_textColour = colour;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void IngestChip::setSymbol(const QString &symbol, const QColor &colour, int side)
{
    m_symbol = symbol;
    m_symbolColour = colour;
    m_symbolSide = side;
    // Symbol and number exclude each other: each of the two setters drops the other's value, so
    // the last call decides the badge.
    m_number.reset();
    updateGeometry();
    update();
}

void IngestChip::setNumber(int number, const QColor &circle)
{
    m_number = number;
    m_circle = circle;
    m_symbol.clear();
    updateGeometry();
    update();
}

void IngestChip::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void IngestChip::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
    update();
}

QSizeF IngestChip::badgeSize() const
{
    if (m_number)
        return QSizeF(kBadgeSide, kBadgeSide);
    if (!m_symbol.isEmpty())
        return QSizeF(m_symbolSide, m_symbolSide);
    // An empty size means no badge; the gap before the text then falls away too.
    return {};
}

QSize IngestChip::sizeHint() const
{
    // With a 20-point badge, a spacing of 7 and a text 50.2 wide, the width is 12 + 20 + 7 + 50.2
    // + 12 = 101.2, rounded up to 102 so that the text's end is not cut.
    const QFontMetricsF metrics(m_textFont);
    const QSizeF badge = badgeSize();
    const double gap = badge.isEmpty() ? 0 : m_spacing;
    const double width
        = kPaddingX + badge.width() + gap + metrics.horizontalAdvance(m_text) + kPaddingX;
    const double height = kPaddingY + std::max(badge.height(), metrics.height()) + kPaddingY;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QRectF IngestChip::badgeRect() const
{
    const QSizeF badge = badgeSize();
    return QRectF(QPointF(kPaddingX, (height() - badge.height()) / 2), badge);
}

void IngestChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    // A radius of half the height makes both ends half circles.
    painter.drawRoundedRect(whole, whole.height() / 2, whole.height() / 2);

    const QRectF badge = badgeRect();
    if (m_number) {
        painter.setBrush(m_circle);
        painter.drawEllipse(badge);
        QFont digits = font();
        digits.setPointSizeF(12);
        digits.setWeight(QFont::Bold);
        painter.setFont(digits);
        painter.setPen(m_textColour);
        painter.drawText(badge, Qt::AlignCenter, QString::number(*m_number));
    } else if (!m_symbol.isEmpty()) {
        painter.drawPixmap(badge.topLeft(),
            Symbol::pixmap(m_symbol, m_symbolColour, m_symbolSide, devicePixelRatioF()));
    }

    // Mirrors sizeHint's sum: a 20-point badge at 12 ends at 32, so with a spacing of 7 the text
    // begins at 39, and without a badge at 12.
    const double left = badge.isEmpty() ? kPaddingX : badge.right() + m_spacing;
    painter.setFont(m_textFont);
    painter.setPen(m_textColour);
    painter.drawText(QRectF(left, 0, width() - left - kPaddingX, height()),
        Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
