// Rendering one copy: one scaling, the output colour, output sharpening, the watermark.

#include "export/ExportRunner.h"

#include "export/ExportFilters.h"
#include "platform/imageio/IccTransform.h"
#include "platform/imageio/ImageSource.h"

#include <algorithm>
#include <cmath>

namespace {

// Measured in pixels of the finished copy, since sharpening comes after the scaling; the effect is
// therefore alike for every output size.
constexpr double sharpenSigma = 0.9;

double sharpenAmount(Sharpen sharpen)
{
    switch (sharpen) {
    case Sharpen::none:
        return 0;
    case Sharpen::low:
        return 0.35;
    case Sharpen::standard:
        return 0.6;
    // `high` leaves the switch for the return below, which also gives the function a result for a
    // value outside the enum.
    case Sharpen::high:
        break;
    }
    return 0.95;
}

QByteArray outputProfile(OutputColor color, const QImage &image)
{
    switch (color) {
    case OutputColor::srgb:
        return IccTransform::profile(IccTransform::Space::sRGB);
    case OutputColor::p3:
        return IccTransform::profile(IccTransform::Space::displayP3);
    case OutputColor::adobe:
        return IccTransform::profile(IccTransform::Space::adobeRGB);
    case OutputColor::keep:
        break;
    }
    // `keep` holds only for an RGB profile. An image with another kind, such as a gray one, is
    // converted to sRGB.
    const QByteArray own = IccTransform::profileOf(image);
    return IccTransform::isRgbProfile(own) ? own : IccTransform::profile(IccTransform::Space::sRGB);
}

// The copy's size within the format's side limit and the decoder's pixel limit, aspect kept.
QSize boundedSize(qint64 width, qint64 height, int sideLimit)
{
    double scale = 1.0;
    // The tighter of the two limits wins. The side limit alone turns a 32766 × 1000 WebP into
    // 16383 × 500, a scale of 0.5.
    scale = std::min(scale, double(sideLimit) / double(std::max(width, height)));
    const double pixels = double(width) * double(height);
    // Both sides are multiplied by the scale, so the pixel count falls with its square; hence the
    // root.
    if (pixels > double(ImageSource::maximumPixels))
        scale = std::min(scale, std::sqrt(double(ImageSource::maximumPixels) / pixels));
    if (scale >= 1.0)
        return QSize(int(width), int(height));
    // Rounding down keeps the result within the limits, and the minimum of 1 keeps the short side
    // of a very thin strip from becoming 0.
    return QSize(std::max(1, int(std::floor(double(width) * scale))),
        std::max(1, int(std::floor(double(height) * scale))));
}

} // namespace

int ExportRunner::formatSideLimit(ExportFormat format)
{
    // 16383 pixels is the longest side the WebP format can store.
    return format == ExportFormat::webp ? 16383 : int(ExportSize::maximumSide);
}

// A null image means either a failure or a stop; the caller tells them apart by checking its own
// stop flag first.
QImage ExportRunner::renderOutput(const QImage &image, qint64 width, qint64 height,
    const ExportSettings &settings, const QImage &logo, const std::function<bool()> &stop)
{
    // An empty `stop` means the work is never given up; calling an empty std::function would
    // throw.
    const auto stopped = [&stop] { return stop && stop(); };
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    const QSize size = boundedSize(width, height, formatSideLimit(settings.format));
    // Only PNG carries alpha, and only when the source has it: an opaque source gives RGB.
    const bool alpha = settings.format == ExportFormat::png && image.hasAlphaChannel();
    const QByteArray from = IccTransform::profileOf(image);
    const QByteArray to = outputProfile(settings.color, image);

    // One scaling, in the source's own colours.
    QImage scaled = image;
    if (scaled.size() != size) {
        // Alpha is premultiplied for the scaling so that the colour of transparent pixels does not
        // bleed into the edges. Gray images stay in one channel.
        const QImage::Format working = alpha              ? QImage::Format_ARGB32_Premultiplied
            : image.format() == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8
                                                          : QImage::Format_RGB32;
        const QImage source = image.format() == working ? image : image.convertToFormat(working);
        if (source.isNull())
            return {};
        scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull())
            return {};
    }
    if (stopped())
        return {};
    QImage result = IccTransform::convert(
        scaled, from, to, alpha ? IccTransform::Alpha::keep : IccTransform::Alpha::drop);
    if (result.isNull() || stopped())
        return {};

    if (settings.sharpen != Sharpen::none) {
        QImage sharpened = ExportFilters::unsharpMask(
            result, sharpenSigma, sharpenAmount(settings.sharpen), stop);
        // Must come before the null test: a filter that was stopped also returns a null image,
        // which would otherwise pass for a copy that merely goes unsharpened.
        if (stopped())
            return {};
        if (!sharpened.isNull()) {
            // The filter's result is a new image, so the output profile is attached again.
            IccTransform::attach(sharpened, to);
            result = sharpened;
        }
    }
    // Drawn after sharpening, so the filter does not touch the watermark.
    if (settings.wmKind != WatermarkKind::none) {
        QImage canvas
            = alpha ? result.convertToFormat(QImage::Format_RGBA8888_Premultiplied) : result;
        if (!canvas.isNull()) {
            drawWatermark(canvas, settings, logo);
            IccTransform::attach(canvas, to);
            result = canvas;
        }
    }
    return result;
}
