#pragma once

#include "settings/Palette.h"

#include <QColor>

// The application's accent: the tint of both windows and the colour of selected and active
// controls.
inline QColor accentColor()
{
    return Palette::accent();
}

// The grey behind the main window's content and its centre area.
inline QColor windowFillColor()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.1f);
}
