/*
 * Decodes encoded pictures and paints them cropped into a rounded square, or a symbol when there
 * is no picture. The static paint does the drawing both for this widget and for callers with a
 * painter of their own, such as FaceGrid, and leaves the painter's state as it found it. Decoded
 * pictures go into one cache shared by all callers; it has no lock, so decoding must stay on one
 * thread.
 */
#include "people/ui/FaceThumb.h"

#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Decoded pictures by their encoded bytes, at most 48 MB of pixels; a failed decode is kept too
// (as a null image) so that it is not tried at every paint.
QCache<QByteArray, QImage> &pictureCache()
{
    static QCache<QByteArray, QImage> cache(48 * 1024 * 1024);
    return cache;
}

} // namespace

FaceThumb::FaceThumb(const QByteArray &data, int size, const QString &fallback, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_size(size)
    , m_fallback(fallback)
{
    setFixedSize(size, size);
}

void FaceThumb::setData(const QByteArray &data)
{
    if (data == m_data)
        return;
    m_data = data;
    update();
}

QSize FaceThumb::sizeHint() const
{
    return { m_size, m_size };
}

qreal FaceThumb::cornerRadius(qreal size)
{
    // A side of 40 gives a radius of 20, a full circle.
    return size <= 40 ? size / 2 : 10;
}

QImage FaceThumb::decoded(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    QCache<QByteArray, QImage> &cache = pictureCache();
    if (const QImage *image = cache.object(data))
        return *image;
    QImage image = QImage::fromData(data);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null image has no bytes; a cost of 1 makes failed decodes count towards the limit too.
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes());
    // The cache owns its copy and may delete it at any insertion, even this one if it is too
    // large, so callers get an image by value and not a pointer.
    cache.insert(data, new QImage(image), cost);
    return image;
}

void FaceThumb::paint(
    QPainter &painter, const QRectF &rect, const QByteArray &data, const QString &fallback)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal radius = cornerRadius(rect.width());
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.setClipPath(clip);
    const QImage picture = decoded(data);
    if (!picture.isNull()) {
        // Fill: the picture's shorter side spans the square, the rest is cut off.
        const qreal scale
            = std::max(rect.width() / picture.width(), rect.height() / picture.height());
        // A 200 x 100 picture in a square of 78 is scaled by 0.78 to 156 x 78; centred, it loses
        // 39 points on either side to the clip.
        const QSizeF drawn(picture.width() * scale, picture.height() * scale);
        const QRectF target(rect.center().x() - drawn.width() / 2,
            rect.center().y() - drawn.height() / 2, drawn.width(), drawn.height());
        painter.drawImage(target, picture);
    } else {
        const qreal inset = 0.12 * rect.width();
        const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const int px = std::max(1, int(std::lround(inner.width())));
        // The source rectangle is in the pixmap's own pixels: a side of 78 leaves 59 points for
        // the symbol, 118 pixels at a ratio of 2.
        painter.drawPixmap(inner, Symbol::pixmap(fallback, secondaryTextColor(), px, ratio),
            QRectF(0, 0, px * ratio, px * ratio));
    }
    painter.restore();
}

void FaceThumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF square((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    paint(painter, square, m_data, m_fallback);
}
