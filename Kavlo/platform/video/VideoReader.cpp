#include "platform/video/VideoReader.h"

#include "platform/files/FileNames.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTransform>

#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int openTimeoutMs = 10000;
constexpr int frameTimeoutMs = 15000;
constexpr int maximumPackets = 20000;

void silenceFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg asks this between reads; a deadline keeps a damaged or endless file from hanging us.
int interruptAfterDeadline(void *opaque)
{
    return static_cast<QDeadlineTimer *>(opaque)->hasExpired() ? 1 : 0;
}

struct FormatDeleter
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecDeleter
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketDeleter
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ScalerDeleter
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

QString metadataText(const AVDictionary *metadata, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(metadata, key, nullptr, 0);
    return entry && entry->value ? QString::fromUtf8(entry->value).trimmed() : QString();
}

QString firstMetadata(
    const AVFormatContext *format, const AVStream *stream, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        QString value = metadataText(format->metadata, key);
        if (value.isEmpty() && stream)
            value = metadataText(stream->metadata, key);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// ISO 8601 as media files write it: "2023-05-01T10:00:00.000000Z", "2023-05-01T12:00:00+0200",
// "2023-05-01 10:00:00".
std::optional<QDateTime> parseIsoDate(QString text)
{
    text = text.trimmed();
    if (text.size() >= 19 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    // Fractions beyond milliseconds are dropped; Qt reads at most three digits.
    const qsizetype dot = text.indexOf(QLatin1Char('.'), 19);
    if (dot == 19) {
        qsizetype end = dot + 1;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        text = text.left(qMin(end, dot + 4)) + text.mid(end);
    }
    // "+0200" becomes "+02:00".
    const qsizetype sign
        = qMax(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
    if (sign > 18 && text.size() - sign == 5 && !text.mid(sign).contains(QLatin1Char(':')))
        text.insert(sign + 3, QLatin1Char(':'));
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

class VideoReaderPrivate
{
public:
    mutable QDeadlineTimer deadline;
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    int streamIndex = -1;
    double duration = 0;
    QSize codedSize;
    int rotation = 0;
    bool mirrored = false;
    QString dateText;
    QString make;
    QString model;

    QImage convert(const AVFrame *frame, int maxLongSide) const;
};

VideoReader::VideoReader()
    : d(std::make_unique<VideoReaderPrivate>())
{ }

VideoReader::~VideoReader() = default;

std::unique_ptr<VideoReader> VideoReader::open(const QString &path)
{
    silenceFfmpeg();
    std::unique_ptr<VideoReader> reader(new VideoReader);
    VideoReaderPrivate *d = reader->d.get();
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return nullptr;
    d->deadline = QDeadlineTimer(openTimeoutMs);
    context->interrupt_callback.callback = interruptAfterDeadline;
    context->interrupt_callback.opaque = &d->deadline;
    const QByteArray name = FileNames::encode(path);
    if (avformat_open_input(&context, name.constData(), nullptr, nullptr) < 0)
        return nullptr; // the context is freed on failure
    d->format.reset(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return nullptr;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            d->streamIndex = int(i);
            break;
        }
    }
    const AVStream *video = d->streamIndex >= 0 ? context->streams[d->streamIndex] : nullptr;
    if (context->duration > 0)
        d->duration = double(context->duration) / AV_TIME_BASE;
    else if (video && video->duration > 0)
        d->duration = double(video->duration) * av_q2d(video->time_base);
    if (!std::isfinite(d->duration) || d->duration < 0)
        d->duration = 0;
    if (video) {
        d->codedSize = QSize(video->codecpar->width, video->codecpar->height);
        const uint8_t *matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
        if (matrix) {
            const auto *values = reinterpret_cast<const int32_t *>(matrix);
            const double angle = av_display_rotation_get(values);
            if (std::isfinite(angle)) {
                // The matrix turns counter-clockwise; showing the track upright turns it back.
                int clockwise = int(std::lround(-angle / 90.0)) * 90;
                clockwise = ((clockwise % 360) + 360) % 360;
                d->rotation = clockwise;
            }
            d->mirrored = qint64(values[0]) * values[4] - qint64(values[1]) * values[3] < 0;
        }
    }
    d->dateText = firstMetadata(
        context, video, { "com.apple.quicktime.creationdate", "creation_time", "date" });
    d->make = firstMetadata(
        context, video, { "com.apple.quicktime.make", "make", "com.android.manufacturer" });
    d->model = firstMetadata(
        context, video, { "com.apple.quicktime.model", "model", "com.android.model" });
    return reader;
}

double VideoReader::duration() const
{
    return d->duration;
}

QSize VideoReader::size() const
{
    if (!d->codedSize.isValid() || d->codedSize.isEmpty())
        return {};
    return d->rotation == 90 || d->rotation == 270 ? d->codedSize.transposed() : d->codedSize;
}

int VideoReader::rotation() const
{
    return d->rotation;
}

QString VideoReader::creationDateText() const
{
    return d->dateText;
}

std::optional<QDateTime> VideoReader::creationDate() const
{
    if (d->dateText.isEmpty())
        return std::nullopt;
    return parseIsoDate(d->dateText);
}

QString VideoReader::make() const
{
    return d->make;
}

QString VideoReader::model() const
{
    return d->model;
}

QImage VideoReaderPrivate::convert(const AVFrame *frame, int maxLongSide) const
{
    const int width = frame->width;
    const int height = frame->height;
    if (width <= 0 || height <= 0 || qint64(width) * height > VideoReader::maximumPixels)
        return {};
    int outWidth = width;
    int outHeight = height;
    if (maxLongSide > 0 && qMax(width, height) > maxLongSide) {
        const double scale = double(maxLongSide) / qMax(width, height);
        outWidth = qMax(1, int(std::lround(width * scale)));
        outHeight = qMax(1, int(std::lround(height * scale)));
    }
    std::unique_ptr<SwsContext, ScalerDeleter> scaler(
        sws_getContext(width, height, AVPixelFormat(frame->format), outWidth, outHeight,
            AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    // The colour matrix the frame names; high-definition frames without one use BT.709.
    int space = frame->colorspace;
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED)
        space = height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int *coefficients = sws_getCoefficients(space);
    sws_setColorspaceDetails(scaler.get(), coefficients,
        frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
        1 << 16, 1 << 16);
    QImage image(outWidth, outHeight, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    uint8_t *planes[4] = { image.bits(), nullptr, nullptr, nullptr };
    int strides[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, height, planes, strides)
        != outHeight)
        return {};
    if (mirrored)
        image = image.mirrored(true, false);
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    return image;
}

QImage VideoReader::frame(double seconds, int maxLongSide) const
{
    if (d->streamIndex < 0 || !std::isfinite(seconds) || seconds < 0)
        return {};
    if (d->duration > 0 && seconds > d->duration)
        return {};
    d->deadline = QDeadlineTimer(frameTimeoutMs);
    AVFormatContext *format = d->format.get();
    AVStream *stream = format->streams[d->streamIndex];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return {};
    context->thread_count = 2;
    context->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    const double timeBase = av_q2d(stream->time_base);
    if (timeBase <= 0)
        return {};
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int64_t target = start + int64_t(std::llround(seconds / timeBase));
    if (av_seek_frame(format, d->streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, d->streamIndex, start, AVSEEK_FLAG_BACKWARD);
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> decoded(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> latest(av_frame_alloc());
    if (!packet || !decoded || !latest)
        return {};
    bool haveFrame = false;
    bool reached = false;
    // Half a frame of slack, so that asking for a frame's own time finds that frame.
    const AVRational rate
        = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    const int64_t slack = rate.num > 0 ? int64_t(0.5 / av_q2d(rate) / timeBase) : 0;
    auto drain = [&] {
        while (!reached && avcodec_receive_frame(context.get(), decoded.get()) == 0) {
            const int64_t time = decoded->best_effort_timestamp;
            av_frame_unref(latest.get());
            av_frame_move_ref(latest.get(), decoded.get());
            haveFrame = true;
            if (time != AV_NOPTS_VALUE && time + slack >= target)
                reached = true;
        }
    };
    bool ended = false;
    for (int count = 0; count < maximumPackets && !reached && !ended; ++count) {
        const int status = av_read_frame(format, packet.get());
        if (status < 0) {
            avcodec_send_packet(context.get(), nullptr);
            drain();
            ended = true;
            break;
        }
        if (packet->stream_index == d->streamIndex) {
            if (avcodec_send_packet(context.get(), packet.get()) == AVERROR(EAGAIN)) {
                drain();
                avcodec_send_packet(context.get(), packet.get());
            }
            drain();
        }
        av_packet_unref(packet.get());
    }
    if (!haveFrame || (!reached && !ended))
        return {};
    return d->convert(latest.get(), maxLongSide);
}
