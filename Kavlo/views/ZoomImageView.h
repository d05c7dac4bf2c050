#pragma once

#include "focus/FocusTarget.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The image view of the large preview: the image centred on a grey ground, fitted to the view
// (16 points of margin across and down) or shown at a zoom, where 100 % is one pixel of the
// photo per device pixel. Percentages refer to the logical size, the size of the whole photo,
// whatever the size of the image handed over (a thumbnail or a preview stands in for it). It
// tells its owner its zoom and its fitted zoom through `onZoom`, later on the main thread, and
// the speed meter which image of which file it shows. Panning, gestures and the navigator come
// with the zoom feature; this view draws what it is given.
class ZoomImageView final : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        QImage image;
        QSize logicalSize;
        // Percent; none fits the image to the view.
        std::optional<double> zoom;
        // The zoom follows `zoom` (the view keeps no zoom of its own).
        bool controlled = true;
        // Grey level of the ground, 0 to 1.
        double background = 0.07;
        bool isActive = false;
        // Called with (zoom, fitted zoom) in percent.
        std::function<void(double, double)> onZoom;
        // The file whose image this is, for the speed meter; none reports nothing.
        std::optional<QString> perfURL;
        // The image is the final one (a preview or the full image), not a stand-in.
        bool perfSharp = false;
        QImage overlay;
        std::optional<FocusTarget> focus;
    };

    explicit ZoomImageView(QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return m_params; }

    // The fitted zoom in percent for a logical size in a view of `area` points at `scale`
    // device pixels per point; 0 for an empty size.
    static double fitPercent(QSizeF area, QSize logicalSize, double scale);
    // Where the image stands in the view now, in points; empty without an image.
    QRectF imageRect() const;
    // The cache key of the image drawn by the last paint; 0 before any.
    qint64 paintedImageKey() const { return m_paintedKey; }

Q_SIGNALS:
    // A paint has put the image on screen (its cache key); for the speed meter's benchmark.
    void painted(qint64 imageKey);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double scale() const;
    double shownPercent() const;
    void scheduleZoomReport();

    Params m_params;
    qint64 m_paintedKey = 0;
    bool m_reportQueued = false;
    std::optional<std::pair<double, double>> m_reported;
};
