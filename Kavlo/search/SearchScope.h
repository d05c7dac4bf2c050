#pragma once

// Where an advanced search looks.
enum class SearchScope {
    folder,
    tree,
    disk,
    other,
    catalog,
};
