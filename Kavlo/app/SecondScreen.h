#pragma once

#include "app/SecondScreenWindow.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class CoreState;
class QScreen;

// The one holder of the large-view window on another display. CoreState::secondScreenOn says
// whether it is open. Main thread only.
class SecondScreen final : public QObject
{
    Q_OBJECT

public:
    static SecondScreen &shared();

    SecondScreenWindow *window() const { return m_window; }

    // Closes the window when it is open, opens it otherwise: frameless over the whole of a
    // display other than the main window's, shown without taking the keyboard; with one
    // display, a titled window inside it. The main window keeps the keyboard either way.
    void toggle(CoreState &state);

    // The display for the window: the first one that is not `reference` (the first of all when
    // there is no reference); none when there is no other.
    static QScreen *targetScreen(const QList<QScreen *> &screens, const QScreen *reference);
    // The titled window's content rectangle: the display's free area inset by 120 on the left
    // and right and 80 at the top and bottom (1400 × 900 inset the same without a display).
    static QRect titledGeometry(const std::optional<QRect> &available);

private:
    SecondScreen();
    void close(CoreState &state);
    void open(CoreState &state);

    QPointer<SecondScreenWindow> m_window;
};
