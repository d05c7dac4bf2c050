/*
 * Opens and closes a single large-view window and keeps the flag in CoreState in step with it.
 * toggle chooses between open and close by whether m_window is set. open picks a display, builds
 * the window in one of two kinds and connects its closed signal, so that a close by the user
 * clears the same pointer and flag as close does.
 */
#include "app/SecondScreen.h"

#include "app/SecondScreenWindow.h"
#include "model/CoreState.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kInsetX = 120;
constexpr int kInsetY = 80;

QWidget *mainWindow()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName().startsWith(QLatin1String("main")))
            return window;
    }
    return nullptr;
}

} // namespace

SecondScreen &SecondScreen::shared()
{
    static SecondScreen screen;
    return screen;
}

SecondScreen::SecondScreen()
{
    // Nothing of the window outlives the application's end.
    if (QCoreApplication::instance()) {
        // The frameless kind has no parent widget to delete it. When the window is already gone
        // the QPointer gives null, which delete accepts.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { delete m_window.data(); });
    }
}

void SecondScreen::toggle(CoreState &state)
{
    if (m_window)
        close(state);
    else
        open(state);
}

void SecondScreen::close(CoreState &state)
{
    SecondScreenWindow *window = m_window;
    // Cleared before the deferred deletion, so that a toggle arriving in between opens a new
    // window instead of closing this one twice.
    m_window = nullptr;
    window->hide();
    window->deleteLater();
    state.setSecondScreenOn(false);
}

void SecondScreen::open(CoreState &state)
{
    QWidget *main = mainWindow();
    const QScreen *reference
        = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    QScreen *target = targetScreen(QGuiApplication::screens(), reference);

    auto *window = target ? new SecondScreenWindow(state, SecondScreenWindow::Kind::fullDisplay)
                          : new SecondScreenWindow(state, SecondScreenWindow::Kind::titled, main);
    // The window can outlive the state, so the handler checks a weak pointer instead of holding
    // the reference.
    const QPointer<CoreState> weakState(&state);
    connect(window, &SecondScreenWindow::closed, this, [this, weakState, window] {
        if (m_window == window)
            m_window = nullptr;
        if (weakState)
            weakState->setSecondScreenOn(false);
    });

    if (target) {
        // Asking for the id creates the native window; until then windowHandle() may be null and
        // the next line would crash.
        window->winId();
        window->windowHandle()->setScreen(target);
        window->setGeometry(target->geometry());
        window->showFullScreen();
    } else {
        const std::optional<QRect> area
            = reference ? std::optional<QRect>(reference->availableGeometry()) : std::nullopt;
        window->setGeometry(titledGeometry(area));
        window->show();
        window->raise();
    }
    m_window = window;
    state.setSecondScreenOn(true);
    // The keyboard stays with the main window.
    if (main)
        main->activateWindow();
}

QScreen *SecondScreen::targetScreen(const QList<QScreen *> &screens, const QScreen *reference)
{
    for (QScreen *screen : screens) {
        if (!reference || screen != reference)
            return screen;
    }
    return nullptr;
}

QRect SecondScreen::titledGeometry(const std::optional<QRect> &available)
{
    const QRect area = available.value_or(QRect(0, 0, 1400, 900));
    // Without a display, 1400 × 900 gives a rectangle at (120, 80) of 1160 × 740.
    return area.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
}
