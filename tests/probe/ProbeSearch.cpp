// Search: typed numbers, advanced queries in words, searches run on a folder and the stored
// lists of saved and recent searches.
//
//   searchnumber TEXT...
//       [number|null, ...]: each text read as a number typed in a search condition.
//   query Q.json
//       A query in its stored form ({"all","rules"}) in words:
//       {"summary", "rules":[{"summary","complete"}]}.
//   search DIR (--text T | --query Q.json [--scope folder|tree|disk|other|catalog])
//       Opens the folder, waits for its load, then filters it by the quick text (no subfolders)
//       or runs the advanced query over the scope and waits for what it opens:
//       {"browseMode","visible":[names],"banner":{"title","subtitle"}}.
//   quicksearch DIR TEXT
//       Opens the folder and searches the text in its subfolders at once, waiting for the
//       results to load: {"browseMode","title","photos":[names],"files":[paths],"toast"}.
//   searches save NAME Q.json [--scope S] | recent Q.json [--scope S] | delete ID | list
//       Changes the stored lists as the advanced search sheet does and prints them:
//       {"saved":[...],"recent":[...]} in their stored form.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/SearchWords.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "search/BrowseBannerText.h"
#include "search/SavedSearch.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// Drives the search code from the command line, from reading a typed number up to running a query
// over a loaded folder. Stored queries come in through readQuery, whichever command needs one. The
// two commands that open a folder make their own CoreState, switch the subfolder search off, wait
// for the load and only then start the search, so that the wait that follows belongs to the search
// and not to the opening. The commands on the stored lists need no CoreState and work on the
// shared Preferences alone.
constexpr int kWaitMs = 120000;

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// mode; a value outside the three gives an empty string.
QString browseModeName(BrowseMode mode)
{
    switch (mode) {
    case BrowseMode::folder:
        return QStringLiteral("folder");
    case BrowseMode::tree:
        return QStringLiteral("tree");
    case BrowseMode::results:
        return QStringLiteral("results");
    }
    return {};
}

// An unreadable file, broken JSON and a top-level value that is not an object, such as [1], all
// end as nullopt, so callers can report only that there is no stored query.
std::optional<SearchQuery> readQuery(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return SearchQuery::fromJson(document.object());
}

// Arguments are not checked for options here, so "-5" is read as a text like the others. No
// arguments print an empty array.
int searchNumberCommand(const QStringList &arguments)
{
    QJsonArray numbers;
    for (const QString &text : arguments) {
        const std::optional<double> number = parseSearchNumber(text);
        // A text that is no number still takes its place as null, so entry i of the output always
        // answers argument i.
        numbers.append(number ? QJsonValue(*number) : QJsonValue());
    }
    printJson(numbers);
    return 0;
}

int queryCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: query Q.json"), 2);
    const std::optional<SearchQuery> query = readQuery(absolutePath(arguments.first()));
    if (!query)
        return fail(QStringLiteral("not a stored query: %1").arg(arguments.first()));
    QJsonArray rules;
    for (const SearchRule &rule : query->rules) {
        rules.append(QJsonObject { { QStringLiteral("summary"), rule.summary() },
            { QStringLiteral("complete"), rule.isComplete() } });
    }
    printJson(QJsonObject {
        { QStringLiteral("summary"), query->summary() }, { QStringLiteral("rules"), rules } });
    return 0;
}

int searchCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--text"), QStringLiteral("--query"),
        QStringLiteral("--scope") };
    const QStringList positional = positionalArguments(arguments, valued);
    const bool byText = hasFlag(arguments, QStringLiteral("--text"));
    const bool byQuery = hasFlag(arguments, QStringLiteral("--query"));
    // Equal flags mean that both or neither were given; exactly one of --text and --query has to
    // be there.
    if (positional.size() != 1 || byText == byQuery)
        return fail(QStringLiteral("usage: search DIR (--text T | --query Q.json [--scope S])"), 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    // With subfolders on, a typed text starts a search that loads results, as quickSearchCommand
    // uses it; off, the text below stays a filter on the opened folder.
    state.search().setSearchSubfolders(false);
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the folder did not load"));
    if (byText) {
        QEventLoop loop;
        // Connected before the text is set, because the change has to find its listener. A quit()
        // before exec() is not remembered, so this wait counts on filterChanged coming from the
        // running loop; the timer limits it to two minutes.
        QObject::connect(&state, &CoreState::filterChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        state.search().setQuickSearchText(optionValue(arguments, QStringLiteral("--text")));
        loop.exec();
    } else {
        const std::optional<SearchQuery> query
            = readQuery(absolutePath(optionValue(arguments, QStringLiteral("--query"))));
        if (!query)
            return fail(QStringLiteral("not a stored query"), 2);
        const std::optional<SearchScope> scope = SearchScopes::fromRaw(
            optionValue(arguments, QStringLiteral("--scope"), QStringLiteral("folder")));
        if (!scope)
            return fail(QStringLiteral("unknown scope"), 2);
        // runAdvancedSearch takes no arguments: it works from the draft and the scope, so both are
        // set before it runs.
        state.search().setAdvancedDraft(*query);
        state.search().setAdvancedScope(*scope);
        bool reloads = true;
        const auto run = [&] {
            state.search().runAdvancedSearch();
            // Filtered in place, or nothing to open: no load follows.
            reloads = state.isLoading();
        };
        QEventLoop loop;
        // Remembers a load that ends while run() is still on the stack. The loop is not running
        // then, so its quit() would be lost and exec() would wait for the timer.
        bool loaded = false;
        QObject::connect(&state, &CoreState::folderLoaded, &loop, [&loop, &loaded] {
            loaded = true;
            loop.quit();
        });
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        run();
        // Three cases: no load began (reloads is false) or it already ended (loaded is true), and
        // the loop is skipped; otherwise the load is still running and the loop waits for it.
        if (reloads && !loaded)
            loop.exec();
    }
    QJsonArray visible;
    for (const std::shared_ptr<Photo> &photo : state.visible())
        visible.append(photo->name());
    const BrowseBannerText banner = BrowseBannerText::of(state);
    printJson(QJsonObject {
        { QStringLiteral("browseMode"), browseModeName(state.browseMode()) },
        { QStringLiteral("visible"), visible },
        { QStringLiteral("banner"),
            QJsonObject { { QStringLiteral("title"), banner.title },
                { QStringLiteral("subtitle"), banner.subtitle } } },
    });
    return 0;
}

int quickSearchCommand(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("usage: quicksearch DIR TEXT"), 2);
    const QString folder = absolutePath(arguments.at(0));
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    // Off at first, so that setting the text below does not start the subfolder search; switching
    // it on afterwards is the single trigger.
    state.search().setSearchSubfolders(false);
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the folder did not load"));
    // Subfolders on with a text typed: the search runs at once, without the pause.
    state.search().setSearchText(arguments.at(1));
    // The switch is handed over as a callback and not called beforehand, since a load started
    // before the wait could end unnoticed.
    if (!loadAfter(state, [&] { state.search().setSearchSubfolders(true); }))
        return fail(QStringLiteral("the results did not load"));
    QJsonArray photos;
    QJsonArray files;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        photos.append(photo->name());
        // The files of all photos go into one flat list, so the two arrays can differ in length:
        // one photo with two files adds one name and two paths.
        for (const QString &file : photo->files())
            files.append(file);
    }
    printJson(QJsonObject {
        { QStringLiteral("browseMode"), browseModeName(state.browseMode()) },
        { QStringLiteral("title"), state.resultsTitle() },
        { QStringLiteral("photos"), photos },
        { QStringLiteral("files"), files },
        { QStringLiteral("toast"),
            state.toast() ? QJsonValue(state.toast()->message) : QJsonValue() },
    });
    return 0;
}

// Serves both the saved and the recent list and keeps the order they are stored in.
QJsonArray listJson(const QList<SavedSearch> &list)
{
    QJsonArray array;
    for (const SavedSearch &search : list)
        array.append(search.toJson());
    return array;
}

int searchesCommand(const QStringList &arguments)
{
    Preferences &preferences = Preferences::shared();
    const QString usage = QStringLiteral(
        "usage: searches save NAME Q.json [--scope S] | recent Q.json [--scope S] | delete ID | "
        "list");
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--scope") });
    if (positional.isEmpty())
        return fail(usage, 2);
    const QString action = positional.first();
    // Checked before the action is looked at, so an unknown --scope also fails delete and list,
    // which do not use it. The default here is tree, while searchCommand starts from folder.
    const std::optional<SearchScope> scope = SearchScopes::fromRaw(
        optionValue(arguments, QStringLiteral("--scope"), QStringLiteral("tree")));
    if (!scope)
        return fail(QStringLiteral("unknown scope"), 2);
    const QString savedKey = QStringLiteral("savedSearches");
    // The counts include the action itself: "save NAME Q.json" is three. A known action with a
    // wrong count matches no branch and ends at the usage message.
    if (action == QLatin1String("save") && positional.size() == 3) {
        const std::optional<SearchQuery> query = readQuery(absolutePath(positional.at(2)));
        if (!query)
            return fail(QStringLiteral("not a stored query"), 2);
        const QList<SavedSearch> list = loadSearches(savedKey, preferences);
        // The new list is built beside the old one, so the two can be compared and the preferences
        // are written only when something changed.
        const QList<SavedSearch> saved = withSavedSearch(list, positional.at(1), *query, *scope);
        if (saved != list)
            saveSavedSearches(saved, preferences);
    } else if (action == QLatin1String("recent") && positional.size() == 2) {
        const std::optional<SearchQuery> query = readQuery(absolutePath(positional.at(1)));
        if (!query)
            return fail(QStringLiteral("not a stored query"), 2);
        addRecentSearch(*query, *scope, preferences);
    } else if (action == QLatin1String("delete") && positional.size() == 2) {
        QList<SavedSearch> list = loadSearches(savedKey, preferences);
        // Text that is no UUID becomes the null QUuid, which matches only entries whose id is
        // null. An id that is not found is no error: the list is written back and printed as it
        // was.
        const QUuid id = QUuid::fromString(positional.at(1));
        list.removeIf([&id](const SavedSearch &search) { return search.id == id; });
        saveSavedSearches(list, preferences);
    } else if (action != QLatin1String("list") || positional.size() != 1) {
        // A plain list gets past this condition without a change and goes on to the printing
        // below.
        return fail(usage, 2);
    }
    // Changes are flushed first, then both lists are loaded again, so the output shows what the
    // preferences hold and not the local copies made above.
    preferences.flush();
    printJson(QJsonObject {
        { QStringLiteral("saved"), listJson(loadSearches(savedKey, preferences)) },
        { QStringLiteral("recent"),
            listJson(loadSearches(QStringLiteral("recentSearches"), preferences)) },
    });
    return 0;
}

// The && chain stops at the first registration that returns false, and the commands after it are
// then not registered.
const bool registered = registerProbeCommand(QStringLiteral("searchnumber"),
                            QStringLiteral("searchnumber TEXT..."), &searchNumberCommand)
    && registerProbeCommand(QStringLiteral("query"), QStringLiteral("query Q.json"), &queryCommand)
    && registerProbeCommand(QStringLiteral("search"),
        QStringLiteral("search DIR (--text T | --query Q.json [--scope S])"), &searchCommand)
    && registerProbeCommand(
        QStringLiteral("quicksearch"), QStringLiteral("quicksearch DIR TEXT"), &quickSearchCommand)
    && registerProbeCommand(QStringLiteral("searches"),
        QStringLiteral("searches save NAME Q.json [--scope S] | recent Q.json [--scope S] | "
                       "delete ID | list"),
        &searchesCommand);

} // namespace
