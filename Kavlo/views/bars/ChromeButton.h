#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// A button of the main window's bars that draws its own tile: a rounded rectangle with a thin
// border and a symbol, filled with the accent while what it opens is open. The whole tile takes
// clicks; hover changes take effect at once. When what it opens opens or closes, its fill, border
// and symbol colour move with the panel (PanelMotion).
class ChromeButton : public QAbstractButton
{
    Q_OBJECT

public:
    struct Look
    {
        QSize tile;
        double radius = 10;
        double symbolPoints = 16;
        // Plain look (the panel toggles): no fill of its own but under the pointer, no border.
        bool plain = false;
    };

    ChromeButton(const Look &look, QWidget *parent = nullptr);

    // Whether what the button opens is open (filled with the accent, symbol in white).
    virtual bool isOpen() const = 0;
    virtual QString symbol() const = 0;

    // The desktop asks for less motion (MotionPreference, followed from the start).
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }
    bool reducesMotion() const { return m_reduceMotion; }

    bool isHovered() const { return m_hover; }
    QColor fillColor() const;
    QColor symbolColor() const;
    double borderOpacity() const;
    // How far the look is from closed (0) to open (1): between the two while it moves.
    double openness() const;
    // How long the last opening or closing moved the look, in milliseconds; 0 at once.
    int blendMs() const { return m_blendMs; }
    // The symbol that the shown one is replacing while it moves; empty when there is none.
    QString replacedSymbol() const;

protected:
    // What the button opens has opened or closed: the look follows, by the motion the panels
    // move by now. `replaced` is the symbol shown before, which shrinks away while the new one
    // grows in; empty for a symbol that changes at once.
    void followOpen(const QString &replaced = {});
    // The tile's place in the widget (centred; the widget may leave room around it).
    QRectF tileRect() const;
    void paintTile(QPainter &painter, double scale = 1.0) const;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    Look m_look;

private:
    bool isBlending() const;
    void paintSymbol(QPainter &painter, const QRectF &tile) const;

    bool m_hover = false;
    bool m_reduceMotion = false;
    // Moves `m_along` from 0 to 1, eased: the look goes from `m_blendFrom` to `m_blendTo`.
    QVariantAnimation *m_blend = nullptr;
    double m_along = 0;
    double m_blendFrom = 0;
    double m_blendTo = 0;
    int m_blendMs = 0;
    QString m_replaced;
};
