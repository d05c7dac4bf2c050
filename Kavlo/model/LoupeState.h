#pragma once

#include "model/LoupeImages.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class Photo;

// The thumbnail under the pointer: its photo, the pointer's position in the thumbnail's cell
// (top-left origin) and the cell's size, in points.
struct LoupeHit
{
    std::shared_ptr<Photo> photo;
    QPointF point;
    QSizeF size;
};

// One left-button event as the loupe sees it. Positions are in points with the origin at the
// top-left corner and y growing downwards.
struct LoupeEvent
{
    enum class Kind {
        press,
        drag,
        release,
        other,
    };

    Kind kind = Kind::other;
    // Where the event happened in its window.
    QPointF windowPoint;
    // The same point in the window's content area, where the loupe is drawn.
    QPointF contentPoint;
    // The title of the window the event came to; nothing when it came to no window.
    std::optional<QString> windowTitle;
    // For a press: the thumbnail found under the pointer at the press, if any. A press is judged
    // on this, not on the last hover report, which may be stale.
    std::optional<LoupeHit> hit;
};

// The loupe of the grid: which photo it magnifies, which point of the photo sits at its centre,
// where the pointer is, and the image it crops from. One instance, on the main thread.
//
// `photo`, `fraction`, `location` and `image` are observed: each notifies only when a write
// changes it (the image compares by identity). The hover fields follow the pointer over the
// thumbnails and are not observed, so moving the pointer redraws nothing.
class LoupeState final : public QObject
{
    Q_OBJECT

public:
    // What a press captured: the pointer in window coordinates, the point of the photo under it
    // and the thumbnail's size.
    struct Start
    {
        QPointF point;
        QPointF fraction;
        QSizeF size;
    };

    static LoupeState &shared();

    explicit LoupeState(QObject *parent = nullptr);
    ~LoupeState() override;

    // The photo shown; none while the loupe is closed.
    const std::shared_ptr<Photo> &photo() const { return m_photo; }
    // The point of the image at the loupe's centre, as fractions of its width and height from
    // its top-left corner, each in 0...1.
    QPointF fraction() const { return m_fraction; }
    // The pointer in the window's content area.
    QPointF location() const { return m_location; }
    // The image the loupe crops from, turned upright; null until it is loaded.
    const QImage &image() const { return m_image; }

    const std::shared_ptr<Photo> &hoverPhoto() const { return m_hoverPhoto; }
    QPointF hoverFraction() const { return m_hoverFraction; }
    QSizeF hoverSize() const { return m_hoverSize; }
    const std::optional<Start> &start() const { return m_start; }

    // The thumbnail cell under the pointer reports its photo, the pointer's position in the
    // cell and the cell's size. Ignored for an empty size.
    void hover(const std::shared_ptr<Photo> &photo, QPointF point, QSizeF size);
    // The pointer left the cell of `photo`: forgets the hovered photo if it is that one.
    void leave(const Photo *photo);

    // Opens the loupe on the hovered photo at a press; false (and nothing changes) without a
    // hovered photo or on a video.
    bool begin(const LoupeEvent &event);
    // Moves the magnified point with the pointer: a move across the thumbnail's width crosses
    // the whole photo. Nothing before a press.
    void drag(const LoupeEvent &event);
    // Closes the loupe. The point, the location and the hover fields keep their values.
    void close();

    // The loader the image comes from; the shared one unless a test gives another.
    void setPipeline(LoupeImages *pipeline);
    // The shared loader, asked for when an image is loaded. Without one (and without a loader
    // given) the loupe gets no image.
    static void setSharedImages(LoupeImages &(*images)());

Q_SIGNALS:
    void photoChanged();
    void fractionChanged();
    void locationChanged();
    void imageChanged();

private:
    void setPhoto(const std::shared_ptr<Photo> &photo);
    void setFraction(QPointF fraction);
    void setLocation(QPointF location);
    void setImage(const QImage &image);
    void loadImage(const std::shared_ptr<Photo> &photo);
    LoupeImages *pipeline() const;

    std::shared_ptr<Photo> m_photo;
    QPointF m_fraction;
    QPointF m_location;
    QImage m_image;
    std::shared_ptr<Photo> m_hoverPhoto;
    QPointF m_hoverFraction;
    QSizeF m_hoverSize;
    std::optional<Start> m_start;
    LoupeImages *m_pipeline = nullptr;
};
