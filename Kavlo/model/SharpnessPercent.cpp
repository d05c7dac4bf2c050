#include "model/SharpnessPercent.h"

#include <cmath>

namespace {

// Nearest integer, halves away from zero, of a value already known to lie in 0 to 100 once
// clamped; not-a-number reads as 0.
int percentOf(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 100)
        return 100;
    return int(std::round(value));
}

} // namespace

int sharpnessPercent(double score)
{
    // -1 or less has no logarithm: below the range, so 0; +inf is above it, so 100.
    if (std::isnan(score) || score <= -1)
        return 0;
    if (std::isinf(score))
        return 100;
    return percentOf(100.0 * std::log10(score + 1.0) / std::log10(4000.0));
}

int faceSharpnessPercent(double ratio)
{
    if (!(ratio > 0))
        return 0;
    if (std::isinf(ratio))
        return 100;
    const double value = std::round(50.0 + 50.0 * std::log(ratio) / std::log(1.5));
    if (value > 99)
        return 100;
    return percentOf(value);
}
