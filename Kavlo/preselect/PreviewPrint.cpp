/*
 * Computes an image print from a small preview; a RAW file without a usable embedded one takes the
 * same thumbnail path as other files.
 */
#include "preselect/PreviewPrint.h"

#include "imaging/ImagePipeline.h"

namespace {

constexpr int kPrintPixels = 512;
constexpr int kSmallestPreview = 300;

} // namespace

std::optional<FeaturePrint> previewPrint(const QString &path, bool raw)
{
    QImage image;
    if (raw) {
        image = ImagePipeline::embeddedJPEG(path, kPrintPixels, kSmallestPreview,
            ImagePipeline::ThumbnailMode::On, ImagePipeline::ByteSearch::Allowed)
                    .image;
    }
    if (image.isNull())
        image = ImagePipeline::sourceThumbnail(
            path, kPrintPixels, ImagePipeline::FromImage::IfAbsent);
    // Without a print there is no distance to either neighbour, and grouping falls back on time.
    if (image.isNull())
        return std::nullopt;
    return imageFeaturePrint(image);
}
