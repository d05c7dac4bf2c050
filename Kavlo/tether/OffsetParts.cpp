/*
 * Splits an offset into sign, hours, minutes and seconds, and rebuilds a clamped offset from the
 * stored parts when one of them is edited.
 */
#include "tether/OffsetParts.h"

#include "tether/CameraOffsets.h"

#include <algorithm>
#include <cstdlib>

// Works on the magnitude, so only `sign` can be negative: -3725 gives sign -1, 1 h, 2 min and 5 s.
OffsetParts OffsetParts::fromSeconds(double offset)
{
    const qint64 t = roundedOffset(offset);
    const qint64 a = std::abs(t);
    OffsetParts parts;
    parts.sign = t < 0 ? -1 : 1;
    parts.hours = a / 3600;
    parts.minutes = (a % 3600) / 60;
    parts.seconds = a % 60;
    return parts;
}

double OffsetParts::withSign(int chosen) const
{
    const double magnitude = double(hours * 3600 + minutes * 60 + seconds);
    return clampedOffset(chosen < 0 ? -magnitude : magnitude);
}

double OffsetParts::withHours(qint64 typed) const
{
    // More hours than a marks file keeps are cut before they are multiplied.
    const qint64 limit = qint64(MarksFile::maxOffsetSeconds / 3600);
    return total(std::clamp<qint64>(typed, 0, limit), minutes, seconds);
}

double OffsetParts::withMinutes(qint64 typed) const
{
    return total(hours, std::clamp<qint64>(typed, 0, 59), seconds);
}

double OffsetParts::withSeconds(qint64 typed) const
{
    return total(hours, minutes, std::clamp<qint64>(typed, 0, 59));
}

// Takes the stored sign, so editing a part of a negative offset keeps it negative.
double OffsetParts::total(qint64 h, qint64 m, qint64 s) const
{
    return clampedOffset(double(sign * (h * 3600 + m * 60 + s)));
}
