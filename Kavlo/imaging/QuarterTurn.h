#pragma once

#include <QImage>

// A photo's turn is a count of clockwise quarter turns; every consumer reduces it with `& 3`, so
// -1 counts as 3 and 4 as 0. Image files are never rewritten: images are turned when drawn.

// The EXIF orientation (1 to 8) of an image stored with `orientation` and then turned by `turns`
// clockwise quarter turns. An orientation outside 1 to 8 counts as 1. One turn takes 1 to 6, 6
// to 3, 3 to 8, 8 to 1, and the mirrored 2 to 7, 7 to 4, 4 to 5, 5 to 2. Any thread.
int composeOrientation(int orientation, int turns);

// The image turned by `turns` clockwise quarter turns, pixels moved without resampling, as 8-bit
// RGBA with premultiplied alpha in the image's own colour space when that is an RGB one, else
// sRGB. With no turn (turns & 3 == 0) the image itself; the image unturned when a new one cannot
// be made. Any thread.
QImage rotateCGImage(const QImage &image, int turns);
