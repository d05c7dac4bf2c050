#pragma once

#include "ViewsTestSupport.h"

#include "views/preview/PreviewSource.h"

#include <QHash>
#include <QImage>
#include <QPromise>
#include <QStringList>

#include <memory>

// An image loader for the preview's tests: memory caches the test fills, and asynchronous
// answers the test gives (or withholds) one by one, in any order. It records every request.
class FakePreviewSource final : public PreviewSource
{
public:
    QHash<QString, QImage> previewCache;
    // Previews of the cache good enough for the current target.
    QSet<QString> sufficient;
    QHash<QString, QImage> thumbCache;
    // Previews being made (prefetched) for the current target.
    QSet<QString> making;
    QHash<QString, QImage> heldFull;
    QStringList previewAsks;
    QStringList thumbAsks;
    QStringList fullAsks;
    int target = 2560;
    QList<QSizeF> viewports;
    // A held key steps faster than previews are made.
    bool outpaced = false;

    QImage cachedPreview(const Photo &photo) override
    {
        return previewCache.value(photo.previewURL());
    }
    QImage cachedThumbnail(const Photo &photo) override
    {
        return thumbCache.value(photo.previewURL());
    }
    bool hasPreview(const Photo &photo) const override
    {
        return sufficient.contains(photo.previewURL());
    }
    bool isMakingPreview(const Photo &photo) const override
    {
        return making.contains(photo.previewURL());
    }
    bool isOutpaced() const override { return outpaced; }
    QFuture<QImage> thumbnail(const std::shared_ptr<Photo> &photo) override
    {
        thumbAsks << photo->previewURL();
        return pending(m_thumbs, photo->previewURL());
    }
    QFuture<QImage> preview(const std::shared_ptr<Photo> &photo) override
    {
        previewAsks << photo->previewURL();
        if (sufficient.contains(photo->previewURL()))
            return ready(previewCache.value(photo->previewURL()));
        return pending(m_previews, photo->previewURL());
    }
    QImage loadedFull(const Photo &photo) override { return heldFull.value(photo.previewURL()); }
    QFuture<QImage> full(const std::shared_ptr<Photo> &photo) override
    {
        fullAsks << photo->previewURL();
        return pending(m_fulls, photo->previewURL());
    }
    QImage rotatedFull(const QImage &image, const Photo &) override { return image; }
    int previewTarget() const override { return target; }
    void updateViewport(double width, double height) override
    {
        viewports << QSizeF(width, height);
    }

    // Answers the waiting request of that kind for the path; false when none waits.
    bool answerPreview(const QString &path, const QImage &image)
    {
        return answer(m_previews, path, image);
    }
    bool answerThumbnail(const QString &path, const QImage &image)
    {
        return answer(m_thumbs, path, image);
    }
    // Whoever asked for the path's waiting thumbnail has withdrawn (cancelled) the request.
    bool thumbnailWithdrawn(const QString &path) const
    {
        const std::shared_ptr<QPromise<QImage>> promise = m_thumbs.value(path);
        return promise && promise->isCanceled();
    }
    // Whoever asked for the path's waiting preview has withdrawn (cancelled) the request.
    bool previewWithdrawn(const QString &path) const
    {
        const std::shared_ptr<QPromise<QImage>> promise = m_previews.value(path);
        return promise && promise->isCanceled();
    }
    bool answerFull(const QString &path, const QImage &image)
    {
        return answer(m_fulls, path, image);
    }

    static QImage picture(int width, int height, QColor colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

private:
    using Promises = QHash<QString, std::shared_ptr<QPromise<QImage>>>;

    static QFuture<QImage> ready(const QImage &image)
    {
        QPromise<QImage> promise;
        promise.start();
        promise.addResult(image);
        promise.finish();
        return promise.future();
    }
    static QFuture<QImage> pending(Promises &promises, const QString &path)
    {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        promises.insert(path, promise);
        return promise->future();
    }
    static bool answer(Promises &promises, const QString &path, const QImage &image)
    {
        const std::shared_ptr<QPromise<QImage>> promise = promises.take(path);
        if (!promise)
            return false;
        promise->addResult(image);
        promise->finish();
        return true;
    }

    Promises m_previews;
    Promises m_thumbs;
    Promises m_fulls;
};
