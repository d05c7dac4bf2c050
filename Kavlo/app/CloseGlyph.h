#pragma once

#include <QAbstractButton>

// The round close button of the function palette and the recent-folders drawer: an "xmark" on a
// circle of white at 8 %, in a square of the given side.
class CloseGlyph final : public QAbstractButton
{
    Q_OBJECT

public:
    CloseGlyph(int side, const QString &toolTip, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
