#pragma once

#include <QImage>

#include <functional>

// The pixel filters of an exported copy. Pure; any thread.
namespace ExportFilters {

// Asked every few rows; true gives the filter up, and it answers a null image.
using Stop = std::function<bool()>;

// A separable Gaussian blur of an 8-bit image (Format_Alpha8, Grayscale8, RGBX8888 or
// RGBA8888; the fourth byte of RGBX/RGBA is left alone); the image itself for other formats or
// a sigma not above 0.
QImage gaussianBlur(const QImage &image, double sigma, const Stop &stop = {});

// image + amount × (image − blur(image, sigma)) on the colour channels, clamped to 0 ... 255.
QImage unsharpMask(const QImage &image, double sigma, double amount, const Stop &stop = {});

} // namespace ExportFilters
