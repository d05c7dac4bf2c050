#pragma once

#include <QColor>

// The application's accent: the tint of both windows and the colour of selected and active
// controls.
inline QColor accentColor()
{
    return QColor::fromRgbF(0.16f, 0.63f, 0.65f);
}

// The grey behind the main window's content and its centre area.
inline QColor windowFillColor()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.1f);
}
