#pragma once

#include <QGraphicsEffect>

class QVariantAnimation;
class QWidget;

// Brings a widget in and takes it away with a scale to 0.9 about its centre and a fade, eased
// out over 0.18 s. The widget takes its place in the layout as soon as it comes and gives it up
// once it has faded away. A widget off screen comes and goes at once. Put on the widget, which
// owns it.
class ScaleFadeEffect final : public QGraphicsEffect
{
    Q_OBJECT

public:
    static constexpr int kDuration = 180;
    static constexpr double kSmallestScale = 0.9;

    explicit ScaleFadeEffect(QWidget &widget);

    // Shows the widget and brings it in, or takes it away and hides it.
    void setPresent(bool present);
    bool isPresent() const { return m_present; }
    // Coming or going now.
    bool isMoving() const;
    // How far in the widget is: 0 gone (scaled to 0.9, transparent), 1 fully there.
    double presence() const { return m_presence; }
    // Draws the widget that far in.
    void setPresence(double presence);

protected:
    void draw(QPainter *painter) override;

private:
    QWidget &m_widget;
    QVariantAnimation *m_motion = nullptr;
    bool m_present = true;
    double m_presence = 1;
};
