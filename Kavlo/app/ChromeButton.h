#pragma once

#include <QAbstractButton>

// A button of the main window's bars that draws its own tile: a rounded rectangle with a thin
// border and a symbol, filled with the accent while what it opens is open. The whole tile takes
// clicks; hover changes take effect at once.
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

    bool isHovered() const { return m_hover; }
    QColor fillColor() const;
    QColor symbolColor() const;
    double borderOpacity() const;

protected:
    // The tile's place in the widget (centred; the widget may leave room around it).
    QRectF tileRect() const;
    void paintTile(QPainter &painter, double scale = 1.0) const;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    Look m_look;

private:
    bool m_hover = false;
};
