#pragma once

#include "model/FocusTarget.h"
#include "model/ZoomTarget.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class OverlayScrollBar;
class QTimer;
class ZoomNavigator;
class ZoomSyncGroup;

// Shows one image at any magnification. The document is the image's pixel size (its logical
// size, whatever the size of the image handed over) in points: pixels divided by the window's
// device pixel ratio, so that 100 % is one pixel of the photo per device pixel. At fit the whole
// image shows with 8 points of margin on each side, enlarged too when it is small; the
// magnification is held within 1 % and 800 % while the wanted percentage is kept as given. A
// document smaller than the view stays in its middle.
//
// A click (press and release within 3 points) toggles between fit and the zoom key's
// percentage; a longer drag pans one to one; a pinch (or Ctrl+wheel) zooms around the pointer
// and settles when it ends; the plain wheel scrolls. Scroll bars lie over the image's bottom and
// right edges while it overflows the view that way, and scroll it too. Every change of zoom is
// reported to the owner as (percent, fit percent), queued on the main thread: reports queued in
// a row all arrive, in order, each with the values of its own moment. Fields the owner hands
// over while it is being told are applied once all of them have arrived, as its screen's next
// update would be, so that an owner feeding the zoom back is not walked through older values.
// While zoomed in so far that part of the image is hidden, a navigator in the bottom-right
// corner shows where the view is, unless the view belongs to a synchronisation group.
//
// Painting never scales the full image: a chain of halvings, and the image at the exact
// magnification when that is small enough, are made off the main thread, and a frame copies
// the visible part of one of them (enlarged bilinearly above 100 %; the overlay by nearest
// neighbour). Until they arrive the visible part is sampled from the level there is, or, for the
// final image of the file shown, drawn from what was made for its provisional image.
class ZoomImageView final : public QAbstractScrollArea, public ZoomTarget
{
    Q_OBJECT

public:
    struct Params
    {
        QImage image;
        QSize logicalSize;
        // Percent; none fits the image to the view.
        std::optional<double> zoom;
        // The zoom follows `zoom` (the view keeps no zoom of its own otherwise).
        bool controlled = true;
        // Grey level of the ground, 0 to 1.
        double background = 0.07;
        // The group whose views move together; none for a view on its own.
        ZoomSyncGroup *syncGroup = nullptr;
        bool isActive = false;
        // Called with (zoom, fitted zoom) in percent.
        std::function<void(double, double)> onZoom;
        // Asked before a click changes the zoom; false keeps the zoom.
        std::function<bool()> beforeClickZoom;
        // The file whose image this is, for the speed meter; none reports nothing.
        std::optional<QString> perfURL;
        // The image is the final one (a preview or the full image), not a stand-in.
        bool perfSharp = false;
        QImage overlay;
        std::optional<FocusTarget> focus;
    };

    enum class Centring { atPoint, onImage };

    explicit ZoomImageView(QWidget *parent = nullptr);
    ~ZoomImageView() override;

    // Applies the owner's fields; each step compares first, so an unchanged field costs nothing.
    // While zoom reports are being delivered the fields wait until the last one is in.
    void setParams(Params params);
    const Params &params() const { return m_params; }

    std::optional<double> zoomPercent() const override { return m_zoomPercent; }
    QPointF visibleCenter() const override;
    bool isActivePane() const override { return m_params.isActive; }
    void setZoom(const std::optional<double> &percent, QPointF center) override;

    // Shows an image; the document changes only with the size, keeping the zoom (or fit) and
    // the place in the middle. A zero or negative width keeps the former size.
    void setImage(const QImage &image, QSize logicalSize);
    void setOverlay(const QImage &overlay);
    // Shows the stored zoom (or fit) with `center` in the middle and reports it.
    void applyZoom(QPointF center);
    // Between fit and the zoom key's percentage: zooming in puts `at` (document points), or the
    // middle of the image, in the middle of the view; returning to fit centres the image.
    void toggleZoomKey(QPointF at, Centring centring);
    // Zooms to `percent` on a point; with a face height, far enough for the face to fill 45 %
    // of the view's height, but not past 400 % on that account.
    void focusOn(QPointF point, double percent, const std::optional<double> &faceHeight);
    // Keeps the magnification and puts the point (clamped to the image) in the middle.
    void centerOn(QPointF point);
    // The magnification at which the whole image fits; 1 without an image or a width.
    double fitMagnification() const;

    double magnification() const { return m_magnification; }
    // The document's size in points.
    QSizeF documentSize() const { return m_documentSize; }
    // The part of the document that shows, in document points.
    QRectF visibleRect() const;
    // Where the image stands in the viewport now, in points; empty without an image.
    QRectF imageRect() const;
    ZoomNavigator *navigator() const { return m_navigator; }
    // The scroll bars over the image's edges; each is shown only while the image overflows the
    // view in its direction. Their values are viewport points from the image's edge.
    OverlayScrollBar *horizontalBar() const { return m_horizontalBar; }
    OverlayScrollBar *verticalBar() const { return m_verticalBar; }
    // The halvings made for the image shown; empty until they arrive.
    int chainLevels() const { return int(m_chain.size()); }
    // Halvings, or the image at the magnification, are being made.
    bool renderingPending() const { return m_renderingBusy; }
    // The cache key of the image whose tiles are kept for drawing pixel for pixel (0 for none),
    // and how many of its tiles are kept.
    qint64 tiledImageKey() const { return m_tilesKey; }
    int tileCount() const { return int(m_tiles.size()); }
    // The cache key of the image drawn by the last paint; 0 before any.
    qint64 paintedImageKey() const { return m_paintedKey; }
    // The document's points per pixel: the window's device pixel ratio, else the primary
    // screen's, else 2.
    double backingScale() const;
    // Queued zoom reports are being delivered to the owner now.
    bool isReporting() const { return m_delivering; }

Q_SIGNALS:
    // A paint has put the image on screen (its cache key).
    void painted(qint64 imageKey);
    // The halvings (and the image at the magnification) for the image shown have arrived.
    void renderingReady();
    // The zoom reports queued in a row have all been delivered (and the fields handed over
    // meanwhile applied).
    void reportsDelivered();

protected:
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // A zoom report with the values of the moment it was made.
    struct ZoomReport
    {
        std::function<void(double, double)> report;
        double current = 0;
        double fit = 0;
    };

    // The whole image at one magnification, for the image of `key`.
    struct Rendition
    {
        qint64 key = 0;
        QImage image;
    };

    QSizeF clipSize(double magnification) const;
    QPointF constrained(QPointF origin, double magnification) const;
    // Sets the magnification and the place together; a change updates the navigator and, in a
    // group, is copied to the other views.
    void setBounds(double magnification, QPointF origin);
    // The magnification with the normalised point in the middle.
    void place(double magnification, QPointF center);
    void boundsChanged();
    void followBackingScale();
    void notifyZoom();
    void deliverReports();
    void layoutScrollBars();
    void scrollBarMoved(Qt::Orientation orientation, int value);
    void magnifyBy(double factor, QPointF anchor);
    void endPinch();
    void onClick(QPointF viewportPoint);

    // Paints the ground, the image and the overlay, within the painter's clip.
    void paintArea(QPainter &painter);
    void drawImage(QPainter &painter, const QRectF &target);
    void drawTiles(
        QPainter &painter, const QImage &source, const QRectF &target, const QRectF &shown);
    void dropTiles();
    void requestRendering(double scale);
    void startRendering(qint64 key, double scale);
    double deviceScale() const;

    void layoutNavigator();
    void updateNavigator();
    void makeNavigatorThumb();

    Params m_params;
    QImage m_image;
    QImage m_overlay;
    QSize m_logicalSize;
    QSizeF m_documentSize;
    std::optional<double> m_zoomPercent;
    double m_magnification = 1;
    QPointF m_origin;
    std::optional<QUuid> m_lastFocus;

    std::optional<QPointF> m_downPoint;
    QPointF m_lastDrag;
    bool m_dragging = false;
    QTimer *m_wheelPinchEnd = nullptr;

    QList<QImage> m_chain;
    qint64 m_chainKey = 0;
    Rendition m_rendition;
    bool m_renderingBusy = false;
    bool m_holdRendition = false;
    qint64 m_paintedKey = 0;
    // Square parts of the image copied pixel for pixel, as pixmaps made when they come into view,
    // keyed by row and column; all of one image (m_tilesKey) at one pixel ratio.
    QCache<quint64, QPixmap> m_tiles;
    qint64 m_tilesKey = 0;
    qreal m_tilesRatio = 0;
    QList<ZoomReport> m_reports;
    bool m_delivering = false;
    // The fields the owner handed over while being told of zoom changes.
    std::optional<Params> m_heldParams;

    ZoomNavigator *m_navigator = nullptr;
    qint64 m_thumbSource = 0;
    OverlayScrollBar *m_horizontalBar = nullptr;
    OverlayScrollBar *m_verticalBar = nullptr;
};
