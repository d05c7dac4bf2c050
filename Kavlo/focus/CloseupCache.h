#pragma once

#include "focus/FaceCloseup.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Photo;

// The face close-ups of the last 40 photos asked for, made in the background from a large decode
// of each photo turned as it is shown, and those of the next photo made ahead. Main thread only;
// nothing is written to disk and a computation is never cancelled.
class CloseupCache final : public QObject
{
    Q_OBJECT

public:
    // Makes the close-ups of a preview file decoded upright and turned by `rotation` quarter
    // turns; runs on a background thread.
    using Maker
        = std::function<QList<FaceCloseup>(const QString &previewURL, bool raw, int rotation)>;

    static constexpr int capacity = 40;
    static constexpr int imagePixels = 4200;
    static constexpr int mostFaces = 8;

    // The application's cache, made on first use.
    static CloseupCache &shared();

    explicit CloseupCache(Maker maker = &makeCloseups, QObject *parent = nullptr);
    ~CloseupCache() override;

    // The key of a photo: its preview file, "#", its quarter turns.
    static QString key(const Photo &photo);
    // The close-ups stored for the photo; none when they are not.
    std::optional<QList<FaceCloseup>> cached(const Photo &photo) const;

    using Done = std::function<void(const QList<FaceCloseup> &closeups)>;
    // The photo's close-ups, from the cache or made in the background and then stored, handed to
    // `done` on the main thread (at once when stored); nothing is called when `context` is gone
    // by then, but the list is stored all the same.
    void closeups(const std::shared_ptr<Photo> &photo, QObject *context, Done done);
    // Starts making the photo's close-ups unless there is no photo, it is a video, offline, stored
    // or being made.
    void prefetch(const std::shared_ptr<Photo> &photo);
    // Stores a list under a key and drops the keys stored first beyond `capacity`; a key stored
    // again keeps its place.
    void insert(const QString &key, const QList<FaceCloseup> &closeups);

    const QStringList &order() const { return m_order; }
    const QSet<QString> &running() const { return m_running; }

    // The standard maker: ImagePipeline::loadImage at imagePixels, turned, and
    // Sharpness::faceCloseups of at most mostFaces faces, with a loader that decodes the file
    // again at the size asked, turned the same way.
    static QList<FaceCloseup> makeCloseups(const QString &previewURL, bool raw, int rotation);

private:
    Maker m_maker;
    QHash<QString, QList<FaceCloseup>> m_store;
    QStringList m_order;
    QSet<QString> m_running;
};
