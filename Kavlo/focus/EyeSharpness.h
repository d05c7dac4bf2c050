#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// The sharpness of the region around one eye: the gradient energy along the region's dominant
// edge orientation at a fine scale, divided by the same energy at a coarse scale, over the half
// of the region with the strongest edges, scaled down when the region is much less crisp along
// one direction than across it (a shaken eye). Larger is sharper. Every function here is pure and
// allocates its own buffers, so any thread may call them at once.

// A plane of grey samples, row-major, top row first; samples from 8-bit grey lie in 0 to 255.
struct GrayPlane
{
    int width = 0;
    int height = 0;
    std::vector<float> samples;

    GrayPlane() = default;
    GrayPlane(int w, int h)
        : width(w)
        , height(h)
        , samples(size_t(w) * size_t(h), 0.0f)
    { }

    float at(int x, int y) const { return samples[size_t(y) * size_t(width) + size_t(x)]; }
};

// An odd kernel of 2r + 1 taps, from -r to +r, r = trunc(4 sigma + 0.5).
using Kernel = std::vector<float>;

// The Gaussian of `sigma`, its taps summing to 1.
Kernel gaussianKernel(float sigma);
// The derivative of that Gaussian: tap i is (-i / sigma²) g(i), not renormalised.
Kernel gaussianDerivativeKernel(float sigma);
// The plane through `horizontal` along its rows, then through `vertical` along its columns; a
// sample outside the plane takes the value of the nearest edge sample. Same size as the plane.
GrayPlane convolveSeparable(
    const Kernel &horizontal, const Kernel &vertical, const GrayPlane &plane);
// Each sample the mean of a factor x factor block; leftover columns and rows dropped. The plane
// itself when factor is below 2.
GrayPlane boxDownsample(int factor, const GrayPlane &plane);
// Per sample, the squared gradient at `sigma` times the cosine of twice its angle to the dominant
// orientation given by the structure tensor planes.
std::vector<float> orientedEnergy(float sigma, const GrayPlane &plane,
    const std::vector<float> &sxx, const std::vector<float> &syy, const std::vector<float> &sxy);
// The grey samples of `rect` of the image; none when the rectangle, cut to the image, is
// narrower or lower than 16 pixels.
std::optional<GrayPlane> grayPlaneOfRegion(const QImage &image, const QRect &rect);
// The fine-to-coarse energy ratio over columns x0 ..< x1 and rows y0 ..< y1 of the plane, at the
// measuring scale; none when too few pixels count or the coarse energy is not positive.
std::optional<double> edgeEnergyRatio(
    const GrayPlane &plane, double scale, int x0, int y0, int x1, int y1);
// Where the eye measure looks: the measuring scale, the margin added on every side, the factor
// by which the mask plane is shrunk, the crop taken from the image and, inside the crop, the
// region measured.
struct EyeRegion
{
    double scale = 0;
    int margin = 0;
    int maskFactor = 1;
    QRect crop;
    QRect measured;

    bool operator==(const EyeRegion &) const = default;
};

// trunc(scale / 3), 1 when below 2.
int maskFactor(double scale);
// The region around the eye, two eye widths wide and 1.4 high, kept the margin inside the image;
// none for fewer than 4 points, an eye under 10 pixels wide, or a region under 10 pixels a side.
std::optional<EyeRegion> eyeRegion(QSize imageSize, const QList<QPointF> &points, double faceWidth);
// The sharpness around the eye outlined by `points` (image pixels, top-left origin) of a face
// `faceWidth` pixels wide; none for fewer than 4 points, an eye under 10 pixels wide or a region
// that the image's edges leave too small.
std::optional<double> eyeRegionSharpness(
    const QImage &image, const QList<QPointF> &points, double faceWidth);
