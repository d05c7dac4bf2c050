#include "focus/SharpnessPass.h"

#include "focus/Sharpness.h"
#include "focus/SharpnessCache.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>
#include <vector>

namespace SharpnessPass {

Environment &environment()
{
    static Environment value;
    return value;
}

int workerCount(bool rotational, int cores)
{
    if (rotational)
        return 1;
    if (cores >= 12)
        return 4;
    if (cores < 6)
        return 2;
    return cores / 3;
}

std::optional<SharpResult> measureFile(
    const QString &path, bool raw, const std::function<bool()> &stop)
{
    const QImage image = Sharpness::analysisImage(path, raw);
    if (image.isNull() || (stop && stop()))
        return std::nullopt;
    return Sharpness::measureImage(image, Sharpness::fileLoader(path, raw), stop);
}

std::optional<SharpResult> measureJob(
    const Job &job, const Measurer &measure, SharpnessCache &cache)
{
    if (const std::optional<QString> key = fileCacheKey(job.path)) {
        if (const std::optional<SharpResult> known = cache.lookup(*key))
            return known;
    }
    const std::optional<SharpResult> result
        = measure ? measure(job.path, job.raw) : measureFile(job.path, job.raw);
    if (!result)
        return std::nullopt;
    // The key again: a file changed while it was measured is stored under its new state.
    if (const std::optional<QString> key = fileCacheKey(job.path))
        cache.store(*key, *result);
    return result;
}

QList<std::optional<SharpResult>> measureChunk(const QList<Job> &jobs, int workers,
    const Measurer &measure, SharpnessCache &cache, QThreadPool *pool)
{
    QList<std::optional<SharpResult>> measured(jobs.size());
    if (jobs.isEmpty())
        return measured;
    const int count = std::max(1, workers);
    std::vector<int> indices(size_t(count), 0);
    std::iota(indices.begin(), indices.end(), 0);
    // A pool of exactly the worker count, so that a spinning disk reads one file at a time.
    std::optional<QThreadPool> own;
    if (!pool) {
        own.emplace();
        own->setMaxThreadCount(count);
        pool = &*own;
    }
    // Each worker writes only its own slots; the list is not resized while they run.
    std::optional<SharpResult> *results = measured.data();
    QtConcurrent::blockingMap(pool, indices, [&](int worker) {
        for (qsizetype i = worker; i < jobs.size(); i += count)
            results[i] = measureJob(jobs.at(i), measure, cache);
    });
    return measured;
}

} // namespace SharpnessPass
