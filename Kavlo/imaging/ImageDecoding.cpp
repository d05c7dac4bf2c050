// The decoding functions of the image pipeline: previews, thumbnails and full-resolution images
// of image files, RAW files (their embedded JPEGs first) and videos.

#include "imaging/ImagePipeline.h"

#include "imaging/DiskImageCache.h"
#include "imaging/JpegStream.h"
#include "imaging/RawPreview.h"
#include "marks/FileKinds.h"
#include "platform/files/FileNames.h"
#include "platform/imageio/ImageMetadata.h"
#include "platform/imageio/ImageOrientation.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageType.h"
#include "platform/imageio/JpegHeader.h"
#include "platform/video/VideoReader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

const QString ImagePipeline::labelVideoFrame = QStringLiteral("fotograma del vídeo");
const QString ImagePipeline::labelRawJpeg = QStringLiteral("JPEG del RAW");
const QString ImagePipeline::labelRawJpegSearch = QStringLiteral("JPEG del RAW (búsqueda)");
const QString ImagePipeline::labelRawDeveloped = QStringLiteral("RAW revelado");
const QString ImagePipeline::labelJpeg = QStringLiteral("JPEG");
const QString ImagePipeline::labelHeic = QStringLiteral("HEIC");
const QString ImagePipeline::labelOther = QStringLiteral("otros formatos");
const QString ImagePipeline::labelDiskCache = QStringLiteral("caché en disco");

namespace {

constexpr int kRawPreviewMinimum = 1000;
constexpr int kEmbeddedFloor = 200;
constexpr int kFullRawLongSide = 30000;
constexpr qint64 kFullDecodeMegapixels = 300'000'000;
// An embedded picture longer than this is not decoded for a stand-in: it would cost about what
// the thumbnail itself costs.
constexpr int kStandInSourceLimit = 2048;

// Width and height of the first image (0 when absent) and its orientation (1 when absent).
struct Geometry
{
    int width = 0;
    int height = 0;
    int orientation = 1;

    int longSide() const { return std::max(width, height); }
};

int boundedInt(const QVariant &value, int fallback)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0 || number > 2'000'000'000.0)
        return fallback;
    return int(number);
}

Geometry geometryOf(const ImageSource &source)
{
    Geometry geometry;
    const std::optional<ImagePropertyDictionary> properties = source.properties(0);
    if (!properties)
        return geometry;
    geometry.width = boundedInt(properties->value(ImageProperty::PixelWidth), 0);
    geometry.height = boundedInt(properties->value(ImageProperty::PixelHeight), 0);
    geometry.orientation = boundedInt(properties->value(ImageProperty::Orientation), 1);
    return geometry;
}

// The file mapped into memory for the life of this object; falls back to reading it when the
// file system cannot map.
class MappedFile
{
public:
    explicit MappedFile(const QString &path)
    {
        if (!FileNames::openForReading(m_file, path) || m_file.size() <= 0)
            return;
        if (uchar *mapped = m_file.map(0, m_file.size())) {
            m_view = QByteArrayView(reinterpret_cast<const char *>(mapped), m_file.size());
            return;
        }
        m_copy = m_file.readAll();
        m_view = m_copy;
    }

    bool isValid() const { return !m_view.isEmpty(); }
    QByteArrayView bytes() const { return m_view; }

private:
    QFile m_file;
    QByteArray m_copy;
    QByteArrayView m_view;
};

QString typeLabel(const QString &type)
{
    if (type == ImageType::jpeg)
        return ImagePipeline::labelJpeg;
    if (type == ImageType::heic)
        return ImagePipeline::labelHeic;
    return ImagePipeline::labelOther;
}

// The source's thumbnail, turned upright, from where `from` says.
QImage thumbnailOf(const ImageSource &source, int maxSize, ThumbnailSource from,
    ImagePipeline::JpegScale scale = ImagePipeline::JpegScale::halvings)
{
    ThumbnailOptions options;
    options.maxPixelSize = maxSize;
    options.source = from;
    options.withTransform = true;
    options.jpegEighths = scale == ImagePipeline::JpegScale::eighths;
    return source.thumbnail(0, options);
}

ThumbnailSource thumbnailSource(ImagePipeline::FromImage from)
{
    return from == ImagePipeline::FromImage::Always ? ThumbnailSource::FullImageAlways
                                                    : ThumbnailSource::EmbeddedIfPresent;
}

// The picture cut, about its centre, to the shape of a `width` x `height` image (either way
// round: a portrait picture takes the portrait shape), when at most 30 % of it goes. Cameras
// store 4:3 thumbnails of 3:2 photos with bars above and below; cut away, the picture keeps the
// shape of the photo's own thumbnail, so its cell does not change shape when that replaces it.
QImage cutToShape(const QImage &picture, int width, int height)
{
    if (picture.isNull() || width < 1 || height < 1)
        return picture;
    const double longer = std::max(width, height);
    const double shorter = std::min(width, height);
    const double wanted = picture.width() >= picture.height() ? longer / shorter : shorter / longer;
    const double shape = double(picture.width()) / double(picture.height());
    // Shapes this close need no cut; shapes much further apart are no bars but another picture,
    // left whole.
    const double ratio = shape / wanted;
    if (std::abs(ratio - 1) < 0.02 || ratio < 0.7 || ratio > 1 / 0.7)
        return picture;
    // Rounded down, so that no row or column of a bar is left at the edge.
    if (shape > wanted) {
        const int cut = std::max(1, int(picture.height() * wanted));
        return picture.copy((picture.width() - cut) / 2, 0, cut, picture.height());
    }
    const int cut = std::max(1, int(picture.width() / wanted));
    return picture.copy(0, (picture.height() - cut) / 2, picture.width(), cut);
}

// The Exif thumbnail of a JPEG file, upright, in the shape of its main image.
QImage jpegStandIn(const QString &path)
{
    const MappedFile file(path);
    if (!file.isValid())
        return {};
    const QByteArrayView bytes = file.bytes();
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const std::optional<JpegHeader> header = JpegHeader::parse(data, bytes.size());
    if (!header || !header->exif)
        return {};
    const uchar *tiff = data + header->exif->offset;
    const auto [offset, length] = ImageMetadata::exifThumbnailRange(tiff, header->exif->length);
    if (length <= 0 || offset < 0 || offset + length > header->exif->length)
        return {};
    // Measured by its own frame before anything is decoded: a stored thumbnail claiming a large
    // picture is no stand-in (and would cost what the thumbnail itself costs).
    const std::optional<JpegHeader> stored = JpegHeader::parse(tiff + offset, length);
    if (!stored || stored->width < 1 || stored->height < 1
        || std::max(stored->width, stored->height) > kStandInSourceLimit)
        return {};
    // The source reads the thumbnail and turns it by the file's orientation.
    const auto source = ImageSource::createWithFile(path);
    if (!source || source->typeIdentifier() != ImageType::jpeg)
        return {};
    ThumbnailOptions options;
    options.source = ThumbnailSource::EmbeddedOnly;
    options.withTransform = true;
    return cutToShape(source->thumbnail(0, options), header->width, header->height);
}

// The smallest embedded JPEG of a RAW file that reaches standInPixels, upright, decoded at the
// smallest scale that keeps it, in the shape of the file's largest embedded picture.
QImage rawStandIn(const QString &path)
{
    const MappedFile file(path);
    if (!file.isValid())
        return {};
    const QByteArrayView bytes = file.bytes();
    const std::optional<RawPreview::ScanResult> scanned = RawPreview::scan(bytes);
    if (!scanned)
        return {};
    const std::optional<RawPreview::Candidate> chosen
        = RawPreview::pick(ImagePipeline::standInPixels, scanned->candidates);
    if (!chosen || chosen->longSide() < 1 || chosen->longSide() > kStandInSourceLimit)
        return {};
    qint64 end = chosen->end;
    if (!chosen->hasKnownEnd) {
        if (const auto found = JpegStream::jpegEnd(bytes, chosen->start))
            end = *found;
    }
    // The embedded JPEG's bytes in place, not copied: the source goes before the file.
    const auto source = ImageSource::createWithData(
        QByteArray::fromRawData(bytes.data() + chosen->start, qsizetype(end - chosen->start)));
    if (!source)
        return {};
    ImageDecodeOptions options;
    for (const int factor : { 8, 4, 2 }) {
        if ((chosen->longSide() + factor - 1) / factor >= ImagePipeline::standInPixels) {
            options.subsampleFactor = factor;
            break;
        }
    }
    const QImage picture = source->image(0, options);
    if (picture.isNull())
        return {};
    const std::optional<RawPreview::Candidate> shape = RawPreview::largest(scanned->candidates);
    const int orientation = scanned->orientation ? *scanned->orientation
        : chosen->exifOrientation                ? *chosen->exifOrientation
                                                 : ImagePipeline::fileOrientation(path);
    return cutToShape(ImagePipeline::applyOrientation(picture, orientation),
        shape ? shape->width : 0, shape ? shape->height : 0);
}

} // namespace

QImage ImagePipeline::standInImage(const QString &path, bool raw)
{
    if (isVideoPath(path))
        return {};
    return raw ? rawStandIn(path) : jpegStandIn(path);
}

bool ImagePipeline::isVideoPath(const QString &path)
{
    return FileKinds::kindOfExtension(QFileInfo(path).suffix()) == FileKinds::Kind::video;
}

DecodedImage ImagePipeline::loadImage(const QString &path, bool raw, int target)
{
    if (isVideoPath(path))
        return { videoFrame(path, target), labelVideoFrame };
    if (raw) {
        DecodedImage embedded = embeddedJPEG(
            path, target, kRawPreviewMinimum, ThumbnailMode::Off, ByteSearch::Allowed);
        if (!embedded.image.isNull())
            return embedded;
        return { sourceThumbnail(path, target, FromImage::Always), labelRawDeveloped };
    }
    const auto source = ImageSource::createWithFile(path);
    if (!source)
        return {};
    const Geometry geometry = geometryOf(*source);
    const QString label = typeLabel(source->typeIdentifier());
    // A request larger than the picture (the eye measure asks for up to about 130,000 pixels)
    // gets the picture's own size: nothing is enlarged or sized from the request.
    if (geometry.longSide() > 0)
        target = std::min(target, geometry.longSide());
    const QImage decoded = decodeSubsampled(*source, geometry.longSide(), target);
    if (decoded.isNull())
        return { QImage(), label };
    return { applyOrientation(decoded, geometry.orientation), label };
}

QImage ImagePipeline::decodeSubsampled(const ImageSource &source, int longSide, int target)
{
    if (longSide >= 1) {
        const qint64 minimum = 9 * qint64(target) / 10;
        for (const int factor : { 8, 4, 2 }) {
            if ((qint64(longSide) + factor - 1) / factor >= minimum) {
                ImageDecodeOptions options;
                options.subsampleFactor = factor;
                const QImage image = source.image(0, options);
                if (!image.isNull())
                    return image;
            }
        }
        if (longSide <= 4 * qint64(target) / 3) {
            const QImage image = source.image(0);
            if (!image.isNull())
                return image;
        }
    }
    ThumbnailOptions options;
    options.maxPixelSize = target;
    options.source = ThumbnailSource::FullImageAlways;
    options.withTransform = false;
    return source.thumbnail(0, options);
}

QImage ImagePipeline::decodeImage(const QString &path, bool raw, int maxSize)
{
    return decodeImageLabelled(path, raw, maxSize).image;
}

DecodedImage ImagePipeline::decodeImageLabelled(const QString &path, bool raw, int maxSize)
{
    if (isVideoPath(path))
        return { videoFrame(path, maxSize), labelVideoFrame };
    if (raw) {
        const DecodedImage embedded
            = embeddedJPEG(path, maxSize, maxSize / 2, ThumbnailMode::On, ByteSearch::NotAllowed);
        if (!embedded.image.isNull())
            return embedded;
    }
    // One source serves the stored thumbnail, the full-image thumbnail and the label. A RAW
    // file's stored thumbnail is one of its embedded JPEGs as the source's own metadata reading
    // finds them (also past a structure too large for the walk above, as in some DNG files): its
    // raw data is developed only when no embedded JPEG serves.
    const auto source = ImageSource::createWithFile(path);
    const QString sourceLabel = raw ? labelRawDeveloped
        : source                    ? typeLabel(source->typeIdentifier())
                                    : labelOther;
    const QImage stored = source
        ? thumbnailOf(*source, maxSize,
            raw ? ThumbnailSource::EmbeddedOnly : ThumbnailSource::EmbeddedIfPresent)
        : QImage();
    if (!stored.isNull() && std::max(stored.width(), stored.height()) >= maxSize / 2)
        return { stored, raw ? labelRawJpeg : sourceLabel };
    if (raw) {
        const DecodedImage searched
            = embeddedJPEG(path, maxSize, 0, ThumbnailMode::On, ByteSearch::Allowed);
        if (!searched.image.isNull())
            return searched;
    }
    if (!source)
        return {};
    return { thumbnailOf(*source, maxSize, ThumbnailSource::FullImageAlways), sourceLabel };
}

ImagePipeline::ThumbResult ImagePipeline::thumbWork(const QString &path, bool raw, DiskWrite write)
{
    DiskImageCache &cache = DiskImageCache::thumbs();
    const std::optional<QString> key = DiskImageCache::key(path, thumbPixels);
    if (key) {
        QImage cached = cache.read(*key);
        if (!cached.isNull())
            return { { cached, labelDiskCache }, true };
    }
    ThumbResult result { decodeImageLabelled(path, raw, thumbPixels), false };
    if (!key || result.decoded.image.isNull())
        return result;
    if (write == DiskWrite::behind)
        cache.writeAsync(result.decoded.image, *key);
    else
        cache.write(result.decoded.image, *key);
    return result;
}

QImage ImagePipeline::decodeFull(const QString &path, bool raw)
{
    if (isVideoPath(path))
        return videoFrame(path, 0);
    if (raw) {
        const DecodedImage embedded
            = embeddedJPEG(path, kFullRawLongSide, 0, ThumbnailMode::Off, ByteSearch::Allowed);
        if (!embedded.image.isNull()) {
            const int rawLongSide = pixelLongSide(path);
            const int jpegLongSide = std::max(embedded.image.width(), embedded.image.height());
            if (rawLongSide == 0 || jpegLongSide >= int(rawLongSide * 0.8))
                return embedded.image;
        }
    }
    return sourceThumbnail(path, fullDecodeLimit(path), FromImage::Always);
}

DecodedImage ImagePipeline::embeddedJPEG(
    const QString &path, int maxSize, int minLongSide, ThumbnailMode mode, ByteSearch search)
{
    const MappedFile file(path);
    if (!file.isValid())
        return {};
    const QByteArrayView bytes = file.bytes();

    std::optional<std::pair<qint64, qint64>> range;
    std::optional<int> orientation;
    int longSide = 0;
    QString label;
    if (const auto scanned = RawPreview::scan(bytes)) {
        const auto chosen = mode == ThumbnailMode::On
            ? RawPreview::pick(maxSize, scanned->candidates)
            : RawPreview::largest(scanned->candidates);
        if (chosen && chosen->longSide() >= std::max(minLongSide, kEmbeddedFloor)) {
            qint64 end = chosen->end;
            if (!chosen->hasKnownEnd) {
                if (const auto found = JpegStream::jpegEnd(bytes, chosen->start))
                    end = *found;
            }
            range = std::make_pair(chosen->start, end);
            orientation = scanned->orientation ? scanned->orientation : chosen->exifOrientation;
            longSide = chosen->longSide();
            label = labelRawJpeg;
        }
    }
    if (!range) {
        if (search == ByteSearch::NotAllowed)
            return {};
        range = JpegStream::searchJPEG(bytes);
        if (!range)
            return {};
        label = labelRawJpegSearch;
    }

    // The embedded JPEG's bytes in place, not copied: the source goes before the file.
    const auto source = ImageSource::createWithData(QByteArray::fromRawData(
        bytes.data() + range->first, qsizetype(range->second - range->first)));
    if (!source)
        return {};
    if (longSide == 0)
        longSide = geometryOf(*source).longSide();
    if (longSide > 0 && minLongSide > 0 && longSide < minLongSide)
        return {};

    QImage image;
    if (mode == ThumbnailMode::On) {
        ThumbnailOptions options;
        options.maxPixelSize = maxSize;
        options.source = ThumbnailSource::FullImageAlways;
        options.withTransform = false;
        image = source->thumbnail(0, options);
    } else {
        image = decodeSubsampled(*source, longSide, maxSize);
    }
    if (image.isNull())
        return {};
    const int turn = orientation ? *orientation : fileOrientation(path);
    return { applyOrientation(image, turn), label };
}

QImage ImagePipeline::sourceThumbnail(
    const QString &path, int maxSize, FromImage from, JpegScale scale)
{
    const auto source = ImageSource::createWithFile(path);
    if (!source)
        return {};
    return thumbnailOf(*source, maxSize, thumbnailSource(from), scale);
}

QImage ImagePipeline::videoFrame(const QString &path, int maxSize)
{
    const auto reader = VideoReader::open(path);
    if (!reader)
        return {};
    const int limit = maxSize > 0 ? maxSize : 0;
    QImage frame = reader->frame(1.0, limit);
    if (frame.isNull())
        frame = reader->frame(0.0, limit);
    return frame;
}

QImage ImagePipeline::applyOrientation(const QImage &image, int orientation)
{
    return ImageOrientation::apply(image, orientation);
}

int ImagePipeline::fileOrientation(const QString &path)
{
    const auto source = ImageSource::createWithFile(path);
    if (!source)
        return 1;
    return geometryOf(*source).orientation;
}

int ImagePipeline::pixelLongSide(const QString &path)
{
    const auto source = ImageSource::createWithFile(path);
    if (!source)
        return 0;
    return geometryOf(*source).longSide();
}

int ImagePipeline::fullDecodeLimit(const QString &path)
{
    constexpr int fallback = 16000;
    const auto source = ImageSource::createWithFile(path);
    if (!source)
        return fallback;
    const std::optional<ImagePropertyDictionary> properties = source->properties(0);
    if (!properties)
        return fallback;
    const int w = boundedInt(properties->value(ImageProperty::PixelWidth), 0);
    const int h = boundedInt(properties->value(ImageProperty::PixelHeight), 0);
    if (w < 1 || w > 9'999'999 || h < 1 || h > 9'999'999)
        return fallback;
    const qint64 pixels = qint64(w) * h;
    const int longSide = std::max(w, h);
    if (pixels > kFullDecodeMegapixels)
        return std::max(
            1000, int(longSide * std::sqrt(double(kFullDecodeMegapixels) / double(pixels))));
    return std::max(longSide, kFullRawLongSide);
}

std::optional<qint64> ImagePipeline::jpegEnd(QByteArrayView bytes, qint64 start)
{
    return JpegStream::jpegEnd(bytes, start);
}

std::optional<std::pair<qint64, qint64>> ImagePipeline::searchJPEG(QByteArrayView bytes)
{
    return JpegStream::searchJPEG(bytes);
}
