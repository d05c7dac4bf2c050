#pragma once

#include "views/preview/PreviewLoader.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

class AppState;
class ElidedLabel;
class InfoBar;
class LabelCircle;
class Photo;
class PreviewSource;
class QLabel;
class VideoPreview;
class ZoomImageView;

// The large view of the current photo: a banner when the photo's disk is not connected, the
// photo in the image view (or the player, for a video) and the info bar under it, the label
// circle beside the image when there is room, and the photo's context menu. It shows at every
// moment the best image of the photo already in memory (the full image loaded for the zoom, the
// preview, a preview of another size from the loader's cache, the placeholder thumbnail, the
// cached thumbnail) while its loader fetches what is missing. It tells the loader the size of
// its image area in device pixels. The view changes nothing; keys go to the state's handler.
class PreviewView final : public QWidget
{
    Q_OBJECT

public:
    using Loaded = PreviewLoaded;

    struct Displayed
    {
        QImage image;
        // A preview (of any size), not a stand-in thumbnail.
        bool isPreview = false;
    };

    // On the application's image loader.
    explicit PreviewView(AppState &state, QWidget *parent = nullptr);
    PreviewView(AppState &state, PreviewSource &source, QWidget *parent = nullptr);
    ~PreviewView() override;

    // Whether a loaded value belongs to the photo: made from its preview file in its rotation.
    static bool matches(const std::optional<Loaded> &value, const Photo *photo);
    // The best image of the photo in memory now.
    Displayed displayedImage(const Photo *photo) const;
    // The full image loaded for the photo, if it belongs to it.
    QImage fullImage(const Photo *photo) const;
    // The size in pixels of the whole photo as the image view treats it: the full image's, else
    // the displayed image's scaled up so that its long side is the metadata's long side.
    static QSize logicalSize(const Photo *photo, const QImage &displayed, const QImage &full);
    // The zoom asks for more than 105 % of the displayed image's pixels.
    static bool needsFull(const Photo *photo, const QImage &displayed, const QImage &full,
        const std::optional<double> &zoom);
    // The centre of the label circle in an image area of `area` points, or nothing when the
    // free band left of the image is narrower than the circle and 24 points.
    static std::optional<QPointF> labelCirclePlacement(QSizeF area, QSize logicalSize,
        const std::optional<double> &zoom, double scale, double circleSize);
    // The screen's device pixels per point, 2 without a screen.
    static double backingScale();
    // Tells the loader the image area's size (in points) in device pixels.
    void reportViewport(QSizeF size);

    PreviewLoader &loader() const { return *m_loader; }
    ZoomImageView *zoomView() const { return m_zoom; }
    // The player, while the current photo is a video.
    VideoPreview *videoPreview() const { return m_video; }
    // The info bar, while it is shown.
    InfoBar *infoBar() const;
    // The label circle, while it is shown.
    LabelCircle *labelCircle() const;
    // The banner's text, empty while it is hidden; shortened to its room as drawn.
    QString bannerText() const;
    QString bannerShown() const;
    // The line shown in place of a photo that cannot be shown, empty while it is hidden.
    QString failureText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void body();
    void followPhoto(const std::shared_ptr<Photo> &photo);
    void placeLabelCircle(const Photo *photo, QSize logical);
    bool setting(const QString &key, bool fallback) const;

    AppState &m_state;
    PreviewSource &m_source;
    PreviewLoader *m_loader = nullptr;
    QWidget *m_banner = nullptr;
    ElidedLabel *m_bannerText = nullptr;
    QWidget *m_area = nullptr;
    ZoomImageView *m_zoom = nullptr;
    VideoPreview *m_video = nullptr;
    LabelCircle *m_circle = nullptr;
    QLabel *m_failure = nullptr;
    InfoBar *m_info = nullptr;

    std::shared_ptr<Photo> m_followed;
    QList<QMetaObject::Connection> m_photoConnections;
    QSize m_logical;
    bool m_refreshing = false;
    bool m_again = false;
    // A change came while the zoom view told the state of its zooms.
    bool m_afterReports = false;
};
