#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>

class Photo;

// The small pictures of the map sheet (pins, strip cells, card, spot rows): a synchronous look
// in the pipeline's memory cache first, else one request to ImagePipeline::thumbnail per photo,
// answered with arrived(). Bounded; owned by the sheet, so answers for a closed sheet are dropped.
// A photo whose request was answered with no picture is not asked for again.
class GeoThumbs : public QObject
{
    Q_OBJECT

public:
    static constexpr int kKept = 600;

    explicit GeoThumbs(QObject *parent = nullptr);

    // The picture when it is at hand; otherwise asks for it and gives none.
    const QImage *image(const std::shared_ptr<Photo> &photo);
    // For a view that keeps its picture when it is given another photo: `shown` becomes the
    // photo's picture once that is at hand, stays as it is while the picture is on its way,
    // and is cleared when the photo has none.
    void follow(const std::shared_ptr<Photo> &photo, QImage &shown);

Q_SIGNALS:
    // A request was answered: image() gives the picture now, or none for good.
    void arrived(const QUuid &id);

private:
    QCache<QUuid, QImage> m_images { kKept };
    QSet<QUuid> m_waiting;
    QSet<QUuid> m_missing;
};
