/*
 * Hands the shared signal check one FileOpsState setter, paired with the name of the signal that
 * setter is expected to emit.
 */
#include "fileops/FileOpsState.h"

#include "model/AppState.h"
#include "support/FeatureSignals.h"

#include <gtest/gtest.h>

TEST(FileOpsState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    expectOwnSignals<FileOpsState>(
        [](AppState &state) -> FileOpsState & { return state.fileOps(); },
        {
            { "recentDestinationsChanged",
                [](FileOpsState &s) { s.setRecentDestinations({ QStringLiteral("/a") }); } },
        });
}
