#pragma once

#include "focus/SharpResult.h"
#include "imaging/DiskKind.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QThreadPool;
class SharpnessCache;

// The steps of the folder's sharpness pass that touch no state: how many workers measure a
// chunk, the measure of one file (cache first), and a chunk measured in parallel. The pass itself
// (FocusState::analyzeSharpness) runs them off the main thread and applies each chunk's results
// to the photos on the main thread.
namespace SharpnessPass {

inline constexpr int chunkSize = 24;

// One file to measure: the photo's preview file and whether that file is a RAW file.
struct Job
{
    QString path;
    bool raw = false;

    bool operator==(const Job &) const = default;
};

// Measures the image of one file; none when it cannot be read or measured.
using Measurer = std::function<std::optional<SharpResult>(const QString &path, bool raw)>;

// What a pass runs with. The application keeps the defaults; tests and tools replace parts
// (a fake measurer, a cache of their own, a disk kind or a processor count).
struct Environment
{
    Measurer measure; // unset: the image measure of Sharpness
    SharpnessCache *cache = nullptr; // unset: SharpnessCache::shared()
    std::optional<DiskKind> diskKind; // unset: the image pipeline's disk kind of the folder
    std::optional<int> cores; // unset: the active processors
};

// The environment of the passes started from now on (main thread).
Environment &environment();

// Workers of one chunk: 1 on a seek-bound disk; else 2 under 6 processors, a third of them from
// 6 to 11 and 4 from 12 up.
int workerCount(bool rotational, int cores);

// The image measure of a file: the analysis image (a RAW file's embedded preview, else a
// thumbnail of at most 4200 pixels), measured with its faces. None once `stop` answers true
// between the measure's steps.
std::optional<SharpResult> measureFile(
    const QString &path, bool raw, const std::function<bool()> &stop = {});

// One job: the cached result when the file is known, else the measure, stored in the cache
// when the file has a key.
std::optional<SharpResult> measureJob(
    const Job &job, const Measurer &measure, SharpnessCache &cache);

// The results of `jobs`, one slot each, measured by `workers` workers on `pool` (a pool of
// its own when none is given): worker w takes the jobs w, w + workers, w + 2 × workers… one
// after the other. Blocks until all are done. A pass hands every chunk the same pool of exactly
// its worker count, so that each worker keeps what it builds once (the face finder's networks
// are per thread) and no more photos than workers are in memory at once.
QList<std::optional<SharpResult>> measureChunk(const QList<Job> &jobs, int workers,
    const Measurer &measure, SharpnessCache &cache, QThreadPool *pool = nullptr);

} // namespace SharpnessPass
