#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <unordered_map>

class CoreState;
class Photo;

// The items of the thumbnail grid, in the order the grid shows them: the tiles of the open
// folder's subfolders (while "gridFolders" is on, the view is one folder, no filter is active and
// no search text is typed), one item per visible photo, then the folder's non-image files (while
// "gridOtherFiles" is on). It follows the state and the settings and is rebuilt whenever one of
// the lists changes; building it does no work per photo.
//
// A photo's item changes (dataChanged) when something the cell shows changes. Only the photos the
// view watches (those near its visible part) are followed, so a folder of any size costs a
// handful of connections.
class GridModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind {
        folder,
        photo,
        otherFile,
    };

    // A photo's item changed its picture (the preview file or the rotation), as opposed to
    // what is drawn around it.
    static constexpr int PictureRole = Qt::UserRole + 1;

    explicit GridModel(CoreState &state, QObject *parent = nullptr);
    ~GridModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The file name of the item (display and tooltip roles).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Kind kind(int row) const;
    // The photo of a photo item; null for the other kinds and out of range.
    std::shared_ptr<Photo> photo(int row) const;
    // The folder or file of a tile; empty for photos.
    QString url(int row) const;
    // The item of a photo (by identifier); -1 when it is not shown.
    int rowOf(const QUuid &id) const;

    int folderCount() const { return int(m_folders.size()); }
    // The folders of the tiles before the photos, in order.
    const QStringList &folders() const { return m_folders; }
    int photoCount() const;
    int otherCount() const { return int(m_others.size()); }

    // The subfolders shown as tiles now.
    QStringList shownFolders() const;
    // Follows the photos of rows `first` to `last` (others are let go).
    void watch(int first, int last);

private:
    void rebuild();
    void photoChanged(const QUuid &id, bool picture);

    CoreState &m_state;
    QStringList m_folders;
    QStringList m_others;
    mutable QHash<QUuid, int> m_rows;
    mutable bool m_rowsBuilt = false;
    // One context object per followed photo: deleting it ends the connections.
    std::unordered_map<const Photo *, std::unique_ptr<QObject>> m_watched;
    int m_watchFirst = 0;
    int m_watchLast = -1;
};
