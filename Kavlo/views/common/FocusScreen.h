#pragma once

#include <QMargins>
#include <QSize>

#include <optional>

class QWidget;

// The available size of the screen of the window with the keyboard focus, else of the primary
// screen; none without a screen. Sheets size themselves from it when they open.
std::optional<QSize> focusScreenAvailableSize();
// `size`, no wider or taller than that screen's available room.
QSize boundedByFocusScreen(QSize size);

// The most a window may ask as its least size, with its frame: a laptop's 1366 × 768 screen less a
// desktop panel and the title bar, so that the whole window can be brought onto such a screen.
inline constexpr QSize kLaptopWindowRoom { 1366, 698 };
// The room a window manager's frame takes round a window, at most: a title bar and thin borders.
inline constexpr QMargins kWindowFrameRoom { 2, 30, 2, 2 };
// The least size of a window that opens at `size`: that size, no larger than the laptop's room
// less the frame's.
QSize leastWindowSize(QSize size);
// Opens `window` (a top-level, or the one widget filling a sheet's dialog) at `size` and lets it
// shrink to leastWindowSize(size). `dialog`, when given, is the dialog the widget fills: it opens
// at that size too rather than at the share of the screen a dialog takes by default.
void openAtSize(QWidget &window, QSize size, QWidget *dialog = nullptr);
