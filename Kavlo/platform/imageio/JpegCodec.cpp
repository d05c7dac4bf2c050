#include "platform/imageio/JpegCodec.h"

#include "platform/imageio/AreaScaler.h"
#include "platform/imageio/DecodeBudget.h"
#include "platform/imageio/JpegDcDecoder.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// call that set the jump buffer. Warnings are counted; a premature end of data is remembered.
// Scans are counted as their headers are read: a stream with more than a decoder accepts ends
// there, before the work of its scans (each one passes over the whole image) adds up.
struct ErrorManager
{
    jpeg_error_mgr manager {};
    std::jmp_buf jump {};
    bool truncated = false;
    int warnings = 0;
    int scans = 0;
};

void onError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    if (level < 0) {
        ++errors->warnings;
        if (info->err->msg_code == JWRN_JPEG_EOF)
            errors->truncated = true;
    } else if (info->err->msg_code == JTRC_SOS && ++errors->scans > JpegCodec::maximumScans) {
        std::longjmp(errors->jump, 1);
    }
}

// Called by libjpeg between rows of data read and of pixels made: a decode that was stopped
// jumps out there.
struct Progress
{
    jpeg_progress_mgr manager {};
    ErrorManager *errors = nullptr;
};

void onProgress(j_common_ptr info)
{
    auto *progress = reinterpret_cast<Progress *>(info->progress);
    if (DecodeBudget::shared().isStopped())
        std::longjmp(progress->errors->jump, 1);
}

void onOutput(j_common_ptr) { }

void installErrors(ErrorManager *errors)
{
    jpeg_std_error(&errors->manager);
    errors->manager.error_exit = onError;
    errors->manager.emit_message = onMessage;
    errors->manager.output_message = onOutput;
}

// Everything the decode changes after the jump buffer is set lives here, outside the frame
// that calls setjmp, so that nothing is lost when libjpeg jumps back.
struct DecodeState
{
    jpeg_decompress_struct info {};
    ErrorManager errors;
    Progress progress;
    DecodeBudget::Reservation reservation;
    QImage image;
    QByteArray cmykRow;
    // A colour decode scaled as its rows come, when a smaller fitted size was asked for: two
    // bands of decoded rows, one filled by the decoder while the other is scaled on the global
    // pool (`scaling`, which the state outlives even when libjpeg jumps out of the decode).
    std::optional<AreaScaler> scaler;
    std::vector<QRgb> rows;
    QFuture<void> scaling;

    ~DecodeState() { scaling.waitForFinished(); }
};

// The bytes a decode allocates for its picture: the pixels (of the `fitted` picture when the
// decode is scaled as its rows come, the few rows in between left out) and, for a stream of several
// scans, libjpeg's buffer of the whole image's coefficients (two bytes each, at full size whatever
// the output scale).
qint64 decodeBytes(const jpeg_decompress_struct &info, bool grey, bool cmyk, QSize fitted)
{
    const qint64 width = info.output_width;
    const qint64 height = info.output_height;
    qint64 bytes = fitted.isEmpty() ? width * height * (grey ? 1 : 4) + (cmyk ? width * 4 : 0)
                                    : qint64(fitted.width()) * fitted.height() * 4;
    if (info.progressive_mode || info.comps_in_scan < info.num_components) {
        for (int i = 0; i < info.num_components; ++i) {
            const jpeg_component_info &component = info.comp_info[i];
            bytes += qint64(component.width_in_blocks) * component.height_in_blocks * DCTSIZE2
                * qint64(sizeof(JCOEF));
        }
    }
    return bytes;
}

constexpr long decoderMemoryLimit = 1536L * 1024 * 1024;

// Whether the stream holds more start-of-scan markers than a decode accepts, found by walking its
// segments and skipping the coded data between them: a refusal that costs a read of the bytes
// instead of the passes of hundreds of scans. A stream this walk cannot follow is left to the
// decoder, which counts the scans it reads. A sequential stream whose first scan holds every
// component (what cameras write) is decoded in that one scan, and the decoder fails at any
// further one: its coded data is not walked.
bool hasTooManyScans(const uchar *data, qsizetype size)
{
    int scans = 0;
    bool sequential = false;
    int components = 0;
    qsizetype p = 2;
    while (p + 3 < size && data[p] == 0xFF) {
        const uchar marker = data[p + 1];
        if (marker == 0xFF) {
            ++p;
            continue;
        }
        if (marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        // Frame header: FF Cn, length, precision, height, width, component count.
        if ((marker == 0xC0 || marker == 0xC1) && p + 9 < size) {
            sequential = true;
            components = data[p + 9];
        }
        // The first scan's header: FF DA, length, component count.
        if (marker == 0xDA && scans == 0 && sequential && p + 4 < size && data[p + 4] == components)
            return false;
        p += 2 + (qsizetype(data[p + 2]) << 8 | data[p + 3]);
        if (marker != 0xDA)
            continue;
        if (++scans > JpegCodec::maximumScans)
            return true;
        // Coded data: stuffed zeros and restart markers belong to it.
        while (p + 1 < size) {
            const void *found = std::memchr(data + p, 0xFF, size_t(size - p));
            if (!found)
                return false;
            p = static_cast<const uchar *>(found) - data;
            if (p + 1 >= size)
                return false;
            const uchar next = data[p + 1];
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                break;
            p += 2;
        }
    }
    return false;
}

// The rows of a band of a scaled colour decode: libjpeg-turbo makes up to 16 per call.
constexpr int kBandRows = 32;

// Decodes the rest of the image a band at a time into state->scaler. While the decoder fills
// one band, the rows of the band before it are scaled on the global pool (or by this thread,
// when it waits for a scaling the pool has not started), so that the decode takes about as long
// as without the scaling. Each task is a band's work, about a millisecond, and one a decode is
// queued at a time: Qt's own smooth scaling queues its parts there too.
bool decodeScaled(DecodeState *state)
{
    jpeg_decompress_struct *info = &state->info;
    const size_t width = info->output_width;
    AreaScaler *scaler = &*state->scaler;
    for (int band = 0; info->output_scanline < info->output_height; band = 1 - band) {
        QRgb *rows = state->rows.data() + width * kBandRows * size_t(band);
        int count = 0;
        while (count < kBandRows && info->output_scanline < info->output_height) {
            JSAMPROW lines[kBandRows];
            for (int i = count; i < kBandRows; ++i)
                lines[i - count] = reinterpret_cast<JSAMPROW>(rows + width * size_t(i));
            const JDIMENSION read = jpeg_read_scanlines(info, lines, JDIMENSION(kBandRows - count));
            if (read == 0 || state->errors.truncated)
                return false;
            count += int(read);
        }
        state->scaling.waitForFinished();
        state->scaling
            = QtConcurrent::run(QThreadPool::globalInstance(), [scaler, rows, width, count] {
                  for (int i = 0; i < count; ++i)
                      scaler->addRow(rows + width * size_t(i));
              });
    }
    state->scaling.waitForFinished();
    state->image = scaler->result();
    return !state->image.isNull();
}

bool runDecode(DecodeState *state, const uchar *data, qsizetype size, int numerator,
    int denominator, qint64 maximumPixels, const JpegCodec::Fit &fit)
{
    jpeg_decompress_struct *info = &state->info;
    if (setjmp(state->errors.jump))
        return false;
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = decoderMemoryLimit;
    state->progress.manager.progress_monitor = onProgress;
    state->progress.errors = &state->errors;
    info->progress = &state->progress.manager;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    const qint64 width = info->image_width;
    const qint64 height = info->image_height;
    if (width <= 0 || height <= 0)
        return false;
    // Data far too short for the frame it claims is refused before any work: even a flat image
    // needs about a bit per 8x8 block, here an eighth of that is asked for.
    const qint64 blocks = ((width + 7) / 8) * ((height + 7) / 8);
    if (!info->arith_code && qint64(size) < blocks / 64)
        return false;
    info->scale_num = unsigned(numerator);
    info->scale_denom = unsigned(denominator);
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
    if (cmyk)
        info->out_color_space = JCS_CMYK;
    else if (grey)
        info->out_color_space = JCS_GRAYSCALE;
    else if (info->num_components == 3)
        info->out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    else
        return false;
    jpeg_calc_output_dimensions(info);
    const qint64 outWidth = info->output_width;
    const qint64 outHeight = info->output_height;
    if (outWidth <= 0 || outHeight <= 0 || outWidth * outHeight > maximumPixels)
        return false;
    const QSize decoded { int(outWidth), int(outHeight) };
    const QSize fitted = fit && !grey && !cmyk ? fit(decoded) : QSize();
    if (AreaScaler::handles(decoded, fitted)) {
        state->scaler.emplace(decoded, fitted);
        state->rows.resize(size_t(outWidth) * kBandRows * 2);
    }
    state->reservation = DecodeBudget::shared().reserve(
        decodeBytes(*info, grey, cmyk, state->scaler ? fitted : QSize()));
    if (!state->reservation)
        return false;
    if (!state->scaler) {
        state->image = QImage(decoded, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (state->image.isNull())
            return false;
    }
    if (cmyk)
        state->cmykRow.resize(outWidth * 4);
    // At 1/8 of the size only the blocks' DC coefficients count: the DC decoder reads them and
    // skips the rest; a stream it does not read to the end goes on through libjpeg from here.
    JpegDcDecoder::Frame frame;
    if (numerator == 1 && denominator == 8 && !state->errors.truncated
        && JpegDcDecoder::readFrame(*info, data, size, &frame)) {
        switch (JpegDcDecoder::decode(frame, state->image)) {
        case JpegDcDecoder::Result::Decoded:
            return true;
        case JpegDcDecoder::Result::Stopped:
            return false;
        case JpegDcDecoder::Result::Refused:
            break;
        }
    }
    jpeg_start_decompress(info);
    if (state->errors.truncated)
        return false;
    if (state->scaler)
        return decodeScaled(state);
    const bool inverted = info->saw_Adobe_marker;
    while (info->output_scanline < info->output_height) {
        const int y = int(info->output_scanline);
        if (cmyk) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(state->cmykRow.data());
            if (jpeg_read_scanlines(info, &row, 1) != 1)
                return false;
            auto *out = reinterpret_cast<QRgb *>(state->image.scanLine(y));
            const uchar *in = reinterpret_cast<const uchar *>(state->cmykRow.constData());
            for (qint64 x = 0; x < outWidth; ++x, in += 4) {
                int c = in[0], m = in[1], yellow = in[2], k = in[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yellow = 255 - yellow;
                    k = 255 - k;
                }
                out[x] = qRgb(c * k / 255, m * k / 255, yellow * k / 255);
            }
        } else {
            JSAMPROW rows[16];
            const int count = qMin<int>(16, int(info->output_height - info->output_scanline));
            for (int i = 0; i < count; ++i)
                rows[i] = state->image.scanLine(y + i);
            if (jpeg_read_scanlines(info, rows, JDIMENSION(count)) == 0)
                return false;
        }
        if (state->errors.truncated)
            return false;
    }
    return !state->image.isNull();
}

struct EncodeState
{
    jpeg_compress_struct info {};
    ErrorManager errors;
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    QImage source;
};

bool runEncode(EncodeState *state, const JpegCodec::EncodeOptions &options)
{
    jpeg_compress_struct *info = &state->info;
    if (setjmp(state->errors.jump))
        return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &state->buffer, &state->length);
    const bool grey = state->source.format() == QImage::Format_Grayscale8;
    info->image_width = JDIMENSION(state->source.width());
    info->image_height = JDIMENSION(state->source.height());
    info->input_components = grey ? 1 : 4;
    info->in_color_space
        = grey ? JCS_GRAYSCALE : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    jpeg_set_defaults(info);
    jpeg_set_quality(info, qBound(1, options.quality, 100), TRUE);
    info->optimize_coding = TRUE;
    if (!grey && options.quality >= 90) {
        // Full colour resolution for high qualities.
        info->comp_info[0].h_samp_factor = 1;
        info->comp_info[0].v_samp_factor = 1;
    }
    info->write_JFIF_header = options.writeJfif ? TRUE : FALSE;
    if (options.dotsPerInchX > 0 && options.dotsPerInchY > 0) {
        info->density_unit = 1;
        info->X_density = UINT16(qMin(options.dotsPerInchX, 65535));
        info->Y_density = UINT16(qMin(options.dotsPerInchY, 65535));
    }
    jpeg_start_compress(info, TRUE);
    for (const JpegCodec::Marker &marker : options.markers) {
        if (marker.payload.size() > 65533)
            continue;
        jpeg_write_marker(info, marker.code,
            reinterpret_cast<const JOCTET *>(marker.payload.constData()),
            unsigned(marker.payload.size()));
    }
    if (!options.iccProfile.isEmpty()) {
        jpeg_write_icc_profile(info,
            reinterpret_cast<const JOCTET *>(options.iccProfile.constData()),
            unsigned(options.iccProfile.size()));
    }
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(state->source.constScanLine(int(info->next_scanline)));
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

} // namespace

QImage JpegCodec::decode(
    const uchar *data, qsizetype size, int scaleDenominator, qint64 maximumPixels)
{
    if (!data || size < 4)
        return {};
    if (scaleDenominator != 1 && scaleDenominator != 2 && scaleDenominator != 4
        && scaleDenominator != 8)
        scaleDenominator = 1;
    return decodeAt(data, size, 1, scaleDenominator, maximumPixels);
}

QImage JpegCodec::decodeEighths(
    const uchar *data, qsizetype size, int eighths, qint64 maximumPixels, const Fit &fit)
{
    if (!data || size < 4)
        return {};
    return decodeAt(data, size, std::clamp(eighths, 1, 8), 8, maximumPixels, fit);
}

QImage JpegCodec::decodeAt(const uchar *data, qsizetype size, int numerator, int denominator,
    qint64 maximumPixels, const Fit &fit)
{
    if (hasTooManyScans(data, size))
        return {};
    auto state = std::make_unique<DecodeState>();
    installErrors(&state->errors);
    state->info.err = &state->errors.manager;
    const bool ok = runDecode(state.get(), data, size, numerator, denominator, maximumPixels, fit);
    jpeg_destroy_decompress(&state->info);
    if (!ok)
        return {};
    return state->image;
}

QByteArray JpegCodec::encode(const QImage &image, const EncodeOptions &options)
{
    if (image.isNull())
        return {};
    auto state = std::make_unique<EncodeState>();
    if (image.format() == QImage::Format_Grayscale8)
        state->source = image;
    else
        state->source = image.convertToFormat(QImage::Format_RGB32);
    if (state->source.isNull())
        return {};
    installErrors(&state->errors);
    state->info.err = &state->errors.manager;
    const bool ok = runEncode(state.get(), options);
    jpeg_destroy_compress(&state->info);
    QByteArray result;
    if (ok && state->buffer) {
        result
            = QByteArray(reinterpret_cast<const char *>(state->buffer), qsizetype(state->length));
    }
    std::free(state->buffer);
    return result;
}
