#pragma once

#include <QImage>

// The eight EXIF orientations: how a stored picture is turned to show it upright.
class ImageOrientation final
{
public:
    ImageOrientation() = delete;

    // The picture as it is meant to be seen, in the colour space of `image` (its text, dots per
    // metre and device pixel ratio kept too); values outside 2 ... 8 leave it unchanged.
    static QImage apply(const QImage &image, int orientation);

    // Whether the orientation exchanges width and height (5 to 8).
    static bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
};
