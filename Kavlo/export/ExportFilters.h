#pragma once

#include <QImage>

// The pixel filters of an exported copy. Pure; any thread.
namespace ExportFilters {

// A separable Gaussian blur of an 8-bit image (Format_Alpha8, Grayscale8, RGBX8888 or
// RGBA8888; the fourth byte of RGBX/RGBA is left alone); the image itself for other formats or
// a sigma not above 0.
QImage gaussianBlur(const QImage &image, double sigma);

// image + amount × (image − blur(image, sigma)) on the colour channels, clamped to 0 ... 255.
QImage unsharpMask(const QImage &image, double sigma, double amount);

} // namespace ExportFilters
