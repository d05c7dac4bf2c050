#pragma once

#include "focus/SharpnessPass.h"
#include "focus/SharpResult.h"
#include "platform/vision/FeaturePrint.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CancelFlag;
class Photo;
class SharpnessCache;
struct PreselectOptions;

// The outcome of a run, by index into the run's photo list: the groups (each in shot order, in
// shot order of their first photo) and the three outcomes, each in shot order.
struct PreselectOutcome
{
    QList<QList<int>> groups;
    QList<int> chosen;
    QList<int> rest;
    QList<int> aside;
    QString toast;

    bool operator==(const PreselectOutcome &) const = default;
};

// The steps of an automatic preselection that touch no state: the shot order, the measuring
// pass (sharpness where it is missing, an image print of every photo), the grouping of repeats,
// the pick score and the choice of each group. runPreselection()
// (preselect/PreselectRun.h) runs them and applies the outcome.
namespace Preselection {

inline constexpr int batchSize = 24;
// Within a group of repeats, two neighbours in shot order are at most this far apart, by
// sensitivity 0, 1 and 2: in seconds, and in print distance.
inline constexpr double timeWindows[3] = { 3, 8, 30 };
inline constexpr float distanceLimits[3] = { 0.35f, 0.5f, 0.7f };
// Neighbours without a print distance are repeats only this close in time.
inline constexpr double unprintedWindow = 1;

// One photo of a run: its preview file, whether that is a RAW file and whether the photo still
// lacks a sharpness value.
struct WorkItem
{
    QString path;
    bool raw = false;
    bool needSharp = false;

    bool operator==(const WorkItem &) const = default;
};

// What the measuring pass found: a sharpness result per work item (none where the photo had one
// or the measure failed) and, per position of the shot order, the print distance to the photo
// before it (none at position 0, or where a print or the distance is missing).
struct Measures
{
    QList<std::optional<SharpResult>> sharp;
    QList<std::optional<float>> dist;
};

using Printer = std::function<std::optional<FeaturePrint>(const QString &path, bool raw)>;

// What a pass runs with. The application keeps the defaults; tests and tools replace parts.
struct Environment
{
    SharpnessPass::Measurer measure; // unset: the image measure of the sharpness pass
    Printer print; // unset: previewPrint
    SharpnessCache *cache = nullptr; // unset: SharpnessCache::shared()
    std::optional<int> cores; // unset: the active processors
};

// The environment of the runs started from now on (main thread).
Environment &environment();

// Parallel workers of a batch: 2 under 4 processors, 6 from 12 on, else half of them.
int workerCount(int cores);

// The run's photo indices sorted by shot order: dated photos first, by capture date (of `meta`),
// then the undated, by name as the file manager sorts; ties keep their order. Main thread.
QList<int> shotOrder(const QList<std::shared_ptr<Photo>> &photos);

// Measures the work items in batches on `workers` workers of a pool of its own, checking
// `cancel` before each batch and before the distances; `progress` gets the items handled after
// each batch. Saves the sharpness cache. Any thread but the main one.
Measures measure(const QList<WorkItem> &items, const CancelFlag &cancel, const QList<int> &order,
    int workers, const Environment &environment, const std::function<void(int done)> &progress);

// Whether the photo at position k of the shot order belongs to the group of the one before it.
bool isRepeatOfPrevious(int k, const QList<std::shared_ptr<Photo>> &photos, const QList<int> &order,
    const PreselectOptions &options, const QList<std::optional<float>> &dist);

// What ranks the photos of a group: 1000 plus the face sharpness, else a tenth of the
// sharpness up to 999, else 0; times 0.3 with closed eyes and 0.5 when blurred.
double pickScore(const Photo &photo);

// Groups, chooses and sorts the photos into the three outcomes, with the toast that reports
// them. Changes nothing.
PreselectOutcome decide(const QList<std::shared_ptr<Photo>> &photos, const QList<int> &order,
    const QList<std::optional<float>> &dist, const PreselectOptions &options);

} // namespace Preselection
