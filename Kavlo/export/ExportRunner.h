#pragma once

#include "export/ExportItem.h"
#include "export/ExportSettings.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// The export engine's operations: sizing and decoding a source, rendering one copy (scaling,
// colour, output sharpening, watermark) and encoding it within the file-size cap. They keep no
// state and run on any number of threads at once; a failure is an empty answer (a null image,
// nothing), which the caller reports.
class ExportRunner final
{
public:
    // The engine's two messages for a failed copy.
    static QString messageUnreadable(); // "no se pudo leer la imagen"
    static QString messageNotMade(); // "no se pudo generar el archivo"

    // ---- Sizes and decoding --------------------------------------------------------------

    // The upright size of the source, turned by the item's quarter turns and cropped, read
    // without decoding; (0, 0) when the file cannot be read.
    static QSize sourcePixelSize(const ExportItem &item);

    // The decode size T of an item (a long side, 0 for the full size): 0 when a size is
    // `original` or the source size is unknown; else the source's long side, at most twice the
    // largest target side, divided by the crop's smaller side (at least 0.05).
    static qint64 decodeSize(QSize source, const QList<ExportSize> &sizes, bool noUpscale,
        const std::optional<CropSpec> &crop);

    // The source decoded upright with at most `target` pixels on its long side (0: full size):
    // RAW files developed (`develop`) or from their embedded JPEG, JPEG files by DCT scaling at
    // the smallest scale whose long side still reaches target / 2, other files through the
    // image source. The pixels keep the file's colour profile; a developed RAW is in the space
    // of `color` (sRGB for `keep`). Null when nothing decodes.
    static QImage loadSource(
        const ExportItem &item, qint64 target, RawMode rawMode, OutputColor color);

    // loadSource, then the item's quarter turns and its crop: the image every size of the item
    // is rendered from.
    static QImage itemImage(const ExportItem &item, qint64 target, const ExportSettings &settings);

    // The size of one copy of `image` for a target computed from the source size: shrunk to fit
    // the image under `noUpscale`, the height then following the image's own aspect.
    static QSize outputSize(QSize target, QSize image, bool noUpscale);
    // The size of one copy in `size`: its target from the source size when that is known, else
    // from the image's, then outputSize.
    static QSize copySize(const ExportSize &size, QSize source, QSize image, bool noUpscale);

    // The logo of a watermark: the first image of the file, as stored; null when the path is
    // empty or nothing decodes.
    static QImage loadCGImage(const QString &path);

    // ---- Rendering -----------------------------------------------------------------------

    // Sides above these are scaled down, aspect kept, before a canvas is made.
    static int formatSideLimit(ExportFormat format);

    // The copy: the image scaled once to width × height (less when the format's side limit or
    // ImageSource::maximumPixels asks for it), converted to the output colour, sharpened, then
    // watermarked. Alpha only for PNG of a source with alpha. Null when no canvas can be made.
    static QImage renderOutput(const QImage &image, qint64 width, qint64 height,
        const ExportSettings &settings, const QImage &logo);

    // Draws the settings' watermark on the canvas (Format_RGBX8888 or RGBA8888).
    static void drawWatermark(QImage &canvas, const ExportSettings &settings, const QImage &logo);

    // ---- Encoding ------------------------------------------------------------------------

    // The file of the image in the settings' format at `quality` (0 to 1), with the metadata
    // dictionary (WebP: the colour profile only); nothing when the encoder fails.
    static std::optional<QByteArray> encode(const ExportSettings &settings, const QImage &image,
        const ImagePropertyDictionary &properties, double quality);

    using Encoder = std::function<std::optional<QByteArray>(double quality)>;
    using QualityHook = std::function<void(double quality)>;

    // The encoding at the settings' quality; under a size cap on a lossy format, the best
    // quality that fits, searched by seven halvings between 0.05 and the quality, else the
    // encoding at 0.05. `tried` hears each quality encoded, in order.
    static std::optional<QByteArray> encodeWithinLimit(const QImage &image,
        const ExportSettings &settings, const ImagePropertyDictionary &properties,
        const QualityHook &tried = {});
    // The same search over any encoder.
    static std::optional<QByteArray> searchWithinLimit(
        const ExportSettings &settings, const Encoder &encoder, const QualityHook &tried = {});
};
