#pragma once

#include <QColor>
#include <QFrame>

// The frame of one destination's card in the import's result: a rounded rectangle (radius 12)
// filled with white at 5 %, its border drawn inside the edge in the card's colour and width
// (1.5 points for a disk with errors, 1 otherwise). The card's content is laid out on it.
class DestCard final : public QFrame
{
    Q_OBJECT

public:
    DestCard(const QColor &border, double borderWidth, QWidget *parent = nullptr);

    QColor border() const { return m_border; }
    double borderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_border;
    double m_borderWidth = 1;
};
