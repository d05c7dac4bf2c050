#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Lossy WebP files made with libwebp, carrying the ICC profile of their pixels in an "ICCP"
// chunk (libwebpmux). No other metadata is written. Any thread, several at once.
namespace WebPWriter {

// The file of the image at `quality` (limited to 1 ... 100), method 4 with sharp YUV, no alpha;
// the pixels in the image's RGB profile, or in sRGB when it has none or a grey or CMYK one.
// Nothing for an empty image or when libwebp fails.
std::optional<QByteArray> encodeWebP(const QImage &image, float quality);

// The file with the profile added as its "ICCP" chunk; nothing when libwebp refuses.
std::optional<QByteArray> webpAddICCProfile(const QByteArray &webp, const QByteArray &profile);

} // namespace WebPWriter
