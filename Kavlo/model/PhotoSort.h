#pragma once

#include "model/SortKey.h"

#include <QList>

#include <memory>

class Photo;

// The order of photos under a sort key and a direction: the key's values compared (a missing
// value is the smallest: the distant past, 0 pixels, a taste score of -1), and photos with
// equal values in ascending name order in both directions. A strict weak order; reads the
// photos only. Main thread.
bool photoPrecedes(const Photo &a, const Photo &b, SortKey key, bool ascending);

// Sorts the list in place, stably, in the order of photoPrecedes. Main thread.
void sortPhotoList(QList<std::shared_ptr<Photo>> &photos, SortKey key, bool ascending);
