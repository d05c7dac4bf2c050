#pragma once

#include <QWidget>

class BarIconButton;
class QHBoxLayout;

// A row of bar icon buttons, 2 points apart and 2 points in from a faint rounded tile (white at
// 5 %, radius 8). Disabling the group dims its buttons, not the tile.
class ToolGroup final : public QWidget
{
    Q_OBJECT

public:
    explicit ToolGroup(QWidget *parent = nullptr);
    void addButton(BarIconButton *button);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row = nullptr;
};
