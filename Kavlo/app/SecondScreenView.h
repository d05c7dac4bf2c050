#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CoreState;
class Photo;
class VideoPreview;

// The content of the second-screen window: the current photo as large as the window allows, on
// black, with a bar at the bottom giving its colour label, name, stars and position; "Kavlo"
// alone when there is no current photo; the large preview's video player for a video, the bar
// over it.
//
// The photo is decoded off the main thread at the window's own pixel size. Meanwhile the
// memory caches' copy of the photo shows at once when there is one (else the picture before
// stays until the decode ends). A decode that fails leaves that copy, or no picture: never the
// previous photo under the new one's name. A result for a photo the user has already left is
// dropped.
class SecondScreenView final : public QWidget
{
    Q_OBJECT

public:
    explicit SecondScreenView(CoreState &state, QWidget *parent = nullptr);
    ~SecondScreenView() override;

    // The picture on display; null when none.
    const QImage &image() const { return m_image; }
    // The long side at which photos are decoded: 3000 until the view has been shown.
    int screenPx() const { return m_screenPx; }
    // Whether the current photo is a video, shown by the player.
    bool showsVideo() const;
    // The video player; null until a video has been current.
    VideoPreview *video() const { return m_video; }
    // The bar at the bottom; hidden without a current photo.
    QWidget *infoBar() const { return m_bar; }
    // The texts of the bar: the name, the stars, the position ("5 / 120"); empty without a
    // current photo.
    QString nameText() const;
    QString starsText() const;
    QString positionText() const;

Q_SIGNALS:
    // The picture changed (a placeholder, a decoded image or none).
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followCurrent();
    void load();
    void setImage(const QImage &image);
    void showVideo(const QString &url);
    void placeInfoBar();

    QPointer<CoreState> m_state;
    std::shared_ptr<Photo> m_photo;
    QList<QMetaObject::Connection> m_photoConnections;
    QImage m_image;
    int m_screenPx = 3000;
    bool m_measured = false;
    // The photo's preview file and turn the picture was asked for, and the run that asked.
    QString m_key;
    quint64 m_run = 0;
    VideoPreview *m_video = nullptr;
    QWidget *m_bar = nullptr;
};
