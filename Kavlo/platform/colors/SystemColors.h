#pragma once

#include <QColor>

// The desktop's standard colours for what a mark or a state says (a warning, a success, the
// stars), in their dark-appearance shades: one place for every window that draws them, so that
// one orange is the same orange everywhere.
namespace SystemColors {

inline QColor red()
{
    return QColor(255, 69, 58);
}

inline QColor orange()
{
    return QColor(255, 159, 10);
}

inline QColor yellow()
{
    return QColor(255, 214, 10);
}

inline QColor green()
{
    return QColor(48, 209, 88);
}

} // namespace SystemColors
