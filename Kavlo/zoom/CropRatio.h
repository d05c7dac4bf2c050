#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// The aspect presets of the crop sheet. They guide its gestures only and are stored nowhere.
enum class CropRatio {
    free,
    original,
    square,
    r45,
    r32,
    r43,
    r169,
};

namespace CropRatios {

// Every preset in the order the picker lists them.
QList<CropRatio> all();
QString rawValue(CropRatio ratio);
std::optional<CropRatio> fromRaw(const QString &raw);
// "Libre", "Original", "1:1", "5:4 · 4:5"...
QString label(CropRatio ratio);
// The width ÷ height a rectangle in fractions of a picture shown `shown` wide and high must have
// for its pixels to take the preset's shape, in its vertical form when `vertical` (except the
// square). `imagePixels` is the shown image's pixel size, which the preset "Original" copies.
// Nothing for the free preset or without an image (an empty size).
std::optional<double> aspect(CropRatio ratio, QSizeF shown, QSizeF imagePixels, bool vertical);

} // namespace CropRatios
