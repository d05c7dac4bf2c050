/*
 * Pairs each signal name with a setter call that should raise it, and hands the pairs to a shared
 * helper, which reaches the catalogue state through the `AppState` that owns it.
 */
#include "catalog/CatalogState.h"

#include "model/AppState.h"
#include "support/FeatureSignals.h"

#include <gtest/gtest.h>

TEST(CatalogState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    expectOwnSignals<CatalogState>(
        [](AppState &state) -> CatalogState & { return state.catalog(); },
        {
            { "catalogProgressChanged",
                [](CatalogState &s) {
                    s.setCatalogProgress(CatalogProgress { QStringLiteral("Disco"), {}, 0, 0 });
                } },
            { "catalogVersionChanged", [](CatalogState &s) { s.setCatalogVersion(1); } },
        });
}
