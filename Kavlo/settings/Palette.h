#pragma once

#include <QColor>

// The six constant colours of the interface (sRGB), read by the views of every subsystem: the
// accent for selected items, active icons and highlights, and its variants.
class Palette final
{
public:
    Palette() = delete;

    // Selected items, active icons, highlights, the tint of the settings window.
    static QColor accent();
    // Idle icons: pane buttons not selected, folder and disk symbols.
    static QColor accentMuted();
    // Dark accent fill.
    static QColor accentDeep();
    // Outlines and symbols over dark fills.
    static QColor accentLight();
    // The translucent fill of a selected row (the accent at opacity 0.17).
    static QColor accentWash();
    // The translucent outline of a selected row.
    static QColor accentLightWash();
};
