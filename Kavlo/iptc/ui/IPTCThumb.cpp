/*
 * Paints a photo's cached thumbnail as a rounded square. Each paint asks the memory cache anew
 * through picture(), so the widget keeps no image of its own and the two photo signals merely
 * schedule a repaint. A thumbnail that enters the cache without either signal appears at the next
 * repaint.
 */
#include "iptc/ui/IPTCThumb.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/Photo.h"

#include <QPainter>
#include <QPainterPath>

IPTCThumb::IPTCThumb(std::shared_ptr<Photo> photo, QWidget *parent)
    : QWidget(parent)
    , m_photo(std::move(photo))
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_photo.get(), &Photo::previewURLChanged, this, qOverload<>(&QWidget::update));
    connect(m_photo.get(), &Photo::rotationChanged, this, qOverload<>(&QWidget::update));
}

QImage IPTCThumb::picture() const
{
    const std::shared_ptr<ImageBox> box
        = ImagePipeline::shared().thumbCache().peek(ImagePipeline::thumbKey(*m_photo));
    return ImageBox::rotatedImage(box, *m_photo);
}

void IPTCThumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, side, side);
    QPainterPath clip;
    clip.addRoundedRect(box, 7, 7);
    painter.setClipPath(clip);
    const QImage image = picture();
    if (image.isNull()) {
        painter.fillRect(box, QColor::fromRgbF(1, 1, 1, 0.08f));
    } else {
        // Scaled to fill: the shorter side fits, the longer one is cut in the middle.
        const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - size.width() / 2,
            box.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, image);
    }
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide is centred on its path, so drawing the path 1 inside the square puts the rim's
    // outer edge on the widget's edge. The radius drops from 7 to 6 to stay parallel to the clip.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
}
