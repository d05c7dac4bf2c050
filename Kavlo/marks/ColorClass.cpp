/*
 * Turns raw numbers into labels and supplies the two fixed label lists, each built once on first
 * use.
 */
#include "marks/ColorClass.h"

std::optional<ColorClass> ColorClasses::fromRaw(qint64 rawValue)
{
    // The range is tested on the 64-bit value, before the cast to int could cut a large number
    // into range.
    if (rawValue < 0 || rawValue > 8)
        return std::nullopt;
    return ColorClass(int(rawValue));
}

const QList<ColorClass> &ColorClasses::allCases()
{
    static const QList<ColorClass> cases = {
        ColorClass::none,
        ColorClass::c1,
        ColorClass::c2,
        ColorClass::c3,
        ColorClass::c4,
        ColorClass::c5,
        ColorClass::c6,
        ColorClass::c7,
        ColorClass::c8,
    };
    return cases;
}

const QList<ColorClass> &ColorClasses::allColors()
{
    // Dropping the first entry relies on `none` leading allCases().
    static const QList<ColorClass> colors = allCases().mid(1);
    return colors;
}
