#pragma once

#include <QColor>

// The text colours of the dark interface beside the palette's own: secondary and tertiary text
// (white at lower opacities), and a colour at a given opacity.
inline QColor secondaryTextColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.55f);
}

inline QColor tertiaryTextColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.3f);
}

inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
