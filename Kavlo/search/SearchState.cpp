/*
 * Drives the quick and the advanced search and hands their outcome to the application as a filter,
 * a folder to open or a list of found files. Each edit of the quick text replaces the waiting
 * timer; when it fires, the open folder is filtered or the finder is started, and the finder's
 * answer is shown only if the text is still the same. The advanced search turns the draft into a
 * query and, depending on the scope, filters in place, opens a folder with a pending filter or
 * asks the catalogue.
 */
#include "search/SearchState.h"

#include "catalog/CatalogState.h"
#include "catalog/FolderSearchCenter.h"
#include "model/AppState.h"
#include "model/FolderScan.h"
#include "model/Notify.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ScanResult.h"
#include "model/SearchRule.h"
#include "model/SearchWords.h"
#include "navigation/FolderActions.h"
#include "platform/prefs/Preferences.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/FacePrinter.h"
#include "platform/workspace/Workspace.h"
#include "search/QuickFinder.h"

#include <QDir>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

namespace {

// A text without white space and line breaks at its ends.
QString trimmedText(const QString &text)
{
    return text.trimmed();
}

} // namespace

SearchState &CoreState::search() const
{
    return feature<SearchState>(FeatureSlot::search);
}

void SearchState::cancelSearch()
{
    FolderSearchCenter::shared().clear();
    // Deleting the timer also removes its connection, so the search it was waiting to start cannot
    // run.
    if (const QPointer<QObject> pause = m_searchTask) {
        delete pause.data();
        setSearchTask(nullptr);
    }
    finder().stop();
    setSearchRunning(false);
    // The plain setter is used because setQuickSearchText would start a new pause. With the text
    // empty, a late answer from the finder no longer matches it and is dropped.
    if (!m_searchText.isEmpty())
        setSearchText(QString());
}

void SearchState::refreshResults()
{
    if (!m_state.folder())
        return;
    // Typed words go to the finder whatever the subfolders option says, and without a pause.
    if (!trimmedText(m_searchText).isEmpty())
        runQuickSearch();
    else
        m_state.app().goToFolder(*m_state.folder(), false, true);
}

bool SearchState::hasSearchText(const CoreState &state)
{
    return state.featureObject(CoreState::FeatureSlot::search)
        && !state.search().searchText().isEmpty();
}

// Nothing stored under "searchSubfolders" counts as off. The draft starts with one anyText rule,
// the same one openAdvancedSearch puts back when it finds the list empty.
SearchState::SearchState(CoreState &state)
    : m_state(state)
    , m_searchSubfolders(
          state.preferences().boolValue(QStringLiteral("searchSubfolders")).value_or(false))
    , m_advancedDraft { true, { SearchRule::forField(SearchField::anyText) }, nullptr }
    , m_finder(std::make_unique<QuickFinder>())
{ }

// Defined here because the header only declares QuickFinder, and unique_ptr needs the complete
// type to delete it.
SearchState::~SearchState() = default;

const QString &SearchState::searchText() const
{
    return m_searchText;
}

void SearchState::setSearchText(const QString &text)
{
    assignNotifying(*this, m_searchText, text, &SearchState::searchTextChanged);
}

bool SearchState::searchSubfolders() const
{
    return m_searchSubfolders;
}

bool SearchState::searchRunning() const
{
    return m_searchRunning;
}

void SearchState::setSearchRunning(bool running)
{
    assignNotifying(*this, m_searchRunning, running, &SearchState::searchRunningChanged);
}

int SearchState::searchFocusTick() const
{
    return m_searchFocusTick;
}

void SearchState::setSearchFocusTick(int tick)
{
    assignNotifying(*this, m_searchFocusTick, tick, &SearchState::searchFocusTickChanged);
}

const SearchQuery &SearchState::advancedDraft() const
{
    return m_advancedDraft;
}

void SearchState::setAdvancedDraft(const SearchQuery &draft)
{
    assignNotifying(*this, m_advancedDraft, draft, &SearchState::advancedDraftChanged);
}

SearchScope SearchState::advancedScope() const
{
    return m_advancedScope;
}

void SearchState::setAdvancedScope(SearchScope scope)
{
    assignNotifying(*this, m_advancedScope, scope, &SearchState::advancedScopeChanged);
}

const std::optional<QString> &SearchState::advancedOther() const
{
    return m_advancedOther;
}

void SearchState::setAdvancedOther(const std::optional<QString> &folder)
{
    assignNotifying(*this, m_advancedOther, folder, &SearchState::advancedOtherChanged);
}

AppState::TaskHandle SearchState::searchTask() const
{
    return m_searchTask;
}

void SearchState::setSearchTask(AppState::TaskHandle task)
{
    // Only the pointer changes: a timer still held is neither stopped nor deleted, which is why
    // cancelSearch deletes it before passing null.
    m_searchTask = task;
}

const std::optional<QString> &SearchState::folderBeforeSearch() const
{
    return m_folderBeforeSearch;
}

void SearchState::setFolderBeforeSearch(const std::optional<QString> &folder)
{
    m_folderBeforeSearch = folder;
}

QuickFinder &SearchState::finder() const
{
    return *m_finder;
}

void SearchState::openClientSelection()
{
    if (m_state.canAct() && !m_state.photos().isEmpty())
        m_state.setActiveSheet(SheetKind::clientSelection);
}

void SearchState::openAdvancedSearch(const std::optional<SearchScope> &scope)
{
    if (m_state.activeSheet() || m_state.progress())
        return;
    if (scope)
        setAdvancedScope(*scope);
    // A query already applied replaces whatever was left in the draft, so the sheet opens on what
    // the photos are filtered by.
    if (m_state.filter().advanced)
        setAdvancedDraft(*m_state.filter().advanced);
    if (m_advancedDraft.rules.isEmpty()) {
        SearchQuery draft = m_advancedDraft;
        draft.rules.append(SearchRule::forField(SearchField::anyText));
        setAdvancedDraft(draft);
    }
    // These three scopes are measured from the open folder. The check comes after the given scope
    // is set, so that one falls back as well: with no folder open, `tree` becomes `other`.
    if (!m_state.folder()
        && (m_advancedScope == SearchScope::folder || m_advancedScope == SearchScope::tree
            || m_advancedScope == SearchScope::disk)) {
        setAdvancedScope(SearchScope::other);
    }
    m_state.setActiveSheet(SheetKind::advancedSearch);
}

void SearchState::exitSearchResults()
{
    const BrowseMode mode = m_state.browseMode();
    cancelSearch();
    if (mode == BrowseMode::results) {
        // A results place means going back to the folder remembered before the search, or closing
        // when none was. Quick-search results have no place, as showQuickSearchResults clears it,
        // and they return to the folder searched.
        if (m_state.resultsPlace()) {
            m_state.setResultsPlace(std::nullopt);
            if (m_folderBeforeSearch)
                m_state.app().goToFolder(*m_folderBeforeSearch, false, false);
            else
                FolderActions::closeFolder(m_state.app());
            return;
        }
        if (m_state.folder()) {
            m_state.app().goToFolder(*m_state.folder(), false, false);
            return;
        }
    }
    if (!m_state.filter().words.isEmpty()) {
        PhotoFilter filter = m_state.filter();
        // Text and words are cleared together: applyQuickTextFilter compares the text alone, so
        // one left behind would make it skip the same search typed again.
        filter.text.clear();
        filter.words.clear();
        m_state.app().applyFilter(filter);
    }
}

void SearchState::setQuickSearchText(const QString &text)
{
    setSearchText(text);
    // Each edit starts the pause over. With 120 ms, edits at 0, 80 and 160 ms lead to a single
    // filtering at 280 ms.
    if (m_searchTask) {
        delete m_searchTask.data();
        m_searchTask.clear();
    }
    FolderSearchCenter::shared().search(text,
        m_state.folder() ? std::optional<QString>(volumeRoot(*m_state.folder())) : std::nullopt,
        350);
    const QString trimmed = trimmedText(text);
    // A tree view, or results with a place set, is filtered in place even with the option on. The
    // choice is fixed for this edit and carried into the timer.
    const bool subfolders
        = m_searchSubfolders && m_state.browseMode() != BrowseMode::tree && !m_state.resultsPlace();
    if (subfolders) {
        m_finder->stop();
        // An emptied field goes back to the folder at once, with no timer, since there is nothing
        // to look for.
        if (trimmed.isEmpty()) {
            setSearchRunning(false);
            if (m_state.browseMode() == BrowseMode::results && m_state.folder())
                m_state.app().goToFolder(*m_state.folder(), false, true);
            return;
        }
        // Raised before the pause, so the search counts as running while it waits; runQuickSearch
        // lowers it again if it finds nothing to do.
        setSearchRunning(true);
    }
    // The pause: a single-shot timer on the main thread; the next edit deletes it.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(subfolders ? kQuickFinderPauseMs : kQuickFilterPauseMs);
    connect(timer, &QTimer::timeout, this, [this, timer, subfolders] {
        // This runs inside the timer's own signal, so the timer is deleted later, not on the spot.
        // The pointer is cleared only if it still refers to this timer.
        timer->deleteLater();
        if (m_searchTask == timer)
            m_searchTask.clear();
        if (subfolders)
            runQuickSearch();
        else
            applyQuickTextFilter();
    });
    m_searchTask = timer;
    timer->start();
}

void SearchState::applyQuickTextFilter()
{
    if (m_state.filter().text == m_searchText)
        return;
    // Working on a copy of the current filter keeps its other parts, such as the advanced query.
    PhotoFilter filter = m_state.filter();
    filter.text = m_searchText;
    filter.words = searchWords(m_searchText);
    m_state.app().applyFilter(filter);
}

void SearchState::runQuickSearch()
{
    if (!m_state.folder()) {
        setSearchRunning(false);
        return;
    }
    const QString text = trimmedText(m_searchText);
    if (text.isEmpty()) {
        setSearchRunning(false);
        return;
    }
    setSearchRunning(true);
    const QString folder = *m_state.folder();
    // The answer may come after this object is gone, so the callback checks a guarded pointer.
    // Text and folder are captured by value to name the search that was started, not the one typed
    // by then.
    QPointer<SearchState> self(this);
    m_finder->start(text, folder, [self, text, folder](const QStringList &files) {
        if (self)
            self->showQuickSearchResults(files, text, folder);
    });
}

// When a newer text is found the running flag is left alone, because it belongs to the newer
// search. Both texts are compared trimmed, so a space added at the end does not discard the
// answer.
void SearchState::showQuickSearchResults(
    const QStringList &files, const QString &text, const QString &folder)
{
    // A newer search is under way.
    if (trimmedText(m_searchText) != text)
        return;
    setSearchRunning(false);
    // Without a place, exitSearchResults takes these for results of the open folder and does not
    // return to the one remembered for the catalogue.
    m_state.setResultsPlace(std::nullopt);
    m_state.app().openFolder(folder, BrowseMode::results, text,
        [files](const LoadToken &, const std::function<void(int)> &) { return scanFolder(files); });
    if (files.isEmpty()) {
        m_state.showToast(QStringLiteral("No hay imágenes con «") + text + QStringLiteral("» en «")
            + Workspace::displayName(folder) + QStringLiteral("»"));
    }
}

void SearchState::setSearchSubfolders(bool on)
{
    if (m_searchSubfolders != on) {
        m_searchSubfolders = on;
        Q_EMIT searchSubfoldersChanged();
    }
    // Stored even when the value is unchanged, and the steps below run then too.
    m_state.preferences().setValue(QStringLiteral("searchSubfolders"), on);
    const QString text = trimmedText(m_searchText);
    if (on) {
        if (m_state.browseMode() == BrowseMode::tree)
            return;
        // The words leave the filter before the finder takes over; otherwise the open folder would
        // stay filtered by them.
        if (!m_state.filter().words.isEmpty()) {
            PhotoFilter filter = m_state.filter();
            filter.text.clear();
            filter.words.clear();
            m_state.app().applyFilter(filter);
        }
        if (!text.isEmpty())
            runQuickSearch();
        return;
    }
    m_finder->stop();
    // The waiting timer remembers the option as it was at the edit, so if left alone it would
    // start a subfolder search after the option is turned off.
    if (m_searchTask) {
        delete m_searchTask.data();
        m_searchTask.clear();
    }
    setSearchRunning(false);
    if (m_state.browseMode() == BrowseMode::results && m_state.folder()) {
        PhotoFilter pending;
        pending.text = m_searchText;
        pending.words = searchWords(m_searchText);
        // The filter has to be handed over before goToFolder, which opens the folder it is meant
        // for.
        m_state.app().setPendingFilter(pending);
        m_state.app().goToFolder(*m_state.folder(), false, true);
        return;
    }
    applyQuickTextFilter();
}

void SearchState::runAdvancedSearch()
{
    const SearchQuery query { m_advancedDraft.all, m_advancedDraft.rules, nullptr };
    m_state.setActiveSheet(std::nullopt);
    // A person is found by the faces Kavlo recognises: without the face models no photo shows
    // anybody, and the rule finds nothing. Said, so that nobody takes it for an answer.
    const QList<SearchRule> active = query.activeRules();
    const bool person = std::any_of(active.begin(), active.end(),
        [](const SearchRule &rule) { return rule.field == SearchField::person; });
    if (person && !(FaceDetector::shared()->available() && FacePrinter::shared()->available()))
        m_state.showToast(QString::fromUtf8(kFacesUnavailableText));
    // Only the active rules decide whether there is something to search, but the query passed on
    // keeps the draft's whole list. With none active, running the search removes the advanced
    // filter.
    if (active.isEmpty()) {
        if (m_state.filter().advanced) {
            PhotoFilter filter = m_state.filter();
            filter.advanced.reset();
            m_state.app().applyFilter(filter);
        }
        return;
    }
    if (m_advancedScope == SearchScope::catalog) {
        // Recorded only when coming from outside results, so a second catalogue search made from
        // the results of the first still leads back to the original folder.
        if (m_state.browseMode() != BrowseMode::results)
            m_folderBeforeSearch = m_state.folder();
        m_state.catalog().searchCatalog(query.all, query.rules);
        return;
    }
    const std::optional<QString> base = m_state.folder() ? m_state.folder() : m_advancedOther;
    if (!base)
        return;
    QString root = *base;
    bool tree = true;
    // For an open folder /media/fotos/2024 on a volume mounted at /media/fotos, `folder` keeps the
    // path without subfolders, `tree` keeps it with them, and `disk` moves up to /media/fotos.
    // `catalog` has already returned above and is listed to complete the switch.
    switch (m_advancedScope) {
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
        root = m_advancedOther.value_or(*base);
        break;
    }
    // A folder already open in the right mode is filtered without loading it again; cleanPath
    // makes "/fotos/" and "/fotos" equal. While it is still loading, the pending route is taken.
    if (m_state.folder() && QDir::cleanPath(*m_state.folder()) == QDir::cleanPath(root)
        && !m_state.isLoading()
        && m_state.browseMode() == (tree ? BrowseMode::tree : BrowseMode::folder)) {
        PhotoFilter filter = m_state.filter();
        filter.advanced = query;
        m_state.app().applyFilter(filter);
        return;
    }
    // This starts from an empty filter, so the quick-search words are dropped here, whereas
    // filtering in place keeps them.
    PhotoFilter pending;
    pending.advanced = query;
    m_state.app().setPendingFilter(pending);
    m_state.app().goToFolder(root, tree, false);
}

QString SearchState::volumeRoot(const QString &path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || storage.rootPath().isEmpty())
        return QStringLiteral("/");
    return storage.rootPath();
}
