#pragma once

#include "navigation/FolderNode.h"
#include "navigation/ui/SidebarRole.h"

#include <QColor>
#include <QWidget>

class AppState;
class QVariantAnimation;

// One row of the folder column: an indent for its depth, a disclosure chevron, a symbol, the
// folder's name and, for a volume, an eject button. It lights up for the open folder and under
// the pointer, opens its folder on a click (the chevron expands and collapses; the eject button
// ejects) and offers the folder's context menu.
class FolderRow final : public QWidget
{
    Q_OBJECT

public:
    FolderRow(AppState &state, FolderNode::Ptr node, int depth, SidebarRole role,
              QWidget *parent = nullptr);
    ~FolderRow() override;

    const FolderNode::Ptr &node() const { return m_node; }
    int depth() const { return m_depth; }
    SidebarRole role() const { return m_role; }

    // The row shows the open folder.
    bool isCurrent() const;
    bool isHovering() const { return m_hovering; }
    // The symbol the row draws and its colour, as things stand.
    QString symbolName() const;
    QColor symbolColor() const;
    QColor nameColor() const;
    // The fill behind the row (transparent when none).
    QColor fillColor() const;
    // Where the chevron and the eject button are; the chevron is there (and active) unless the
    // folder is known to have no subfolders; the eject button only for an ejectable node.
    QRect chevronRect() const;
    bool chevronActive() const;
    QRect ejectRect() const;
    QString toolTipAt(const QPoint &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool hoverLit() const;
    void setHovering(bool hovering);
    int contentLeft() const;
    QRect symbolRect() const;

    AppState &m_state;
    FolderNode::Ptr m_node;
    int m_depth = 0;
    SidebarRole m_role = SidebarRole::folder;
    bool m_hovering = false;
    // 0 to 1: how far the hover look has come in (animated in and out).
    double m_hoverAmount = 0;
    QVariantAnimation *m_hoverAnimation = nullptr;
    QRect m_pressedOn;
};
