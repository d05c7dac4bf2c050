#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QRectF>
#include <QStringList>

class AppState;
class ElidedLabel;
class FolderCountTasks;
class FolderDropTarget;
class FolderTileMotion;
class OtherFileCellThumbnails;
class QAbstractButton;
class QKeyEvent;
class QLabel;

// The main area while the open folder holds no photos of its own but has subfolders (or other
// files, while "gridOtherFiles" is on): a header that says what the folder holds and that it has
// no loose images, then a scrolling grid of folder tiles, one per subfolder in the order of the
// folder scan, followed by the tiles of the other files. Columns of the thumbnail size + 8 with
// "thumbSpacing" between them are laid out from the leading edge; the tiles are painted, and
// only those in view are counted.
//
// The keys reach the tiles at the window, as they reach the state's key handler: that handler
// leaves the arrows, Home, End, Return, Delete and Escape alone while no photo is shown, and the
// view takes them while it is shown, whichever widget has the focus, unless text is being typed.
// They act on the tiles as on photos: the arrows move the selection one tile or one row, Home
// and End go to the first and last tile, Return opens the selected tile, Delete asks to move it
// to the Trash and Escape deselects it.
class FolderGridView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit FolderGridView(AppState &state, QWidget *parent = nullptr);

    // The header's title: "3 carpetas", "1 carpeta · 3 archivos".
    static QString summary(const AppState &state);

    // The tiles, subfolders first, then the other files shown.
    const QStringList &tiles() const { return m_tiles; }
    int folderTileCount() const { return m_folderCount; }
    int columns() const { return m_columns; }
    // A tile's place in the scrolled content; the tile under a viewport point (-1 for none).
    QRectF tileRect(int index) const;
    int tileAt(QPoint viewportPoint) const;
    QString summaryText() const;
    QString noteText() const;
    // The note as drawn now, shortened to its room.
    QString shownNoteText() const;
    // "Mostrar elementos de subcarpetas"; hidden unless the folder view has subfolders.
    QAbstractButton *subfolderButton() const { return m_subfolderButton; }
    FolderCountTasks *folderCounts() const { return m_counts; }
    // The folder tiles take drops of the grid's photos and other files.
    FolderDropTarget *dropTarget() const { return m_drop; }
    // How far each folder tile is into its hover and drop looks.
    FolderTileMotion *tileMotion() const { return m_motion; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void relayout();
    void countInView();
    void setHovered(int index);
    void updateTile(const QString &url);
    bool handleKey(const QKeyEvent &event);
    int selectedTile() const;
    void selectTile(int index);
    void scrollToTile(int index);
    void openTile(int index);

    AppState &m_state;
    FolderCountTasks *m_counts = nullptr;
    FolderDropTarget *m_drop = nullptr;
    FolderTileMotion *m_motion = nullptr;
    OtherFileCellThumbnails *m_otherThumbnails = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_symbol = nullptr;
    QLabel *m_summary = nullptr;
    ElidedLabel *m_note = nullptr;
    QAbstractButton *m_subfolderButton = nullptr;
    QStringList m_tiles;
    int m_folderCount = 0;
    int m_columns = 1;
    int m_hovered = -1;
    double m_padding = 14;
    double m_spacing = 14;
    double m_cellWidth = 178;
    double m_cellHeight = 172;
    double m_gridTop = 0;
    // The other file pressed and where, until the drag it turns into or the next press.
    std::optional<std::pair<QString, QPointF>> m_otherPress;
};
