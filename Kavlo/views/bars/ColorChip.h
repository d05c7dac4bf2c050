#pragma once

#include "marks/ColorClass.h"

#include <QAbstractButton>

// The round chip of one colour label in the filter bar: the label's colour with its number, a
// white ring while the label is in the filter, faded while other labels are chosen and not it.
class ColorChip final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ColorChip(ColorClass color, QWidget *parent = nullptr);

    ColorClass color() const { return m_color; }
    bool isOn() const { return m_on; }
    bool isDimmed() const { return m_dimmed; }
    void setState(bool on, bool dimmed);
    // The label's number: the UI font at 10 points, bold.
    QFont numberFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorClass m_color;
    bool m_on = false;
    bool m_dimmed = false;
};
