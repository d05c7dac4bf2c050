#pragma once

#include <QWidget>

class ActionBar;
class CoreState;
class PanelToggleButton;
class QHBoxLayout;

// The bar along the bottom of the main window: the action bar kept under the central area (the
// spaces at its ends as wide as the folder column and the info panel with their handles), and
// over its ends the two toggles that show and hide those panels. With no photo the middle is
// empty.
class BottomBar final : public QWidget
{
    Q_OBJECT

public:
    explicit BottomBar(CoreState &state, QWidget *parent = nullptr);

    ActionBar *actionBar() const { return m_actionBar; }
    PanelToggleButton *sidebarToggle() const { return m_sidebarToggle; }
    PanelToggleButton *infoToggle() const { return m_infoToggle; }
    // The width of the space under the folder column (its width and handle, 0 when hidden) and
    // under the info panel.
    int leftSpace() const;
    int rightSpace() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placeMiddle();
    void placeToggles();
    double storedWidth(const QString &key) const;

    CoreState &m_state;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_middle = nullptr;
    QWidget *m_right = nullptr;
    ActionBar *m_actionBar = nullptr;
    PanelToggleButton *m_sidebarToggle = nullptr;
    PanelToggleButton *m_infoToggle = nullptr;
};
