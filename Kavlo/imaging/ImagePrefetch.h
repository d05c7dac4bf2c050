#pragma once

class AppState;

namespace ImagePrefetch {

// Keeps the image pipeline's preview work on the photos around the state's current one, in the
// direction of the last step: in the large view the stored "prefetchAhead" photos ahead (3 by
// default) and one behind, deeper and with none behind while a held key steps faster than
// previews are made; in the grid and compare views one ahead. Does nothing while no photo
// is visible. Run when the current photo, the view mode or the visible list changes.
void prefetchAround(AppState &state);

} // namespace ImagePrefetch
