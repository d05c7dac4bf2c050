#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class Photo;

// The small square picture of a photo at the top of the IPTC window: the thumbnail the image
// pipeline already holds in memory for the photo's preview file, turned by its rotation and
// cropped to fill 46 by 46 with rounded corners and a dark rim; a faint square when the cache
// holds none. It never loads anything; it looks again when the photo's preview file or rotation
// changes.
class IPTCThumb final : public QWidget
{
    Q_OBJECT

public:
    explicit IPTCThumb(std::shared_ptr<Photo> photo, QWidget *parent = nullptr);

    const std::shared_ptr<Photo> &photo() const { return m_photo; }
    // The cached picture as it would be drawn now (turned); null on a cache miss.
    QImage picture() const;

    static constexpr int side = 46;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<Photo> m_photo;
};
