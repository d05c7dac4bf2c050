#pragma once

class AppState;

// Learns the user's taste from the marks of the folders they cull. The taste feature builds
// the model; until then nothing is learnt.
class TasteCenter final
{
public:
    static TasteCenter &shared();
    // Adds the photos of the folder about to be left as samples.
    void autoLearn(const AppState &state);
};
