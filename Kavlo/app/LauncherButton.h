#pragma once

#include "views/bars/ChromeButton.h"

#include <QPointer>

class CoreState;
class QVariantAnimation;

// The top-bar button of the function palette: opens and closes it, closing the drawer. While
// the user is new to the palette, selecting a second image makes it beat twice, three times,
// with a ring spreading from it, to say that the palette acts on the selection; it stops
// offering that once the palette was opened with several images selected eight times
// ("launcher.pulseLearned").
class LauncherButton final : public ChromeButton
{
    Q_OBJECT

public:
    explicit LauncherButton(CoreState &state, QWidget *parent = nullptr);
    ~LauncherButton() override;

    bool isOpen() const override;
    QString symbol() const override;
    // The symbol shown while the palette is open or closed: the grid, and the cross that
    // replaces it while open.
    static QString symbolFor(bool open);

    // While the desktop asks for less motion (reducesMotion) the pulse never starts.
    // Times the palette was opened with two or more images selected.
    qint64 learnedCount() const;
    // A pulse is waiting or beating.
    bool isPulsing() const { return m_pulsing; }
    double beatScale() const { return m_beatScale; }
    double ringScale() const { return m_ringScale; }
    double ringOpacity() const { return m_ringOpacity; }

    void startPulse();
    void stopPulse();

    // The ring, and the edge of the tile that the beat grows past the button's own 40 x 34,
    // are drawn in host (an ancestor), behind the host's child that holds the button, so that
    // the button takes only its tile in a layout and a parent fitted to the tiles cuts neither.
    // Without a host they are drawn in the button's parent.
    void setRingHost(QWidget *host);
    // Draws, in the button's coordinates, what the pulse shows around the button: the ring,
    // then the beating tile where it reaches past the button's edges.
    void paintPulse(QPainter &painter) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onSelectionChanged();
    void onLauncherChanged();
    void refreshToolTip();
    void beat(int generation);
    void after(int ms, int generation, const std::function<void()> &step);
    void animateBeat(double to, int ms, int curve);
    void resetPulse(int ms);
    void placeRing();

    CoreState &m_state;
    qsizetype m_selectionCount = 0;
    bool m_launcherShown = false;
    bool m_pulsing = false;
    int m_generation = 0;
    double m_beatScale = 1.0;
    double m_ringScale = 1.0;
    double m_ringOpacity = 0.0;
    QVariantAnimation *m_beat = nullptr;
    QVariantAnimation *m_ring = nullptr;
    QVariantAnimation *m_reset = nullptr;
    // Drawn behind the button in the ring's host, where the ring and the beat have room.
    QPointer<QWidget> m_ringHost;
    QPointer<QWidget> m_ringView;
};
