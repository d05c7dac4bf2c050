/*
 * Pairs each of three PeopleState setters with the signal expected from it, and hands the pairs to
 * expectOwnSignals with a way to reach the PeopleState inside an AppState.
 */
#include "model/AppState.h"
#include "people/PeopleState.h"

#include "support/FeatureSignals.h"

#include <gtest/gtest.h>

TEST(PeopleState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    expectOwnSignals<PeopleState>([](AppState &state) -> PeopleState & { return state.people(); },
        {
            { "facesDoneChanged", [](PeopleState &s) { s.setFacesDone(1); } },
            { "facesTotalChanged", [](PeopleState &s) { s.setFacesTotal(2); } },
            { "peopleVersionChanged", [](PeopleState &s) { s.setPeopleVersion(1); } },
        });
}
