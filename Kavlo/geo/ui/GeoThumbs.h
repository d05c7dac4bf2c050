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
class GeoThumbs : public QObject
{
    Q_OBJECT

public:
    static constexpr int kKept = 600;

    explicit GeoThumbs(QObject *parent = nullptr);

    // The picture when it is at hand; otherwise asks for it and gives none.
    const QImage *image(const std::shared_ptr<Photo> &photo);

Q_SIGNALS:
    void arrived(const QUuid &id);

private:
    QCache<QUuid, QImage> m_images{kKept};
    QSet<QUuid> m_asked;
};
