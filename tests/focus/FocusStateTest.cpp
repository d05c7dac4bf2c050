/*
 * Pairs FocusState setters with the names of their signals and leaves the checking to
 * expectOwnSignals.
 */
#include "focus/FocusState.h"

#include "model/AppState.h"
#include "support/FeatureSignals.h"

#include <gtest/gtest.h>

TEST(FocusState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    // Each value set here must differ from the state's starting one, or there is no change to
    // signal.
    expectOwnSignals<FocusState>([](AppState &state) -> FocusState & { return state.focus(); },
        {
            { "burstTotalChanged", [](FocusState &s) { s.setBurstTotal(2); } },
            { "sharpDoneChanged", [](FocusState &s) { s.setSharpDone(3); } },
            { "sharpTotalChanged", [](FocusState &s) { s.setSharpTotal(9); } },
        });
}
