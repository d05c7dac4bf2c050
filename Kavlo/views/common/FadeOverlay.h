#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

// Crossfades an area from what it showed to what it shows now: a picture of the area taken
// before the change lies over it and fades away, eased out. It lets every click and key through
// to the area below. Made over the area, as a child of the area's parent.
class FadeOverlay final : public QWidget
{
    Q_OBJECT

public:
    explicit FadeOverlay(QWidget &area);

    // The area as it looks now: the picture `fadeFrom` starts from.
    QPixmap pictureOfArea() const;
    // Lays `before` over the area and fades it away over `ms` milliseconds; a fade under way
    // gives way to the new one. Nothing while the area is not on screen.
    void fadeFrom(const QPixmap &before, int ms);

    QVariantAnimation *animation() const { return m_fade; }
    // How much of the picture before shows: 1 at the start of a fade, 0 at its end.
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget &m_area;
    QVariantAnimation *m_fade = nullptr;
    QPixmap m_before;
    double m_opacity = 0;
};
