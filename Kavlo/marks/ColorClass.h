#pragma once

#include <QList>

#include <optional>

// The colour label of a photo: none or one of eight numbered labels. The names and display
// colours of the labels live with the settings; this type carries only the number.
enum class ColorClass : int {
    none = 0,
    c1 = 1,
    c2 = 2,
    c3 = 3,
    c4 = 4,
    c5 = 5,
    c6 = 6,
    c7 = 7,
    c8 = 8,
};

namespace ColorClasses {

// The case for 0 to 8; nothing for any other number.
std::optional<ColorClass> fromRaw(qint64 rawValue);
constexpr int rawValue(ColorClass color)
{
    return int(color);
}
// Every case, `none` first.
const QList<ColorClass> &allCases();
// The eight colours c1 to c8, in order.
const QList<ColorClass> &allColors();

} // namespace ColorClasses
