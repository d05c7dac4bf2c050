// The image pipeline's prefetch, driven by the application state.

#include "model/AppState.h"

#include "imaging/ImagePipeline.h"

// Has the shared pipeline load neighbours of the current image: the preferred count ahead and one
// behind in preview mode, otherwise just one ahead.
void AppState::prefetchAround()
{
    if (this->visible().isEmpty())
        return;
    const bool largeView = this->mode() == ViewMode::preview;
    const int ahead = largeView ? ImagePipeline::prefetchAheadSetting(preferences()) : 1;
    const int behind = largeView ? 1 : 0;
    ImagePipeline::shared().prefetch(this->visible(), this->currentIndex(), this->stepDirection(), ahead, behind);
}
