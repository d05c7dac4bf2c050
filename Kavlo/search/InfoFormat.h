#pragma once

#include <QString>

// A video's length: the seconds rounded to the nearest whole second (halves away from zero) as
// "m:ss", or "h:mm:ss" from one hour on ("0:59", "10:00", "1:02:05", "25:01:01"). A length that
// is not a number, is negative or is beyond a hundred million hours shows as "0:00" or as that
// limit. Shown by the thumbnail badges and the info panel.
QString formatDuration(double seconds);
