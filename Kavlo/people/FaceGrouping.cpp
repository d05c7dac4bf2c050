/*
 * Sorts faces into groups of likely the same person in one greedy pass over their positions. The
 * print overload decodes the archives once, then hands the generic pass two callbacks that index
 * into the decoded list. Results are positions in the input, so callers must keep that order to
 * map them back.
 */
#include "people/FaceGrouping.h"

#include "model/CoreState.h"
#include "people/PeopleState.h"
#include "platform/vision/FeaturePrint.h"

#include <algorithm>

namespace FaceGrouping {

QList<QList<int>> group(int count, float threshold, const std::function<bool(int)> &hasPrint,
    const std::function<std::optional<float>(int a, int b)> &distance)
{
    QList<int> leaders;
    QList<QList<int>> groups;
    for (int face = 0; face < count; ++face) {
        if (!hasPrint(face))
            continue;
        // The bar drops with each nearer leader: at threshold 0.5, leaders at 0.4 and then 0.3
        // take it from 0.5 to 0.4 to 0.3, and the second group wins. Only leaders are compared, so
        // two members of one group may lie further apart than the threshold.
        float best = threshold;
        qsizetype choice = -1;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const std::optional<float> d = distance(face, leaders[g]);
            if (d && *d <= best) {
                best = *d;
                choice = g;
            }
        }
        if (choice < 0) {
            leaders.append(face);
            groups.append(QList<int> { face });
        } else {
            groups[choice].append(face);
        }
    }
    std::stable_sort(groups.begin(), groups.end(),
        [](const QList<int> &a, const QList<int> &b) { return a.size() > b.size(); });
    return groups;
}

QList<QList<int>> groupFacesByLikeness(const QList<QByteArray> &prints, float threshold)
{
    QList<std::optional<FeaturePrint>> decoded;
    decoded.reserve(prints.size());
    for (const QByteArray &print : prints)
        decoded.append(FeaturePrint::unarchive(print));
    // Both dereferences rely on group asking for distances only between faces that passed
    // hasPrint, since leaders come from the same filter.
    return group(
        int(decoded.size()), threshold, [&](int face) { return decoded[face].has_value(); },
        [&](int a, int b) { return decoded[a]->distance(*decoded[b]); });
}

QList<FaceRef> unownedFaces(const CoreState &state, const QHash<FaceRef, QUuid> &owners)
{
    QList<FaceRef> faces;
    for (const FaceRef &ref : state.people().allFaceRefs()) {
        if (faces.size() >= maxFaces)
            break;
        if (!owners.contains(ref))
            faces.append(ref);
    }
    return faces;
}

} // namespace FaceGrouping
