/*
 * Turns pointer reports into the point being magnified and fetches the image to magnify. hover()
 * records a photo and a fraction, begin() copies them as the start of the press, drag() measures
 * from that start, and close() drops it. The image is either already held by the loader or arrives
 * later through a future watcher.
 */
#include "model/LoupeState.h"

#include "marks/FileKinds.h"
#include "model/Photo.h"

#include <QFutureWatcher>

#include <algorithm>
#include <cmath>

namespace {

// Into 0...1; not a number gives 0.
double clamp01(double value)
{
    // std::clamp would hand NaN back, since both of its comparisons are false for it.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

LoupeState &LoupeState::shared()
{
    // Kept for the life of the process: views and the mouse watch hold no reference to it.
    static LoupeState *instance = new LoupeState;
    return *instance;
}

LoupeState::LoupeState(QObject *parent)
    : QObject(parent)
{ }

LoupeState::~LoupeState() = default;

void LoupeState::hover(const std::shared_ptr<Photo> &photo, QPointF point, QSizeF size)
{
    // Negated comparisons also turn away a size that is not a number; the divisions below need a
    // positive one.
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    m_hoverPhoto = photo;
    m_hoverSize = size;
    m_hoverFraction
        = QPointF(clamp01(point.x() / size.width()), clamp01(point.y() / size.height()));
}

void LoupeState::leave(const Photo *photo)
{
    // If another cell has reported before this one is left, its photo stays hovered.
    if (photo && m_hoverPhoto.get() == photo)
        m_hoverPhoto.reset();
}

bool LoupeState::begin(const LoupeEvent &event)
{
    // 1, 2.
    if (!m_hoverPhoto)
        return false;
    if (FileKinds::videoExtensions().contains(FileKinds::lowerExtension(m_hoverPhoto->url())))
        return false;
    // 3 to 6.
    const std::shared_ptr<Photo> photo = m_hoverPhoto;
    m_start = Start { event.windowPoint, m_hoverFraction, m_hoverSize };
    setFraction(m_hoverFraction);
    setLocation(event.contentPoint);
    setPhoto(photo);
    // 7, 8.
    LoupeImages *const images = pipeline();
    // A null image also clears the previous photo's, so that one does not stay up while the new
    // one loads.
    setImage(images ? images->loadedFull(*photo) : QImage());
    if (m_image.isNull())
        loadImage(photo);
    return true;
}

void LoupeState::drag(const LoupeEvent &event)
{
    if (!m_start)
        return;
    // Window coordinates grow downwards like the fractions, so both axes add.
    const Start &start = *m_start;
    // Measured from the press, not from the last event: with a cell 200 wide and a press at 0.5,
    // 50 to the right gives 0.75, and 150 gives 1.25, held at 1.
    const double dx = (event.windowPoint.x() - start.point.x()) / start.size.width();
    const double dy = (event.windowPoint.y() - start.point.y()) / start.size.height();
    setFraction(QPointF(clamp01(start.fraction.x() + dx), clamp01(start.fraction.y() + dy)));
    setLocation(event.contentPoint);
}

void LoupeState::close()
{
    // Later drags now do nothing, and clearing the photo makes a load still under way drop its
    // result.
    m_start.reset();
    setPhoto(nullptr);
    if (!m_image.isNull())
        setImage(QImage());
}

namespace {

LoupeImages &(*sharedImages)() = nullptr;

} // namespace

void LoupeState::setPipeline(LoupeImages *pipeline)
{
    m_pipeline = pipeline;
}

void LoupeState::setSharedImages(LoupeImages &(*images)())
{
    sharedImages = images;
}

LoupeImages *LoupeState::pipeline() const
{
    if (m_pipeline)
        return m_pipeline;
    return sharedImages ? &sharedImages() : nullptr;
}

void LoupeState::loadImage(const std::shared_ptr<Photo> &photo)
{
    LoupeImages *const images = pipeline();
    if (!images)
        return;
    // Read once, so the handler knows which of the two images was asked for.
    const bool offline = photo->offline();
    auto *watcher = new QFutureWatcher<QImage>(this);
    const std::weak_ptr<Photo> asked = photo;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, asked, offline] {
        watcher->deleteLater();
        const std::shared_ptr<Photo> photo = asked.lock();
        // Only for the very photo still shown: a late image of another is dropped.
        if (!photo || m_photo != photo)
            return;
        // A cancelled future finishes without a result, so the count is checked before result() is
        // called.
        QImage image = watcher->future().isValid() && watcher->future().resultCount() > 0
            ? watcher->result()
            : QImage();
        LoupeImages *const now = pipeline();
        if (!offline && !image.isNull() && now)
            image = now->rotatedFull(image, *photo);
        setImage(image);
    });
    // Set after connecting, so that the end of a fast load is not missed.
    watcher->setFuture(offline ? images->thumbnail(photo) : images->full(photo));
}

void LoupeState::setPhoto(const std::shared_ptr<Photo> &photo)
{
    if (m_photo == photo)
        return;
    m_photo = photo;
    Q_EMIT photoChanged();
}

void LoupeState::setFraction(QPointF fraction)
{
    // QPointF's own == is fuzzy and could swallow a tiny move.
    if (m_fraction.x() == fraction.x() && m_fraction.y() == fraction.y())
        return;
    m_fraction = fraction;
    Q_EMIT fractionChanged();
}

void LoupeState::setLocation(QPointF location)
{
    if (m_location.x() == location.x() && m_location.y() == location.y())
        return;
    m_location = location;
    Q_EMIT locationChanged();
}

void LoupeState::setImage(const QImage &image)
{
    if (m_image.isNull() && image.isNull())
        return;
    // Comparing keys avoids comparing pixels.
    if (!m_image.isNull() && !image.isNull() && m_image.cacheKey() == image.cacheKey())
        return;
    m_image = image;
    Q_EMIT imageChanged();
}
