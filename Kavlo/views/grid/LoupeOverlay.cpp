/*
 * Draws the magnifier panel over its parent: a crop of the photo at the chosen zoom, or a blurred
 * thumbnail with a spinner until the image is there. The shared LoupeState holds what is shown and
 * where; its signals either refresh visibility and the spinner or simply repaint. Mouse input
 * comes in through an application-wide event filter, since the widget itself lets the mouse
 * through. Size, position and crop are worked out afresh from the state, the preferences and the
 * widget's size whenever they are needed, so the blurred placeholder is the one picture kept
 * between paints.
 */
#include "views/grid/LoupeOverlay.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/CoreState.h"
#include "model/LoupeState.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"
#include "views/common/EqualDigits.h"
#include "views/common/SoftShadow.h"
#include "views/grid/LoupeMonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

const QString kSizeKey = QStringLiteral("loupeSize");
const QString kZoomKey = QStringLiteral("loupeZoom");
constexpr double kMargin = 10;
constexpr double kCorner = 14;
// The blur of the placeholder's thumbnail, in points.
constexpr double kPlaceholderBlur = 2;

QImage cachedThumbnail(const Photo &photo)
{
    return ImageBox::rotatedImage(
        ImagePipeline::shared().thumbCache().peek(ImagePipeline::thumbKey(photo)), photo);
}

// The placeholder's picture: the thumbnail blurred by 2 points when it is drawn `filled` points
// large on a display of `scale` pixels per point.
QImage blurredPlaceholder(const QImage &thumbnail, QSizeF filled, double scale)
{
    if (thumbnail.isNull() || filled.isEmpty())
        return QImage();
    // Blurred at the thumbnail's own resolution (reduced first when it has more pixels than the
    // display shows): blurring it enlarged would come to the same at many times the work.
    const QSize pixels = (filled * scale).toSize();
    // A very small target can round to zero pixels, and scaling to an empty size would give a null
    // image, so the thumbnail is then kept as it is.
    const QImage source = thumbnail.width() > pixels.width() && !pixels.isEmpty()
        ? thumbnail.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : thumbnail;
    // The radius is converted from points to source pixels: a thumbnail 320 pixels wide shown 960
    // points wide is blurred by 2 * 320 / 960 = 0.67 pixels, which is 2 points again once
    // enlarged.
    return gaussianBlurred(source, kPlaceholderBlur * source.width() / filled.width());
}

// A soft shadow under a rounded rectangle: black at 0.55, radius 18, 8 points down.
void drawShadow(QPainter &painter, const QRectF &panel)
{
    constexpr int steps = 9;
    constexpr double radius = 18;
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base = panel.translated(0, 8);
    // Goes from the largest and faintest box to the smallest and darkest. The boxes overlap, so
    // their alphas build up towards the middle and the edge fades. Box i reaches i points beyond
    // the base, from 9 down to 1.
    for (int i = steps; i >= 1; --i) {
        const double grow = radius * i / steps;
        const double alpha = 0.55 / steps * (1.0 - double(i - 1) / steps) * 1.6;
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(std::min(alpha, 1.0))));
        const QRectF box = base.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2);
        painter.drawRoundedRect(box, kCorner + grow / 2, kCorner + grow / 2);
    }
    painter.restore();
}

} // namespace

LoupeOverlay::LoupeOverlay(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_loupe(LoupeState::shared())
{
    setObjectName(QStringLiteral("LoupeOverlay"));
    // The overlay lies over the grid while a button is held, so it must not become the target of
    // mouse events itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();

    m_monitor = new LoupeMonitor(m_state, this, this);
    // A filter on the application sees events before the receiving object does, which lets the
    // monitor use up a press before a thumbnail gets it.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(m_monitor);

    m_spin = new QTimer(this);
    m_spin->setInterval(50);
    // 30 degrees every 50 ms is a full turn in 600 ms. The spinner lies inside the panel, so the
    // rest of the overlay needs no repaint.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        update(panelRect());
    });

    connect(&m_loupe, &LoupeState::photoChanged, this, &LoupeOverlay::refresh);
    connect(&m_loupe, &LoupeState::imageChanged, this, &LoupeOverlay::refresh);
    // Repaints the whole widget, because a move must also clear the panel's old place and the
    // shadow, which reaches outside the panel's rectangle.
    connect(&m_loupe, &LoupeState::fractionChanged, this, qOverload<>(&QWidget::update));
    connect(&m_loupe, &LoupeState::locationChanged, this, qOverload<>(&QWidget::update));
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kSizeKey || key == kZoomKey)
            update();
    });
    // LoupeState is shared and may already hold a photo, so the first state is taken up without
    // waiting for a signal.
    refresh();
}

LoupeOverlay::~LoupeOverlay()
{
    // The monitor is a child and is deleted later, by the base class destructor; taking the filter
    // off first keeps events from reaching it during the teardown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_monitor);
}

int LoupeOverlay::longSide(qint64 sizeChoice)
{
    static const int sides[] = { 640, 960, 1280 };
    // The choice comes from stored preferences and is used as an index, so it is clamped: -3 gives
    // 640 and 7 gives 1280.
    return sides[std::clamp<qint64>(sizeChoice, 0, 2)];
}

qint64 LoupeOverlay::sizeChoice(const Preferences &preferences)
{
    return preferences.integer(kSizeKey).value_or(1);
}

double LoupeOverlay::zoom(const Preferences &preferences)
{
    const double zoom = preferences.doubleValue(kZoomKey).value_or(100);
    // The panel divides by it: a stored zero or a value that is not a number counts as 100.
    return std::isfinite(zoom) && zoom > 0 ? zoom : 100;
}

QSize LoupeOverlay::loupeFrame(qint64 sizeChoice, std::optional<double> ratio, QSizeF available)
{
    const double side = longSide(sizeChoice);
    double width = side;
    double height = side / 1.5;
    // Ratios between 1:2 and 2:1 keep the photo's shape, with the long side at full length; more
    // extreme ones stop at those limits. For a side of 960, ratio 1.5 gives 960 x 640, 3 gives 960
    // x 480 and 0.3 gives 480 x 960. An unknown or unusable ratio leaves the 3:2 default.
    if (ratio && std::isfinite(*ratio) && *ratio > 0) {
        const double r = *ratio;
        if (r <= 0.5) {
            width = side * 0.5;
            height = side;
        } else if (r > 2) {
            width = side;
            height = side / 2;
        } else if (r >= 1) {
            width = side;
            height = side / r;
        } else {
            width = side * r;
            height = side;
        }
    }
    // Shrinks both sides alike to keep the margins free, and never enlarges: 960 x 640 in 800 x
    // 600 gets min(1, 780 / 960, 580 / 640) = 0.8125, so 780 x 520.
    const double scale = std::min({ 1.0, (available.width() - 2 * kMargin) / width,
        (available.height() - 2 * kMargin) / height });
    // In a space narrower or lower than both margins the scale turns negative; the frame then
    // becomes empty and paintEvent draws nothing.
    const double shown = std::max(scale, 0.0);
    return QSize(int(std::round(width * shown)), int(std::round(height * shown)));
}

std::optional<double> LoupeOverlay::aspectRatio(const QImage &image, const Photo &photo)
{
    // Takes the first source that has a usable height: the loaded image, then the cached
    // thumbnail, then the photo's own size. The panel can so have its shape before the image
    // arrives.
    if (!image.isNull() && image.height() > 0)
        return double(image.width()) / image.height();
    const QImage thumbnail = cachedThumbnail(photo);
    if (!thumbnail.isNull() && thumbnail.height() > 0)
        return double(thumbnail.width()) / thumbnail.height();
    if (const std::optional<QSize> size = photo.orientedSize(); size && size->height() > 0)
        return double(size->width()) / size->height();
    return std::nullopt;
}

QRect LoupeOverlay::cropRect(QSize image, QSizeF panel, QPointF fraction, double zoom, double scale)
{
    // Image pixels per point of the panel. On a display of scale 2, 100 % gives 2, so a 960 x 640
    // panel shows 1920 x 1280 pixels; 200 % gives 1 and shows 960 x 640. The zoom must be above
    // zero, which zoom() sees to.
    const double perPoint = scale / (zoom / 100);
    const double width = std::min(double(image.width()), panel.width() * perPoint);
    const double height = std::min(double(image.height()), panel.height() * perPoint);
    double cx = fraction.x() * image.width();
    double cy = fraction.y() * image.height();
    // Moves the centre inwards so the crop stays within the image: 1920 pixels out of 6000 keep cx
    // between 960 and 5040. The width was capped at the image's above, so the lower bound cannot
    // pass the upper one.
    cx = std::min(image.width() - width / 2, std::max(cx, width / 2));
    cy = std::min(image.height() - height / 2, std::max(cy, height / 2));
    // The smallest rectangle of whole pixels that holds the crop.
    const double left = std::floor(cx - width / 2);
    const double top = std::floor(cy - height / 2);
    const double right = std::ceil(cx + width / 2);
    const double bottom = std::ceil(cy + height / 2);
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

QPointF LoupeOverlay::panelCentre(QSizeF panel, QPointF location, QSizeF available)
{
    // The panel follows the location until it would enter the margin: 960 wide in 1200, its centre
    // stays between 490 and 710. loupeFrame has already made the panel fit between the margins,
    // apart from rounding.
    const double x = std::min(available.width() - panel.width() / 2 - kMargin,
        std::max(location.x(), panel.width() / 2 + kMargin));
    const double y = std::min(available.height() - panel.height() / 2 - kMargin,
        std::max(location.y(), panel.height() / 2 + kMargin));
    return QPointF(x, y);
}

double LoupeOverlay::displayScale() const
{
    // The window's own ratio comes first, as displays can differ. There is no window handle until
    // the native window has been created.
    if (const QWindow *window = this->window()->windowHandle())
        return window->devicePixelRatio();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 2;
}

QRect LoupeOverlay::panelRect() const
{
    const std::shared_ptr<Photo> &photo = m_loupe.photo();
    if (!photo)
        return QRect();
    // The timer's partial update and paintEvent both take the panel from here, so the area
    // repainted matches the one drawn.
    const QSize panel = loupeFrame(
        sizeChoice(m_state.preferences()), aspectRatio(m_loupe.image(), *photo), QSizeF(size()));
    const QPointF centre = panelCentre(QSizeF(panel), m_loupe.location(), QSizeF(size()));
    return QRect(int(std::round(centre.x() - panel.width() / 2.0)),
        int(std::round(centre.y() - panel.height() / 2.0)), panel.width(), panel.height());
}

QSize LoupeOverlay::sizeHint() const
{
    return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void LoupeOverlay::refresh()
{
    const bool open = m_loupe.photo() != nullptr;
    if (open) {
        // The widget's own size serves as the room available to the panel, so it has to cover the
        // parent.
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        raise();
    }
    setVisible(open);
    if (open && m_loupe.image().isNull())
        m_spin->start();
    else
        m_spin->stop();
    update();
}

const QImage &LoupeOverlay::placeholder(const QImage &thumbnail, QSizeF filled)
{
    const double scale = displayScale();
    // The spinner repaints the panel 20 times a second, and the blur would otherwise run each
    // time. The result depends on the thumbnail's data, the filled size and the display scale, so
    // a change in one of them makes it anew.
    if (m_placeholderKey != thumbnail.cacheKey() || m_placeholderSize != filled
        || m_placeholderScale != scale) {
        m_placeholder = blurredPlaceholder(thumbnail, filled, scale);
        m_placeholderKey = thumbnail.cacheKey();
        m_placeholderSize = filled;
        m_placeholderScale = scale;
    }
    return m_placeholder;
}

void LoupeOverlay::paintEvent(QPaintEvent *)
{
    // A copy of the pointer, which keeps the photo alive until the paint is done.
    const std::shared_ptr<Photo> photo = m_loupe.photo();
    if (!photo)
        return;
    const QRectF panel(panelRect());
    if (panel.isEmpty())
        return;
    const double zoom = LoupeOverlay::zoom(m_state.preferences());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawShadow(painter, panel);

    QPainterPath clip;
    clip.addRoundedRect(panel, kCorner, kCorner);
    // The rounded clip and the smoothing hint are for the picture alone; the restore below removes
    // them before the border and the badge are drawn.
    painter.save();
    painter.setClipPath(clip);
    const QImage &image = m_loupe.image();
    const QRect crop = image.isNull()
        ? QRect()
        : cropRect(image.size(), panel.size(), m_loupe.fraction(), zoom, displayScale());
    if (!image.isNull() && crop.isValid() && !crop.isEmpty()) {
        // Above 100 % image pixels show as sharp squares.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom <= 100);
        painter.drawImage(panel, image, QRectF(crop));
    } else {
        // The black ground also serves when no thumbnail is cached, so the spinner has something
        // to stand out from.
        painter.fillRect(panel, Qt::black);
        const QImage thumbnail = cachedThumbnail(*photo);
        if (!thumbnail.isNull()) {
            // Filling the panel, the overflow cut, blurred.
            const QSizeF filled
                = QSizeF(thumbnail.size()).scaled(panel.size(), Qt::KeepAspectRatioByExpanding);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(
                QRectF(panel.center() - QPointF(filled.width(), filled.height()) / 2, filled),
                placeholder(thumbnail, filled));
        }
        // The spinner while the image loads.
        painter.setPen(QPen(QColor(255, 255, 255, 200), 2.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF spinner(panel.center() - QPointF(10, 10), QSizeF(20, 20));
        // Qt counts arcs in sixteenths of a degree, anticlockwise; the negated start makes the
        // spinner turn clockwise. 270 degrees leave a quarter open.
        painter.drawArc(spinner, -m_spinAngle * 16, 270 * 16);
    }
    painter.restore();

    // The border, inside the panel's edge.
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.85f), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide is centred on its path, so moving the path in by 1 puts the stroke's outer edge
    // on the panel's edge; the corner radius shrinks by the same 1.
    painter.drawRoundedRect(panel.adjusted(1, 1, -1, -1), kCorner - 1, kCorner - 1);

    // The magnification, in the bottom-right corner.
    QFont font = this->font();
    font.setPointSizeF(10.5);
    font.setBold(true);
    font = EqualDigits::font(font);
    painter.setFont(font);
    // The cast drops the fraction: 66.7 is shown as 66 %.
    const QString label = QString::number(qint64(zoom)) + QStringLiteral(" %");
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
    // Sits 8 points from the right and bottom edges, with 6 points beside the text and 2 above and
    // below: text of 40 x 14 gets a badge of 52 x 18.
    const QRectF badge(panel.right() - 8 - text.width() - 12,
        panel.bottom() - 8 - text.height() - 4, text.width() + 12, text.height() + 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, label);
}
