#pragma once

#include <QListView>

#include <memory>

class GeoSheet;
class GeoThumbs;
class Photo;
class QPropertyAnimation;
class StripModel;

// The map sheet's strip: the shown photos in one horizontal row of painted cells. A click goes
// to the sheet with the modifier keys held when it is handled; a drag carries the sheet's
// payload under a drag badge; the badge of a located photo shows it on the map. A new active
// photo is brought to the middle of the strip along an ease-in-out of 0.35 s.
class PhotoStrip : public QListView
{
    Q_OBJECT

public:
    // The cells, 2 points above them and the scroll bar under them.
    static constexpr int kHeight = 141;

    PhotoStrip(GeoSheet &sheet, GeoThumbs &thumbs, QWidget *parent = nullptr);
    ~PhotoStrip() override;

    std::shared_ptr<Photo> photoAt(const QModelIndex &index) const;
    // The cell rectangle of a photo, for tests and scrolling.
    QRect cellRect(int row) const;
    // The name as the cell of `row` writes it, for tests.
    QString shownName(int row) const;
    // The scroll to the active photo under way, if any; for tests.
    const QPropertyAnimation *scrollMotion() const { return m_scroll; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool viewportEvent(QEvent *event) override;

private:
    void scrollToPhoto(const QUuid &id);
    void hover(const std::shared_ptr<Photo> &photo);

    GeoSheet &m_sheet;
    GeoThumbs &m_thumbs;
    StripModel *m_model = nullptr;
    std::shared_ptr<Photo> m_pressed;
    std::shared_ptr<Photo> m_hovered;
    bool m_pressOnBadge = false;
    QPropertyAnimation *m_scroll = nullptr;
};
