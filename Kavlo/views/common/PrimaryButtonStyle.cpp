#include "views/common/PrimaryButtonStyle.h"

#include "views/common/Accent.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace {

constexpr int kHeight = 44;
constexpr qreal kRadius = 11;

} // namespace

PrimaryButtonStyle::PrimaryButtonStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

void PrimaryButtonStyle::apply(QAbstractButton &button)
{
    auto *style = new PrimaryButtonStyle;
    style->setParent(&button);
    button.setStyle(style);
    QFont font = button.font();
    font.setPointSizeF(14);
    font.setWeight(QFont::DemiBold);
    button.setFont(font);
    button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A push button will not shrink below its label's width by itself; the bar takes whatever
    // width it is given, and a label that does not fit is cut short with an ellipsis.
    button.setMinimumWidth(1);
    button.setFixedHeight(kHeight);
}

double PrimaryButtonStyle::fillOpacity(bool enabled, bool pressed)
{
    if (!enabled)
        return 0.35;
    return pressed ? 0.8 : 1.0;
}

void PrimaryButtonStyle::drawControl(ControlElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    if (element != CE_PushButton)
        return QProxyStyle::drawControl(element, option, painter, widget);
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!button)
        return;
    const bool enabled = button->state & State_Enabled;
    const bool pressed = button->state & State_Sunken;
    QColor fill = accentColor();
    fill.setAlphaF(float(fillOpacity(enabled, pressed)));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(button->rect), kRadius, kRadius);
    painter->fillPath(path, fill);
    painter->setPen(Qt::white);
    const QString text = painter->fontMetrics().elidedText(
        button->text, Qt::ElideRight, button->rect.width(), Qt::TextShowMnemonic);
    painter->drawText(button->rect, Qt::AlignCenter | Qt::TextShowMnemonic, text);
    painter->restore();
}

QSize PrimaryButtonStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton)
        result.setHeight(kHeight);
    return result;
}
