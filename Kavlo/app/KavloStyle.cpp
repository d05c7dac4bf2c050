/*
 * Gives the application its dark look in two steps: a proxy style over Fusion, then a palette of
 * fixed greys plus the accent colour. The proxy lets Fusion draw everything and only adds a rim to
 * check boxes and radio buttons.
 */
#include "app/KavloStyle.h"

#include "views/common/Accent.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Fusion rims a check box or a radio button with a shade darker than the window, which on a
// dark window is no rim at all: an unchecked box on a list could not be seen. Both get a light
// rim, fainter when they are disabled.
class IndicatorRimStyle final : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style it wraps.
    IndicatorRimStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    { }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        // Fusion draws first so that the rim lies on top; the other way round its box would cover
        // the rim.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
            return;
        const bool enabled = option->state.testFlag(State_Enabled);
        // The painter belongs to the caller: without save and restore this pen, brush and hint
        // would carry over into what is drawn next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // No fill, or the check mark just drawn would be covered.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, enabled ? 0.45f : 0.2f), 1));
        // A 1 px pen is centred on its path. Moved in by half a pixel, a box from 0 to 16 is
        // stroked along 0.5 and 15.5, which fills whole pixels inside the rect.
        const QRectF rim = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(rim);
        else
            painter->drawRoundedRect(rim, 2, 2);
        painter->restore();
    }
};

} // namespace

QStyle *KavloStyle::create()
{
    return new IndicatorRimStyle;
}

void KavloStyle::apply(QApplication &application)
{
    // The application takes ownership of the new style.
    application.setStyle(create());

    const QColor window = windowFillColor();
    const QColor base(0x16, 0x16, 0x16);
    const QColor alternate(0x26, 0x26, 0x26);
    const QColor button(0x2d, 0x2d, 0x2d);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x7a, 0x7a, 0x7a);
    const QColor accent = accentColor();

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternate);
    palette.setColor(QPalette::ToolTipBase, button);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::Midlight, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
    palette.setColor(QPalette::Dark, QColor(0x12, 0x12, 0x12));
    palette.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group sets all groups, so the disabled greys must come after the calls
    // above or they would be overwritten.
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText }) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    application.setPalette(palette);
}
