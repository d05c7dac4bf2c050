#include "platform/imageio/RawFile.h"

#include "platform/imageio/DecodeBudget.h"

#include <cstring>

#include <libraw/libraw.h>

namespace {

// LibRaw reports damaged or missing data through a callback that prints by default; the count
// tells a development that ran into the end of the data or broken data from a sound one.
void ignoreDataError(void *, const char *, const int) { }

void countDataError(void *counter, const char *, const int)
{
    ++*static_cast<int *>(counter);
}

// LibRaw asks between the stages of a development whether to go on; not once decodes are stopped.
int continueUnlessStopped(void *, enum LibRaw_progress, int, int)
{
    return DecodeBudget::shared().isStopped() ? 1 : 0;
}

int orientationOfFlip(int flip)
{
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

// LibRaw with a view of where it found the sensor data.
class DataAwareRaw final : public LibRaw
{
public:
    DataAwareRaw()
        : LibRaw(LIBRAW_OPTIONS_NONE)
    { }

    // Whether the file can hold the sensor data it describes: the stated range lies inside the
    // file and what follows its start is enough for the pixels at half a bit each, far below any
    // camera's compression. Files cut short, or samples whose data was cut away, fail.
    bool holdsSensorData(qint64 fileSize) const
    {
        const qint64 offset = libraw_internal_data.unpacker_data.data_offset;
        const qint64 size = libraw_internal_data.unpacker_data.data_size;
        if (offset <= 0)
            return true;
        if (offset >= fileSize || (size > 0 && offset + size > fileSize))
            return false;
        const qint64 pixels = qint64(imgdata.sizes.raw_width) * imgdata.sizes.raw_height;
        return fileSize - offset >= pixels / 16;
    }
};

} // namespace

class RawFilePrivate
{
public:
    ImageBytes bytes;
    std::unique_ptr<LibRaw> raw;
    mutable bool undevelopable = false; // a development failed: the data will not change
};

RawFile::RawFile()
    : d(std::make_unique<RawFilePrivate>())
{ }

RawFile::~RawFile() = default;

std::unique_ptr<RawFile> RawFile::open(const ImageBytes &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    std::unique_ptr<RawFile> file(new RawFile);
    file->d->bytes = bytes;
    file->d->raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    LibRaw &raw = *file->d->raw;
    raw.set_dataerror_handler(ignoreDataError, nullptr);
    try {
        if (raw.open_buffer(const_cast<uchar *>(bytes.data()), size_t(bytes.size()))
            != LIBRAW_SUCCESS)
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    if (raw.imgdata.sizes.width == 0 || raw.imgdata.sizes.height == 0)
        return nullptr;
    return file;
}

QSize RawFile::size() const
{
    const libraw_image_sizes_t &sizes = d->raw->imgdata.sizes;
    return QSize(sizes.width, sizes.height);
}

int RawFile::orientation() const
{
    return orientationOfFlip(d->raw->imgdata.sizes.flip);
}

QByteArray RawFile::thumbnailJpeg() const
{
    LibRaw &raw = *d->raw;
    try {
        if (raw.imgdata.thumbnail.tlength == 0
            || raw.imgdata.thumbnail.tlength > quint32(d->bytes.size()))
            return {};
        if (raw.unpack_thumb() != LIBRAW_SUCCESS
            || raw.imgdata.thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG
            || !raw.imgdata.thumbnail.thumb)
            return {};
        return QByteArray(raw.imgdata.thumbnail.thumb, qsizetype(raw.imgdata.thumbnail.tlength));
    } catch (...) {
        return {};
    }
}

QImage RawFile::develop(bool halfSize, qint64 maximumPixels, IccTransform::Space space) const
{
    if (d->undevelopable)
        return {};
    const libraw_image_sizes_t &sizes = d->raw->imgdata.sizes;
    // The sensor data (two bytes a pixel) may be up to twice the budget; the developed picture
    // must fit it, at half size when asked.
    const qint64 developed = qint64(sizes.width) * sizes.height / (halfSize ? 4 : 1);
    if (qint64(sizes.raw_width) * sizes.raw_height > 2 * maximumPixels || developed > maximumPixels)
        return {};
    // Display P3 is not among LibRaw's spaces: it is developed into the wider ProPhoto and
    // converted, which takes two more copies of four bytes a pixel.
    const bool convertToP3 = space == IccTransform::Space::displayP3;
    // The sensor data, LibRaw's four 16-bit channels a pixel, its 8-bit output and our copy.
    const DecodeBudget::Reservation reservation
        = DecodeBudget::shared().reserve(qint64(sizes.raw_width) * sizes.raw_height * 2
            + developed * (8 + 3 + 3 + (convertToP3 ? 8 : 0)));
    if (!reservation)
        return {};
    // Development changes LibRaw's state, so it runs on an instance of its own. Data that ends
    // early or is damaged gives no image rather than a picture of noise or black.
    auto raw = std::make_unique<DataAwareRaw>();
    int dataErrors = 0;
    raw->set_dataerror_handler(countDataError, &dataErrors);
    raw->set_progress_handler(continueUnlessStopped, nullptr);
    libraw_output_params_t &params = raw->imgdata.params;
    params.output_bps = 8;
    params.use_camera_wb = 1;
    // LibRaw's spaces, with the tone curve of their profiles where it is not LibRaw's own.
    switch (space) {
    case IccTransform::Space::sRGB:
        params.output_color = 1;
        break;
    case IccTransform::Space::adobeRGB:
        params.output_color = 2;
        params.gamm[0] = 256.0 / 563.0;
        params.gamm[1] = 0;
        break;
    case IccTransform::Space::displayP3:
    case IccTransform::Space::proPhoto:
        params.output_color = 4;
        params.gamm[0] = 1 / 1.8;
        params.gamm[1] = 0;
        break;
    }
    params.user_flip = 0;
    params.half_size = halfSize ? 1 : 0;
    QImage result;
    try {
        // Damaged sensor data is known once unpacked; the costly processing is skipped then.
        if (raw->open_buffer(const_cast<uchar *>(d->bytes.data()), size_t(d->bytes.size()))
                != LIBRAW_SUCCESS
            || !raw->holdsSensorData(d->bytes.size()) || raw->unpack() != LIBRAW_SUCCESS
            || dataErrors > 0 || raw->dcraw_process() != LIBRAW_SUCCESS) {
            d->undevelopable = true;
            return {};
        }
        int error = 0;
        libraw_processed_image_t *image = raw->dcraw_make_mem_image(&error);
        if (!image)
            return {};
        if (dataErrors == 0 && image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3
            && image->bits == 8 && image->width > 0 && image->height > 0
            && image->data_size >= unsigned(image->width) * image->height * 3) {
            result = QImage(image->width, image->height, QImage::Format_RGB888);
            if (!result.isNull()) {
                const size_t row = size_t(image->width) * 3;
                for (int y = 0; y < image->height; ++y)
                    std::memcpy(result.scanLine(y), image->data + row * size_t(y), row);
            }
        }
        LibRaw::dcraw_clear_mem(image);
    } catch (...) {
        d->undevelopable = true;
        return {};
    }
    if (result.isNull()) {
        d->undevelopable = true;
        return {};
    }
    if (convertToP3) {
        return IccTransform::convert(result, IccTransform::profile(IccTransform::Space::proPhoto),
            IccTransform::profile(space), IccTransform::Alpha::drop);
    }
    IccTransform::attach(result, IccTransform::profile(space));
    return result;
}
