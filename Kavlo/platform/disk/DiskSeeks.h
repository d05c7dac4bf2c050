#pragma once

#include <QString>

#include <optional>

// Whether the storage of a folder is bound by seeks (a spinning disk: a random read costs
// milliseconds, so reads go a few at a time and in file order) or not (solid-state disks, virtual
// disks backed by them, memory). The answer is measured once per device for the process: a short
// timed burst of small random reads that bypass the page cache, on the largest file found in the
// folder. The device's own "rotational" flag is only the answer when nothing can be measured.
namespace DiskSeeks {

// What one burst of random reads found.
struct Measure
{
    int reads = 0;
    // Median time of one read, in milliseconds.
    double medianMs = 0;
    bool seekBound = false;
};

// Reads a burst from `file`: at most `reads` reads of 4 KiB at random aligned offsets, with
// O_DIRECT (else each page dropped from the cache first), ending early once `budgetMs` has gone.
// None when the file cannot be opened, is too small, or too few reads could be made.
std::optional<Measure> measureFile(const QString &file, int reads = 32, double budgetMs = 60);

// The largest regular file directly in `folder` (or the folder's own path when it is a file), of
// at least `minBytes`; none when there is none.
std::optional<QString> probeFile(const QString &folder, qint64 minBytes = qint64(4) << 20);

// The device key of a path (its file system's device number as text); none when it does not
// exist.
std::optional<QString> deviceKey(const QString &path);

// Whether the storage of `folder` is seek-bound: what was told for its device (setKnown), else
// what was measured for it earlier in the process, else a new measure kept for the device; none
// when it cannot be found out (the caller keeps its hint). Blocks for the burst on first use, so
// callers run it off the main thread. Thread-safe.
std::optional<bool> seekBound(const QString &folder);

// Tells the answer for the device of `path` (tests and tools), replacing any measure.
void setKnown(const QString &path, bool seekBound);
// Forgets what was measured or told.
void forgetAll();

// A random read slower than this, at the median, is a seek.
inline constexpr double seekMs = 2.0;

} // namespace DiskSeeks
