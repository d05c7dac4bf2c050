#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <functional>

// JPEG decoding and encoding through libjpeg-turbo. Decoding scales in the DCT domain (1/2, 1/4,
// 1/8 of the size for little more than the cost of reading the data), refuses images over the
// pixel budget, incomplete data and streams of more than `maximumScans` scans, holds its memory
// in the process's DecodeBudget and ends early when that budget is stopped; encoding writes the
// given marker segments after the start-of-image. At 1/8 a baseline stream is read by
// JpegDcDecoder (the same pixels, without the luma's AC coefficients), and libjpeg takes over
// wherever that decoder refuses.
class JpegCodec final
{
public:
    JpegCodec() = delete;

    // Encoders write about ten scans for a progressive image; thousands make a small file that
    // takes minutes to decode.
    static constexpr int maximumScans = 256;

    // Decodes at 1/`scaleDenominator` of the size (1, 2, 4 or 8). Colour images come out as
    // Format_RGB32, grey ones as Format_Grayscale8. A null image when the data is no JPEG, is
    // damaged or cut short, has too many scans, or the result would exceed `maximumPixels`.
    static QImage decode(
        const uchar *data, qsizetype size, int scaleDenominator, qint64 maximumPixels);
    // The size a decode of the given size is to be scaled down to.
    using Fit = std::function<QSize(QSize decoded)>;

    // Decodes at `eighths`/8 of the size (1 to 8; each side rounded up), by the scaled inverse
    // DCT: the sizes between the halvings, such as 6/8 of a 6000-pixel frame for a 4200-pixel
    // picture, for much less work and memory than the full size. Otherwise as decode. With
    // `fit`, a colour image smaller along both sides than the decode comes out at the size it
    // gives, scaled by area averaging as its rows are decoded (AreaScaler: the pixels of
    // QImage::scaled with Qt::SmoothTransformation), so that the decode is never whole in memory;
    // each band of rows is scaled on the global thread pool while the next one is decoded.
    static QImage decodeEighths(
        const uchar *data, qsizetype size, int eighths, qint64 maximumPixels, const Fit &fit = {});

    struct Marker
    {
        int code = 0; // 0xE1 for APP1, 0xED for APP13...
        QByteArray payload;
    };

    struct EncodeOptions
    {
        int quality = 85; // 1 ... 100
        QByteArray iccProfile; // written as APP2 chunks when not empty
        QList<Marker> markers; // written first, in order
        bool writeJfif = true;
        int dotsPerInchX = 0; // stored in the JFIF header when both are above 0
        int dotsPerInchY = 0;
    };

    // The JPEG file of the image (alpha is dropped), or empty on failure.
    static QByteArray encode(const QImage &image, const EncodeOptions &options);

private:
    static QImage decodeAt(const uchar *data, qsizetype size, int numerator, int denominator,
        qint64 maximumPixels, const Fit &fit = {});
};
