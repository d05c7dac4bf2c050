#include "views/preview/VideoPreview.h"

#include "platform/files/FileNames.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"

#include <QAudioOutput>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kIconPx = 18;

int clampByte(int value)
{
    return std::clamp(value, 0, 255);
}

// A frame as an image, converted here for the planar and semi-planar YUV formats decoders give
// (BT.601, video range), copied for the RGB ones. QVideoFrame::toImage() would convert through
// an OpenGL context, which stalls the player on an X server without GL; it stays the fallback
// for other formats.
QImage frameImage(const QVideoFrame &source)
{
    QVideoFrame frame(source);
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const int width = frame.width();
    const int height = frame.height();
    QImage image;
    const QImage::Format direct = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (direct != QImage::Format_Invalid) {
        image = QImage(frame.bits(0), width, height, frame.bytesPerLine(0), direct).copy();
    } else if (format == QVideoFrameFormat::Format_YUV420P
        || format == QVideoFrameFormat::Format_YV12 || format == QVideoFrameFormat::Format_NV12
        || format == QVideoFrameFormat::Format_NV21) {
        image = QImage(width, height, QImage::Format_RGB32);
        const bool planar = format == QVideoFrameFormat::Format_YUV420P
            || format == QVideoFrameFormat::Format_YV12;
        const bool swapped
            = format == QVideoFrameFormat::Format_YV12 || format == QVideoFrameFormat::Format_NV21;
        for (int y = 0; y < height; ++y) {
            const uchar *luma = frame.bits(0) + y * frame.bytesPerLine(0);
            const uchar *first = frame.bits(1) + (y / 2) * frame.bytesPerLine(1);
            const uchar *second = planar ? frame.bits(2) + (y / 2) * frame.bytesPerLine(2) : first;
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                int u = planar ? first[x / 2] : first[(x / 2) * 2];
                int v = planar ? second[x / 2] : first[(x / 2) * 2 + 1];
                if (swapped)
                    std::swap(u, v);
                const int c = 298 * (luma[x] - 16);
                const int d = u - 128;
                const int e = v - 128;
                line[x] = qRgb(clampByte((c + 409 * e + 128) >> 8),
                    clampByte((c - 100 * d - 208 * e + 128) >> 8),
                    clampByte((c + 516 * d + 128) >> 8));
            }
        }
    }
    frame.unmap();
    return image.isNull() ? source.toImage() : image;
}

QString clock(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QToolButton *controlButton(QWidget *parent, const QString &symbol, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(Symbol::icon(symbol, Qt::white, kIconPx));
    button->setIconSize(QSize(kIconPx, kIconPx));
    button->setToolTip(tip);
    return button;
}

} // namespace

PassivePlayerView::PassivePlayerView(QWidget *parent)
    : QWidget(parent)
    , m_sink(new QVideoSink(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Queued: the player's thread waits for this thread to take each frame, and Qt 6.4's
    // GStreamer sink can end the whole stream with an error ("Internal data stream error") when
    // that wait runs out (300 ms, on a busy machine) while a frame is still being taken. Taking
    // the frame is then only queueing it; its picture is made on the next turn of the loop.
    connect(
        m_sink, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) {
            // The player ends with an empty frame: the last picture stays, as a paused one would.
            const QImage image = frameImage(frame);
            if (image.isNull())
                return;
            m_frame = image;
            update();
        },
        Qt::QueuedConnection);
}

void PassivePlayerView::clear()
{
    m_frame = QImage();
    update();
}

QRectF PassivePlayerView::frameRect() const
{
    if (m_frame.isNull())
        return {};
    QSizeF size = m_frame.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PassivePlayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frameRect(), m_frame);
    }
}

void PassivePlayerView::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    // A window of its own while full screen; back in its place in the preview after.
    if (on) {
        setWindowFlags(windowFlags() | Qt::Window);
        showFullScreen();
    } else {
        setWindowFlags(windowFlags() & ~Qt::Window);
        showNormal();
    }
}

void PassivePlayerView::keyPressEvent(QKeyEvent *event)
{
    if (m_fullScreen && event->key() == Qt::Key_Escape) {
        setFullScreen(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

VideoPreview::VideoPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoPreview"));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_view = new PassivePlayerView(this);
    column->addWidget(m_view, 1);

    m_controls = new QWidget(this);
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(10, 4, 10, 6);
    row->setSpacing(8);
    m_play = controlButton(m_controls, QStringLiteral("play.fill"), QStringLiteral("Reproducir"));
    m_position = new QSlider(Qt::Horizontal, m_controls);
    m_position->setFocusPolicy(Qt::NoFocus);
    m_position->setRange(0, 0);
    m_time = new QLabel(m_controls);
    m_time->setTextFormat(Qt::PlainText);
    QPalette timePalette = m_time->palette();
    timePalette.setColor(QPalette::WindowText, secondaryTextColor());
    m_time->setPalette(timePalette);
    m_fullScreen = controlButton(m_controls, QStringLiteral("arrow.up.left.and.arrow.down.right"),
        QStringLiteral("Pantalla completa"));
    row->addWidget(m_play);
    row->addWidget(m_position, 1);
    row->addWidget(m_time);
    row->addWidget(m_fullScreen);
    column->addWidget(m_controls);

    connect(m_play, &QToolButton::clicked, this, [this] {
        if (!m_player)
            return;
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_position, &QSlider::sliderMoved, this, [this](int value) {
        if (m_player)
            m_player->setPosition(value);
    });
    connect(m_fullScreen, &QToolButton::clicked, this,
        [this] { m_view->setFullScreen(!m_view->isFullScreen()); });
    refreshControls();
}

VideoPreview::~VideoPreview()
{
    dismantle();
}

QString VideoPreview::timeText(qint64 position, qint64 duration)
{
    return clock(position) + QStringLiteral(" / ") + clock(duration);
}

QString VideoPreview::url() const
{
    return m_player ? m_path : QString();
}

void VideoPreview::setUrl(const QString &path)
{
    if (m_player && url() == path)
        return;
    dismantle();
    // A new player for the file, paused at its start.
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_view->videoSink());
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPreview::refreshControls);
    connect(m_player, &QMediaPlayer::durationChanged, this, &VideoPreview::refreshControls);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoPreview::refreshControls);
    // Paused rather than stopped once loaded, so that the first frame is on screen.
    QMediaPlayer *player = m_player;
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
        [player](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia
                && player->playbackState() == QMediaPlayer::StoppedState) {
                player->pause();
            }
        });
    m_path = path;
    m_player->setSource(sourceFor(path, *m_player));
    refreshControls();
}

QUrl VideoPreview::sourceFor(const QString &path, QObject &owner)
{
    // Qt's media backends read a file URL back as text, where a byte of the name that is not
    // UTF-8 becomes U+FFFD: such a name would reach another file. The file is then opened here
    // by its bytes, kept open by `owner`, and given by its descriptor's name.
    if (FileNames::encode(path) == QFile::encodeName(path))
        return FileNames::toUrl(path);
    auto *file = new QFile(&owner);
    if (!FileNames::openForReading(*file, path)) {
        delete file;
        return {};
    }
    return QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(file->handle()));
}

void VideoPreview::dismantle()
{
    if (!m_player)
        return;
    QMediaPlayer *player = m_player;
    m_player = nullptr;
    player->disconnect(this);
    player->pause();
    player->setVideoOutput(nullptr);
    player->setAudioOutput(nullptr);
    player->deleteLater();
    m_view->clear();
    if (m_view->isFullScreen())
        m_view->setFullScreen(false);
    refreshControls();
}

void VideoPreview::refreshControls()
{
    const bool playing = m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    m_play->setIcon(Symbol::icon(
        playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), Qt::white, kIconPx));
    m_play->setToolTip(playing ? QStringLiteral("Pausa") : QStringLiteral("Reproducir"));
    m_play->setEnabled(m_player != nullptr);
    const qint64 duration = m_player ? m_player->duration() : 0;
    const qint64 position = m_player ? m_player->position() : 0;
    m_position->setRange(0, int(std::min<qint64>(duration, INT_MAX)));
    if (!m_position->isSliderDown())
        m_position->setValue(int(std::min<qint64>(position, INT_MAX)));
    m_time->setText(timeText(position, duration));
}
