// The image pipeline's prefetch, driven by the application state.

#include "model/AppState.h"

#include "imaging/ImagePipeline.h"
#include "model/AppState_p.h"

void AppState::prefetchAround()
{
    if (d->visible.isEmpty())
        return;
    const bool largeView = d->mode == ViewMode::preview;
    const int ahead = largeView ? ImagePipeline::prefetchAheadSetting(*d->preferences) : 1;
    const int behind = largeView ? 1 : 0;
    ImagePipeline::shared().prefetch(d->visible, d->currentIndex, d->stepDirection, ahead, behind);
}
