#pragma once

#include <QtGlobal>

// An offset in seconds as the offset editor shows it: a sign and whole hours, minutes and
// seconds of the rounded value (halves away from zero; zero shows as positive). Each edit gives
// the new offset in whole seconds, held within the 48 h a marks file keeps.
struct OffsetParts
{
    int sign = 1;
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;

    static OffsetParts fromSeconds(double offset);

    // The offset with the sign chosen (+1 or −1) and the same magnitude.
    double withSign(int sign) const;
    // The offset with the typed hours (negative counts as 0).
    double withHours(qint64 hours) const;
    // The offset with the typed minutes or seconds (held to 0...59).
    double withMinutes(qint64 minutes) const;
    double withSeconds(qint64 seconds) const;

private:
    double total(qint64 hours, qint64 minutes, qint64 seconds) const;
};
