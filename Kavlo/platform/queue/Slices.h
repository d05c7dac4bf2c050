#pragma once

#include <QtConcurrent/QtConcurrentMap>

#include <QtGlobal>

#include <algorithm>
#include <numeric>
#include <vector>

// Runs `work(first, end)` over [0, count) in slices of `slice` items, in parallel on the global
// thread pool when there is more than one; the calling thread takes slices too, and returns once
// every slice is done. One slice runs on the calling thread alone.
template<typename Work> void inSlices(qsizetype count, qsizetype slice, Work work)
{
    if (count <= slice) {
        work(qsizetype(0), count);
        return;
    }
    std::vector<qsizetype> slices(size_t((count + slice - 1) / slice));
    std::iota(slices.begin(), slices.end(), qsizetype(0));
    QtConcurrent::blockingMap(slices, [&work, count, slice](qsizetype index) {
        work(index * slice, std::min(count, (index + 1) * slice));
    });
}
