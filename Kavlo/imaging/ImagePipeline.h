#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <optional>
#include <utility>

class ImageSource;

// An image and the name of the source it came from ("JPEG del RAW", "RAW revelado", "JPEG"...),
// which the speed meter records.
struct DecodedImage
{
    QImage image;
    QString label;
};

// The single image loader of the application. The decoding functions below are free of state
// and run on any thread; each call decodes on its caller's thread and returns a null image on
// any failure, never an error.
class ImagePipeline
{
public:
    // ---- Decoding ----------------------------------------------------------------------------

    // Source labels.
    static const QString labelVideoFrame;     // "fotograma del vídeo"
    static const QString labelRawJpeg;        // "JPEG del RAW"
    static const QString labelRawJpegSearch;  // "JPEG del RAW (búsqueda)"
    static const QString labelRawDeveloped;   // "RAW revelado"
    static const QString labelJpeg;           // "JPEG"
    static const QString labelHeic;           // "HEIC"
    static const QString labelOther;          // "otros formatos"

    enum class ThumbnailMode { Off, On };
    enum class ByteSearch { NotAllowed, Allowed };
    enum class FromImage { IfAbsent, Always };

    // A preview of about `target` pixels on its long side, upright, with its source label.
    static DecodedImage loadImage(const QString &path, bool raw, int target);
    // A grid thumbnail of at most `maxSize` pixels, upright.
    static QImage decodeImage(const QString &path, bool raw, int maxSize);
    // The same, with the label of the route that gave it.
    static DecodedImage decodeImageLabelled(const QString &path, bool raw, int maxSize);

    // Long side of grid thumbnails, and the label of an image read back from the disk cache.
    static constexpr int thumbPixels = 420;
    static const QString labelDiskCache;  // "caché en disco"

    struct ThumbResult
    {
        DecodedImage decoded;
        bool fromDisk = false;
    };
    // A grid thumbnail through the thumbnail disk cache: read back when the file is unchanged,
    // else decoded and written to the cache before returning.
    static ThumbResult thumbWork(const QString &path, bool raw);
    // The image at full resolution (RAW files: their largest preview when it is close enough).
    static QImage decodeFull(const QString &path, bool raw);
    // The embedded JPEG of a RAW file, found by the file's structure or by the byte search.
    static DecodedImage embeddedJPEG(const QString &path, int maxSize, int minLongSide, ThumbnailMode mode,
                                     ByteSearch search);
    // The image source's thumbnail with the orientation applied, from a stored thumbnail when
    // there is one (`IfAbsent`) or always from the full image.
    static QImage sourceThumbnail(const QString &path, int maxSize, FromImage from);
    // The frame at one second (else the first), upright, at most `maxSize` on its long side
    // (0 or less: its own size).
    static QImage videoFrame(const QString &path, int maxSize);
    // The first image decoded with the largest subsample factor that still reaches 90 % of the
    // target, at full size when that is at most a third larger than the target, else scaled down
    // from the full image. No orientation is applied.
    static QImage decodeSubsampled(const ImageSource &source, int longSide, int target);
    static QImage applyOrientation(const QImage &image, int orientation);
    static int fileOrientation(const QString &path);
    static int pixelLongSide(const QString &path);
    // The long side at which a full decode is asked: full size up to 300 megapixels.
    static int fullDecodeLimit(const QString &path);
    static std::optional<qint64> jpegEnd(QByteArrayView bytes, qint64 start);
    static std::optional<std::pair<qint64, qint64>> searchJPEG(QByteArrayView bytes);

    // Whether the file is decoded as a video frame (by its extension, in any letter case).
    static bool isVideoPath(const QString &path);
};
