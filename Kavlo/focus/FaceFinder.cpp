/*
 * Finds where the faces of a photo are, as points and heights in fractions of the image, and
 * remembers the answer per file and rotation. A request is served from the stored answers, else
 * from a preview already in memory, else from one loaded first; the last two meet in findIn, which
 * detects in the background and stores the list. The callback may therefore run before faces
 * returns or some time after it.
 */
#include "focus/FaceFinder.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"
#include "platform/vision/FaceAcceptance.h"
#include "platform/vision/FaceDetector.h"

#include <QFutureWatcher>
#include <QPointer>

#include <algorithm>

FaceFinder::Previews FaceFinder::Previews::of(ImagePipeline &pipeline)
{
    // Both functions hold the pipeline by reference, so it must outlive them.
    return {
        [&pipeline](const Photo &photo) {
            return ImageBox::rotatedImage(
                pipeline.previewCache().object(photo.previewURL()), photo);
        },
        [&pipeline](const std::shared_ptr<Photo> &photo) {
            return pipeline.preview(photo, QueuePriority::veryHigh);
        },
    };
}

FaceFinder &FaceFinder::shared()
{
    static FaceFinder finder(Previews::of(ImagePipeline::shared()));
    return finder;
}

FaceFinder::FaceFinder(Previews previews, QObject *parent)
    : QObject(parent)
    , m_previews(std::move(previews))
{ }

FaceFinder::~FaceFinder() = default;

QString FaceFinder::key(const Photo &photo)
{
    // The positions depend on the rotation, so a turned photo needs its own entry: "a.jpg" turned
    // once is "a.jpg#1".
    return photo.previewURL() + QLatin1Char('#') + QString::number(photo.rotation());
}

void FaceFinder::faces(const std::shared_ptr<Photo> &photo, QObject *context, Done done)
{
    if (!photo)
        return;
    const QString cacheKey = key(*photo);
    // Becomes null when the context is destroyed. A context that is null from the start means the
    // callback is never called, though the faces are still found and stored.
    const QPointer<QObject> guard(context);
    if (const auto found = m_cache.constFind(cacheKey); found != m_cache.constEnd()) {
        if (guard)
            done(*found);
        return;
    }
    if (const QImage cached = m_previews.cached(*photo); !cached.isNull()) {
        findIn(cached, cacheKey, context, std::move(done));
        return;
    }
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, cacheKey, guard, done = std::move(done)]() mutable {
            watcher->deleteLater();
            // A cancelled future finishes without a result, so one is read only if it is there.
            const QImage image
                = watcher->future().isResultReadyAt(0) ? watcher->result() : QImage();
            // A failed load answers with an empty list but stores nothing, so the next request
            // tries again.
            if (image.isNull()) {
                if (guard)
                    done({});
                return;
            }
            findIn(image, cacheKey, guard, std::move(done));
        });
    // Set after connecting, so that the finished signal of a quick load is not missed.
    watcher->setFuture(m_previews.load(photo));
}

void FaceFinder::findIn(const QImage &image, const QString &cacheKey, QObject *context, Done done)
{
    const QPointer<QObject> guard(context);
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(), [image] { return detect(image); },
        [this, cacheKey, guard, done = std::move(done)](const QList<FaceSpot> &found) {
            // The whole cache is dropped once it has grown past the limit; no order of use is
            // kept.
            if (m_cache.size() > cacheLimit)
                m_cache.clear();
            m_cache.insert(cacheKey, found);
            if (guard)
                done(found);
        });
}

QList<FaceSpot> FaceFinder::detect(const QImage &image)
{
    if (image.isNull())
        return {};
    const QList<DetectedFace> detected = FaceAcceptance::findFaces(*FaceDetector::shared(), image);
    const double width = image.width();
    const double height = image.height();
    const auto area = [&](const DetectedFace &face) {
        return (face.rect.width() / width) * (face.rect.height() / height);
    };
    double largest = 0;
    // Taken over all detections, so even a face later dropped for low confidence raises the bar
    // for the others.
    for (const DetectedFace &face : detected)
        largest = std::max(largest, area(face));
    QList<DetectedFace> kept;
    for (const DetectedFace &face : detected) {
        if (area(face) >= smallestArea && area(face) >= smallestShare * largest
            && face.confidence >= smallestConfidence)
            kept.append(face);
    }
    // Sorted by size first so that the cut keeps the largest faces, then from left to right for
    // the caller.
    std::stable_sort(kept.begin(), kept.end(),
        [&](const DetectedFace &a, const DetectedFace &b) { return area(a) > area(b); });
    if (kept.size() > mostFaces)
        kept.resize(mostFaces);
    std::stable_sort(kept.begin(), kept.end(), [](const DetectedFace &a, const DetectedFace &b) {
        return a.rect.center().x() < b.rect.center().x();
    });
    QList<FaceSpot> spots;
    for (const DetectedFace &face : std::as_const(kept)) {
        spots.append({ QPointF(face.rect.center().x() / width,
                           (face.rect.top() + eyeLine * face.rect.height()) / height),
            face.rect.height() / height });
    }
    return spots;
}
