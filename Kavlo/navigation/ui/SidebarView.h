#pragma once

#include "navigation/FlatRow.h"
#include "navigation/ui/SidebarRole.h"

#include <QHash>
#include <QLabel>
#include <QList>
#include <QWidget>

class AppState;
class FolderRow;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

// A section title of the folder column, drawn in capitals.
class SidebarHeader final : public QLabel
{
    Q_OBJECT

public:
    explicit SidebarHeader(const QString &title, QWidget *parent = nullptr);
};

// The folder column: one scrolling list with the sections "Favoritos" (the home folder, Desktop,
// Downloads, Pictures and the favourite folders, with a "+" that adds the open folder) and
// "Discos" (the mounted volumes), each root followed by its expanded subfolders. It keeps
// nothing of its own: the rows are rebuilt from the state's navigator whenever a root list or a
// shown node changes, and a node that stays keeps its row.
class SidebarView final : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarView(AppState &state, QWidget *parent = nullptr);
    ~SidebarView() override;

    // The rows shown, in order, favourites first.
    QList<FolderRow *> rows() const;
    QAbstractButton *addButton() const { return m_addButton; }
    // Rebuilds the rows now (a change schedules it for the next turn of the event loop).
    void rebuild();

private:
    struct Section
    {
        QWidget *header = nullptr;
        QVBoxLayout *rows = nullptr;
        QList<FolderRow *> shown;
    };

    void scheduleRebuild();
    void rebuildSection(Section &section, const FolderNode::List &roots, SidebarRole rootRole,
                        QHash<const FolderNode *, FolderRow *> &reusable);
    void refreshAddButton();

    AppState &m_state;
    QScrollArea *m_scroll = nullptr;
    QAbstractButton *m_addButton = nullptr;
    Section m_favorites;
    Section m_volumes;
    bool m_rebuildPending = false;
    QList<QMetaObject::Connection> m_nodeConnections;
};
