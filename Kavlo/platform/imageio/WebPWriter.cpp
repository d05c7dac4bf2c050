/*
 * Turns an image into a lossy WebP file in two passes: the pixels are converted to an RGB profile
 * and encoded by libwebp into memory, then the finished file is opened by the muxer and
 * reassembled with that profile as an extra chunk. The profile used for the conversion is the one
 * embedded, so the two must change together.
 */
#include "platform/imageio/WebPWriter.h"

#include "platform/imageio/IccTransform.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>

namespace WebPWriter {

std::optional<QByteArray> encodeWebP(const QImage &image, float quality)
{
    if (image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    QByteArray profile = IccTransform::profileOf(image);
    if (!IccTransform::isRgbProfile(profile))
        profile = IccTransform::profile(IccTransform::Space::sRGB);
    // The source profile is read again because `profile` may now be sRGB: a grey image goes from
    // its own profile to sRGB.
    const QImage pixels = IccTransform::convert(
        image, IccTransform::profileOf(image), profile, IccTransform::Alpha::drop);
    if (pixels.isNull())
        return std::nullopt;

    WebPConfig config;
    if (!WebPConfigInit(&config))
        return std::nullopt;
    // NaN ends as 1: both comparisons are false, so min yields the NaN and max its first argument.
    config.quality = std::max(1.0f, std::min(quality, 100.0f));
    config.method = 4;
    config.use_sharp_yuv = 1;
    if (!WebPValidateConfig(&config))
        return std::nullopt;

    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return std::nullopt;
    // With 0 the import below produces YUV planes instead of ARGB.
    picture.use_argb = 0;
    picture.width = pixels.width();
    picture.height = pixels.height();
    if (!WebPPictureImportRGBX(&picture, pixels.constBits(), int(pixels.bytesPerLine()))) {
        WebPPictureFree(&picture);
        return std::nullopt;
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &picture) != 0;
    std::optional<QByteArray> result;
    // Copied before the writer is cleared; a failed encode leaves `result` empty, so both frees
    // run either way.
    if (encoded)
        result = QByteArray(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&picture);
    if (!result)
        return std::nullopt;
    // When the chunk can't be added, the encoded file is still returned, without a profile.
    if (const std::optional<QByteArray> withProfile = webpAddICCProfile(*result, profile))
        return withProfile;
    return result;
}

std::optional<QByteArray> webpAddICCProfile(const QByteArray &webp, const QByteArray &profile)
{
    const WebPData input { reinterpret_cast<const uint8_t *>(webp.constData()),
        size_t(webp.size()) };
    WebPMux *mux = WebPMuxCreate(&input, 1);
    if (!mux)
        return std::nullopt;
    const WebPData chunk { reinterpret_cast<const uint8_t *>(profile.constData()),
        size_t(profile.size()) };
    WebPData assembled { nullptr, 0 };
    if (WebPMuxSetChunk(mux, "ICCP", &chunk, 1) != WEBP_MUX_OK
        || WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) {
        WebPMuxDelete(mux);
        return std::nullopt;
    }
    // The assembled bytes are libwebp's own allocation, so they are copied first and then freed
    // with WebPFree.
    QByteArray result(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPFree(const_cast<uint8_t *>(assembled.bytes));
    WebPMuxDelete(mux);
    return result;
}

} // namespace WebPWriter
