#pragma once

#include "views/grid/GridCellMetrics.h"
#include "views/grid/ThumbCell.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QUuid>

class CoreState;
class FolderCountTasks;
class FolderTileMotion;
class GridModel;
class GridThumbnails;
class OtherFileCellThumbnails;
class Photo;

// Paints the items of the thumbnail grid: a photo through ThumbCell with its picture, its
// caption texts and its look (current, selected), and the tiles of subfolders and of other
// files. It keeps each photo's cell as drawn, with what it was drawn from (picture, look,
// settings), and its caption texts, so that scrolling copies cells instead of drawing them; the
// grid tells it which photos to keep (those it follows) and which changed.
class ThumbCellDelegate final : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    ThumbCellDelegate(
        CoreState &state, GridModel &model, GridThumbnails &thumbnails, QObject *parent = nullptr);

    // The stored settings and the thumbnail size the cells are drawn with; forgets every kept
    // caption text.
    void setSettings(const ThumbCell::Settings &settings, double cellSize);
    const ThumbCell::Settings &settings() const { return m_settings; }
    const GridCellMetrics &metrics() const { return m_metrics; }
    double cellSize() const { return m_cellSize; }
    // Every item has the same size: size + 8 wide, as high as GridCellMetrics gives.
    QSizeF cellExtent() const;
    // Where the folder tiles find their counts; none draws every count line blank.
    void setFolderCounts(const FolderCountTasks *counts) { m_folderCounts = counts; }
    // How far the folder tiles are into their hover and drop looks.
    void setFolderMotion(const FolderTileMotion *motion) { m_folderMotion = motion; }
    // The folder tile under the pointer (drawn raised); empty for none.
    void setHoveredTile(const QString &url) { m_hoveredTile = url; }
    // The desktop's thumbnails of the other files' cells.
    void setOtherThumbnails(OtherFileCellThumbnails *thumbnails) { m_otherThumbnails = thumbnails; }
    const QString &hoveredTile() const { return m_hoveredTile; }

    // The cell of another file (OtherFileCell), `hover` and `badgeHover` of the way into its
    // hover look.
    static void paintOtherFile(QPainter &painter, QPointF origin, double cellSize,
        const GridCellMetrics &metrics, bool boxes, const QString &url, double hover,
        double badgeHover, bool selected, OtherFileCellThumbnails *thumbnails);

    // A photo's cell now: its geometry (the picture's aspect included), its look and what
    // stands in its picture frame.
    ThumbCell::Geometry geometry(const Photo &photo) const;
    ThumbCell::Look look(const Photo &photo) const;
    ThumbCell::PictureState pictureState(const Photo &photo) const;
    // The caption texts of the photo, formatted once.
    QStringList captions(const Photo &photo) const;
    // The photo changed: its cell and its caption texts are made again when next drawn.
    void forget(const QUuid &id);
    // Keeps what was made for these photos only: the photos the grid follows for changes. What
    // is made for any other photo is made anew each time, since nobody would say it changed.
    void retain(const QSet<QUuid> &ids);
    // Every cell is drawn again (the label colours changed).
    void forgetCells();
    int keptCells() const { return int(m_cells.size()); }
    // Draws the kept cell of the photo of `row` ahead of its paint, for pixels of
    // `devicePixelRatio`, so that a cell scrolled into view is copied, not drawn: a picture not
    // yet scaled smoothly to its frame is only sent to be scaled (drawn when that is done).
    // Nothing for a photo that is not followed (retain()) or has no picture yet.
    void prepare(int row, qreal devicePixelRatio) const;
    // How many times a photo's cell was drawn (into its kept pixmap or anew).
    int cellsDrawn() const { return m_cellsDrawn; }

    // The angle of the placeholders' spinner.
    void setSpinnerAngle(int degrees) { m_spinnerAngle = degrees; }
    // Whether the last paint drew a placeholder that waits for its picture.
    bool paintedPlaceholder() const { return m_paintedPlaceholder; }
    void resetPaintedPlaceholder() { m_paintedPlaceholder = false; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    // What a kept cell was drawn from.
    struct Stamp
    {
        qint64 picture = 0;
        qint64 scaled = 0;
        bool isCurrent = false;
        bool isSelected = false;
        bool sent = false;
        bool unreadable = false;
        BrowseMode browseMode = BrowseMode::folder;
        qreal ratio = 1;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    struct Cell
    {
        QPixmap pixmap;
        Stamp stamp;
    };

    void paintFolder(QPainter &painter, const QRectF &rect, const QString &url) const;
    // The photo's cell as drawn from `picture` scaled to `scaled`, with room around it for the
    // selection's glow: the kept one when it is drawn from the same, else drawn now.
    const QPixmap &drawnCell(const Photo &photo, const QImage &picture, const QPixmap &scaled,
        const ThumbCell::Geometry &g, ThumbCell::Look look, qreal ratio, Cell &unfollowed) const;
    // The picture frame's size in device pixels.
    static QSize framePixels(const ThumbCell::Geometry &g, qreal ratio);

    CoreState &m_state;
    GridModel &m_model;
    GridThumbnails &m_thumbnails;
    ThumbCell::Settings m_settings;
    GridCellMetrics m_metrics;
    const FolderCountTasks *m_folderCounts = nullptr;
    const FolderTileMotion *m_folderMotion = nullptr;
    QString m_hoveredTile;
    OtherFileCellThumbnails *m_otherThumbnails = nullptr;
    QList<ThumbField> m_lines;
    double m_cellSize = 170;
    int m_spinnerAngle = 0;
    mutable bool m_paintedPlaceholder = false;
    mutable QHash<QUuid, QStringList> m_captions;
    mutable QHash<QUuid, Cell> m_cells;
    mutable int m_cellsDrawn = 0;
    QSet<QUuid> m_followed;
};
