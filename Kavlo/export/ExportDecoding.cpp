// Sizing and decoding the source of an export item.

#include "export/ExportRunner.h"

#include "imaging/ImagePipeline.h"
#include "imaging/QuarterTurn.h"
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

qint64 integerProperty(const ImagePropertyDictionary &properties, QLatin1String key,
    qint64 fallback)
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

// The largest of 8, 4 and 2 that keeps the long side at or above half the target, else 1. The
// target is twice the largest copy's side only while it is below the source's long side; at or
// above it the largest copy may need more than half, so the image is decoded whole.
int scaleDenominator(qint64 longSide, qint64 target)
{
    if (target <= 0 || longSide <= 0 || target >= longSide)
        return 1;
    const qint64 needed = (target + 1) / 2;
    for (const int factor : { 8, 4, 2 }) {
        if ((longSide + factor - 1) / factor >= needed)
            return factor;
    }
    return 1;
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

QImage decodeJpeg(const ImageSource &source, const Geometry &geometry, const QString &path,
    qint64 target)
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
    qint64 largest = 0;
    for (const ExportSize &size : sizes) {
        if (size.mode == SizeMode::original)
            return 0;
        const QSize target = size.pixelSize(source.width(), source.height(), noUpscale);
        largest = std::max<qint64>(largest, std::max(target.width(), target.height()));
    }
    qint64 decode = std::min<qint64>(std::max(source.width(), source.height()), 2 * largest);
    if (decode > 0 && crop && !crop->isIdentity())
        decode = qint64(double(decode) / std::max(std::min(crop->w, crop->h), 0.05));
    return decode;
}

QImage ExportRunner::loadSource(
    const ExportItem &item, qint64 target, RawMode rawMode, OutputColor color)
{
    if (item.isRaw && rawMode == RawMode::develop) {
        const QImage developed = developRaw(item.source, target, color);
        if (!developed.isNull())
            return developed;
    }
    if (item.isRaw) {
        // The pipeline keeps at least 90 % of the size it is asked for: asking for 10/9 of half
        // the target keeps the long side at or above target / 2. That is enough only while
        // the target is below the RAW's long side (as in scaleDenominator).
        const bool whole = target <= 0 || target >= ImagePipeline::pixelLongSide(item.source);
        const int asked = whole
            ? int(embeddedFullSize)
            : int(std::min<qint64>((target * 10 + 17) / 18, embeddedFullSize));
        const DecodedImage embedded = ImagePipeline::embeddedJPEG(item.source, asked, 0,
            ImagePipeline::ThumbnailMode::Off, ImagePipeline::ByteSearch::Allowed);
        if (!embedded.image.isNull())
            return embedded.image;
    }
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(item.source);
    if (!source)
        return {};
    const Geometry geometry = geometryOf(*source);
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
