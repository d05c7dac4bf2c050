#pragma once

#include <QWidget>

class AppState;
class FilterBar;
class GridToolButtons;
class QAbstractButton;
class QSlider;
class SortMenu;

// The strip across the top of the main window: the application icon, the settings, recent
// folders and launcher buttons and the camera status, the sort menu, the filter bar, the quick
// search, the grid tool and grid look buttons, and the thumbnail size control. Items that other
// features build hold their place until they arrive.
class TopBar final : public QWidget
{
    Q_OBJECT

public:
    explicit TopBar(AppState &state, QWidget *parent = nullptr);

    SortMenu *sortMenu() const { return m_sortMenu; }
    FilterBar *filterBar() const { return m_filterBar; }
    GridToolButtons *gridToolButtons() const { return m_gridTools; }
    QAbstractButton *smallerButton() const { return m_smaller; }
    QAbstractButton *largerButton() const { return m_larger; }
    QSlider *sizeSlider() const { return m_slider; }

    // The thumbnail size one step smaller or larger: 10 points from the current size, within
    // 110...320.
    static double smallerSize(double size);
    static double largerSize(double size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncSlider();
    void fitSpacing();

    AppState &m_state;
    SortMenu *m_sortMenu = nullptr;
    FilterBar *m_filterBar = nullptr;
    GridToolButtons *m_gridTools = nullptr;
    QAbstractButton *m_smaller = nullptr;
    QAbstractButton *m_larger = nullptr;
    QSlider *m_slider = nullptr;
};
