#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class AppState;
class Photo;
class PreviewSource;
class QAbstractButton;
class ZoomImageView;

// One compared photo: its zoom view (in the state's compare group, with a zoom of its own), its
// name line at the top left and, on the active pane, a white outline. It shows the photo's
// preview (the cached thumbnail until the preview comes) and, once the zoom shows the photo
// larger than the preview's own pixels, its full image. A pane belongs to a position, not to a
// photo: given another photo it keeps what it shows until the new photo's images arrive, and a
// load whose photo, rotation or need changed meanwhile is dropped. Main thread.
class ComparePane final : public QWidget
{
    Q_OBJECT

public:
    ComparePane(AppState &state, PreviewSource &source, int index, QWidget *parent = nullptr);
    ~ComparePane() override;

    void setPhoto(const std::shared_ptr<Photo> &photo);
    // Forgets the photo and all the pane showed: loads on their way are dropped, the images and
    // the zoom go, and the next photo starts at fit from nothing.
    void discard();
    const std::shared_ptr<Photo> &photo() const { return m_photo; }
    int index() const { return m_index; }
    bool isActive() const;

    // The screen-size image, the full image and the pane's own zoom (none at fit).
    const QImage &image() const { return m_image; }
    const QImage &full() const { return m_full; }
    const std::optional<double> &paneZoom() const { return m_paneZoom; }
    ZoomImageView *zoomView() const { return m_zoom; }
    QString headerName() const;
    // The name as the header draws it (shortened when the pane is narrow) and where the header is.
    QString shownHeaderName() const;
    QRect headerGeometry() const;
    // Where, in the pane, the header stands: its top, and where it must end (the link button
    // stands beyond); no end: the pane's own inset from its right edge.
    void setHeaderPlace(int top, std::optional<int> end);

    // What the zoom view reports: (current, fit) in percent.
    void reportZoom(double current, double fit);

    // The full image is wanted once the zoom shows the photo more than 5 % larger than the
    // screen-size image's pixels (the photo's size from its metadata, else the image's).
    static bool needsFull(
        const Photo &photo, const QImage &image, const std::optional<double> &zoom);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void watchPhoto();
    void startLoads();
    void startFullLoad();
    void refresh();
    // The name line sized to the room the pane leaves it.
    void placeHeader();
    int headerRoom() const;

    AppState &m_state;
    PreviewSource &m_source;
    int m_index = 0;
    std::shared_ptr<Photo> m_photo;
    QImage m_image;
    QImage m_full;
    std::optional<double> m_paneZoom;
    // What the loads were started for; a result is kept only while it still holds.
    QString m_loadKey;
    std::optional<QString> m_fullKey;
    quint64 m_loadSerial = 0;
    quint64 m_fullSerial = 0;
    ZoomImageView *m_zoom = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_outline = nullptr;
    std::optional<int> m_headerEnd;
    QPointer<QObject> m_photoWatch;
};

// The compare mode's area: two to four panes side by side (four in two rows), 3 points apart on
// black, and the link button in the top-right corner. Out of the compare mode its panes hold
// nothing, so that every comparison starts each pane from nothing. Main thread.
class CompareView final : public QWidget
{
    Q_OBJECT

public:
    explicit CompareView(AppState &state, QWidget *parent = nullptr);
    CompareView(AppState &state, PreviewSource &source, QWidget *parent = nullptr);
    ~CompareView() override;

    // The panes' rectangles for `count` photos in an area of `size` points, in reading order.
    static QList<QRectF> paneRects(QSizeF size, int count);

    QList<ComparePane *> panes() const { return m_panes; }
    QAbstractButton *linkButton() const { return m_link; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutPanes();

    AppState &m_state;
    PreviewSource &m_source;
    QList<ComparePane *> m_panes;
    QAbstractButton *m_link = nullptr;
};
