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
    return boundedByFocusScreen(size).boundedTo(kLaptopWindowRoom.shrunkBy(kWindowFrameRoom));
}

void openAtSize(QWidget &window, QSize size, QWidget *dialog)
{
    const QSize opening = boundedByFocusScreen(size);
    window.setMinimumSize(leastWindowSize(size));
    window.resize(opening);
    if (dialog)
        dialog->resize(opening);
}
