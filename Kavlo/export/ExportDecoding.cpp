// Sizing and decoding the source of an export item.

#include "export/ExportRunner.h"

#include "imaging/ImagePipeline.h"
#include "imaging/QuarterTurn.h"
#include "imaging/RawPreview.h"
#include "platform/imageio/IccTransform.h"
#include "platform/imageio/ImageBytes.h"
#include "platform/imageio/ImageOrientation.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageType.h"
#include "platform/imageio/JpegHeader.h"
#include "platform/imageio/RawFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 embeddedFullSize = 30000;

struct Geometry
{
    qint64 width = 0;
    qint64 height = 0;
    int orientation = 1;

    qint64 longSide() const { return std::max(width, height); }
};

qint64 integerProperty(
    const ImagePropertyDictionary &properties, QLatin1String key, qint64 fallback)
{
    bool ok = false;
    const double number = properties.value(key).toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0 || number > 1e12)
        return fallback;
    return qint64(number);
}

Geometry geometryOf(const ImageSource &source)
{
    Geometry geometry;
    const std::optional<ImagePropertyDictionary> properties = source.properties(0);
    if (!properties)
        return geometry;
    geometry.width = integerProperty(*properties, ImageProperty::PixelWidth, 0);
    geometry.height = integerProperty(*properties, ImageProperty::PixelHeight, 0);
    geometry.orientation = int(integerProperty(*properties, ImageProperty::Orientation, 1));
    return geometry;
}

// The long side that a decode for the decode size `target` must reach: the source's own for a
// target of 0 or one at or above it, else half the target rounded up. decodeSize makes a target
// below the source's long side twice what the copies need at least.
qint64 neededLongSide(qint64 longSide, qint64 target)
{
    if (target <= 0 || longSide <= 0 || target >= longSide)
        return longSide;
    return (target + 1) / 2;
}

// The largest of 8, 4 and 2 whose DCT scale still reaches the needed long side, else 1.
int scaleDenominator(qint64 longSide, qint64 target)
{
    const qint64 needed = neededLongSide(longSide, target);
    if (needed <= 0 || needed >= longSide)
        return 1;
    for (const int factor : { 8, 4, 2 }) {
        if ((longSide + factor - 1) / factor >= needed)
            return factor;
    }
    return 1;
}

// The long side the embedded JPEG of a RAW must reach so that both its sides reach what the
// needed long side asks of the RAW's own shape: longer than the need when the preview is of
// another shape (a 3:2 preview of a 4:3 sensor). Nothing when the file's structure names no
// preview, as when the pipeline has to search its bytes for one.
std::optional<qint64> previewNeededLongSide(const QString &path, const Geometry &raw, qint64 needed)
{
    const std::optional<ImageBytes> bytes = ImageBytes::map(path);
    if (!bytes || raw.width <= 0 || raw.height <= 0)
        return std::nullopt;
    const std::optional<RawPreview::ScanResult> scanned = RawPreview::scan(
        QByteArrayView(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
    const std::optional<RawPreview::Candidate> preview
        = scanned ? RawPreview::largest(scanned->candidates) : std::nullopt;
    if (!preview || preview->width <= 0 || preview->height <= 0)
        return std::nullopt;
    const double longSide = double(raw.longSide());
    const double previewSide = double(preview->longSide());
    const double stretch = std::max(double(raw.width) * previewSide / (longSide * preview->width),
        double(raw.height) * previewSide / (longSide * preview->height));
    return qint64(std::ceil(double(needed) * std::max(stretch, 1.0)));
}

// A profile that QColorSpace could not read (a lookup-table profile) is carried along as text.
void keepUnreadProfile(QImage &image, const QString &path)
{
    if (image.colorSpace().isValid())
        return;
    const std::optional<ImageBytes> bytes = ImageBytes::map(path);
    if (!bytes)
        return;
    const std::optional<JpegHeader> header = JpegHeader::parse(bytes->data(), bytes->size());
    if (!header || header->iccChunks.isEmpty())
        return;
    const QByteArray profile = header->iccProfile(bytes->data());
    if (!profile.isEmpty())
        IccTransform::attach(image, profile);
}

QImage shrunkTo(const QImage &image, qint64 longSide)
{
    const qint64 current = std::max(image.width(), image.height());
    if (longSide <= 0 || current <= longSide)
        return image;
    const double scale = double(longSide) / double(current);
    QImage scaled = image.scaled(std::max(1, int(std::lround(image.width() * scale))),
        std::max(1, int(std::lround(image.height() * scale))), Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
    scaled.setColorSpace(image.colorSpace());
    return scaled;
}

// The space a RAW file is developed into: the output colour's, sRGB for `keep`.
IccTransform::Space developmentSpace(OutputColor color)
{
    switch (color) {
    case OutputColor::p3:
        return IccTransform::Space::displayP3;
    case OutputColor::adobe:
        return IccTransform::Space::adobeRGB;
    case OutputColor::srgb:
    case OutputColor::keep:
        break;
    }
    return IccTransform::Space::sRGB;
}

QImage developRaw(const QString &path, qint64 target, OutputColor color)
{
    const std::optional<ImageBytes> bytes = ImageBytes::map(path);
    if (!bytes)
        return {};
    const std::unique_ptr<RawFile> raw = RawFile::open(*bytes);
    if (!raw)
        return {};
    const QSize native = raw->size();
    const qint64 longSide = std::max(native.width(), native.height());
    const double factor
        = target > 0 && longSide > 0 ? std::min(double(target) / double(longSide), 1.0) : 1.0;
    const IccTransform::Space space = developmentSpace(color);
    QImage developed = raw->develop(factor <= 0.5, ImageSource::maximumPixels, space);
    if (developed.isNull())
        return {};
    developed = shrunkTo(developed, qint64(std::lround(double(longSide) * factor)));
    developed = ImageOrientation::apply(developed, raw->orientation());
    developed.setColorSpace(IccTransform::colorSpace(space));
    return developed;
}

QImage decodeJpeg(
    const ImageSource &source, const Geometry &geometry, const QString &path, qint64 target)
{
    ImageDecodeOptions options;
    options.subsampleFactor = scaleDenominator(geometry.longSide(), target);
    QImage image = source.image(0, options);
    if (image.isNull())
        return {};
    keepUnreadProfile(image, path);
    const QByteArray unread = image.text(IccTransform::profileKey).toLatin1();
    image = ImageOrientation::apply(image, geometry.orientation);
    if (!unread.isEmpty())
        image.setText(IccTransform::profileKey, QString::fromLatin1(unread));
    return image;
}

} // namespace

QString ExportRunner::messageUnreadable()
{
    return QStringLiteral("no se pudo leer la imagen");
}

QString ExportRunner::messageNotMade()
{
    return QStringLiteral("no se pudo generar el archivo");
}

QSize ExportRunner::sourcePixelSize(const ExportItem &item)
{
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(item.source);
    if (!source || !source->properties(0))
        return QSize(0, 0);
    const Geometry geometry = geometryOf(*source);
    int width = int(std::min<qint64>(geometry.width, INT_MAX));
    int height = int(std::min<qint64>(geometry.height, INT_MAX));
    if (geometry.orientation > 4)
        std::swap(width, height);
    if (item.rotation & 1)
        std::swap(width, height);
    return CropSpec::pixelSize(width, height, item.crop);
}

qint64 ExportRunner::decodeSize(QSize source, const QList<ExportSize> &sizes, bool noUpscale,
    const std::optional<CropSpec> &crop)
{
    if (source.width() <= 0 || source.height() <= 0)
        return 0;
    QList<QSize> targets;
    qint64 largest = 0;
    for (const ExportSize &size : sizes) {
        if (size.mode == SizeMode::original)
            return 0;
        const QSize target = size.pixelSize(source.width(), source.height(), noUpscale);
        targets.append(target);
        largest = std::max<qint64>(largest, std::max(target.width(), target.height()));
    }
    const bool cropped = crop && !crop->isIdentity();
    const double fractionWidth = cropped ? crop->w : 1.0;
    const double fractionHeight = cropped ? crop->h : 1.0;
    if (!(fractionWidth > 0) || !(fractionHeight > 0))
        return 0;
    const qint64 longSide = std::max(source.width(), source.height());
    qint64 decode = std::min<qint64>(longSide, 2 * largest);
    if (cropped)
        decode = qint64(
            std::ceil(double(decode) / std::max(std::min(fractionWidth, fractionHeight), 0.05)));

    // A cropped size is rounded to whole pixels: a side of the source may be up to half a pixel
    // longer than the crop's side divided by its fraction, and the crop may hold up to half a
    // pixel less of the source than its size says.
    const double rounding = cropped ? 0.5 : 0.0;
    const double whole = std::max(
        (source.width() + rounding) / fractionWidth, (source.height() + rounding) / fractionHeight);
    // The long side of the uncropped source at which the crop still covers every target.
    double needed = 0;
    for (const QSize &target : std::as_const(targets))
        needed = std::max({ needed, target.width() * whole / (source.width() - rounding),
            target.height() * whole / (source.height() - rounding) });
    // Twice the need, and the whole source when that is more than it has.
    const qint64 twice = std::min(2 * qint64(std::ceil(needed)), qint64(std::ceil(whole)));
    return std::max(decode, twice);
}

QImage ExportRunner::loadSource(
    const ExportItem &item, qint64 target, RawMode rawMode, OutputColor color)
{
    if (item.isRaw && rawMode == RawMode::develop) {
        const QImage developed = developRaw(item.source, target, color);
        if (!developed.isNull())
            return developed;
    }
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(item.source);
    const Geometry geometry = source ? geometryOf(*source) : Geometry();
    if (item.isRaw) {
        // The pipeline keeps at least 90 % of the long side it is asked for: 10/9 of the
        // preview's need, rounded up, keeps the need. The whole preview when the RAW is needed
        // whole or the preview's shape is unknown.
        const qint64 needed = neededLongSide(geometry.longSide(), target);
        const std::optional<qint64> preview = needed > 0 && needed < geometry.longSide()
            ? previewNeededLongSide(item.source, geometry, needed)
            : std::nullopt;
        const int asked = preview ? int(std::min<qint64>((*preview * 10 + 8) / 9, embeddedFullSize))
                                  : int(embeddedFullSize);
        const DecodedImage embedded = ImagePipeline::embeddedJPEG(item.source, asked, 0,
            ImagePipeline::ThumbnailMode::Off, ImagePipeline::ByteSearch::Allowed);
        if (!embedded.image.isNull())
            return embedded.image;
    }
    if (!source)
        return {};
    qint64 maximum = target > 0 ? target : std::max<qint64>(geometry.longSide(), 1);
    maximum = std::min<qint64>(maximum, ImagePipeline::fullDecodeLimit(item.source));
    const int denominator = scaleDenominator(geometry.longSide(), target);
    if (source->typeIdentifier() == ImageType::jpeg && geometry.longSide() > 0
        && (geometry.longSide() + denominator - 1) / denominator
            <= ImagePipeline::fullDecodeLimit(item.source)) {
        const QImage decoded = decodeJpeg(*source, geometry, item.source, target);
        if (!decoded.isNull())
            return decoded;
    }
    ThumbnailOptions options;
    options.maxPixelSize = int(std::min<qint64>(maximum, INT_MAX));
    options.source = ThumbnailSource::FullImageAlways;
    options.withTransform = true;
    return source->thumbnail(0, options);
}

QImage ExportRunner::itemImage(
    const ExportItem &item, qint64 target, const ExportSettings &settings)
{
    const QImage loaded = loadSource(item, target, settings.rawMode, settings.color);
    if (loaded.isNull())
        return {};
    const QString unread = loaded.text(IccTransform::profileKey);
    QImage image = CropSpec::apply(rotateCGImage(loaded, int(item.rotation & 3)), item.crop);
    if (!unread.isEmpty()) {
        image.setColorSpace(QColorSpace());
        image.setText(IccTransform::profileKey, unread);
    }
    return image;
}

QSize ExportRunner::outputSize(QSize target, QSize image, bool noUpscale)
{
    const double imageWidth = std::max(1, image.width());
    double width = target.width();
    if (noUpscale && (image.width() < target.width() || image.height() < target.height())) {
        const double scale = std::min(imageWidth / std::max(1, target.width()),
            double(image.height()) / std::max(1, target.height()));
        width = std::max(1.0, std::round(width * scale));
    }
    const double height = std::max(1.0, std::round(width * image.height() / imageWidth));
    return QSize(int(width), int(height));
}

QSize ExportRunner::copySize(const ExportSize &size, QSize source, QSize image, bool noUpscale)
{
    const QSize target = source.width() > 0 && source.height() > 0
        ? size.pixelSize(source.width(), source.height(), noUpscale)
        : size.pixelSize(image.width(), image.height(), noUpscale);
    return outputSize(target, image, noUpscale);
}

QImage ExportRunner::loadCGImage(const QString &path)
{
    if (path.isEmpty())
        return {};
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
    return source ? source->image(0) : QImage();
}
