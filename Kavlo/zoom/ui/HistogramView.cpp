/*
 * Draws the colour and brightness histogram of the current photo with two clipping badges,
 * computing it in steps that can each be abandoned. follow() notices a new photo or preview key
 * and calls restart(), which starts the timer; its timeout runs refresh() to find an image,
 * compute() analyses that on a worker thread, and store() passes the result to the painting and
 * the badges. The steps share m_generation: each asynchronous one keeps the number it began with
 * and gives up once the field has moved on. The fields are touched on the main thread; the worker
 * gets just an image.
 */
#include "zoom/ui/HistogramView.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "views/common/BusySpinner.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFutureWatcher>
#include <QHideEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTimer>
#include <QtConcurrent>

#include <cmath>

namespace {

constexpr int rampGap = 4;
constexpr int rampHeight = 4;
constexpr int waitMs = 140;
// The clipping badge's triangle, in points.
constexpr double badgePoints = 7;

// The division by 255 puts the last of 256 values exactly at the right edge. A value of 1 reaches
// 96 % of the height: in a box 124 high, 1 lies at y = 4.96, 0.5 at 64.48 and 0 at 124. The path
// is left open so that the luminance outline has no base line; the filled channels close it
// themselves.
QPainterPath channelPath(const QList<float> &values, double width, double height)
{
    QPainterPath path(QPointF(0, height));
    for (qsizetype i = 0; i < values.size(); ++i)
        path.lineTo(i * width / 255, (1 - 0.96 * values.at(i)) * height);
    path.lineTo(width, height);
    return path;
}

} // namespace

ClipBadge::ClipBadge(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    // Goes through setValue() so that the tooltip exists before the first histogram.
    setValue(0);
}

void ClipBadge::setValue(float value)
{
    m_on = isLit(value);
    setToolTip(toolTipFor(m_text, value));
    update();
}

QString ClipBadge::toolTipFor(const QString &text, float value)
{
    if (!isLit(value))
        return text + QStringLiteral(": sin recorte");
    // Both texts go into one arg() call, so a %2 inside the first would not be replaced by the
    // second. The C locale gives a decimal point whatever the user's language: 0.34 is lit and
    // reads "0.3 %".
    return QStringLiteral("%1 recortadas: %2 %").arg(text, QLocale::c().toString(value, 'f', 1));
}

QSize ClipBadge::sizeHint() const
{
    const int side = SymbolDrawing::pixels(badgePoints);
    return QSize(side, side);
}

void ClipBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = m_on ? m_color : QColor::fromRgbF(1, 1, 1, 0.18f);
    painter.drawPixmap(0, 0,
        Symbol::pixmap(QStringLiteral("triangle.fill"), color, SymbolDrawing::pixels(badgePoints),
            devicePixelRatioF()));
}

HistogramView::HistogramView(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_wait(new QTimer(this))
    , m_shadows(new ClipBadge(QStringLiteral("Sombras"), QColor(10, 132, 255), this))
    , m_highlights(new ClipBadge(QStringLiteral("Luces"), SystemColors::red(), this))
    , m_spinner(new BusySpinner(14, this))
{
    setObjectName(QStringLiteral("histogramView"));
    setFixedHeight(boxHeight + rampGap + rampHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_wait->setSingleShot(true);
    m_wait->setInterval(waitMs);
    connect(m_wait, &QTimer::timeout, this, &HistogramView::refresh);
    connect(&m_state, &CoreState::currentIndexChanged, this, &HistogramView::follow);
    connect(&m_state, &CoreState::visibleChanged, this, &HistogramView::follow);
    // The view is not visible yet, so this connects to the current photo but leaves the timer to
    // showEvent().
    follow();
}

HistogramView::~HistogramView() = default;

void HistogramView::follow()
{
    const std::shared_ptr<Photo> photo = m_state.current();
    if (photo != m_photo) {
        // The old photo may live on elsewhere; still connected, its preview changes would keep
        // calling follow().
        if (m_photo)
            m_photo->disconnect(this);
        m_photo = photo;
        if (m_photo)
            connect(m_photo.get(), &Photo::previewURLChanged, this, &HistogramView::follow);
    }
    const QString key = m_photo ? m_photo->previewURL() : QString();
    // m_generation is 0 until the first restart(), so the first photo gets through even with an
    // empty key, which equals the initial m_key. Without a photo the test fails too, and restart()
    // clears the histogram.
    if (m_photo && key == m_key && m_generation > 0)
        return;
    m_key = key;
    restart();
}

void HistogramView::restart()
{
    ++m_generation;
    m_wait->stop();
    if (!m_photo) {
        m_key.clear();
        store(std::nullopt);
        return;
    }
    // A hidden view starts nothing; showEvent() comes back here. Each restart begins the full 140
    // ms again, so stepping through photos every 100 ms keeps postponing the analysis.
    if (isVisible())
        m_wait->start();
    layoutChildren();
}

bool HistogramView::isWaiting() const
{
    return m_wait->isActive();
}

void HistogramView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window brought back from the task bar shows the same view: nothing to start over.
    if (!event->spontaneous())
        restart();
}

void HistogramView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Work under way for the hidden view is dropped at its next step.
    ++m_generation;
    m_wait->stop();
}

void HistogramView::refresh()
{
    if (!m_photo)
        return;
    const quint64 generation = m_generation;
    ImagePipeline &pipeline = ImagePipeline::shared();
    QImage image = ImageBox::rotatedImage(pipeline.previewCache().object(m_key), *m_photo);
    if (image.isNull())
        image = ImageBox::rotatedImage(pipeline.thumbCache().object(m_key), *m_photo);
    if (!image.isNull())
        return compute(image, generation);
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture(), so that the signal of a load that finishes at once cannot be
    // missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A cancelled or failed load can finish without a result, and result() must not be called
        // then.
        if (generation != m_generation || watcher->future().resultCount() == 0)
            return;
        const QImage thumbnail = watcher->result();
        if (!thumbnail.isNull())
            compute(thumbnail, generation);
    });
    watcher->setFuture(pipeline.thumbnail(m_photo));
}

void HistogramView::compute(const QImage &image, quint64 generation)
{
    auto *watcher = new QFutureWatcher<std::optional<HistogramData>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        store(watcher->result());
    });
    // The lambda holds its own QImage and no pointer to the view, which may be destroyed while the
    // worker runs. The watcher is the view's child, so the callback goes with it.
    watcher->setFuture(QtConcurrent::run([image] { return HistogramData::compute(image); }));
}

void HistogramView::store(const std::optional<HistogramData> &data)
{
    m_data = data;
    m_shadows->setValue(data ? data->clipLow : 0);
    m_highlights->setValue(data ? data->clipHigh : 0);
    layoutChildren();
    update();
    Q_EMIT dataChanged();
}

void HistogramView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void HistogramView::layoutChildren()
{
    const QSize badge = m_shadows->sizeHint();
    m_shadows->setGeometry(5, 5, badge.width(), badge.height());
    m_highlights->setGeometry(width() - 5 - badge.width(), 5, badge.width(), badge.height());
    m_shadows->setVisible(m_data.has_value());
    m_highlights->setVisible(m_data.has_value());
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry((width() - spinner.width()) / 2, (boxHeight - spinner.height()) / 2,
        spinner.width(), spinner.height());
    // With an earlier histogram still on screen the spinner stays hidden while the next one is
    // made.
    m_spinner->setVisible(!m_data && m_photo);
}

void HistogramView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = boxHeight;
    const QRectF box(0, 0, w, h);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 6, 6);
    painter.fillPath(rounded, QColor::fromRgbF(0.06f, 0.06f, 0.06f));

    painter.save();
    painter.setClipPath(rounded);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.07f), 1));
    for (int k = 1; k <= 3; ++k) {
        // The half pixel centres each line on a pixel column: at a width of 300 they lie at 75.5,
        // 150.5 and 225.5.
        const double x = std::round(w * k / 4) + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    }
    if (m_data) {
        // The channels in a layer of their own, added up where they overlap.
        QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(devicePixelRatioF());
        layer.fill(Qt::transparent);
        {
            QPainter channels(&layer);
            channels.setRenderHint(QPainter::Antialiasing);
            // Plus adds the premultiplied colours and caps them at 1. Where all three channels
            // overlap, red comes to 0.62 x (0.95 + 0.25 + 0.25) = 0.90 and green and blue to 0.94,
            // nearly white. Painted straight on the widget, it would add the background and the
            // grid lines as well.
            channels.setCompositionMode(QPainter::CompositionMode_Plus);
            channels.setPen(Qt::NoPen);
            const std::pair<const QList<float> *, QColor> fills[] = {
                { &m_data->r, QColor::fromRgbF(0.95f, 0.22f, 0.22f, 0.62f) },
                { &m_data->g, QColor::fromRgbF(0.25f, 0.85f, 0.30f, 0.62f) },
                { &m_data->b, QColor::fromRgbF(0.25f, 0.45f, 1.0f, 0.62f) },
            };
            for (const auto &[values, color] : fills) {
                QPainterPath path = channelPath(*values, w, h);
                path.closeSubpath();
                channels.fillPath(path, color);
            }
        }
        painter.drawImage(QPointF(0, 0), layer);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.55f), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(channelPath(m_data->lum, w, h));
    }
    // Ends the clip to the box; the ramp lies below it and would not show otherwise.
    painter.restore();
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    QLinearGradient ramp(0, 0, w, 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    QPainterPath rampPath;
    rampPath.addRoundedRect(QRectF(0, h + rampGap, w, rampHeight), 2, 2);
    painter.setOpacity(0.8);
    painter.fillPath(rampPath, ramp);
}
