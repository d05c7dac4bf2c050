// Bursts: frames shot by one camera at most "burstGap" seconds apart, at least "burstMin" of them,
// numbered in capture order, and the measured frame of each burst with the highest burst score.

#include "focus/FocusState.h"

#include "marks/FileKinds.h"
#include "model/CameraID.h"
#include "model/CoreState.h"
#include "model/NameOrder.h"
#include "model/Photo.h"
#include "model/Prefs.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// Two frames closer than this much beyond the gap still join: capture times are stored in
// milliseconds, so a gap of exactly the setting must not split on rounding.
constexpr double kGapTolerance = 0.0005;

bool isVideo(const Photo &photo)
{
    return FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo.url()));
}

// Where grouping puts a photo: its burst, its frame number and its burst's size.
struct BurstPlace
{
    int burst = 0;
    int index = 0;
    int count = 0;
};

} // namespace

void FocusState::detectBursts()
{
    const double gap = Prefs::burstGap(m_state.preferences());
    const qint64 minimum = std::max<qint64>(2, Prefs::burstMin(m_state.preferences()));

    PhotoList candidates;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (photo->meta() && photo->meta()->date && !isVideo(*photo))
            candidates.append(photo);
    }
    const QCollator collator = nameCollator();
    std::stable_sort(candidates.begin(), candidates.end(),
        [&collator](const std::shared_ptr<Photo> &a, const std::shared_ptr<Photo> &b) {
            const QDateTime &left = *a->meta()->date;
            const QDateTime &right = *b->meta()->date;
            if (left != right)
                return left < right;
            return collator.compare(a->name(), b->name()) < 0;
        });

    // The places are found first and written once, so that a photo keeping its place is not
    // cleared and set again (which would wake its views twice).
    QHash<const Photo *, BurstPlace> places;
    int bursts = 0;
    PhotoList group;
    const auto close = [&group, &bursts, &places, minimum] {
        if (group.size() >= minimum) {
            ++bursts;
            for (qsizetype k = 0; k < group.size(); ++k)
                places.insert(group.at(k).get(), { bursts, int(k + 1), int(group.size()) });
        }
        group.clear();
    };
    for (const std::shared_ptr<Photo> &photo : std::as_const(candidates)) {
        if (!group.isEmpty()) {
            const Photo &last = *group.constLast();
            const double seconds
                = double(last.meta()->date->msecsTo(*photo->meta()->date)) / 1000.0;
            const bool joins = seconds <= gap + kGapTolerance
                && cameraID(photo->rawMeta()) == cameraID(last.rawMeta());
            if (!joins)
                close();
        }
        group.append(photo);
    }
    close();
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        const auto place = places.constFind(photo.get());
        if (place == places.cend()) {
            photo->setBurstID(std::nullopt);
            photo->setBurstIndex(0);
            photo->setBurstCount(0);
            photo->setBurstBest(false);
            photo->setBurstSharpest(std::nullopt);
        } else {
            photo->setBurstID(place->burst);
            photo->setBurstIndex(place->index);
            photo->setBurstCount(place->count);
        }
    }
    setBurstTotal(bursts);
    markBurstBests();
}

void FocusState::renumberBursts()
{
    // The frames left of each burst, by the burst's number, in frame order. A photo's place is
    // cleared and set only when it changes (each write wakes its views).
    QMap<int, PhotoList> bursts;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (const std::optional<int> &burst = photo->burstID())
            bursts[*burst].append(photo);
    }
    int number = 0;
    for (PhotoList &frames : bursts) {
        if (frames.size() < 2) {
            for (const std::shared_ptr<Photo> &photo : std::as_const(frames)) {
                photo->setBurstID(std::nullopt);
                photo->setBurstIndex(0);
                photo->setBurstCount(0);
                photo->setBurstBest(false);
            }
            continue;
        }
        std::stable_sort(frames.begin(), frames.end(),
            [](const std::shared_ptr<Photo> &a, const std::shared_ptr<Photo> &b) {
                return a->burstIndex() < b->burstIndex();
            });
        ++number;
        for (qsizetype k = 0; k < frames.size(); ++k) {
            const std::shared_ptr<Photo> &photo = frames.at(k);
            photo->setBurstID(number);
            photo->setBurstIndex(int(k + 1));
            photo->setBurstCount(int(frames.size()));
        }
    }
    setBurstTotal(number);
    markBurstBests();
}

void FocusState::markBurstBests()
{
    // Each burst's members in the order of photos(), which is the folder's sort order.
    QHash<int, PhotoList> groups;
    QList<int> order;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (const std::optional<int> &burst = photo->burstID()) {
            if (!groups.contains(*burst))
                order.append(*burst);
            groups[*burst].append(photo);
        }
    }
    for (const int burst : std::as_const(order)) {
        const PhotoList &members = groups.value(burst);
        std::shared_ptr<Photo> best;
        double bestScore = 0;
        // The sharpest tile score of the burst, which each frame's verdict is also judged by.
        std::optional<double> sharpest;
        for (const std::shared_ptr<Photo> &photo : members) {
            if (!photo->sharpness())
                continue;
            if (std::isfinite(*photo->sharpness()))
                sharpest = std::max(sharpest.value_or(0.0), *photo->sharpness());
            const double score = photo->burstScore();
            if (!best || score > bestScore) {
                best = photo;
                bestScore = score;
            }
        }
        // A burst none of whose frames is measured yet has no best: the first frame would be
        // shown as the sharpest before anything is known of it. The filter of the bests keeps
        // that first frame meanwhile, so that the burst is not hidden whole.
        for (const std::shared_ptr<Photo> &photo : members) {
            photo->setBurstSharpest(sharpest);
            photo->setBurstBest(photo == best);
            if (!best)
                photo->setBurstKept(photo->burstIndex() == 1);
        }
    }
}
