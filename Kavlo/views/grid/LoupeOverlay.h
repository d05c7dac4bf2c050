#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QWidget>

#include <optional>

class CoreState;
class LoupeMonitor;
class LoupeState;
class Photo;
class Preferences;
class QTimer;

// The loupe: a floating rounded panel over the whole content area of the main window showing a
// magnified crop of the photo in LoupeState, centred on the pointer, with its magnification in a
// small label. It never takes mouse events; it installs the application-wide mouse watch
// (LoupeMonitor) that opens, moves and closes the loupe. It shows itself while the loupe is open.
// Its size and magnification are the stored settings "loupeSize" (0 to 2, default 1) and
// "loupeZoom" (percent, default 100).
class LoupeOverlay final : public QWidget
{
    Q_OBJECT

public:
    LoupeOverlay(CoreState &state, QWidget *parent = nullptr);
    ~LoupeOverlay() override;

    // The long side of the panel for a size choice (clamped to 0...2): 640, 960 or 1280 points.
    static int longSide(qint64 sizeChoice);
    // The stored size choice and magnification with their defaults.
    static qint64 sizeChoice(const Preferences &preferences);
    static double zoom(const Preferences &preferences);

    // The panel's size: the long side for the choice, the aspect ratio held within 1:2 and 2:1
    // (3:2 without a ratio), shrunk (never grown) to leave 10 points free on every side of the
    // available size; halves rounded away from zero.
    static QSize loupeFrame(qint64 sizeChoice, std::optional<double> ratio, QSizeF available);
    // The image's aspect ratio as the panel takes it: the loupe's image, else the cached
    // thumbnail turned by the photo's rotation, else the photo's oriented size.
    static std::optional<double> aspectRatio(const QImage &image, const Photo &photo);
    // The pixels of an image the panel shows: `scale` display pixels per point and the
    // magnification `zoom` give the image pixels per panel point; the rectangle is centred on
    // `fraction` of the image, kept inside it and grown to whole pixels.
    static QRect cropRect(QSize image, QSizeF panel, QPointF fraction, double zoom, double scale);
    // Where the panel's centre goes: on the pointer, kept 10 points inside the overlay.
    static QPointF panelCentre(QSizeF panel, QPointF location, QSizeF available);

    // The display's pixels per point for the crop (2 when unknown).
    double displayScale() const;
    // The panel's rectangle now, in the overlay's coordinates; empty while the loupe is closed.
    QRect panelRect() const;
    LoupeMonitor *monitor() const { return m_monitor; }

    // Covers whatever it is given: its parent places it over the whole content area.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    // The blurred placeholder, made again only when its thumbnail, size or display change.
    const QImage &placeholder(const QImage &thumbnail, QSizeF filled);

    CoreState &m_state;
    LoupeState &m_loupe;
    LoupeMonitor *m_monitor = nullptr;
    QTimer *m_spin = nullptr;
    int m_spinAngle = 0;
    QImage m_placeholder;
    qint64 m_placeholderKey = 0;
    QSizeF m_placeholderSize;
    double m_placeholderScale = 0;
};
