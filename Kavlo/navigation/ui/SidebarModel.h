#pragma once

#include "navigation/FlatRow.h"
#include "navigation/ui/SidebarRole.h"

#include <QAbstractListModel>
#include <QList>

class Navigator;

// The items of the folder column's list: the "Favoritos" header, the favourites' rows, the
// "Discos" header and the volumes' rows, each root followed by its expanded subfolders. It
// follows the navigator: a change of a root list, or an expansion or a listing of a shown node,
// is applied on the next turn of the event loop as the rows removed and inserted, so rows that
// stay keep their place in the view.
class SidebarModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    struct Entry
    {
        enum class Kind {
            favoritesHeader,
            volumesHeader,
            row,
        };
        Kind kind = Kind::row;
        FolderNode::Ptr node;
        int depth = 0;
        SidebarRole role = SidebarRole::folder;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    explicit SidebarModel(Navigator &navigator, QObject *parent = nullptr);
    ~SidebarModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<Entry> &entries() const { return m_entries; }
    const Entry &entry(int row) const { return m_entries.at(row); }
    // The entries the navigator gives now.
    QList<Entry> currentEntries() const;
    // Brings the items in line with the navigator now.
    void update();

private:
    void scheduleUpdate();
    void watchShownNodes();

    Navigator &m_navigator;
    QList<Entry> m_entries;
    bool m_updatePending = false;
    QList<QMetaObject::Connection> m_watched;
};
