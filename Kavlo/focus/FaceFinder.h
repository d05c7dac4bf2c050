#pragma once

#include "focus/FaceSpot.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ImagePipeline;
class Photo;

// Finds the faces of the photo on screen for face stepping, on its preview turned as it is
// shown, and keeps them in memory by preview file and rotation. Main thread only; the detection
// runs on a background pool.
class FaceFinder final : public QObject
{
    Q_OBJECT

public:
    // Where the finder gets a photo's preview, turned by its rotation: at once from memory
    // (null when none is there), else loaded (a future finished on the main thread, with a null
    // image when there is none).
    struct Previews
    {
        std::function<QImage(const Photo &)> cached;
        std::function<QFuture<QImage>(const std::shared_ptr<Photo> &)> load;

        // The pipeline's preview cache, and its previews asked at the very-high priority.
        static Previews of(ImagePipeline &pipeline);
    };

    // Detection filters and bounds.
    static constexpr double smallestArea = 0.0008; // of the image area
    static constexpr double smallestShare = 0.2; // of the largest face's area
    static constexpr float smallestConfidence = 0.4f;
    static constexpr int mostFaces = 10;
    static constexpr int cacheLimit = 300; // entries kept before emptying
    // The centring point lies this share of the face height below the top of the face box.
    static constexpr double eyeLine = 0.38;

    // The application's finder, on the shared image pipeline; made on first use.
    static FaceFinder &shared();

    explicit FaceFinder(Previews previews, QObject *parent = nullptr);
    ~FaceFinder() override;

    using Done = std::function<void(const QList<FaceSpot> &faces)>;
    // The faces of the photo, left to right (possibly none), handed to `done` on the main
    // thread, at once when they are cached. Nothing is called when `context` is gone by then.
    // A photo whose preview cannot be had gets no faces, and nothing is cached for it.
    void faces(const std::shared_ptr<Photo> &photo, QObject *context, Done done);

    // The faces of an upright image, by the shared face detector: those of the one face search
    // of every face finder (FaceAcceptance::findFaces), then at most mostFaces, the largest, after
    // the filters above, left to right. Any thread.
    static QList<FaceSpot> detect(const QImage &image);

    // The cache key of a photo: its preview file, "#", its quarter turns.
    static QString key(const Photo &photo);
    const QHash<QString, QList<FaceSpot>> &cache() const { return m_cache; }

private:
    void findIn(const QImage &image, const QString &key, QObject *context, Done done);

    Previews m_previews;
    QHash<QString, QList<FaceSpot>> m_cache;
};
