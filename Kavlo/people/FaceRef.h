#pragma once

#include <QHashFunctions>
#include <QUuid>

// One face of one photo: the photo's id and the face's position in that photo's list.
struct FaceRef
{
    QUuid photo;
    int index = 0;

    friend bool operator==(const FaceRef &, const FaceRef &) = default;
};

inline size_t qHash(const FaceRef &ref, size_t seed = 0) noexcept
{
    return qHashMulti(seed, ref.photo, ref.index);
}
