#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class Photo;
class QFont;
class QPainter;

// One cell of the map sheet's photo strip: a 120 × 90 thumbnail with the selection border and a
// badge (camera GPS, placed, about to be placed by the route), and the name and time under it
// (the time on a line of its own when the two do not fit side by side); offline photos at 0.45.
// Also the drag badge that follows the pointer.
class StripThumb final
{
public:
    StripThumb() = delete;

    static constexpr QSize kThumb { 120, 90 };
    // The picture, 3 points, and two caption lines of 16 points at 10 points.
    static constexpr QSize kCell { 120, 125 };

    enum class Badge { none, locked, placed, planned };

    struct Cell
    {
        bool located = false;
        bool locked = false;
        bool selected = false;
        bool active = false;
        bool planned = false;
        bool offline = false;
        QString name;
        std::optional<QString> time;
    };

    // The caption as drawn under the picture: the name whole, else shortened in its middle so
    // that its end and extension stay, and whether the time goes on the line under it because
    // the name needs the room beside it.
    struct Caption
    {
        QString name;
        bool timeBelow = false;
    };
    // `font` is the font the cell is painted with; the caption is written in it at 10 points.
    static Caption caption(const Cell &cell, const QFont &font);

    // Precedence: a located photo's lock or pin, else the route's clock, else nothing.
    static Badge badge(const Cell &cell);
    static QString badgeSymbol(Badge badge);
    static QString badgeToolTip(Badge badge);
    // Where the badge sits in a cell whose top-left is `origin` (the locate button's hit area).
    static QRectF badgeRect(QPointF origin);
    static void paint(QPainter &painter, QPointF origin, const Cell &cell, const QImage *image);
    // A photo's small picture, as every small thumbnail of the sheet shows it (strip, drag badge,
    // cluster card, spot rows): a faint rounded tile, the thumbnail fitted inside it (not
    // cropped) with rounded corners. No picture leaves the tile alone.
    static void paintSmallThumb(QPainter &painter, const QRectF &box, const QImage *image);
    // The drag preview: the photo at 96 × 72 with the count when two or more are dragged.
    static QPixmap dragBadge(const QImage *image, qsizetype count);
};
