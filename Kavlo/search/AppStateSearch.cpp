// The search operations of the state: the quick search typed in the top bar (filtering the open
// folder, or finding photos in its subfolders), the advanced search run from its sheet, and
// leaving a search.

#include "model/AppState.h"

#include "catalog/FolderSearchCenter.h"
#include "model/AppState_p.h"
#include "model/FolderScan.h"
#include "model/PhotoFilter.h"
#include "model/ScanResult.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "search/QuickFinder.h"
#include "search/SearchScope.h"
#include "search/SearchWords.h"

#include <QDir>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>

namespace {

// A text without white space and line breaks at its ends.
QString trimmedText(const QString &text)
{
    return text.trimmed();
}

} // namespace

// Stops both halves of a quick search, the timer still waiting and the finder already running,
// then empties the text. It applies no filter, so words already in the filter stay until the
// caller removes them.
void AppState::cancelSearch()
{
    FolderSearchCenter::shared().clear();
    if (d->searchTask) {
        delete d->searchTask.data();
        d->searchTask.clear();
    }
    d->finder->stop();
    setSearchRunning(false);
    if (!d->searchText.isEmpty())
        setSearchText(QString());
}

void AppState::openAdvancedSearch(const std::optional<SearchScope> &scope)
{
    // Nothing is prepared while another sheet or a progress is active, so the draft and scope stay
    // as they were.
    if (d->activeSheet || d->progress)
        return;
    if (scope)
        setAdvancedScope(*scope);
    // An applied advanced filter replaces the draft, so the sheet opens on the rules in force and
    // not on edits left from an earlier visit.
    if (d->filter.advanced)
        setAdvancedDraft(*d->filter.advanced);
    // The sheet starts with at least one rule to fill in; the draft's other settings are kept.
    if (d->advancedDraft.rules.isEmpty()) {
        SearchQuery draft = d->advancedDraft;
        draft.rules.append(SearchRule::forField(SearchField::anyText));
        setAdvancedDraft(draft);
    }
    // Folder, tree and disk are all derived from the open folder. Without one they fall back to
    // the other scope, while a catalog search needs no folder and is left alone.
    if (!d->folder
        && (d->advancedScope == SearchScope::folder || d->advancedScope == SearchScope::tree
            || d->advancedScope == SearchScope::disk)) {
        setAdvancedScope(SearchScope::other);
    }
    setActiveSheet(SheetKind::advancedSearch);
}

void AppState::exitSearchResults()
{
    // Taken before cancelSearch so that the branches below go by the mode the user was leaving.
    const BrowseMode mode = d->browseMode;
    cancelSearch();
    if (mode == BrowseMode::results) {
        // Results with a place of their own did not come from the open folder, so the way back is
        // the folder remembered when the search began, or no folder at all. Other results belong
        // to d->folder, which is simply opened again.
        if (d->resultsPlace) {
            setResultsPlace(std::nullopt);
            if (d->folderBeforeSearch)
                goToFolder(*d->folderBeforeSearch, false, false);
            else
                closeFolder();
            return;
        }
        if (d->folder) {
            goToFolder(*d->folder, false, false);
            return;
        }
    }
    // Outside results only the text part of the filter is dropped; an advanced query in the same
    // filter survives.
    if (!d->filter.words.isEmpty()) {
        PhotoFilter filter = d->filter;
        filter.text.clear();
        filter.words.clear();
        applyFilter(filter);
    }
}

// Each edit restarts the pause, so only the last text of a burst of typing is acted on. The timer
// then either starts the finder or filters the open photos, as decided here at the time of the
// edit.
void AppState::setQuickSearchText(const QString &text)
{
    setSearchText(text);
    if (d->searchTask) {
        delete d->searchTask.data();
        d->searchTask.clear();
    }
    FolderSearchCenter::shared().search(
        text, d->folder ? std::optional<QString>(volumeRoot(*d->folder)) : std::nullopt, 350);
    const QString trimmed = trimmedText(text);
    // In a tree, or in results with their own place, typing filters what is already listed even if
    // subfolder search is on.
    const bool subfolders = d->searchSubfolders && d->browseMode != BrowseMode::tree
        && !d->resultsPlace;
    if (subfolders) {
        d->finder->stop();
        // An emptied text needs no pause: finder results give way to the plain folder at once and
        // no timer is started.
        if (trimmed.isEmpty()) {
            setSearchRunning(false);
            if (d->browseMode == BrowseMode::results && d->folder)
                goToFolder(*d->folder, false, true);
            return;
        }
        setSearchRunning(true);
    }
    // The pause: a single-shot timer on the main thread; the next edit deletes it.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(subfolders ? kQuickFinderPauseMs : kQuickFilterPauseMs);
    connect(timer, &QTimer::timeout, this, [this, timer, subfolders] {
        // The timer is inside its own signal here, so it is deleted later instead of directly. The
        // pointer is cleared first, so that a following edit does not delete it a second time.
        timer->deleteLater();
        if (d->searchTask == timer)
            d->searchTask.clear();
        if (subfolders)
            runQuickSearch();
        else
            applyQuickTextFilter();
    });
    d->searchTask = timer;
    timer->start();
}

void AppState::applyQuickTextFilter()
{
    // An edit undone within the pause, such as "mar", "mara", "mar", ends with the text already
    // applied and costs no new filtering.
    if (d->filter.text == d->searchText)
        return;
    PhotoFilter filter = d->filter;
    filter.text = d->searchText;
    filter.words = searchWords(d->searchText);
    applyFilter(filter);
}

void AppState::runQuickSearch()
{
    if (!d->folder) {
        setSearchRunning(false);
        return;
    }
    const QString text = trimmedText(d->searchText);
    if (text.isEmpty()) {
        setSearchRunning(false);
        return;
    }
    setSearchRunning(true);
    const QString folder = *d->folder;
    // The finder may answer after this object is gone; the guarded pointer turns that late answer
    // into nothing.
    QPointer<AppState> self(this);
    d->finder->start(text, folder, [self, text, folder](const QStringList &files) {
        if (self)
            self->showQuickSearchResults(files, text, folder);
    });
}

// Opens the found files as the contents of the searched folder in results mode. The text is
// compared trimmed, so results for "mar" are still accepted when the field holds "mar ", but
// dropped once it holds "mario".
void AppState::showQuickSearchResults(const QStringList &files, const QString &text,
                                      const QString &folder)
{
    // A newer search is under way.
    if (trimmedText(d->searchText) != text)
        return;
    setSearchRunning(false);
    setResultsPlace(std::nullopt);
    openFolder(folder, BrowseMode::results, text,
               [files](const LoadToken &, const std::function<void(int)> &) {
                   return scanFolder(files);
               });
    if (files.isEmpty()) {
        showToast(QStringLiteral("No hay imágenes con «") + text + QStringLiteral("» en «")
                  + Workspace::displayName(folder) + QStringLiteral("»"));
    }
}

// Switches the quick search between its two ways of working and carries the typed text across. The
// preference is written even when the value is unchanged, but the signal is sent only on a change.
void AppState::setSearchSubfolders(bool on)
{
    if (d->searchSubfolders != on) {
        d->searchSubfolders = on;
        Q_EMIT searchSubfoldersChanged();
    }
    d->preferences->setValue(QStringLiteral("searchSubfolders"), on);
    const QString text = trimmedText(d->searchText);
    if (on) {
        if (d->browseMode == BrowseMode::tree)
            return;
        // The finder takes over the text, so its words leave the filter; otherwise they would also
        // be applied to the files it finds.
        if (!d->filter.words.isEmpty()) {
            PhotoFilter filter = d->filter;
            filter.text.clear();
            filter.words.clear();
            applyFilter(filter);
        }
        if (!text.isEmpty())
            runQuickSearch();
        return;
    }
    d->finder->stop();
    if (d->searchTask) {
        delete d->searchTask.data();
        d->searchTask.clear();
    }
    setSearchRunning(false);
    // The filter is left pending before the folder is opened, because the photos it must apply to
    // are not the results listed now. It starts from an empty filter, so only the typed text is
    // carried over.
    if (d->browseMode == BrowseMode::results && d->folder) {
        PhotoFilter pending;
        pending.text = d->searchText;
        pending.words = searchWords(d->searchText);
        d->pendingFilter = pending;
        goToFolder(*d->folder, false, true);
        return;
    }
    applyQuickTextFilter();
}

void AppState::refreshResults()
{
    if (!d->folder)
        return;
    if (!trimmedText(d->searchText).isEmpty())
        runQuickSearch();
    else
        goToFolder(*d->folder, false, true);
}

// Applies the draft in one of three ways: a catalog search, a filter over the photos already
// listed, or a folder opened with the filter pending.
void AppState::runAdvancedSearch()
{
    const SearchQuery query{d->advancedDraft.all, d->advancedDraft.rules};
    setActiveSheet(std::nullopt);
    // Running without active rules removes the applied advanced query and keeps the rest of the
    // filter.
    if (query.activeRules().isEmpty()) {
        if (d->filter.advanced) {
            PhotoFilter filter = d->filter;
            filter.advanced.reset();
            applyFilter(filter);
        }
        return;
    }
    if (d->advancedScope == SearchScope::catalog) {
        // A search started from results keeps the folder remembered earlier, so that
        // exitSearchResults can still return to it.
        if (d->browseMode != BrowseMode::results)
            d->folderBeforeSearch = d->folder;
        searchCatalog(query.all, query.rules);
        return;
    }
    const std::optional<QString> base = d->folder ? d->folder : d->advancedOther;
    if (!base)
        return;
    QString root = *base;
    bool tree = true;
    switch (d->advancedScope) {
    case SearchScope::folder:
        tree = false;
        break;
    case SearchScope::tree:
    case SearchScope::catalog:
        break;
    case SearchScope::disk:
        root = volumeRoot(*base);
        break;
    case SearchScope::other:
        root = d->advancedOther.value_or(*base);
        break;
    }
    // Filtering in place needs the same folder, fully loaded, in the mode the scope asks for. With
    // /fotos open in folder mode, the folder scope filters at once, while the tree scope opens
    // /fotos again with its subfolders.
    if (d->folder && QDir::cleanPath(*d->folder) == QDir::cleanPath(root) && !isLoading()
        && d->browseMode == (tree ? BrowseMode::tree : BrowseMode::folder)) {
        PhotoFilter filter = d->filter;
        filter.advanced = query;
        applyFilter(filter);
        return;
    }
    PhotoFilter pending;
    pending.advanced = query;
    d->pendingFilter = pending;
    goToFolder(root, tree, false);
}

QString AppState::volumeRoot(const QString &path)
{
    const QStorageInfo storage(path);
    // A path whose volume cannot be determined counts as lying on the root file system.
    if (!storage.isValid() || storage.rootPath().isEmpty())
        return QStringLiteral("/");
    return storage.rootPath();
}
