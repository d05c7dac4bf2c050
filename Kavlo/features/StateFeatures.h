#pragma once

class AppState;

// The features of a state: what each of its moments (AppState's signals) sets going in the
// features, the questions they answer and the analyses the quit waits for.
namespace StateFeatures {

// Connects a new state's moments to its features' operations, each moment's receivers in the
// order its work needs, and adds the features' answers and quit waits. The feature objects are
// made on first use (CoreState's accessors), as a moment reaches them. Every program installs
// this as the state's feature maker (AppState::setFeatureMaker) before it makes a state.
void attach(AppState &state);

} // namespace StateFeatures
