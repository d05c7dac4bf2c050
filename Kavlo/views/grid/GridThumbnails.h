#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <memory>

class ImageBox;
class ImagePipeline;
class Photo;

// The pictures of the grid's cells. The grid tells it which photos are in and near view; it asks
// the image pipeline for their thumbnails in that order, withdraws the requests of photos that
// left, and keeps each picture together with the preview file it was made from, so that a photo
// whose preview file changed never shows the old picture and a turned photo shows its picture
// turned at once. While a thumbnail is on its way the cell shows its stand-in (the small picture
// the camera stored in the file) when the pipeline finds one; the thumbnail replaces it as soon
// as it is there, and a stand-in is never shown once the thumbnail is known. It also keeps each
// picture scaled to the size it is drawn at, so that drawing a cell copies pixels instead of
// scaling them; the smooth scaling is done on threads of its own, a quick rough one standing in
// meanwhile. Main thread only; it reads no file.
class GridThumbnails final : public QObject
{
    Q_OBJECT

public:
    explicit GridThumbnails(ImagePipeline &pipeline, QObject *parent = nullptr);
    // Withdraws every request still waiting.
    ~GridThumbnails() override;

    // The picture a cell shows now, turned by the photo's rotation: the pipeline's cached
    // thumbnail of the photo's preview file, else the one kept for the photo when it came from
    // the same file, else the stand-in kept for that file; null when there is none (the
    // placeholder).
    QImage picture(const Photo &photo);
    // `picture` scaled to `pixels` device pixels: smoothly once a worker has made it, roughly
    // until then (pictureChanged() tells when the smooth one is there). Made once per picture
    // and size.
    QPixmap scaled(const Photo &photo, const QImage &picture, QSize pixels, qreal devicePixelRatio);
    // Whether the smooth scaling of the photo's picture to `pixels` is done.
    bool isScaled(const Photo &photo, const QImage &picture, QSize pixels) const;
    // Starts the smooth scaling of `picture` to `pixels` device pixels, without the rough copy,
    // for a cell that is not drawn yet; true when it is done already (then scaled() gives it).
    // pictureChanged() tells when it is done later.
    bool scaleAhead(const Photo &photo, const QImage &picture, QSize pixels);

    // Asks for the thumbnails of `wanted`, first first, that are neither there nor on their way;
    // withdraws the requests of photos not in `wanted`; forgets what is kept for photos not in
    // `keep`. A photo whose thumbnail could not be made is asked again only after it has been
    // out of `wanted`.
    void follow(const QList<std::shared_ptr<Photo>> &wanted, const QSet<QUuid> &keep);

    // Whether there is a picture to show for the photo (a stand-in counts), without turning it.
    bool hasPicture(const Photo &photo) const;
    // Whether the photo's thumbnail itself is there (not only its stand-in).
    bool hasThumbnail(const Photo &photo) const;
    // Whether the pipeline gave no thumbnail for the photo's preview file (an empty, cut short
    // or undecodable file) and nothing else is there to show: no picture will come while the
    // photo stays wanted.
    bool hasFailed(const Photo &photo) const;
    // Requests waiting for the pipeline.
    int pendingCount() const;
    bool isPending(const QUuid &id) const;
    // Photos with something kept (a picture, a request, a failure).
    int keptCount() const { return int(m_entries.size()); }

Q_SIGNALS:
    // A picture arrived for the photo, or it is known that none will.
    void pictureChanged(const QUuid &id);

private:
    struct Entry;

    void request(const std::shared_ptr<Photo> &photo, Entry &entry);
    void finish(const QUuid &id, quint64 request, const QImage &result);
    void requestStandIn(const std::shared_ptr<Photo> &photo, Entry &entry);
    void finishStandIn(const QUuid &id, quint64 request, const QImage &result);
    void scaleInBackground(const QUuid &id, Entry &entry, const QImage &picture, QSize pixels);
    // The photo's entry, made when there is none.
    Entry &entryOf(const Photo &photo);
    // The picture itself when it has the size already; else the smooth scaling is started unless
    // it is on its way. True when the smooth picture is there.
    bool scaleSmoothly(const QUuid &id, Entry &entry, const QImage &picture, QSize pixels);

    ImagePipeline &m_pipeline;
    QHash<QUuid, std::shared_ptr<Entry>> m_entries;
    quint64 m_requests = 0;
    // The smooth scalings.
    QThreadPool m_scalers;
};
