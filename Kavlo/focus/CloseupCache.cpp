/*
 * Makes close-ups of the faces in a photo and keeps them in memory for reuse. A request is
 * answered at once from the store when it can be; otherwise a background task runs the maker, and
 * its result is stored before the caller hears of it. Prefetching takes the same path with an
 * empty callback, just to fill the store.
 */
#include "focus/CloseupCache.h"

#include "imaging/ImagePipeline.h"
#include "imaging/QuarterTurn.h"
#include "marks/FileKinds.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"

#include <QPointer>

CloseupCache &CloseupCache::shared()
{
    static CloseupCache cache;
    return cache;
}

CloseupCache::CloseupCache(Maker maker, QObject *parent)
    : QObject(parent)
    , m_maker(std::move(maker))
{ }

CloseupCache::~CloseupCache() = default;

// The rotation is part of the key, so turning a photo leads to a new entry: rotation 90 ends the
// key in "#90".
QString CloseupCache::key(const Photo &photo)
{
    return photo.previewURL() + QLatin1Char('#') + QString::number(photo.rotation());
}

// An empty list means the close-ups were made and none came out; nullopt means nothing is stored.
std::optional<QList<FaceCloseup>> CloseupCache::cached(const Photo &photo) const
{
    const auto found = m_store.constFind(key(photo));
    if (found == m_store.constEnd())
        return std::nullopt;
    return *found;
}

void CloseupCache::closeups(const std::shared_ptr<Photo> &photo, QObject *context, Done done)
{
    if (!photo)
        return;
    const QString photoKey = key(*photo);
    const QPointer<QObject> guard(context);
    if (const auto found = m_store.constFind(photoKey); found != m_store.constEnd()) {
        if (guard)
            done(*found);
        return;
    }
    m_running.insert(photoKey);
    const QString url = photo->previewURL();
    const bool raw = photo->previewIsRaw();
    const int rotation = photo->rotation();
    // The task gets copies of the maker and the photo's values, so it never reads the Photo while
    // working.
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [maker = m_maker, url, raw, rotation] { return maker(url, raw, rotation); },
        [this, photoKey, guard, done = std::move(done)](const QList<FaceCloseup> &made) {
            m_running.remove(photoKey);
            insert(photoKey, made);
            // If the context is gone the callback is skipped, but the result stays stored.
            if (guard)
                done(made);
        });
}

void CloseupCache::prefetch(const std::shared_ptr<Photo> &photo)
{
    if (!photo || photo->offline()
        || FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url())))
        return;
    const QString photoKey = key(*photo);
    if (m_store.contains(photoKey) || m_running.contains(photoKey))
        return;
    closeups(photo, this, [](const QList<FaceCloseup> &) {});
}

void CloseupCache::insert(const QString &photoKey, const QList<FaceCloseup> &closeups)
{
    // A key enters the order once, even when stored again, so the oldest first insertion is
    // dropped first; reading doesn't renew an entry.
    if (!m_store.contains(photoKey))
        m_order.append(photoKey);
    m_store.insert(photoKey, closeups);
    while (m_order.size() > capacity)
        m_store.remove(m_order.takeFirst());
}

QList<FaceCloseup> CloseupCache::makeCloseups(const QString &previewURL, bool raw, int rotation)
{
    const QImage upright = ImagePipeline::loadImage(previewURL, raw, imagePixels).image;
    if (upright.isNull())
        return {};
    const QImage turned = rotateCGImage(upright, rotation);
    // Reloads at another size must be turned too, to match the first image's orientation.
    const Sharpness::Loader reload = [previewURL, raw, rotation](int size) {
        const QImage again = ImagePipeline::loadImage(previewURL, raw, size).image;
        return again.isNull() ? again : rotateCGImage(again, rotation);
    };
    return Sharpness::faceCloseups(turned, mostFaces, reload);
}
