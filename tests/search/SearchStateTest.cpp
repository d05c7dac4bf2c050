/*
 * Runs each setter of the search state through a shared helper that pairs it with a signal name.
 * The helper gets the search state from an application state through the first lambda, so both
 * kinds of object take part in the check.
 */
#include "model/AppState.h"
#include "search/SearchState.h"

#include "model/SearchQuery.h"
#include "search/SearchScope.h"

#include "support/FeatureSignals.h"

#include <gtest/gtest.h>

TEST(SearchState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    SearchQuery draft;
    draft.all = false;
    // The setters signal on a change, so the values written here have to differ from what a fresh
    // state holds.
    expectOwnSignals<SearchState>([](AppState &state) -> SearchState & { return state.search(); },
        {
            { "searchTextChanged",
                [](SearchState &s) { s.setSearchText(QStringLiteral("boda")); } },
            { "searchSubfoldersChanged", [](SearchState &s) { s.setSearchSubfolders(true); } },
            { "searchRunningChanged", [](SearchState &s) { s.setSearchRunning(true); } },
            { "searchFocusTickChanged", [](SearchState &s) { s.setSearchFocusTick(1); } },
            { "advancedDraftChanged", [draft](SearchState &s) { s.setAdvancedDraft(draft); } },
            { "advancedScopeChanged",
                [](SearchState &s) { s.setAdvancedScope(SearchScope::disk); } },
            { "advancedOtherChanged",
                [](SearchState &s) { s.setAdvancedOther(QStringLiteral("/x")); } },
        });
}
