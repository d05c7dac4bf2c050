#pragma once

#include "navigation/ui/FolderRow.h"
#include "navigation/ui/SidebarModel.h"

#include <QHash>
#include <QLabel>
#include <QWidget>

class AppState;
class FolderDropTarget;
class FolderTileMotion;
class HistoryArrows;
class QAbstractButton;
class QListView;
class QVariantAnimation;

// A section title of the folder column, drawn in capitals below a small inset of its own.
class SidebarHeader final : public QLabel
{
    Q_OBJECT

public:
    explicit SidebarHeader(const QString &title, QWidget *parent = nullptr);

protected:
    // The list hands its palette down to the widgets laid over its items: keep the title's grey.
    void changeEvent(QEvent *event) override;

private:
    void applyColor();
};

// The folder column: the back and forward arrows over one scrolling list with the sections
// "Favoritos" (the home folder, Desktop, Downloads, Pictures and the favourite folders, with a
// "+" that adds the open folder) and "Discos" (the mounted volumes), each root followed by its
// expanded subfolders. It keeps nothing of its own but the pointer's place: the rows come from
// the state's navigator through the list's model, and only the rows on screen are drawn. A click on
// a row opens its folder (the chevron expands and collapses it, the eject button ejects), a right
// click offers the folder's menu.
class SidebarView final : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarView(AppState &state, QWidget *parent = nullptr);
    ~SidebarView() override;

    SidebarModel &model() const { return *m_model; }
    QListView *list() const { return m_list; }
    QAbstractButton *addButton() const { return m_addButton; }
    // The back and forward buttons above the list.
    HistoryArrows *historyArrows() const { return m_arrows; }
    // The rows take drops of the grid's photos and other files.
    FolderDropTarget *dropTarget() const { return m_drop; }
    // How far each folder's rows are into the drop look as a drag comes and goes.
    FolderTileMotion *dropMotion() const { return m_dropMotion; }
    const AppState &state() const { return m_state; }
    // The folder rows shown, in order (headers left out), as they are drawn now.
    QList<FolderRow> rows() const;
    // The row drawn at a point of the list's viewport, if any; its model row in `modelRow`.
    std::optional<FolderRow> rowAt(const QPoint &point, int *modelRow = nullptr) const;
    FolderRow rowOf(int modelRow) const;
    // Where a model row is drawn in the list's viewport.
    QRect rowRect(int modelRow) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshAddButton();
    void placeHeaders();
    void setHovered(const FolderNode *node);
    double hoverAmount(const FolderNode *node) const;
    void repaintNode(const FolderNode *node);
    void onRelease(const QPoint &point);
    bool handleDrag(QEvent *event);

    AppState &m_state;
    SidebarModel *m_model = nullptr;
    HistoryArrows *m_arrows = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_favoritesHeader = nullptr;
    QWidget *m_volumesHeader = nullptr;
    QAbstractButton *m_addButton = nullptr;
    FolderDropTarget *m_drop = nullptr;
    FolderTileMotion *m_dropMotion = nullptr;
    // The node under the pointer, and the hover look of the rows coming in or going out.
    const FolderNode *m_hovered = nullptr;
    QHash<const FolderNode *, double> m_hoverAmounts;
    QHash<const FolderNode *, QVariantAnimation *> m_hoverAnimations;
    QRect m_pressed;
    int m_pressedRow = -1;
};
