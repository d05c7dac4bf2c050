#pragma once

#include "navigation/FolderCoverCache.h"
#include "views/grid/GridCellMetrics.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class AppState;
class QPainter;

// The tile of one subfolder among the thumbnails: a drawn folder in the image area, the folder's
// name under it and, while the cells show caption lines, the number of images and subfolders
// inside. As wide as a grid column (size + 8) and as high as GridCellMetrics gives. Tiles are
// painted by the grids, never made as widgets; this draws one and holds what a click on one does.
class FolderCell final
{
public:
    FolderCell() = delete;

    struct Geometry
    {
        double size = 0;
        double innerWidth = 0; // w = size - 8
        double imageHeight = 0; // h = 0.75 w, rounded
        double glyphWidth = 0; // min(0.46 w, 0.62 h 52 / 42)
        double width = 0; // size + 8
        double height = 0; // GridCellMetrics::height(size)
        bool showsCount = false; // not image-only, and the height leaves room (h + 44)

        QRectF image; // the image area, inside 4 points of padding
        QRectF name;
        QRectF count;
    };

    // What the tile looks like now. The hover and drop looks come and go gradually: each is how
    // far the tile is into it, from 0 (not at all) to 1 (wholly).
    struct Look
    {
        double hover = 0;
        bool selected = false;
        double dropOn = 0;
        bool boxes = true;
    };

    // The tile's fill and border, by the first state that applies: a drop over it, selected,
    // under the pointer, otherwise; part of the way into a look, part of the way between that
    // look's colours and width and those of the state under it. Transparent colours draw
    // nothing.
    struct Frame
    {
        QColor background;
        QColor border;
        double borderWidth = 1.5;
    };

    static Geometry geometry(double size, const GridCellMetrics &metrics);
    static Frame frame(const Look &look);
    // Part of the way (`share`, 0 to 1) from one frame to another: colours and width.
    static Frame between(const Frame &from, const Frame &to, double share);
    // The count line (FolderCountText::tileLine).
    static QString countText(const std::optional<FolderCounts> &counts);
    // "Doble clic para abrir «name»".
    static QString toolTip(const QString &url);
    // The folder's name as the tile shows it: the last component of its path.
    static QString name(const QString &url);

    static void paint(QPainter &painter, QPointF origin, const Geometry &geometry,
        const QString &url, const QString &countText, const Look &look);

    // A single click: the keyboard focus leaves any control, no photo stays selected and the
    // tile is the selected one.
    static void click(AppState &state, const QString &url);
    // Opens the tile's folder alone (ending a search), unless an operation runs or a sheet is
    // open; the tile selection is cleared.
    static void open(AppState &state, const QString &url);
};

// The drawn folder icon, designed on a grid of 52 x 42 units: the tab, the body with its
// gradient and a highlight, over the shadow of the whole: black at 25 %, one unit down, blurred
// with a radius of 2 units (a Gaussian of one unit's deviation).
class FolderGlyph final
{
public:
    FolderGlyph() = delete;

    // The tab's outline in any rectangle (its lower part lies behind the body).
    static QPainterPath tab(const QRectF &rect);
    // Draws the icon `width` wide (and width 42 / 52 high) from its top-left corner.
    static void paint(QPainter &painter, QPointF topLeft, double width);
    // The shadow of an icon `width` points wide at `ratio` device pixels a point, with
    // `margin()` points around the icon's frame; its pixels are kept for the next tiles.
    static QImage shadow(double width, qreal ratio);
    static double margin(double width);
};
