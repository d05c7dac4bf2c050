/*
 * Checks that setting the tab sends its own signal, by giving expectOwnSignals the signal's name
 * and a setter call.
 */
#include "iptc/IPTCState.h"

#include "model/AppState.h"
#include "support/FeatureSignals.h"

#include <gtest/gtest.h>

TEST(IPTCState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    expectOwnSignals<IPTCState>([](AppState &state) -> IPTCState & { return state.iptc(); },
        {
            { "iptcTabChanged", [](IPTCState &s) { s.setIptcTab(IPTCTab::codes); } },
        });
}
