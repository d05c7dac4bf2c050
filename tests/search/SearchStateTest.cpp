#include "search/SearchState.h"

#include "platform/prefs/Preferences.h"
#include "search/SearchQuery.h"
#include "search/SearchScope.h"

#include "support/SignalRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

TEST(SearchState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    struct Case
    {
        const char *signal;
        std::function<void(SearchState &)> set;
    };
    SearchQuery draft;
    draft.all = false;
    const Case cases[] = {
        {"searchTextChanged", [](SearchState &s) { s.setSearchText(QStringLiteral("boda")); }},
        {"searchSubfoldersChanged", [](SearchState &s) { s.setSearchSubfolders(true); }},
        {"searchRunningChanged", [](SearchState &s) { s.setSearchRunning(true); }},
        {"searchFocusTickChanged", [](SearchState &s) { s.setSearchFocusTick(1); }},
        {"advancedDraftChanged", [draft](SearchState &s) { s.setAdvancedDraft(draft); }},
        {"advancedScopeChanged", [](SearchState &s) { s.setAdvancedScope(SearchScope::disk); }},
        {"advancedOtherChanged",
         [](SearchState &s) { s.setAdvancedOther(QStringLiteral("/x")); }},
    };
    QStringList covered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        AppState state(preferences);
        SignalRecorder recorder(&state.search());
        ASSERT_TRUE(recorder.has(QString::fromLatin1(c.signal)));
        c.set(state.search());
        EXPECT_EQ(recorder.fired(), QStringList{QString::fromLatin1(c.signal)});
        recorder.clear();
        c.set(state.search());
        EXPECT_TRUE(recorder.fired().isEmpty());
        covered.append(QString::fromLatin1(c.signal));
    }

    for (int i = SearchState::staticMetaObject.methodOffset();
         i < SearchState::staticMetaObject.methodCount(); ++i) {
        const QMetaMethod method = SearchState::staticMetaObject.method(i);
        if (method.methodType() == QMetaMethod::Signal) {
            EXPECT_TRUE(covered.contains(QString::fromLatin1(method.name())))
                << method.name().constData();
        }
    }
}
