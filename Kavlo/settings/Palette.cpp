#include "settings/Palette.h"

QColor Palette::accent()
{
    static const QColor color = QColor::fromRgbF(0.16f, 0.63f, 0.65f);
    return color;
}

QColor Palette::accentMuted()
{
    static const QColor color = QColor::fromRgbF(0.55f, 0.68f, 0.70f);
    return color;
}

QColor Palette::accentDeep()
{
    static const QColor color = QColor::fromRgbF(0.12f, 0.38f, 0.40f);
    return color;
}

QColor Palette::accentLight()
{
    static const QColor color = QColor::fromRgbF(0.50f, 0.86f, 0.87f);
    return color;
}

QColor Palette::accentWash()
{
    static const QColor color = QColor::fromRgbF(0.16f, 0.63f, 0.65f, 0.17f);
    return color;
}

QColor Palette::accentLightWash()
{
    static const QColor color = QColor::fromRgbF(0.36f, 0.80f, 0.81f, 0.38f);
    return color;
}
