#pragma once

#include <QImage>

// A photo's turn is a count of clockwise quarter turns; every consumer reduces it with `& 3`, so
// -1 counts as 3 and 4 as 0. Image files are never rewritten: images are turned when drawn.

// The image turned by `turns` clockwise quarter turns, pixels moved without resampling, as 8-bit
// RGBA with premultiplied alpha in the image's own colour space when that is an RGB one, else
// sRGB. With no turn (turns & 3 == 0) the image itself; the image unturned when a new one cannot
// be made. Any thread.
QImage rotateCGImage(const QImage &image, int turns);
