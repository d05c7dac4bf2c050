/*
 * Hands expectOwnSignals one row that pairs ingestSourceChanged with a setter call, and a way to
 * reach IngestState from AppState.
 */
#include "ingest/IngestState.h"

#include "support/FeatureSignals.h"

#include <gtest/gtest.h>

TEST(IngestState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    expectOwnSignals<IngestState>([](AppState &state) -> IngestState & { return state.ingest(); },
        {
            { "ingestSourceChanged",
                [](IngestState &s) { s.setIngestSource(QStringLiteral("/media/x")); } },
        });
}
