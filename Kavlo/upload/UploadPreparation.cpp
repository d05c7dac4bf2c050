/*
 * Makes the bytes and the file name of one upload. With a preset the item is rendered by its
 * settings; without one a given JPEG file is taken as it is on disk, and a full-size render stands
 * in when there is none or it cannot be read. Rendering goes through ExportRunner in a fixed
 * order, decode, scale, encode, and gives nothing as soon as a step fails.
 */
#include "upload/UploadPreparation.h"

#include "export/ExportRunner.h"

#include <QFile>
#include <QFileInfo>

namespace UploadPreparation {

namespace {

ExportSize originalSize()
{
    ExportSize size;
    size.name = QStringLiteral("Original");
    size.mode = SizeMode::original;
    size.value = 100;
    return size;
}

} // namespace

ExportSettings fullSizeSettings()
{
    ExportSettings settings;
    settings.sizes = { originalSize() };
    settings.quality = 92;
    settings.sharpen = Sharpen::none;
    settings.metadata = MetadataMode::all;
    return settings;
}

std::optional<Prepared> prepareUploadImage(const ExportItem &item, const ExportSettings &settings)
{
    const QList<ExportSize> enabled = settings.enabledSizes();
    // An upload is one file, so only the first enabled size counts, even when a preset has
    // several.
    const ExportSize size = enabled.isEmpty() ? originalSize() : enabled.first();
    const QSize source = ExportRunner::sourcePixelSize(item);
    const qint64 limit = ExportRunner::decodeSize(source, { size }, settings.noUpscale, item.crop);
    const QImage image = ExportRunner::itemImage(item, limit, settings);
    if (image.isNull())
        return std::nullopt;
    // Worked out again after decoding, now with the size the image really came out at.
    const QSize target = ExportRunner::copySize(size, source, image.size(), settings.noUpscale);
    const QImage logo = settings.wmKind == WatermarkKind::image
        ? ExportRunner::loadCGImage(settings.wmImagePath)
        : QImage();
    const QImage rendered
        = ExportRunner::renderOutput(image, target.width(), target.height(), settings, logo);
    if (rendered.isNull())
        return std::nullopt;
    const std::optional<QByteArray> bytes = ExportRunner::encodeWithinLimit(
        rendered, settings, ExportRunner::outputProperties(item, settings));
    if (!bytes)
        return std::nullopt;
    // With renaming off, or a pattern that renders to nothing, the original base name is used. The
    // extension follows the encoding format, not the source file.
    QString base = settings.rename ? settings.pattern.render(item.values) : QString();
    if (base.isEmpty())
        base = item.originalBase;
    return Prepared { *bytes,
        base + QLatin1Char('.') + ExportFormats::fileExtension(settings.format) };
}

std::optional<Prepared> prepare(const ExportItem &item, const std::optional<ExportPreset> &preset,
    const std::optional<QString> &jpegFile)
{
    if (preset)
        return prepareUploadImage(item, preset->settings);
    if (jpegFile) {
        QFile file(*jpegFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // A read that breaks off midway falls through to the render, so a truncated file is
            // not uploaded.
            if (file.error() == QFileDevice::NoError)
                return Prepared { bytes, QFileInfo(*jpegFile).fileName() };
        }
    }
    return prepareUploadImage(item, fullSizeSettings());
}

} // namespace UploadPreparation
