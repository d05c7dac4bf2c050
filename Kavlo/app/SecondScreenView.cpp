/*
 * Paints the current photo, or hosts a video player for it, with an information bar on top.
 * Changes of the current index or the visible list reach followCurrent, which moves the per-photo
 * connections to the new photo and then calls load and placeInfoBar. load compares a key to see
 * whether the picture has to be fetched again, shows a cached copy if it finds one and starts an
 * asynchronous run. Its result passes through setImage only while m_run still holds that run's
 * number. Widget and member state is touched on the main thread; the decoding worker gets copies
 * of plain values.
 */
#include "app/SecondScreenView.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "imaging/QuarterTurn.h"
#include "model/Appearance.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/SymbolDrawing.h"
#include "views/preview/VideoPreview.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kBarSpacing = 10;
constexpr int kBarPaddingX = 14;
constexpr int kBarPaddingY = 6;
constexpr int kBarBottom = 16;
constexpr int kDot = 12;

bool isVideo(const Photo &photo)
{
    return ImagePipeline::isVideoPath(photo.url());
}

// Joins the preview path and the turn, so that a change of either counts as another picture:
// "a.jpg" turned once gives "a.jpg|1". No photo gives "|0", which differs from the empty key the
// view starts with, so the first load runs even without a photo.
QString keyOf(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return QStringLiteral("|0");
    return photo->previewURL() + QLatin1Char('|') + QString::number(photo->rotation());
}

// The largest pixel ratio among the connected displays; 2 without any.
double largestPixelRatio()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return 2;
    double ratio = 0;
    for (const QScreen *screen : screens)
        ratio = std::max(ratio, screen->devicePixelRatio());
    return ratio;
}

// Two decodes at most: stepping quickly leaves runs behind whose results are dropped.
QThreadPool &decodePool()
{
    static QThreadPool pool;
    // Set on each call, which is harmless: the pool is shared and the limit is the same every
    // time.
    pool.setMaxThreadCount(2);
    return pool;
}

// The bar at the bottom: the label's dot, the name, the stars and the position in a dark
// capsule. It lets the pointer through to what lies under it (the video's controls).
class ScreenInfoBar final : public QWidget
{
public:
    explicit ScreenInfoBar(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setContent(const std::optional<QColor> &dot, const QString &name, const QString &stars,
        const QString &position)
    {
        m_dot = dot;
        m_name = name;
        m_stars = stars;
        m_position = position;
        // The bar takes its new size here, before placeInfoBar reads width() and height() to
        // centre it.
        resize(sizeHint());
        update();
    }

    QSize sizeHint() const override
    {
        // One gap fewer than there are parts. A dot of 12, a name of 100, stars of 40 and a
        // position of 50 make 202, plus three gaps of 10 is 232, plus the padding of 14 on both
        // sides is 260.
        int content = kBarSpacing * int(widths().size() - 1);
        for (const int w : widths())
            content += w;
        // The dot counts as a line height too, so that a very small font can't make the bar too
        // low for it.
        const int line = std::max(
            { QFontMetrics(nameFont()).height(), QFontMetrics(plainFont()).height(), kDot });
        return QSize(content + 2 * kBarPaddingX, line + 2 * kBarPaddingY);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect bar = rect();
        QPainterPath capsule;
        // A radius of half the height turns the short sides into half circles.
        capsule.addRoundedRect(bar, bar.height() / 2.0, bar.height() / 2.0);
        painter.fillPath(capsule, QColor(0, 0, 0, 140));

        const QList<int> widths = this->widths();
        int x = kBarPaddingX;
        // Walks the list from widths() in step with the drawing. The dot and the stars are in that
        // list only when shown, so the conditions and the order here must match those in widths(),
        // or the parts would be drawn with each other's widths.
        int index = 0;
        const auto textRect = [&](int w) { return QRect(x, 0, w, bar.height()); };
        if (m_dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*m_dot);
            painter.drawEllipse(QRectF(x, (bar.height() - kDot) / 2.0, kDot, kDot));
            x += widths.at(index++) + kBarSpacing;
        }
        painter.setPen(SymbolDrawing::white(0.85));
        painter.setFont(nameFont());
        painter.drawText(textRect(widths.at(index)), Qt::AlignVCenter | Qt::AlignLeft, m_name);
        x += widths.at(index++) + kBarSpacing;
        if (!m_stars.isEmpty()) {
            painter.setPen(SystemColors::yellow());
            painter.setFont(plainFont());
            painter.drawText(textRect(widths.at(index)), Qt::AlignVCenter | Qt::AlignLeft, m_stars);
            x += widths.at(index++) + kBarSpacing;
        }
        painter.setPen(secondaryTextColor());
        painter.setFont(digitsFont());
        painter.drawText(textRect(widths.at(index)), Qt::AlignVCenter | Qt::AlignLeft, m_position);
    }

private:
    QFont plainFont() const
    {
        QFont plain = font();
        plain.setPointSizeF(13);
        return plain;
    }
    QFont nameFont() const
    {
        QFont name = plainFont();
        name.setWeight(QFont::Medium);
        return name;
    }
    // Measuring and drawing both use this font for the position; a different one in either place
    // would cut the text or leave a gap.
    QFont digitsFont() const { return EqualDigits::font(plainFont()); }
    // The widths of the parts shown, in their order.
    QList<int> widths() const
    {
        QList<int> widths;
        if (m_dot)
            widths.append(kDot);
        widths.append(QFontMetrics(nameFont()).horizontalAdvance(m_name));
        if (!m_stars.isEmpty())
            widths.append(QFontMetrics(plainFont()).horizontalAdvance(m_stars));
        widths.append(QFontMetrics(digitsFont()).horizontalAdvance(m_position));
        return widths;
    }

    std::optional<QColor> m_dot;
    QString m_name;
    QString m_stars;
    QString m_position;
};

} // namespace

SecondScreenView::SecondScreenView(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    // Promises Qt that paintEvent covers the whole widget, which it does by filling the rectangle
    // with black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bar = new ScreenInfoBar(this);
    m_bar->hide();
    connect(&state, &CoreState::currentIndexChanged, this, &SecondScreenView::followCurrent);
    connect(&state, &CoreState::visibleChanged, this, &SecondScreenView::followCurrent);
    // A label given another colour in the settings shows in the bar at once.
    connect(
        &Appearance::shared(), &Appearance::labelsChanged, this, &SecondScreenView::placeInfoBar);
    // Run once by hand, since the signals connected above report later changes and not the photo
    // that is current already.
    followCurrent();
}

SecondScreenView::~SecondScreenView() = default;

bool SecondScreenView::showsVideo() const
{
    return m_photo && isVideo(*m_photo);
}

QString SecondScreenView::nameText() const
{
    return m_photo ? m_photo->name() : QString();
}

QString SecondScreenView::starsText() const
{
    // A negative rating is taken as 0 and gives an empty text, which makes the bar leave the stars
    // out.
    return m_photo ? QString(std::max(0, m_photo->rating()), QChar(0x2605)) : QString();
}

QString SecondScreenView::positionText() const
{
    if (!m_photo || !m_state)
        return QString();
    // The index counts from 0 and the text from 1: index 4 among 120 visible photos reads "5 /
    // 120".
    return QStringLiteral("%1 / %2")
        .arg(m_state->currentIndex() + 1)
        .arg(m_state->visible().size());
}

void SecondScreenView::followCurrent()
{
    const std::shared_ptr<Photo> photo = m_state ? m_state->current() : nullptr;
    if (photo != m_photo) {
        // Without this, a photo the user has left would go on redrawing the bar and calling load
        // for its own changes. The connections are dropped one by one through their handles, which
        // leaves others to the same photo alone.
        for (const QMetaObject::Connection &connection : std::as_const(m_photoConnections))
            disconnect(connection);
        m_photoConnections.clear();
        m_photo = photo;
        if (photo) {
            // Marks and the name redraw the bar; a new file or turn reloads the picture.
            const auto redraw = [this] { placeInfoBar(); };
            m_photoConnections = {
                connect(photo.get(), &Photo::colorClassChanged, this, redraw),
                connect(photo.get(), &Photo::ratingChanged, this, redraw),
                connect(photo.get(), &Photo::nameChanged, this, redraw),
                connect(photo.get(), &Photo::rotationChanged, this, &SecondScreenView::load),
                connect(photo.get(), &Photo::previewURLChanged, this, &SecondScreenView::load),
            };
        }
    }
    // Called even when the photo is the same, because the visible list may have changed around it.
    // load then returns early on an equal key, while the bar still gets its new position text.
    load();
    placeInfoBar();
    update();
}

void SecondScreenView::placeInfoBar()
{
    if (!m_photo) {
        m_bar->hide();
        return;
    }
    std::optional<QColor> dot;
    if (m_photo->colorClass() != ColorClass::none)
        dot = Appearance::shared().labelColor(int(m_photo->colorClass()));
    static_cast<ScreenInfoBar *>(m_bar)->setContent(dot, nameText(), starsText(), positionText());
    // Centred horizontally, with its lower edge 16 above the bottom of the view. A view 1000 wide
    // and a bar 260 wide put it at x = 370.
    m_bar->move((width() - m_bar->width()) / 2, height() - kBarBottom - m_bar->height());
    m_bar->show();
    // Over the video player too.
    m_bar->raise();
}

void SecondScreenView::load()
{
    const std::shared_ptr<Photo> photo = m_photo;
    const QString key = keyOf(photo);
    // Signals that change neither the file nor the turn stop here, so they neither restart a
    // decode nor reset a video.
    if (key == m_key)
        return;
    m_key = key;
    // Raised for videos and for no photo as well, so that a decode still running for the photo
    // before can't put its picture back later.
    const quint64 run = ++m_run;

    if (!photo || isVideo(*photo)) {
        setImage(QImage());
        showVideo(photo ? photo->url() : QString());
        return;
    }
    showVideo(QString());

    ImagePipeline &pipeline = ImagePipeline::shared();
    // The larger preview is tried first, then the thumbnail. Both are cache lookups, so nothing is
    // decoded here.
    std::shared_ptr<ImageBox> box = pipeline.previewCache().object(photo->previewURL());
    if (!box)
        box = pipeline.thumbCache().object(ImagePipeline::thumbKey(*photo));
    const QImage placeholder = ImageBox::rotatedImage(box, *photo);
    // With nothing cached the picture before is left in place, which avoids a black flash between
    // two photos.
    if (!placeholder.isNull())
        setImage(placeholder);

    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture, so that a future which has already finished is still reported.
    // The offline flag and the placeholder are captured as they were when the run started.
    connect(watcher, &QFutureWatcher<QImage>::finished, this,
        [this, watcher, run, placeholder, offline = photo->offline()] {
            // Scheduled before the check of the run, so that a watcher whose result is dropped
            // gets freed as well.
            watcher->deleteLater();
            if (run != m_run)
                return;
            // result() may not be read from a cancelled future that holds none, so cancelling
            // counts as a null image.
            const QImage image = watcher->future().isCanceled() ? QImage() : watcher->result();
            if (offline) {
                setImage(image);
                return;
            }
            // A failed decode shows the photo's own cached picture, else nothing: the picture of
            // the photo shown before would stand under this photo's name.
            setImage(image.isNull() ? placeholder : image);
        });
    // An offline photo gets its picture from the pipeline's thumbnail call; its preview file is
    // not opened.
    if (photo->offline()) {
        watcher->setFuture(pipeline.thumbnail(photo));
        return;
    }
    // Copied out on the main thread, so that the worker doesn't read the Photo while it may be
    // changing.
    const QString path = photo->previewURL();
    const bool raw = photo->previewIsRaw();
    const int size = m_screenPx;
    const int turns = photo->rotation();
    watcher->setFuture(QtConcurrent::run(&decodePool(), [path, raw, size, turns] {
        const QImage decoded = ImagePipeline::loadImage(path, raw, size).image;
        // The turn is applied after decoding, in the worker, so that the main thread gets a
        // picture ready to paint.
        return decoded.isNull() ? decoded : rotateCGImage(decoded, turns);
    }));
}

void SecondScreenView::setImage(const QImage &image)
{
    m_image = image;
    update();
    Q_EMIT imageChanged();
}

void SecondScreenView::showVideo(const QString &url)
{
    if (url.isEmpty()) {
        if (m_video) {
            // The player is dismantled and hidden but kept, and the next video uses it again.
            m_video->dismantle();
            m_video->hide();
        }
        return;
    }
    if (!m_video) {
        m_video = new VideoPreview(this);
        // A new child widget lies above its older siblings, so the bar has to be brought back over
        // it.
        m_bar->raise();
    }
    m_video->setGeometry(rect());
    m_video->show();
    m_video->setUrl(url);
}

void SecondScreenView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_measured)
        return;
    // Measured at the first show only; later resizes leave the limit as it is.
    m_measured = true;
    // Takes the long side, since a photo may be turned either way, and the highest pixel ratio of
    // all displays. A view of 1920 × 1080 with a highest ratio of 2 gives 3840. It applies to
    // decodes started from here on.
    m_screenPx = int(std::max(width(), height()) * largestPixelRatio());
}

void SecondScreenView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_video)
        m_video->setGeometry(rect());
    // The bar is placed by the view's size, so it has to be moved with every change of it.
    placeInfoBar();
}

void SecondScreenView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (!m_photo) {
        QFont font = this->font();
        font.setPointSizeF(28);
        font.setWeight(QFont::Light);
        painter.setFont(font);
        painter.setPen(secondaryTextColor());
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Kavlo"));
        return;
    }
    if (!isVideo(*m_photo) && !m_image.isNull()) {
        // Fitted, aspect kept, standing on the bottom edge.
        QSizeF size = m_image.size();
        // Small pictures are enlarged too. In a view of 1920 × 1080, a picture of 6000 × 4000
        // becomes 1620 × 1080 with 150 free on each side; one of 3000 × 1000 becomes 1920 × 640
        // and starts at y = 440.
        size.scale(this->size(), Qt::KeepAspectRatio);
        const QRectF target(
            (width() - size.width()) / 2, height() - size.height(), size.width(), size.height());
        painter.drawImage(target, m_image);
    }
}
