// The automatic preselection run: the photos and the shot order are taken on the main thread, the
// measuring pass runs off it in batches with progress and cancel, and the outcome is decided and
// applied on the main thread.

#include "preselect/PreselectRun.h"

#include "focus/FocusState.h"
#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "preselect/Preselection.h"
#include "preselect/PreselectOptions.h"

#include <QPointer>
#include <QThread>

namespace {

// Gives nothing for 0 and below, and the callers take that as leaving the colour alone: the
// outcome is skipped in the colouring, and the chosen photos are selected rather than filtered.
std::optional<ColorClass> labelColor(qint64 value)
{
    if (value <= 0)
        return std::nullopt;
    return ColorClasses::fromRaw(value);
}

} // namespace

void runPreselection(AppState &state, const PreselectOptions &options,
    const std::function<void(const std::optional<PreselectOutcome> &)> &finished)
{
    using PhotoList = AppState::PhotoList;
    PhotoList photos;
    // The order of this list is the key to the whole run: work items, shot order and outcome all
    // refer to photos by their position in it, so it must not change after this loop.
    for (const std::shared_ptr<Photo> &photo :
        options.onlySelection ? state.selectedPhotos() : state.visible()) {
        if (!FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url())))
            photos.append(photo);
    }
    // Comes before the checks, so the sheet closes even when no run starts.
    state.setActiveSheet(std::nullopt);
    if (photos.isEmpty() || state.progress())
        return;

    // The background sharpness pass stops (after its chunk): the run measures what is missing
    // itself.
    state.focus().setSharpRun(std::nullopt);
    if (state.focus().sharpTotal() != 0)
        state.focus().setSharpTotal(0);

    // The state, the worker and the final step share this flag, so it lives until the last of them
    // lets go of it.
    const std::shared_ptr<CancelFlag> cancel = CancelFlag::make();
    state.setCancelFlag(cancel);
    state.setProgress(
        OpProgress { QStringLiteral("Preselección: analizando las imágenes…"), 0, photos.size() });

    // Copies what the measuring needs out of the photos while still on the main thread, so the
    // worker reads plain values and no Photo. A photo with a sharpness value is not measured
    // again, but still gets a print.
    QList<Preselection::WorkItem> items;
    for (const std::shared_ptr<Photo> &photo : std::as_const(photos))
        items.append({ photo->previewURL(), photo->previewIsRaw(), !photo->sharpness() });
    const QList<int> order = Preselection::shotOrder(photos);
    const Preselection::Environment environment = Preselection::environment();
    const int workers
        = Preselection::workerCount(environment.cores.value_or(QThread::idealThreadCount()));

    // Progress can arrive after the state is gone or the run has ended, hence the weak pointer and
    // the two checks for a progress still on show.
    const QPointer<AppState> target(&state);
    const auto progress = [target](int done) {
        BackgroundTask::onMainThread(target, [done](AppState *target) {
            if (target->progress())
                target->modifyProgress([done](std::optional<OpProgress> &value) {
                    if (value)
                        value->done = done;
                });
        });
    };
    BackgroundTask::run(
        &state, BackgroundTask::userInitiated(),
        [items, cancel, order, workers, environment, progress] {
            return Preselection::measure(items, *cancel, order, workers, environment, progress);
        },
        [&state, photos, order, options, cancel, finished](const Preselection::Measures &measures) {
            // The progress goes first: no colour can be set while it shows.
            state.setProgress(std::nullopt);
            state.setCancelFlag(nullptr);
            std::optional<PreselectOutcome> outcome;
            // A cancel that comes after the last batch still counts: the results are not applied
            // to the photos and the outcome stays unset.
            if (cancel->cancelled()) {
                state.showToast(QStringLiteral("Preselección cancelada"));
            } else {
                // The results are put on the photos before the decision, because the checks and
                // the pick score read sharpness from the photos and not from the measures. Entry i
                // belongs to photo i; an empty entry leaves its photo as it was.
                for (qsizetype i = 0; i < photos.size(); ++i) {
                    if (const std::optional<SharpResult> &result = measures.sharp.at(i))
                        result->applyTo(*photos.at(i));
                }
                state.focus().markBurstBests();
                outcome = decidePreselection(state, photos, order, measures.dist, options);
            }
            // Also runs after a cancel, since the start of the run stopped the background pass in
            // either case.
            state.focus().analyzeSharpness(false);
            if (finished)
                finished(outcome);
        });
}

PreselectOutcome decidePreselection(AppState &state, const AppState::PhotoList &photos,
    const QList<int> &order, const QList<std::optional<float>> &dist,
    const PreselectOptions &options)
{
    const PreselectOutcome outcome = Preselection::decide(photos, order, dist, options);
    // Each index of the order is in just one of these lists, so no photo is coloured twice and the
    // order of the three rows does not matter.
    const std::pair<const QList<int> &, qint64> outcomes[] = {
        { outcome.chosen, options.chosenColor },
        { outcome.rest, options.restColor },
        { outcome.aside, options.rejectColor },
    };
    for (const auto &[indices, value] : outcomes) {
        const std::optional<ColorClass> color = labelColor(value);
        if (!color)
            continue;
        AppState::PhotoList targets;
        for (const int index : indices) {
            const std::shared_ptr<Photo> &photo = photos.at(index);
            // With keepExisting, a photo that already has a label keeps it, whatever its outcome.
            if (!options.keepExisting || photo->colorClass() == ColorClass::none)
                targets.append(photo);
        }
        if (!targets.isEmpty())
            state.setColor(*color, targets);
    }

    const std::optional<ColorClass> chosenColor = labelColor(options.chosenColor);
    if (options.showChosen && chosenColor) {
        // Starts from the current filter and replaces its colours only, so its other conditions
        // stay in force.
        PhotoFilter changed = state.filter();
        changed.colors = { *chosenColor };
        state.applyFilter(changed);
    } else {
        // Reached when showChosen is off, and also when the chosen photos get no colour, since
        // there is then nothing to filter by.
        QSet<QUuid> ids;
        for (const int index : outcome.chosen)
            ids.insert(photos.at(index)->id());
        state.setSelection(ids);
    }
    state.showToast(outcome.toast);
    return outcome;
}
