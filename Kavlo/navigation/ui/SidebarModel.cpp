#include "navigation/ui/SidebarModel.h"

#include "navigation/FolderTree.h"
#include "navigation/Navigator.h"

namespace {

void appendSection(QList<SidebarModel::Entry> &entries, SidebarModel::Entry::Kind header,
    const FolderNode::List &roots, SidebarRole rootRole)
{
    entries.append(SidebarModel::Entry { header, nullptr, 0, rootRole });
    QList<FlatRow> rows;
    flattenVisibleRows(roots, 0, rows);
    for (const FlatRow &row : std::as_const(rows)) {
        entries.append(SidebarModel::Entry { SidebarModel::Entry::Kind::row, row.node, row.depth,
            row.depth == 0 ? rootRole : SidebarRole::folder });
    }
}

} // namespace

SidebarModel::SidebarModel(Navigator &navigator, QObject *parent)
    : QAbstractListModel(parent)
    , m_navigator(navigator)
{
    m_entries = currentEntries();
    watchShownNodes();
    connect(&m_navigator, &Navigator::favoritesChanged, this, &SidebarModel::scheduleUpdate);
    connect(&m_navigator, &Navigator::volumesChanged, this, &SidebarModel::scheduleUpdate);
}

SidebarModel::~SidebarModel()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_watched))
        disconnect(connection);
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &item = m_entries.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (item.kind) {
        case Entry::Kind::favoritesHeader:
            return QStringLiteral("Favoritos");
        case Entry::Kind::volumesHeader:
            return QStringLiteral("Discos");
        case Entry::Kind::row:
            return item.node->name();
        }
    }
    if (role == Qt::ToolTipRole && item.kind == Entry::Kind::row)
        return item.node->url();
    return {};
}

QList<SidebarModel::Entry> SidebarModel::currentEntries() const
{
    QList<Entry> entries;
    appendSection(
        entries, Entry::Kind::favoritesHeader, m_navigator.favorites(), SidebarRole::favorite);
    appendSection(entries, Entry::Kind::volumesHeader, m_navigator.volumes(), SidebarRole::disk);
    return entries;
}

void SidebarModel::scheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QMetaObject::invokeMethod(this, &SidebarModel::update, Qt::QueuedConnection);
}

void SidebarModel::update()
{
    m_updatePending = false;
    const QList<Entry> fresh = currentEntries();
    // Expanding, collapsing and listing change one run of rows: keep what is the same at both
    // ends and replace the run between.
    const qsizetype oldCount = m_entries.size();
    const qsizetype newCount = fresh.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && m_entries.at(head) == fresh.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head
        && m_entries.at(oldCount - 1 - tail) == fresh.at(newCount - 1 - tail))
        ++tail;
    if (oldCount - head - tail > 0) {
        beginRemoveRows({}, int(head), int(oldCount - tail - 1));
        m_entries.remove(head, oldCount - head - tail);
        endRemoveRows();
    }
    if (newCount - head - tail > 0) {
        beginInsertRows({}, int(head), int(newCount - tail - 1));
        for (qsizetype i = head; i < newCount - tail; ++i)
            m_entries.insert(i, fresh.at(i));
        endInsertRows();
    }
    watchShownNodes();
}

void SidebarModel::watchShownNodes()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_watched))
        disconnect(connection);
    m_watched.clear();
    // A shown node that expands, collapses or is listed again changes the rows; changes of what
    // a row shows only need it drawn again.
    for (int row = 0; row < m_entries.size(); ++row) {
        const FolderNode::Ptr &node = m_entries.at(row).node;
        if (!node)
            continue;
        FolderNode *watched = node.get();
        m_watched.append(
            connect(watched, &FolderNode::expandedChanged, this, &SidebarModel::scheduleUpdate));
        m_watched.append(
            connect(watched, &FolderNode::childrenChanged, this, &SidebarModel::scheduleUpdate));
        for (auto signal : { &FolderNode::accessDeniedChanged, &FolderNode::ejectableChanged,
                 &FolderNode::customFavoriteChanged }) {
            m_watched.append(connect(watched, signal, this, [this, watched] {
                for (int i = 0; i < m_entries.size(); ++i) {
                    if (m_entries.at(i).node.get() == watched)
                        Q_EMIT dataChanged(index(i), index(i));
                }
            }));
        }
    }
}
