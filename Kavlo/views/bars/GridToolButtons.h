#pragma once

#include "model/GridTool.h"

#include <QWidget>

class AppState;
class QAbstractButton;

// The pair of tool buttons of the top bar: the arrow (click to select) and the loupe (press and
// hold to magnify). The current tool has the accent fill; the pair is inert outside the grid.
class GridToolButtons final : public QWidget
{
    Q_OBJECT

public:
    explicit GridToolButtons(AppState &state, QWidget *parent = nullptr);

    QAbstractButton *button(GridTool tool) const;
    // A click on a tool's button: switches to it unless it is the current one.
    void choose(GridTool tool);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AppState &m_state;
    QAbstractButton *m_arrow = nullptr;
    QAbstractButton *m_loupe = nullptr;
};
