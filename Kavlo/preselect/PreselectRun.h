#pragma once

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class Photo;
struct PreselectOptions;
struct PreselectOutcome;

// The preselection run on the application state (the state's runPreselection and
// decidePreselection). Main thread.

// Closes the sheet and, unless there is no photo to work on or another operation runs,
// preselects the visible photos (the selected ones with options.onlySelection), videos left out:
// measures in the background with progress and cancel, then colours, selects or filters and
// tells the outcome in a toast. `finished` runs on the main thread at the end of a run that
// started, with the outcome (none when cancelled).
void runPreselection(AppState &state, const PreselectOptions &options,
    const std::function<void(const std::optional<PreselectOutcome> &)> &finished = {});

// Groups, chooses and colours `photos` (their shot order and print distances given), then
// selects the chosen photos or shows only their colour, and tells the outcome in a toast.
PreselectOutcome decidePreselection(AppState &state, const QList<std::shared_ptr<Photo>> &photos,
    const QList<int> &order, const QList<std::optional<float>> &dist,
    const PreselectOptions &options);
