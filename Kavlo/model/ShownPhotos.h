#pragma once

#include "model/Photo.h"
#include "platform/queue/Slices.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

struct PhotoFilter;

// The photos a filter shows, and the selected ones among them.
struct ShownPhotos
{
    QList<std::shared_ptr<Photo>> photos;
    QSet<QUuid> selection;
};

// The photos of `photos` for which `passes(i)` holds, in order, with the ids of `selected` among
// them. They are matched in parallel slices of `slice`, each keeping its own photos and selected
// ones (the selection is usually small, so it is looked up rather than a set made of every shown
// photo); the slices are joined in order. `passes` is called once for each photo, from several
// threads at once, those of `pool` (see inSlices); given the end of its slice too when it takes
// two arguments, `passes(i, end)`.
template<typename Passes>
ShownPhotos shownPhotos(const QList<std::shared_ptr<Photo>> &photos, qsizetype slice,
    const QSet<QUuid> &selected, Passes passes, QThreadPool *pool = nullptr)
{
    const qsizetype count = photos.size();
    struct Part
    {
        QList<std::shared_ptr<Photo>> shown;
        QList<QUuid> selected;
    };
    std::vector<Part> parts(size_t(std::max<qsizetype>((count + slice - 1) / slice, 1)));
    inSlices(
        count, slice,
        [&](qsizetype first, qsizetype end) {
            Part &part = parts[size_t(first / slice)];
            for (qsizetype i = first; i < end; ++i) {
                bool passed = false;
                if constexpr (std::is_invocable_v<Passes &, qsizetype, qsizetype>)
                    passed = passes(i, end);
                else
                    passed = passes(i);
                if (!passed)
                    continue;
                const std::shared_ptr<Photo> &photo = photos.at(i);
                part.shown.append(photo);
                if (!selected.isEmpty() && selected.contains(photo->id()))
                    part.selected.append(photo->id());
            }
        },
        pool);
    qsizetype shownCount = 0;
    for (const Part &part : parts)
        shownCount += part.shown.size();
    ShownPhotos shown;
    shown.photos.reserve(shownCount);
    for (Part &part : parts) {
        for (std::shared_ptr<Photo> &photo : part.shown)
            shown.photos.append(std::move(photo));
        for (const QUuid &id : std::as_const(part.selected))
            shown.selection.insert(id);
    }
    return shown;
}

// The grid's filter pass: the photos of `photos` that `filter` passes, in order, with the ids of
// `selected` among them. The chosen facet values are laid out once, the slices are the filter's
// (matchSlice), and each photo's fields are asked for a few photos ahead of its test: the photos
// lie far apart in memory, and a pass over search words reads a dozen texts of each.
ShownPhotos filteredPhotos(const PhotoFilter &filter, const QList<std::shared_ptr<Photo>> &photos,
    const QSet<QUuid> &selected);
