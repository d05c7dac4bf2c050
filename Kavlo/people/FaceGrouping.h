#pragma once

#include "people/FaceRef.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

class CoreState;

// Gathering the faces that belong to nobody into groups of likely the same person.
namespace FaceGrouping {

// The most faces grouped in one run.
constexpr int maxFaces = 2000;

// Groups positions 0..count-1: each face with a print joins the group whose leader (its first
// face) is nearest, at distance `threshold` or less (on equal distances the group opened later),
// else opens a group; faces without a print join none. Groups come largest first, equal sizes in
// opening order. `distance` gives none when two faces do not compare.
QList<QList<int>> group(int count, float threshold, const std::function<bool(int)> &hasPrint,
    const std::function<std::optional<float>(int a, int b)> &distance);

// The groups of face prints (FeaturePrint archives).
QList<QList<int>> groupFacesByLikeness(const QList<QByteArray> &prints, float threshold);

// The faces of the open folder that have no owner, in photo and index order, at most maxFaces.
QList<FaceRef> unownedFaces(const CoreState &state, const QHash<FaceRef, QUuid> &owners);

} // namespace FaceGrouping
