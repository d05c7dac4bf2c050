#pragma once

#include "model/ThumbField.h"

#include <QColor>
#include <QList>

class Preferences;

// The look settings every cell of the thumbnail grids follows for its height: the caption lines
// under the image, their font size and the image-only look. Photo cells, folder tiles and the
// tiles of other files all take their height from here, so that cells of every kind line up.
//
// Lengths are in points; "rounded" is to the nearest whole number, halves away from zero.
struct GridCellMetrics
{
    bool showThumbInfo = true; // "showThumbInfo"
    ThumbField line1 = ThumbField::dimsSize; // "thumbLine1"
    ThumbField line2 = ThumbField::none; // "thumbLine2"
    ThumbField line3 = ThumbField::none; // "thumbLine3"
    ThumbField line4 = ThumbField::none; // "thumbLine4"
    double infoFont = 9.5; // "thumbInfoFont"
    bool onlyImage = false; // "thumbOnlyImage"

    // The stored settings, with the defaults above for absent values; a caption line holding a
    // text that names no field is an empty line.
    static GridCellMetrics read(const Preferences &preferences);
    // Whether a stored setting is one of the seven.
    static bool isMetricsSetting(const QString &key);

    // The caption lines shown: none while the captions are off or the image-only look is on,
    // else the lines that name a field.
    int captionLines() const;
    // The cell's height for a cell width w: the image height, 34, and the caption block.
    double height(double width) const;

    // The image area's height: 0.75 (w - 8), rounded.
    static double imageHeight(double width);
    // One caption line: font size + 3, rounded.
    static double lineHeight(double infoFont);
    // n lines: 0 for none, else n l + 3 + (n - 1).
    static double captionHeight(int lines, double infoFont);
    // The fixed part of a cell's height besides the image and the captions.
    static constexpr double kFrameExtra = 34;

    friend bool operator==(const GridCellMetrics &, const GridCellMetrics &) = default;
};

// The grey every cell honouring "thumbBoxes" fills its box with (56 / 255, opaque).
QColor cellBoxFill();
