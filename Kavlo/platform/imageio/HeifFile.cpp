/*
 * Reads HEIF files and writes HEIC ones through libheif. `open` parses the container and keeps the
 * list of top-level images; `info`, `decode` and `thumbnail` turn an index in that list into a
 * fresh libheif handle and work from it. Both ways to pixels end in `decodeHandle`, which checks
 * the size, reserves memory in the shared DecodeBudget and returns an 8-bit QImage with its own
 * pixels. `encode` uses none of that state: it builds its own context and adds Exif and XMP after
 * encoding, because they attach to the resulting handle.
 */
#include "platform/imageio/HeifFile.h"

#include "platform/imageio/DecodeBudget.h"

#include <QColorSpace>
#include <QList>

#include <cstring>

#include <libheif/heif.h>

namespace {

struct ContextDeleter
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
using ContextPointer = std::unique_ptr<heif_context, ContextDeleter>;
using HandlePointer = std::unique_ptr<heif_image_handle, HandleDeleter>;
using ImagePointer = std::unique_ptr<heif_image, ImageDeleter>;

// Copies libheif's interleaved plane into an image that owns its pixels, so the result outlives
// the heif_image. `alpha` must match the chroma the plane was decoded to, since it sets the bytes
// read for each pixel.
QImage toQImage(const heif_image *image, bool alpha)
{
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_primary_width(image);
    const int height = heif_image_get_primary_height(image);
    if (!plane || width <= 0 || height <= 0 || stride <= 0)
        return {};
    QImage result(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (result.isNull())
        return {};
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    // Row by row, as the two strides may differ: five RGB pixels are 15 bytes, but QImage pads its
    // line to 16.
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + qsizetype(y) * stride, rowBytes);
    return result;
}

// Returns ICC bytes only. An nclx profile is a set of code numbers with no ICC data behind it, so
// it counts as none here and `nclxName` deals with it.
QByteArray colourProfile(const heif_image_handle *handle)
{
    if (heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_not_present
        || heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_nclx)
        return {};
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0 || size > 64 * 1024 * 1024)
        return {};
    QByteArray profile(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
        return {};
    return profile;
}

// Names only the colour codes it recognises: BT.709 primaries need the sRGB transfer function as
// well, while the P3 primaries are enough by themselves. Other combinations give an empty name.
QString nclxName(const heif_image_handle *handle)
{
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {};
    QString name;
    if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5
        && nclx->transfer_characteristics == heif_transfer_characteristic_IEC_61966_2_1)
        name = QStringLiteral("sRGB IEC61966-2.1");
    else if (nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1)
        name = QStringLiteral("Display P3");
    // libheif allocated the structure for us, so the branches above set the name and fall through
    // to here instead of returning.
    heif_nclx_color_profile_free(nclx);
    return name;
}

// Returns the first block of the type that can be read, looking at 16 at most; empty, oversized
// and failing blocks are passed over.
QByteArray metadata(const heif_image_handle *handle, const char *type)
{
    heif_item_id ids[16];
    const int count = heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids, 16);
    for (int i = 0; i < count; ++i) {
        const size_t size = heif_image_handle_get_metadata_size(handle, ids[i]);
        if (size == 0 || size > 64 * 1024 * 1024)
            continue;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_metadata(handle, ids[i], bytes.data()).code == heif_error_Ok)
            return bytes;
    }
    return {};
}

// The Exif item starts with the offset of the TIFF header after its first four bytes.
QByteArray exifTiff(const QByteArray &item)
{
    // Four bytes of offset and the eight of a TIFF header are the least that can be useful. This
    // also keeps the subtraction below from going negative before its cast to unsigned.
    if (item.size() < 12)
        return {};
    const quint32 offset = quint32(uchar(item[0])) << 24 | quint32(uchar(item[1])) << 16
        | quint32(uchar(item[2])) << 8 | uchar(item[3]);
    // At least eight bytes must remain at the offset. A 20-byte item with offset 6 passes (6 <= 8)
    // and yields its last 10 bytes, from byte 10 on.
    if (offset > quint32(item.size() - 4 - 8))
        return {};
    return item.mid(4 + qsizetype(offset));
}

// The common end of `decode` and `thumbnail`. The pixel limit is checked before anything is
// reserved or decoded, in 64 bits so that the product of two int sides cannot overflow.
QImage decodeHandle(heif_image_handle *handle, qint64 maximumPixels)
{
    const qint64 width = heif_image_handle_get_width(handle);
    const qint64 height = heif_image_handle_get_height(handle);
    if (width <= 0 || height <= 0 || width * height > maximumPixels)
        return {};
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    // libheif's planes of the coded picture (up to three bytes a pixel), its interleaved
    // conversion and our copy of it.
    const qint64 pixelBytes = alpha ? 4 : 3;
    // For 4000 x 3000 pixels this is 12,000,000 x 9 = 108,000,000 bytes without alpha and
    // 12,000,000 x 11 = 132,000,000 with it. The call may block, and the bytes stay held until
    // this function returns.
    const DecodeBudget::Reservation reservation
        = DecodeBudget::shared().reserve(width * height * (3 + 2 * pixelBytes));
    if (!reservation)
        return {};
    heif_decoding_options *options = heif_decoding_options_alloc();
    // `toQImage` copies one byte a channel, so deeper pictures have to be reduced to 8 bits by the
    // decoder.
    options->convert_hdr_to_8bit = 1;
    heif_image *raw = nullptr;
    const heif_error error = heif_decode_image(handle, &raw, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
    heif_decoding_options_free(options);
    // Owned before the error is looked at, so that each return below releases it.
    ImagePointer image(raw);
    if (error.code != heif_error_Ok || !image)
        return {};
    QImage result = toQImage(image.get(), alpha);
    const QByteArray profile = colourProfile(handle);
    if (!result.isNull() && !profile.isEmpty())
        result.setColorSpace(QColorSpace::fromIccProfile(profile));
    return result;
}

// The write callback of `heif_context_write`: `userData` is the QByteArray that `encode` passes
// there, and each piece is appended to it.
heif_error appendToByteArray(heif_context *, const void *data, size_t size, void *userData)
{
    static_cast<QByteArray *>(userData)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "ok" };
}

} // namespace

class HeifFilePrivate
{
public:
    // The context reads from these bytes without copying them, so they must live as long as it
    // does. Members are destroyed in reverse order, hence `bytes` stands before `context`.
    ImageBytes bytes;
    ContextPointer context;
    QList<heif_item_id> images;

    // A new handle for the image at this place in `images`, owned by the caller; null when the
    // index is out of range or libheif refuses the ID.
    HandlePointer handle(int index) const
    {
        if (index < 0 || index >= images.size())
            return {};
        heif_image_handle *handle = nullptr;
        if (heif_context_get_image_handle(context.get(), images.at(index), &handle).code
            != heif_error_Ok)
            return {};
        return HandlePointer(handle);
    }
};

HeifFile::HeifFile()
    : d(std::make_unique<HeifFilePrivate>())
{ }

// Defined here because the unique_ptr needs the complete HeifFilePrivate to delete it.
HeifFile::~HeifFile() = default;

std::unique_ptr<HeifFile> HeifFile::open(const ImageBytes &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    std::unique_ptr<HeifFile> file(new HeifFile);
    file->d->bytes = bytes;
    file->d->context.reset(heif_context_alloc());
    if (!file->d->context)
        return nullptr;
    heif_context_set_max_decoding_threads(file->d->context.get(), 1);
    // The pointer stays valid after this call because `d->bytes`, a copy made above, shares the
    // same memory.
    const heif_error error = heif_context_read_from_memory_without_copy(
        file->d->context.get(), bytes.data(), size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok)
        return nullptr;
    const int count = heif_context_get_number_of_top_level_images(file->d->context.get());
    if (count <= 0 || count > 4096)
        return nullptr;
    QList<heif_item_id> ids(count);
    const int listed
        = heif_context_get_list_of_top_level_image_IDs(file->d->context.get(), ids.data(), count);
    // Fewer IDs may be listed than were counted; the unused places at the end would otherwise pass
    // for images.
    ids.resize(qMax(0, listed));
    // Moves the primary image to the front and keeps the order of the others: 3, 5, 9 with primary
    // 5 becomes 5, 3, 9. A primary that is not in the list changes nothing.
    heif_item_id primary = 0;
    if (heif_context_get_primary_image_ID(file->d->context.get(), &primary).code == heif_error_Ok
        && ids.removeOne(primary))
        ids.prepend(primary);
    if (ids.isEmpty())
        return nullptr;
    file->d->images = ids;
    return file;
}

int HeifFile::imageCount() const
{
    return int(d->images.size());
}

// Asks the handle alone and decodes no pixels.
std::optional<HeifFile::ImageInfo> HeifFile::info(int index) const
{
    const HandlePointer handle = d->handle(index);
    if (!handle)
        return std::nullopt;
    ImageInfo info;
    info.width = heif_image_handle_get_width(handle.get());
    info.height = heif_image_handle_get_height(handle.get());
    if (info.width <= 0 || info.height <= 0)
        return std::nullopt;
    info.hasAlpha = heif_image_handle_has_alpha_channel(handle.get());
    // libheif answers with a negative number when the depth is unknown, which becomes 8 here. A
    // 10-bit picture reports 10, although `decode` returns it in 8 bits.
    info.depth = qMax(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
    info.exif = exifTiff(metadata(handle.get(), "Exif"));
    info.xmp = metadata(handle.get(), "mime");
    info.iccProfile = colourProfile(handle.get());
    if (info.iccProfile.isEmpty())
        info.colourName = nclxName(handle.get());
    info.thumbnailCount = heif_image_handle_get_number_of_thumbnails(handle.get());
    return info;
}

QImage HeifFile::decode(int index, qint64 maximumPixels) const
{
    const HandlePointer handle = d->handle(index);
    if (!handle)
        return {};
    return decodeHandle(handle.get(), maximumPixels);
}

QImage HeifFile::thumbnail(int index, int minimumLongSide, qint64 maximumPixels) const
{
    const HandlePointer handle = d->handle(index);
    if (!handle)
        return {};
    heif_item_id ids[16];
    const int count = heif_image_handle_get_list_of_thumbnail_IDs(handle.get(), ids, 16);
    HandlePointer best;
    int bestSide = 0;
    for (int i = 0; i < count; ++i) {
        heif_image_handle *raw = nullptr;
        if (heif_image_handle_get_thumbnail(handle.get(), ids[i], &raw).code != heif_error_Ok)
            continue;
        HandlePointer thumbnail(raw);
        const int side = qMax(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw));
        // While the best is too small, a larger one replaces it; once it is large enough, only a
        // smaller one that still reaches the minimum does. With a minimum of 300, sides 160, 512
        // and 320 are taken in turn and 320 stays; with 160 and 240 alone, 240 stays.
        const bool better = !best
            || (bestSide < minimumLongSide ? side > bestSide
                                           : side >= minimumLongSide && side < bestSide);
        if (better) {
            best = std::move(thumbnail);
            bestSide = side;
        }
    }
    if (!best)
        return {};
    return decodeHandle(best.get(), maximumPixels);
}

// Room for one descriptor is enough, as only the presence of an HEVC encoder matters.
bool HeifFile::canEncode()
{
    const heif_encoder_descriptor *descriptors[1] = { nullptr };
    return heif_context_get_encoder_descriptors(
               nullptr, heif_compression_HEVC, nullptr, descriptors, 1)
        > 0;
}

QByteArray HeifFile::encode(const QImage &source, int quality, int orientation,
    const QByteArray &exif, const QByteArray &xmp, const QByteArray &iccProfile)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    // Brings the pixels to the exact byte layout of the interleaved plane filled below, so that
    // whole rows can be copied.
    const QImage image
        = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    ContextPointer context(heif_context_alloc());
    // A plain pointer without a deleter: each return between its creation and the release after
    // encoding has to release it.
    heif_encoder *encoder = nullptr;
    if (!context
        || heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code
            != heif_error_Ok)
        return {};
    heif_encoder_set_lossy_quality(encoder, qBound(0, quality, 100));
    heif_image *raw = nullptr;
    if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &raw)
            .code
        != heif_error_Ok) {
        heif_encoder_release(encoder);
        return {};
    }
    ImagePointer heifImage(raw);
    heif_image_add_plane(raw, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    if (!plane) {
        heif_encoder_release(encoder);
        return {};
    }
    const size_t rowBytes = size_t(image.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, image.constScanLine(y), rowBytes);
    // The profile belongs to the heif_image, so it must be set before encoding.
    if (!iccProfile.isEmpty()) {
        heif_image_set_raw_color_profile(
            raw, "prof", iccProfile.constData(), size_t(iccProfile.size()));
    }
    heif_encoding_options *options = heif_encoding_options_alloc();
    // The field exists only from version 5 of the options structure. heif_orientation numbers its
    // values as Exif does, so 6 passes straight through; values outside 1 to 8 leave the default.
    // The pixels themselves are not turned.
    if (options->version >= 5 && orientation >= 1 && orientation <= 8)
        options->image_orientation = heif_orientation(orientation);
    heif_image_handle *handle = nullptr;
    const heif_error encoded
        = heif_context_encode_image(context.get(), raw, encoder, options, &handle);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    if (encoded.code != heif_error_Ok || !handle)
        return {};
    HandlePointer written(handle);
    if (!exif.isEmpty())
        heif_context_add_exif_metadata(context.get(), handle, exif.constData(), int(exif.size()));
    if (!xmp.isEmpty())
        heif_context_add_XMP_metadata(context.get(), handle, xmp.constData(), int(xmp.size()));
    QByteArray bytes;
    heif_writer writer { 1, &appendToByteArray };
    // Written last, so that the file includes the image and the metadata added above.
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return {};
    return bytes;
}
