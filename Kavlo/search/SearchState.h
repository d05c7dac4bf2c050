#pragma once

#include "model/SearchQuery.h"
#include "search/SearchScope.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CoreState;
class QuickFinder;

// The searches of the open window: the quick search typed in the top bar (filtering the open
// folder, or finding photos in its subfolders), the draft and scope of the advanced search, and
// leaving search results. Owned by the application state and reached as `state.search()`; main
// thread only.
class SearchState final : public QObject
{
    Q_OBJECT

public:
    // Reads "searchSubfolders" from the state's preference store.
    explicit SearchState(CoreState &state);
    ~SearchState() override;

    // ---- Observable properties ------------------------------------------------------------

    const QString &searchText() const;
    void setSearchText(const QString &text);
    // Whether words are typed in the state's quick search (asking makes no search object).
    static bool hasSearchText(const CoreState &state);
    bool searchSubfolders() const;
    // Stores the choice (also under "searchSubfolders") and brings the quick search in line:
    // on, the typed text is searched in the subfolders at once; off, the folder is filtered by
    // it (reopened when results were shown).
    void setSearchSubfolders(bool subfolders);
    bool searchRunning() const;
    void setSearchRunning(bool running);
    int searchFocusTick() const;
    void setSearchFocusTick(int tick);
    const SearchQuery &advancedDraft() const;
    void setAdvancedDraft(const SearchQuery &draft);
    SearchScope advancedScope() const;
    void setAdvancedScope(SearchScope scope);
    const std::optional<QString> &advancedOther() const;
    void setAdvancedOther(const std::optional<QString> &folder);

    // ---- Plain properties and the finder ----------------------------------------------------

    // The waiting pause of the quick search (a single-shot timer).
    QPointer<QObject> searchTask() const;
    void setSearchTask(QPointer<QObject> task);
    // The folder shown before catalogue results, which leaving them goes back to.
    const std::optional<QString> &folderBeforeSearch() const;
    void setFolderBeforeSearch(const std::optional<QString> &folder);
    QuickFinder &finder() const;

    // ---- Operations ----------------------------------------------------------------------

    // Ends any running search: the folder-name search is cleared, the pending pause and the
    // quick finder stopped, the running flag cleared and the quick-search text emptied. The
    // filter, the browse mode and the results stay.
    void cancelSearch();
    // Searches the results' folder again: the quick search when words are typed, else the
    // folder.
    void refreshResults();
    // Leaves search results for the folder shown before them (or the folder searched), or, out
    // of results, removes the quick-search words from the filter; ends any search first.
    void exitSearchResults();
    // Every edit of the quick search field: stores the text, feeds the folder-name search and,
    // after a pause (0.45 s when it searches subfolders, else 0.12 s) in which a newer edit
    // replaces it, searches the subfolders or filters the open folder.
    void setQuickSearchText(const QString &text);
    // Runs the quick search with subfolders now, for the trimmed search text over the open
    // folder.
    void runQuickSearch();
    // Filters the open folder by the search text's words (nothing when the filter has that
    // text already).
    void applyQuickTextFilter();
    // The quick finder's result: shows the found files as results of `folder`, named by
    // `text`; dropped when the search text has changed meanwhile. Nothing found: a toast says
    // so over the empty results.
    void showQuickSearchResults(
        const QStringList &files, const QString &text, const QString &folder);
    // Opens the advanced search sheet (on `scope` when given) with the filter's query or the
    // draft, when no sheet is open and no operation runs.
    void openAdvancedSearch(const std::optional<SearchScope> &scope = std::nullopt);
    // Runs the advanced draft over the advanced scope: filters in place, reopens the folder, its
    // tree, its disk or another folder with the query pending, or searches the catalogue.
    void runAdvancedSearch();
    // Opens the sheet that reads a client's selection, when the state can act on photos.
    void openClientSelection();
    // The root of the volume holding `path`; "/" when it cannot be told. Any thread.
    static QString volumeRoot(const QString &path);
    // The pauses of the quick search before it filters or searches.
    static constexpr int kQuickFilterPauseMs = 120;
    static constexpr int kQuickFinderPauseMs = 450;

Q_SIGNALS:
    void searchTextChanged();
    void searchSubfoldersChanged();
    void searchRunningChanged();
    void searchFocusTickChanged();
    void advancedDraftChanged();
    void advancedScopeChanged();
    void advancedOtherChanged();

private:
    CoreState &m_state;
    QString m_searchText;
    bool m_searchSubfolders = false;
    bool m_searchRunning = false;
    int m_searchFocusTick = 0;
    SearchQuery m_advancedDraft;
    SearchScope m_advancedScope = SearchScope::tree;
    std::optional<QString> m_advancedOther;
    QPointer<QObject> m_searchTask;
    std::optional<QString> m_folderBeforeSearch;
    std::unique_ptr<QuickFinder> m_finder;
};
