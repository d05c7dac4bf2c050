/*
 * Bounds sizes by the screen in use or by a fixed room for small screens, and opens windows at a
 * wanted size with a least size that may be smaller.
 */
#include "views/common/FocusScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

std::optional<QSize> focusScreenAvailableSize()
{
    const QWindow *window = QGuiApplication::focusWindow();
    const QScreen *screen
        = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry().size();
}

QSize boundedByFocusScreen(QSize size)
{
    const std::optional<QSize> room = focusScreenAvailableSize();
    return room ? size.boundedTo(*room) : size;
}

QSize leastWindowSize(QSize size)
{
    // The room less the frame's is 1362 × 666, so 1500 × 600 becomes 1362 × 600.
    return size.boundedTo(kLaptopWindowRoom.shrunkBy(kWindowFrameRoom));
}

void openAtSize(QWidget &window, QSize size, QWidget *dialog)
{
    window.setMinimumSize(leastWindowSize(size));
    window.resize(size);
    if (dialog)
        dialog->resize(size);
}
