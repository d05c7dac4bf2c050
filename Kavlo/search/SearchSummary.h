#pragma once

#include "model/BrowseMode.h"
#include "model/PhotoList.h"
#include "model/SearchQuery.h"
#include "search/SearchScope.h"

#include <QString>
#include <QStringList>

#include <optional>

class CoreState;

// The advanced search in words, as the sheet shows it under its conditions: a headline that says
// where the search looks and whether every condition or any one must hold, one line per complete
// condition, and, when the search would look at what the grid already shows, how many of the
// photos already loaded satisfy it. Main thread (the count tests the photos).
struct SearchSummary
{
    // "Imágenes en «Boda» que cumplan todo esto:", or the prompt without a complete condition.
    QString headline;
    // "• Cámara contiene «Canon»", one per complete condition, in order.
    QStringList details;
    // The photos that satisfy the complete conditions, and all the photos loaded; both absent
    // unless the scope is the folder shown alone or the tree shown with its subfolders and at
    // least one condition is complete.
    std::optional<qsizetype> count;
    std::optional<qsizetype> total;

    // The summary of the state's draft over its scope, open folder, other folder, browse mode and
    // photos.
    static SearchSummary of(const CoreState &state);
    static SearchSummary make(const SearchQuery &draft, SearchScope scope,
        const std::optional<QString> &folder, const std::optional<QString> &other, BrowseMode mode,
        const PhotoList &photos);

    // The headline and the lines of the conditions, without counting.
    static SearchSummary sentence(const SearchQuery &draft, SearchScope scope,
        const std::optional<QString> &folder, const std::optional<QString> &other);

    // How far a count of the photos matching `draft` got: the index of the next photo to test
    // and how many of those tested matched.
    struct Tally
    {
        qsizetype next = 0;
        qsizetype found = 0;
    };
    // Goes on with `tally`, testing the photos from its next one on, and stops once
    // `budgetNSecs` have gone (when above 0) so that a long list can be counted in turns of the
    // event loop. Main thread.
    static Tally countMatching(
        const SearchQuery &draft, const PhotoList &photos, Tally tally, qint64 budgetNSecs = 0);

    // Where the search looks, in words: "en «Boda» y sus subcarpetas". Names are the file
    // manager's display names.
    static QString scopePhrase(SearchScope scope, const std::optional<QString> &folder,
        const std::optional<QString> &other);
    // Whether the scope is what the grid shows, so that the loaded photos can be counted.
    static bool countsLoadedPhotos(SearchScope scope, BrowseMode mode);

    friend bool operator==(const SearchSummary &, const SearchSummary &) = default;
};
