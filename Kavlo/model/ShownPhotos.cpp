#include "model/ShownPhotos.h"

#include "model/PhotoFilter.h"

ShownPhotos filteredPhotos(const PhotoFilter &filter, const QList<std::shared_ptr<Photo>> &photos,
    const QSet<QUuid> &selected)
{
    // How far ahead: the filter's own fields and the lines that hold the parts of the search
    // text are asked for first; a few photos later, once those lines are there, the texts they
    // point to. Within its slice only: the thread of a slice is the only one that writes the
    // search texts of its photos.
    constexpr qsizetype kAhead = 8;
    constexpr qsizetype kTextsAhead = 4;
    const bool words = !filter.words.isEmpty();
    const FacetChoice chosen(filter.meta);
    return shownPhotos(
        photos, filter.matchSlice(photos.size()), selected, [&](qsizetype i, qsizetype end) {
            if (i + kAhead < photos.size()) {
                const Photo &ahead = *photos.at(i + kAhead);
                ahead.prefetchFilterFields();
                if (words)
                    ahead.prefetchSearchFields();
            }
            if (words && i + kTextsAhead < end)
                photos.at(i + kTextsAhead)->prefetchSearchTexts();
            return filter.matches(*photos.at(i), chosen);
        });
}
