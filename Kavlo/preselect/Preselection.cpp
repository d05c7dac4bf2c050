/*
 * Decides which photos of a run to keep. shotOrder() sorts the photo indices, measure() fills in
 * sharpness and the print distance between neighbours of that order, and decide() cuts the order
 * into groups of repeats and shares each group out among chosen, rest and aside. Two kinds of
 * index meet here: work items and sharpness go by position in the photo list, distances by
 * position in the shot order. The sharpness found must be on the photos before decide() runs,
 * because it reads it from them.
 */
#include "preselect/Preselection.h"

#include "focus/SharpnessCache.h"
#include "model/CameraID.h"
#include "model/CancelFlag.h"
#include "model/NameOrder.h"
#include "model/Photo.h"
#include "preselect/PreselectOptions.h"
#include "preselect/PreviewPrint.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Lies above kSharpnessCap, so a photo with a face sharpness of 0 or more ranks over one without,
// until the factors apply: 1040 with closed eyes drops to 312.
constexpr double kFaceBonus = 1000;
constexpr double kSharpnessDivisor = 10;
constexpr double kSharpnessCap = 999;
constexpr double kClosedEyesFactor = 0.3;
constexpr double kBlurredFactor = 0.5;

std::optional<QDateTime> captureDate(const Photo &photo)
{
    return photo.meta() ? photo.meta()->date : std::nullopt;
}

int clampedSensitivity(qint64 sensitivity)
{
    // The result indexes timeWindows and distanceLimits, so it must stay within 0 to 2: a stored 7
    // acts as 2.
    return int(std::clamp<qint64>(sensitivity, 0, 2));
}

bool isBlurred(const Photo &photo)
{
    // Just verdict 1 counts as blurred; with any other value, the photo passes this check.
    return photo.sharpnessVerdict() == 1;
}

bool failsChecks(const Photo &photo, const PreselectOptions &options)
{
    // The options switch the exclusion only. pickScore() lowers blurred and closed-eyes photos
    // whatever they say.
    return (options.dropBlurry && isBlurred(photo)) || (options.dropEyes && photo.eyesClosed());
}

} // namespace

namespace Preselection {

Environment &environment()
{
    // One object for the whole process: what is replaced in it holds for later runs too. A run
    // already started works on its own copy.
    static Environment value;
    return value;
}

int workerCount(int cores)
{
    if (cores < 4)
        return 2;
    if (cores >= 12)
        return 6;
    // Whole division: 4 gives 2, 9 gives 4 and 11 gives 5.
    return cores / 2;
}

QList<int> shotOrder(const QList<std::shared_ptr<Photo>> &photos)
{
    QList<int> order(photos.size());
    std::iota(order.begin(), order.end(), 0);
    const QCollator collator = nameCollator();
    // Names decide between equal dates and between two undated photos. Shots at 10:00 "b", 10:00
    // "a" and an undated "0" come out as a, b, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const std::optional<QDateTime> da = captureDate(*photos.at(a));
        const std::optional<QDateTime> db = captureDate(*photos.at(b));
        if (da && db && *da != *db)
            return *da < *db;
        if (da.has_value() != db.has_value())
            return da.has_value();
        return collator.compare(photos.at(a)->name(), photos.at(b)->name()) < 0;
    });
    return order;
}

Measures measure(const QList<WorkItem> &items, const CancelFlag &cancel, const QList<int> &order,
    int workers, const Environment &environment, const std::function<void(int done)> &progress)
{
    const qsizetype count = items.size();
    // Also the stride of the loop below, which would not advance with 0.
    const int width = std::max(1, workers);
    SharpnessCache &cache = environment.cache ? *environment.cache : SharpnessCache::shared();
    Measures result;
    result.sharp.resize(count);
    std::vector<std::optional<FeaturePrint>> prints(static_cast<size_t>(count));
    // Taken once, before the workers start: a non-const access to the list from several threads
    // could make it detach, while writes through the pointer go to separate entries.
    std::optional<SharpResult> *sharp = result.sharp.data();

    QThreadPool pool;
    pool.setMaxThreadCount(width);
    std::vector<int> slices(static_cast<size_t>(width));
    std::iota(slices.begin(), slices.end(), 0);
    qsizetype start = 0;
    // Cancel is looked at between batches only, so a batch under way finishes. 30 items make one
    // batch of 24 and one of 6.
    while (start < count && !cancel.cancelled()) {
        const qsizetype end = std::min(count, start + batchSize);
        // Each worker writes only the entries of its own items.
        QtConcurrent::blockingMap(&pool, slices, [&](int slice) {
            // Slices interleave: with a width of 4, slice 1 of the first batch takes items 1, 5, 9
            // and so on up to 21.
            for (qsizetype i = start + slice; i < end; i += width) {
                const WorkItem &item = items.at(i);
                if (item.needSharp) {
                    sharp[i] = SharpnessPass::measureJob(
                        { item.path, item.raw }, environment.measure, cache);
                }
                prints[size_t(i)] = environment.print ? environment.print(item.path, item.raw)
                                                      : previewPrint(item.path, item.raw);
            }
        });
        start = end;
        if (progress)
            progress(int(start));
    }
    // Runs after a cancel as well, so the sharpness measured up to then is kept for a later run.
    cache.save();

    // Sized before the cancel check, so there is an entry for each position of the order even when
    // no distance gets computed.
    result.dist.resize(order.size());
    if (cancel.cancelled())
        return result;
    for (qsizetype k = 1; k < order.size(); ++k) {
        // Prints lie by photo index and distances by shot position, so the order translates
        // between them. With order 2, 0, 1, dist[1] compares photos 2 and 0.
        const std::optional<FeaturePrint> &before = prints[size_t(order.at(k - 1))];
        const std::optional<FeaturePrint> &current = prints[size_t(order.at(k))];
        if (before && current)
            result.dist[k] = before->distance(*current);
    }
    return result;
}

// Needs k of at least 1. Only direct neighbours are compared, so a group can outlast the window:
// at sensitivity 1, shots at 0, 7 and 14 seconds form one group if the prints are close enough.
bool isRepeatOfPrevious(int k, const QList<std::shared_ptr<Photo>> &photos, const QList<int> &order,
    const PreselectOptions &options, const QList<std::optional<float>> &dist)
{
    const Photo &previous = *photos.at(order.at(k - 1));
    const Photo &current = *photos.at(order.at(k));
    const std::optional<QDateTime> before = captureDate(previous);
    const std::optional<QDateTime> now = captureDate(current);
    // Without both dates the time gap is unknown, so an undated photo always starts a group and
    // never gets a repeat.
    if (!before || !now)
        return false;
    // The camera as the file names it: the clock correction of `meta` does not make two bodies one.
    if (cameraID(previous.rawMeta()) != cameraID(current.rawMeta()))
        return false;
    const double seconds = std::abs(double(before->msecsTo(*now))) / 1000.0;
    const int level = clampedSensitivity(options.sensitivity);
    // The limit itself is inside: at sensitivity 1, 8 seconds passes and 8.001 does not.
    if (seconds > timeWindows[level])
        return false;
    // A list shorter than the order counts as missing distances, which leaves the decision to the
    // one-second rule.
    const std::optional<float> distance = k < dist.size() ? dist.at(k) : std::nullopt;
    if (!distance)
        return seconds <= unprintedWindow;
    return *distance <= distanceLimits[level];
}

// A face sharpness of 50 gives 1050; a plain sharpness of 400 gives 40. The two factors multiply,
// so the 1050 becomes 157.5 with closed eyes and blur together.
double pickScore(const Photo &photo)
{
    double score = 0;
    if (const std::optional<double> &face = photo.faceSharpness())
        score = *face + kFaceBonus;
    else if (const std::optional<double> &sharpness = photo.sharpness())
        score = std::min(*sharpness / kSharpnessDivisor, kSharpnessCap);
    if (photo.eyesClosed())
        score *= kClosedEyesFactor;
    if (isBlurred(photo))
        score *= kBlurredFactor;
    return score;
}

PreselectOutcome decide(const QList<std::shared_ptr<Photo>> &photos, const QList<int> &order,
    const QList<std::optional<float>> &dist, const PreselectOptions &options)
{
    PreselectOutcome outcome;
    for (qsizetype k = 0; k < order.size(); ++k) {
        // Position 0 always opens a group, so last() below has one to append to and
        // isRepeatOfPrevious() is not asked about position 0.
        if (k == 0 || !isRepeatOfPrevious(int(k), photos, order, options, dist))
            outcome.groups.append(QList<int>());
        outcome.groups.last().append(order.at(k));
    }

    const qsizetype perGroup = std::max<qint64>(1, options.perGroup);
    int repeatGroups = 0;
    for (const QList<int> &group : std::as_const(outcome.groups)) {
        if (group.size() >= 2)
            ++repeatGroups;
        QList<int> candidates;
        for (const int index : group) {
            if (!failsChecks(*photos.at(index), options))
                candidates.append(index);
        }
        // Highest score first. The sort is stable, so between equal scores the earlier shot wins.
        std::stable_sort(candidates.begin(), candidates.end(), [&photos](int a, int b) {
            return pickScore(*photos.at(a)) > pickScore(*photos.at(b));
        });
        QList<int> chosen = candidates.mid(0, perGroup);
        // Applies to repeats only: a lone photo that fails the checks goes to aside even with
        // alwaysOne. The strict comparison keeps the earliest of equal scores.
        if (chosen.isEmpty() && options.alwaysOne && group.size() >= 2) {
            int best = group.first();
            for (const int index : group) {
                if (pickScore(*photos.at(index)) > pickScore(*photos.at(best)))
                    best = index;
            }
            chosen.append(best);
        }
        // Membership in chosen is tested first, because the best photo picked by alwaysOne fails
        // the checks and would otherwise land in aside. In a group of four with perGroup 1 and one
        // failing photo, one is chosen, two go to rest and one to aside.
        for (const int index : group) {
            if (chosen.contains(index))
                outcome.chosen.append(index);
            else if (!failsChecks(*photos.at(index), options))
                outcome.rest.append(index);
            else
                outcome.aside.append(index);
        }
    }

    // Each count agrees with its noun: "1 imagen", "2 imágenes".
    const auto counted = [](qsizetype count, const QString &one, const QString &many) -> QString {
        return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
    };
    // For that group alone the text reads "4 imágenes · 1 grupo de repetidas · 1 elegida · 2
    // repetidas · 1 descartada".
    outcome.toast = counted(photos.size(), QStringLiteral("imagen"), QStringLiteral("imágenes"))
        + QStringLiteral(" · ")
        + counted(repeatGroups, QStringLiteral("grupo de repetidas"),
            QStringLiteral("grupos de repetidas"))
        + QStringLiteral(" · ")
        + counted(outcome.chosen.size(), QStringLiteral("elegida"), QStringLiteral("elegidas"))
        + QStringLiteral(" · ")
        + counted(outcome.rest.size(), QStringLiteral("repetida"), QStringLiteral("repetidas"))
        + QStringLiteral(" · ")
        + counted(
            outcome.aside.size(), QStringLiteral("descartada"), QStringLiteral("descartadas"));
    return outcome;
}

} // namespace Preselection
