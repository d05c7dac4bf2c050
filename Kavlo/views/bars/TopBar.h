#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class CoreState;
class FilterBar;
class GridToolButtons;
class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QSlider;
class QToolButton;
class SortMenu;

// The strip across the top of the main window: the application icon, the settings, recent
// folders and launcher buttons and the camera status, the sort menu, the filter bar, the quick
// search, the grid tool and grid look buttons, and the thumbnail size control. Items that other
// features build hold their place until they arrive.
//
// Every control stays reachable in a narrow window. When the bar does not fit its width, the
// gaps narrow first (down to 8 points), then the filter bar takes its compact form, then whole
// groups move, right-hand ones first, into the panel of a "»" button at the bar's end; they come
// back as soon as there is room. The bar fits itself again whenever its width or the width of
// one of its items changes.
class TopBar final : public QWidget
{
    Q_OBJECT

public:
    explicit TopBar(CoreState &state, QWidget *parent = nullptr);

    // The parts of the bar that the application and the features make, set once at start-up
    // (the bar may not call the folders above it). A part with no maker leaves its place empty.
    struct Parts
    {
        std::function<QWidget *(CoreState &state, QWidget *parent)> settingsButton;
        // `ringHost` is where the button draws its pulse, past its own tile.
        std::function<QWidget *(CoreState &state, QWidget *parent, QWidget *ringHost)>
            launcherButton;
        std::function<QWidget *(CoreState &state, QWidget *parent)> cameraPill;
        std::function<QWidget *(CoreState &state, QWidget *parent)> quickSearch;
    };
    static void setParts(Parts parts);

    // The bar's height, in points.
    static constexpr int kHeight = 58;

    SortMenu *sortMenu() const { return m_sortMenu; }
    FilterBar *filterBar() const { return m_filterBar; }
    GridToolButtons *gridToolButtons() const { return m_gridTools; }
    QAbstractButton *smallerButton() const { return m_smaller; }
    QAbstractButton *largerButton() const { return m_larger; }
    QSlider *sizeSlider() const { return m_slider; }
    // The "»" button (shown only while something is in its panel) and the panel.
    QToolButton *overflowButton() const { return m_overflowButton; }
    QFrame *overflowPanel() const { return m_overflowPanel; }
    // The groups that can leave the bar, in the order they leave it, and those out of it now.
    QList<QWidget *> overflowOrder() const;
    QList<QWidget *> overflowed() const;

    // The thumbnail size one step smaller or larger: 10 points from the current size, within
    // 110...320.
    static double smallerSize(double size);
    static double largerSize(double size);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One group of the bar that can move into the "»" panel, and the place it leaves.
    struct Movable
    {
        QWidget *group = nullptr;
        QWidget *place = nullptr;
    };
    // How the bar fits: the gap between items, the filter bar's form, and how many groups of
    // m_movables (from the first) are in the panel.
    struct Fit
    {
        int spacing = 0;
        bool compact = false;
        int moved = 0;
        friend bool operator==(const Fit &, const Fit &) = default;
    };

    void syncSlider();
    QWidget *addMovable(QWidget *group, QHBoxLayout *row);
    // The fit for the bar's width, worked out from the items' widths without moving anything.
    Fit fitFor(int width) const;
    void fit();
    void apply(const Fit &fit);
    void showOverflowPanel();

    CoreState &m_state;
    SortMenu *m_sortMenu = nullptr;
    FilterBar *m_filterBar = nullptr;
    GridToolButtons *m_gridTools = nullptr;
    QAbstractButton *m_smaller = nullptr;
    QAbstractButton *m_larger = nullptr;
    QSlider *m_slider = nullptr;
    QWidget *m_lead = nullptr;
    QList<QWidget *> m_spaces;
    // In the order they leave the bar.
    QList<Movable> m_movables;
    // In the bar's order, left to right.
    QList<QWidget *> m_places;
    QToolButton *m_overflowButton = nullptr;
    QFrame *m_overflowPanel = nullptr;
    Fit m_fit;
};
