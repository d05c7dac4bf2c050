#pragma once

#include "settings/Palette.h"

#include <QColor>

// The accent's variants the folder column and the recent-folders drawer draw with, and the
// colour of folder and disk symbols (sRGB).

// Behind the row of the open folder.
inline QColor accentDeepColor()
{
    return Palette::accentDeep();
}

// The border of a row under the pointer.
inline QColor accentEdgeColor()
{
    return Palette::accentLightWash();
}

// The border of a drop target and the emphasised symbols of the rows.
inline QColor accentLightColor()
{
    return Palette::accentLight();
}

// The fill of a row under the pointer.
inline QColor accentSoftColor()
{
    return Palette::accentWash();
}

// Folder and disk symbols.
inline QColor folderColor()
{
    return Palette::accentMuted();
}
