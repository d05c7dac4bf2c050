#pragma once

#include "views/grid/LoupeTarget.h"

#include <QAbstractItemView>
#include <QPixmap>
#include <QRectF>

#include <memory>

class AppState;
class FolderCountTasks;
class FolderTileMotion;
class FolderDropTarget;
class GridModel;
class GridThumbnails;
class ImagePipeline;
class Photo;
class QScrollBar;
class QTimer;
class QVariantAnimation;
class ThumbCellDelegate;

// The scrolling grid of thumbnails in the centre of the main window: the tiles of the open
// folder's subfolders, one cell per visible photo and the tiles of the folder's other files, in
// one flow of equal columns centred in the width. It works out how many columns fit and reports
// the number to the state (the arrow keys move by rows with it), keeps the current photo in view,
// turns clicks into AppState::clickThumbnail and gives every photo its context menu.
//
// Cells are painted, never made: the layout is arithmetic, a paint touches only the rows on
// screen, and thumbnails are asked for the rows on screen first and then for the rows nearest to
// them, their requests withdrawn when the rows scroll away. The grid handles no keys (the state's
// key handler does) and draws no background of its own.
class GridView final : public QAbstractItemView, public LoupeTarget
{
    Q_OBJECT
    Q_INTERFACES(LoupeTarget)

public:
    // The grid's numbers for one width, in points.
    struct Layout
    {
        double width = 0;
        double spacing = 14; // s: between cells, across and down
        double padding = 14; // p = max(s, 12): around the grid
        double columnWidth = 178; // c = cell size + 8
        double rowHeight = 172; // a cell's height
        int columns = 1;
        double left = 0; // the first column's x: the block of columns is centred

        // Rows needed for `items` items.
        int rows(int items) const;
        // The height of the scrolled content: padding, rows and gaps, 40 more at the bottom.
        double contentHeight(int items) const;
        // The cell of item `slot`, in content coordinates.
        QRectF cellRect(int slot) const;
        // The item under a content point; -1 over padding and gaps.
        int slotAt(QPointF point, int items) const;
        // The rows that meet the band from `top` to `bottom` (content y), clamped to the rows of
        // `items` items; first > last when none.
        std::pair<int, int> rowsBetween(double top, double bottom, int items) const;
        // The rows a view `height` high shows whole, never less than 1: a page of the grid.
        int pageRows(double height) const;
    };

    // The number of columns of width cellSize + 8 with gaps `spacing` that fit into `width` less
    // the padding on both sides; never less than 1.
    static int columnCount(double width, double spacing, double cellSize);
    static double padding(double spacing);
    static Layout layoutFor(double width, double spacing, double cellSize, double rowHeight);

    // The loader is the application's unless another is given (tests, benchmarks).
    explicit GridView(AppState &state, QWidget *parent = nullptr);
    GridView(AppState &state, ImagePipeline &pipeline, QWidget *parent = nullptr);
    ~GridView() override;

    GridModel *gridModel() const { return m_model; }
    GridThumbnails *thumbnails() const { return m_thumbnails; }
    // The scroll bar shown over the grid's right edge while the grid scrolls.
    QScrollBar *scrollBar() const { return m_overlayBar; }
    ThumbCellDelegate *cellDelegate() const { return m_delegate; }
    // The count loading of the folder tiles in view.
    FolderCountTasks *folderCounts() const { return m_folderCounts; }
    // How far each folder tile is into its hover and drop looks.
    FolderTileMotion *folderMotion() const { return m_folderMotion; }
    // The subfolder tiles take drops of the grid's photos and other files.
    FolderDropTarget *dropTarget() const { return m_drop; }
    const Layout &gridLayout() const { return m_layout; }
    // The item of a photo, by identifier; -1 when it is not shown.
    int rowOf(const Photo &photo) const;
    // Runs the pending thumbnail requests now instead of after the short pause that gathers the
    // scroll steps.
    void requestThumbnailsNow();

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;

    std::optional<LoupeHit> loupeHitAt(QPoint point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
        const QList<int> &roles = QList<int>()) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void relayout();
    // Draws the cells as they were over the new ones, fading out over the look's change.
    void fadeFrom(const QPixmap &before);
    void endLookFade();
    // The rows grow or shrink from `rowHeight` to the height the cells have now, keeping the
    // current photo in view on the way when `keepCurrent`.
    void moveRowsFrom(double rowHeight, bool keepCurrent);
    void readSettings();
    void scrollToCurrent();
    // Whether some of the current photo's cell is on screen.
    bool currentInView() const;
    void schedulePass();
    void thumbnailPass();
    void spin();
    void hoverAt(QPoint viewportPoint);
    void setHoveredTile(const QString &url);
    // Repaints the tile of a folder or of another file.
    void updateTile(const QString &url);
    // The item under a viewport point, and the photo's picture frame there (content coordinates).
    int slotAtViewport(QPoint point) const;
    QRectF pictureRect(int slot, const Photo &photo) const;
    int itemCount() const;

    AppState &m_state;
    GridModel *m_model = nullptr;
    GridThumbnails *m_thumbnails = nullptr;
    ThumbCellDelegate *m_delegate = nullptr;
    FolderCountTasks *m_folderCounts = nullptr;
    FolderTileMotion *m_folderMotion = nullptr;
    FolderDropTarget *m_drop = nullptr;
    Layout m_layout;
    QScrollBar *m_overlayBar = nullptr;
    QTimer *m_passTimer = nullptr;
    QTimer *m_spinTimer = nullptr;
    // The rows on their way to a new height after a look toggle's click or a preset.
    QVariantAnimation *m_rowMotion = nullptr;
    // The rows' motion keeps the current photo in view.
    bool m_motionKeepsCurrent = false;
    // After a look toggle's click that keeps the rows' height (the boxes), the cells as they
    // were, drawn over the new ones ever more faintly.
    QVariantAnimation *m_lookFade = nullptr;
    QPixmap m_lookBefore;
    int m_spinAngle = 0;
    bool m_shown = false;
    std::shared_ptr<Photo> m_hover;
    std::shared_ptr<Photo> m_loupeHover;
    // A photo of a larger selection pressed without modifiers: selected alone at the release
    // unless the press became a drag.
    std::shared_ptr<Photo> m_pressedSelected;
    // The other file pressed and where, until the release or the drag it turns into.
    std::optional<std::pair<QString, QPointF>> m_otherPress;
};
