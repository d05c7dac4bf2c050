/*
 * Puts an advanced search into a Spanish sentence with one line per usable condition and, when the
 * loaded photos are the ones it covers, adds how many match. The `of` function gathers the state,
 * and `make` joins the sentence with the count. Counting can be spread over several calls, with
 * the tally carrying the position and the matches found so far.
 */
#include "search/SearchSummary.h"

#include "model/CoreState.h"
#include "model/Photo.h"
#include "navigation/PathCrumbs.h"
#include "platform/workspace/Workspace.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"

#include <QElapsedTimer>

namespace {

QString nameOf(const std::optional<QString> &path, const QString &fallback = {})
{
    return path ? Workspace::displayName(*path) : fallback;
}

} // namespace

SearchSummary SearchSummary::of(const CoreState &state)
{
    return make(state.search().advancedDraft(), state.search().advancedScope(), state.folder(),
        state.search().advancedOther(), state.browseMode(), state.photos());
}

SearchSummary SearchSummary::make(const SearchQuery &draft, SearchScope scope,
    const std::optional<QString> &folder, const std::optional<QString> &other, BrowseMode mode,
    const CoreState::PhotoList &photos)
{
    SearchSummary summary = sentence(draft, scope, folder, other);
    // No details means no usable condition, so the photos are not walked. On this way out count
    // and total keep their initial values.
    if (summary.details.isEmpty() || !countsLoadedPhotos(scope, mode))
        return summary;
    summary.count = countMatching(draft, photos, {}).found;
    summary.total = photos.size();
    return summary;
}

SearchSummary SearchSummary::sentence(const SearchQuery &draft, SearchScope scope,
    const std::optional<QString> &folder, const std::optional<QString> &other)
{
    SearchSummary summary;
    const QList<SearchRule> usable = draft.activeRules();
    if (usable.isEmpty()) {
        summary.headline = QStringLiteral("Añade al menos una condición con su valor.");
        return summary;
    }
    summary.headline = QStringLiteral("Imágenes ") + scopePhrase(scope, folder, other)
        + (draft.all ? QStringLiteral(" que cumplan todo esto:")
                     : QStringLiteral(" que cumplan alguna de estas:"));
    for (const SearchRule &rule : usable)
        summary.details.append(QStringLiteral("• ") + rule.summary());
    return summary;
}

// Continues at tally.next, so a later call needs the same draft and the same photo list. The count
// is complete when next reaches the number of photos; a budget of zero or less sets no time limit.
SearchSummary::Tally SearchSummary::countMatching(
    const SearchQuery &draft, const CoreState::PhotoList &photos, Tally tally, qint64 budgetNSecs)
{
    QElapsedTimer clock;
    clock.start();
    // The draft prepares its rules once and keeps them while they stay the same.
    while (tally.next < photos.size()) {
        if (draft.matches(*photos.at(tally.next)))
            ++tally.found;
        ++tally.next;
        // The clock is read once every 64 photos to keep the loop cheap. If the budget runs out at
        // photo 10 of 200, the loop still goes on to next = 64, and the following call starts at
        // index 64, so no photo is counted twice.
        if (budgetNSecs > 0 && tally.next % 64 == 0 && clock.nsecsElapsed() >= budgetNSecs)
            break;
    }
    return tally;
}

QString SearchSummary::scopePhrase(
    SearchScope scope, const std::optional<QString> &folder, const std::optional<QString> &other)
{
    switch (scope) {
    case SearchScope::folder:
        return QStringLiteral("en «") + nameOf(folder) + QStringLiteral("»");
    case SearchScope::tree:
        return QStringLiteral("en «") + nameOf(folder) + QStringLiteral("» y sus subcarpetas");
    // The name shown is that of the volume holding the open folder, not of the folder; with none
    // open, a fixed text takes its place.
    case SearchScope::disk: {
        const QString disk = folder ? PathCrumbs::volumeName(SearchState::volumeRoot(*folder))
                                    : QStringLiteral("Ninguna carpeta abierta");
        return QStringLiteral("en todo el disco «") + disk + QStringLiteral("»");
    }
    case SearchScope::other:
        return QStringLiteral("en «") + nameOf(other, QStringLiteral("…"))
            + QStringLiteral("» y sus subcarpetas");
    case SearchScope::catalog:
        return QStringLiteral("en todos los discos del catálogo");
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler point
    // out a scope that was added without its phrase.
    return {};
}

bool SearchSummary::countsLoadedPhotos(SearchScope scope, BrowseMode mode)
{
    // Scope and mode must agree: with scope `tree` over a plain folder view, the photos of the
    // subfolders are not in the list and the count would be too low. The other scopes reach beyond
    // what is loaded, so they get no count.
    return (scope == SearchScope::folder && mode == BrowseMode::folder)
        || (scope == SearchScope::tree && mode == BrowseMode::tree);
}
