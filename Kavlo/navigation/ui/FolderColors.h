#pragma once

#include <QColor>

// The accent's variants the folder column and the recent-folders drawer draw with, and the
// colour of folder and disk symbols (sRGB).

// Behind the row of the open folder.
inline QColor accentDeepColor()
{
    return QColor::fromRgbF(0.12f, 0.38f, 0.40f);
}

// The border of a row under the pointer.
inline QColor accentEdgeColor()
{
    return QColor::fromRgbF(0.36f, 0.80f, 0.81f, 0.38f);
}

// The border of a drop target and the emphasised symbols of the rows.
inline QColor accentLightColor()
{
    return QColor::fromRgbF(0.50f, 0.86f, 0.87f);
}

// The fill of a row under the pointer.
inline QColor accentSoftColor()
{
    return QColor::fromRgbF(0.16f, 0.63f, 0.65f, 0.17f);
}

// Folder and disk symbols.
inline QColor folderColor()
{
    return QColor::fromRgbF(0.55f, 0.68f, 0.70f);
}
