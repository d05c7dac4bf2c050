#pragma once

#include <QSize>

#include <optional>

// The available size of the screen of the window with the keyboard focus, else of the primary
// screen; none without a screen. Sheets size themselves from it when they open.
std::optional<QSize> focusScreenAvailableSize();
// `size`, no wider or taller than that screen's available room.
QSize boundedByFocusScreen(QSize size);
