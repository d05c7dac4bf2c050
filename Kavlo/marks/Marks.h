#pragma once

#include "zoom/CropSpec.h"

#include <optional>

// The stored marks of one image file; a field left out of the record is absent.
struct Marks
{
    // Colour class number.
    std::optional<int> c;
    // Rating.
    std::optional<int> r;
    // Tag.
    std::optional<bool> t;
    // Rotation in quarter turns.
    std::optional<int> o;
    // Crop.
    std::optional<CropSpec> k;

    friend bool operator==(const Marks &, const Marks &) = default;
};
