#pragma once

#include <QString>

class CoreState;

// What the banner above the grid says: why the grid does not simply show one folder (its
// subfolders, search results, an advanced search applied) and how many images that involves.
// Pure functions of the state, in Spanish user texts with the counts grouped by full stops
// ("1.450 imágenes"), whatever the process locale.
struct BrowseBannerText
{
    // Whether the banner shows: not in plain folder mode without an advanced filter.
    bool shown = false;
    QString title;
    QString subtitle;

    static BrowseBannerText of(const CoreState &state);
};
