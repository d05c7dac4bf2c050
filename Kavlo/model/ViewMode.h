#pragma once

// What the main window shows: the thumbnail grid, the large view of the current photo, or the
// compare view of the photos in CoreState::compareIDs.
enum class ViewMode {
    grid,
    preview,
    compare,
};
