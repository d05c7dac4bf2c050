#pragma once

#include <QtConcurrent/QtConcurrentMap>

#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <numeric>
#include <vector>

// Runs `work(first, end)` over [0, count) in slices of `slice` items, in parallel on `pool` (the
// global thread pool unless told) when there is more than one; the calling thread takes slices
// too, and returns once every slice is done. One slice runs on the calling thread alone.
// Work that no one waits for on the main thread belongs on a pool of its own: Qt paints large
// areas on the global pool, and a paint waits for every task queued before its own.
template<typename Work>
void inSlices(qsizetype count, qsizetype slice, Work work, QThreadPool *pool = nullptr)
{
    if (count <= slice) {
        work(qsizetype(0), count);
        return;
    }
    std::vector<qsizetype> slices(size_t((count + slice - 1) / slice));
    std::iota(slices.begin(), slices.end(), qsizetype(0));
    QtConcurrent::blockingMap(pool ? pool : QThreadPool::globalInstance(), slices,
        [&work, count, slice](
            qsizetype index) { work(index * slice, std::min(count, (index + 1) * slice)); });
}
