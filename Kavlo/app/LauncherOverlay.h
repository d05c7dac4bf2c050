#pragma once

#include <QWidget>

class CoreState;
class LauncherPanel;
class QVariantAnimation;

// The function palette over the whole window content, top bar included: a dimmed window and the
// panel of tiles sliding down from the top edge, while the state's showLauncher is on. A click
// on the dimmed part closes it. From the moment it starts to close it lets every click through.
class LauncherOverlay final : public QWidget
{
    Q_OBJECT

public:
    explicit LauncherOverlay(CoreState &state, QWidget *parent = nullptr);

    // The length of the palette's latest movement, in milliseconds.
    int motionMs() const;

    LauncherPanel *panel() const { return m_panel; }
    // How far the palette is in: 0 hidden, 1 fully shown.
    double shown() const { return m_shown; }

    // As large as the area it covers.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void follow();
    void layOutPanel();
    void refreshShown();
    void watchCurrent();

    CoreState &m_state;
    LauncherPanel *m_panel = nullptr;
    QVariantAnimation *m_animation = nullptr;
    double m_shown = 0;
    // The current photo's burst, which decides whether its tile is on.
    QMetaObject::Connection m_currentBurst;
};
