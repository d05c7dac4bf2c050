#pragma once

// What the grid shows: one folder, a folder with all its subfolders, or search results.
enum class BrowseMode {
    folder,
    tree,
    results,
};
