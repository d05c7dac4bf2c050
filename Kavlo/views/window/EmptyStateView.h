#pragma once

#include <QWidget>

class CoreState;
class QContextMenuEvent;
class QLabel;
class QStackedLayout;

// What the centre of the main window shows while the open folder has no photos, or while the
// quick-search text leaves none of them in the grid: the folder is still being read, a search
// found nothing, the folder cannot be read, the folder holds only subfolders or other files, or
// there is nothing to show. One state at a time, the first that holds in that order. A secondary
// click on the open-a-folder state opens the open folder's menu, as on the grid's empty space.
class EmptyStateView final : public QWidget
{
    Q_OBJECT

public:
    enum class Kind {
        reading,
        noResults,
        access,
        folderTiles,
        openFolder,
    };

    explicit EmptyStateView(CoreState &state, QWidget *parent = nullptr);

    static Kind choose(const CoreState &state);
    // The folder has photos but the quick-search text keeps every one of them out of the grid.
    static bool quickSearchFindsNothing(const CoreState &state);
    // Whether this view stands in place of the grid.
    static bool replacesGrid(const CoreState &state);
    Kind kind() const;
    // The texts of the state shown, top to bottom (for tests and accessibility).
    QStringList texts() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void refresh();
    QWidget *makeReading();
    QWidget *makeNoResults();
    QWidget *makeAccess();
    QWidget *makeOpenFolder();

    CoreState &m_state;
    Kind m_kind = Kind::openFolder;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_reading = nullptr;
    QWidget *m_noResults = nullptr;
    QWidget *m_access = nullptr;
    QWidget *m_folderTiles = nullptr;
    QWidget *m_openFolder = nullptr;
    QLabel *m_readingTitle = nullptr;
    QLabel *m_readingCount = nullptr;
    QLabel *m_noResultsTitle = nullptr;
    QLabel *m_noResultsPlace = nullptr;
    QLabel *m_openFolderTitle = nullptr;
};
