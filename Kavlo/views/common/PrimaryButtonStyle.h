#pragma once

#include <QProxyStyle>

class QAbstractButton;

// The style of a window's single prominent action: a full-width bar 44 points high filled with
// the accent colour, with white semibold text. The fill is at 35 % when the button is disabled
// (pressed or not), 80 % while it is pressed, and whole otherwise.
class PrimaryButtonStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    PrimaryButtonStyle();

    // Gives the button this style (owned by the button) and its font and size policy.
    static void apply(QAbstractButton &button);
    static double fillOpacity(bool enabled, bool pressed);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget) const override;
};
