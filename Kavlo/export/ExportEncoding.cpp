// Encoding a rendered copy, and the search for the best quality within the file-size cap.

#include "export/ExportRunner.h"

#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/WebPWriter.h"

#include <limits>

namespace {

constexpr double lowestQuality = 0.05;
constexpr int searchSteps = 7;

} // namespace

// Quality runs from 0 to 1; WebP takes it on a scale of 100, so 0.8 is passed as 80. Nothing is
// returned when the destination cannot be made, the image is refused or finalizing fails.
std::optional<QByteArray> ExportRunner::encode(const ExportSettings &settings, const QImage &image,
    const ImagePropertyDictionary &properties, double quality)
{
    if (settings.format == ExportFormat::webp)
        return WebPWriter::encodeWebP(image, float(quality * 100.0));
    const std::unique_ptr<ImageDestination> destination
        = ImageDestination::createWithData(ExportFormats::utTypeIdentifier(settings.format));
    if (!destination)
        return std::nullopt;
    ImagePropertyDictionary copy = properties;
    if (settings.format == ExportFormat::jpeg || settings.format == ExportFormat::heic)
        copy.insert(ImageDestinationProperty::LossyCompressionQuality, quality);
    if (!destination->addImage(image, copy) || !destination->finalize())
        return std::nullopt;
    return destination->data();
}

// Tries the requested quality first and bisects below it only when that result is over the cap.
// `tried` hears each quality before its encode, at most nine in all: the first, seven steps and
// the floor.
std::optional<QByteArray> ExportRunner::searchWithinLimit(
    const ExportSettings &settings, const Encoder &encoder, const QualityHook &tried)
{
    const auto attempt = [&](double quality) {
        if (tried)
            tried(quality);
        return encoder(quality);
    };
    const double quality = double(settings.quality) / 100.0;
    std::optional<QByteArray> first = attempt(quality);
    if (!first)
        return std::nullopt;
    // The cap binds lossy formats only, as the search has nothing but quality to vary.
    if (!ExportFormats::isLossy(settings.format) || !settings.limitKB)
        return first;
    // A cap too large to count in bytes caps nothing.
    const qint64 limit = settings.maxKB > std::numeric_limits<qint64>::max() / 1024
        ? std::numeric_limits<qint64>::max()
        : settings.maxKB * 1024;
    if (first->size() <= limit)
        return first;

    // From quality 90 the first middle is (0.05 + 0.9) / 2 = 0.475; if that fits the next is
    // 0.6875, otherwise 0.2625.
    double low = lowestQuality;
    double high = quality;
    std::optional<QByteArray> best;
    for (int step = 0; step < searchSteps; ++step) {
        const double middle = (low + high) / 2.0;
        std::optional<QByteArray> result = attempt(middle);
        // A failed encode ends the search but keeps the best result so far.
        if (!result)
            break;
        if (result->size() <= limit) {
            // The lower bound rises with each fit, so a later fit has a higher quality and may
            // replace this one.
            best = std::move(result);
            low = middle;
        } else {
            high = middle;
        }
    }
    if (best)
        return best;
    // No step fitted: the lowest quality is returned even when it is still over the cap.
    return attempt(lowestQuality);
}

std::optional<QByteArray> ExportRunner::encodeWithinLimit(const QImage &image,
    const ExportSettings &settings, const ImagePropertyDictionary &properties,
    const QualityHook &tried)
{
    return searchWithinLimit(
        settings, [&](double quality) { return encode(settings, image, properties, quality); },
        tried);
}
