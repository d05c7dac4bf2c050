/*
 * Turns a length in seconds into clock text, forcing it into a finite range before any integer
 * arithmetic.
 */
#include "search/InfoFormat.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

QString formatDuration(double seconds)
{
    // A hundred million hours: far beyond any video, well inside 64-bit arithmetic.
    constexpr double limit = 3.6e11;
    // Positive infinity becomes the limit; NaN and anything negative become 0.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = std::isnan(seconds) || seconds < 0 ? 0 : limit;
    // Rounding precedes the split, so 59.6 carries over to "1:00" instead of showing "0:60".
    const qint64 total = qint64(std::round(std::min(seconds, limit)));
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 rest = total % 60;
    const QLatin1Char zero('0');
    if (total >= 3600) {
        return QStringLiteral("%1:%2:%3")
            .arg(QString::number(hours), QStringLiteral("%1").arg(minutes, 2, 10, zero),
                QStringLiteral("%1").arg(rest, 2, 10, zero));
    }
    return QStringLiteral("%1:%2").arg(
        QString::number(total / 60), QStringLiteral("%1").arg(rest, 2, 10, zero));
}
