// The image pipeline's prefetch, driven by the application state.

#include "imaging/ImagePrefetch.h"

#include "imaging/ImagePipeline.h"
#include "model/AppState.h"

namespace ImagePrefetch {

void prefetchAround(AppState &state)
{
    if (state.visible().isEmpty())
        return;
    // Modes other than preview take the small numbers, one ahead and none behind, at the fixed
    // pace. The preference is asked for on each call, so a changed setting counts from the next
    // run.
    const bool largeView = state.mode() == ViewMode::preview;
    const int ahead = largeView ? ImagePipeline::prefetchAheadSetting(state.preferences()) : 1;
    const int behind = largeView ? 1 : 0;
    ImagePipeline::shared().prefetch(state.visible(), state.currentIndex(), state.stepDirection(),
        ahead, behind, largeView ? ImagePipeline::Pace::followSteps : ImagePipeline::Pace::fixed);
}

} // namespace ImagePrefetch
