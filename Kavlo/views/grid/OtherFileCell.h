#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

class CoreState;
class QFont;
struct GridCellMetrics;
class QPainter;
class QWidget;

// The grid cell of one of the folder's other files: a picture area with the file type's icon
// and the kind badge reading upwards along its left edge, the file name under it and, when the
// photo cells have room for captions, the information line. Main thread.
class OtherFileCell final
{
public:
    struct Geometry
    {
        double width = 0; // size + 8
        double height = 0; // a photo cell's height for the size
        double pictureWidth = 0; // size - 8
        double pictureHeight = 0;
        double badgeSize = 0; // 20 % of the picture's height, within 13 ... 30
        double badgeColumn = 0;
        // The largest the icon may be drawn.
        double iconMaxWidth = 0;
        double iconMaxHeight = 0;
        bool showsInfo = false;

        // Relative to the cell's top left corner.
        QRectF picture() const { return { 4, 4, pictureWidth, pictureHeight }; }
        QRectF name() const { return { 4, 4 + pictureHeight + 5, pictureWidth, 16 }; }
        QRectF info() const { return { 4, 4 + pictureHeight + 26, pictureWidth, 14 }; }
    };

    struct Look
    {
        // How far the cell, and its kind badge's colour, are into the hover look: 0 at rest, 1
        // under the pointer, between while the look comes or goes.
        double hover = 0;
        double badgeHover = 0;
        bool selected = false;
        bool boxes = true;
    };

    OtherFileCell() = delete;

    static Geometry geometry(double size, double cellHeight, bool onlyImage);
    static Geometry geometry(double size, const GridCellMetrics &metrics);

    // `thumbnail`: the desktop's picture of the file; without one the type's icon is drawn.
    static void paint(QPainter &painter, QPointF origin, const Geometry &g, const QString &url,
        const Look &look, const QImage &thumbnail = QImage());
    // Where a picture of that size is drawn: as large as fits the icon's room, centred in the
    // picture area, relative to the cell.
    static QRectF pictureFrame(const Geometry &g, QSizeF size);

    // Drags the file out of the grid from `source`, noting it as the file being dragged for the
    // application's own folders; the system is offered a copy. Returns when the drag has ended.
    static void drag(CoreState &state, const QString &url, QWidget *source);

    // The kind badge's font: heavy, at the badge size, its letters spread by 12 % of it.
    static QFont badgeFont(const Geometry &g);

    // "Doble clic para abrir «name» con su app".
    static QString toolTip(const QString &url);
};
