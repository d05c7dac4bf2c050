#include "model/FacetFormat.h"

#include "model/DateFormatter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iterator>

namespace {

QString decimalComma(QString text)
{
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

struct KnownRatio
{
    double value;
    int longSide;
    int shortSide;
};

const KnownRatio kKnownRatios[] = {
    { 1.0, 1, 1 },
    { 1.25, 5, 4 },
    { 4.0 / 3.0, 4, 3 },
    { 1.5, 3, 2 },
    { 16.0 / 9.0, 16, 9 },
    { 2.0, 2, 1 },
    { 65.0 / 24.0, 65, 24 },
    { 3.0, 3, 1 },
};

} // namespace

QString formatFixed(double value, int digits)
{
    // Enough for any double in fixed notation with a few decimals.
    char buffer[400];
    const std::to_chars_result result = std::to_chars(
        buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(digits, 0, 17));
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString formatFocal(double millimetres)
{
    if (!std::isfinite(millimetres) || std::fabs(millimetres) >= 1'000'000)
        return QStringLiteral("—");
    return QString::number(std::llround(millimetres)) + QStringLiteral(" mm");
}

QString formatDecimal(int digits, double value)
{
    QString text = formatFixed(value, digits);
    while (text.contains(QLatin1Char('.'))
        && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

QString formatShutter(double seconds)
{
    if (!(seconds > 0.000001) || !std::isfinite(seconds))
        return QStringLiteral("—");
    if (seconds >= 0.3)
        return formatDecimal(1, seconds) + QLatin1Char('"');
    return QStringLiteral("1/") + QString::number(std::llround(1.0 / seconds));
}

std::optional<QString> meteringName(qint64 mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("Promedio");
    case 2:
        return QStringLiteral("Ponderada al centro");
    case 3:
        return QStringLiteral("Puntual");
    case 4:
        return QStringLiteral("Multipunto");
    case 5:
        return QStringLiteral("Matricial");
    case 6:
        return QStringLiteral("Parcial");
    default:
        return std::nullopt;
    }
}

std::optional<QString> programName(qint64 program)
{
    switch (program) {
    case 1:
        return QStringLiteral("Manual");
    case 2:
        return QStringLiteral("Programa");
    case 3:
        return QStringLiteral("Prioridad de diafragma");
    case 4:
        return QStringLiteral("Prioridad de velocidad");
    case 5:
        return QStringLiteral("Creativo");
    case 6:
        return QStringLiteral("Acción");
    case 7:
        return QStringLiteral("Retrato");
    case 8:
        return QStringLiteral("Paisaje");
    default:
        return std::nullopt;
    }
}

FacetValue aspectRatioValue(qint64 width, qint64 height)
{
    const bool portrait = width < height;
    const double longSide = double(portrait ? height : width);
    const double shortSide = double(portrait ? width : height);
    const double ratio = longSide / shortSide;
    for (const KnownRatio &known : kKnownRatios) {
        if (std::fabs(ratio - known.value) / known.value >= 0.015)
            continue;
        if (portrait)
            return { QString::number(known.shortSide) + QLatin1Char(':')
                    + QString::number(known.longSide),
                known.value + 100 };
        return { QString::number(known.longSide) + QLatin1Char(':')
                + QString::number(known.shortSide),
            known.value };
    }
    const QString number = decimalComma(formatFixed(ratio, 2));
    if (portrait)
        return { QStringLiteral("1:") + number, ratio + 100 };
    return { number + QStringLiteral(":1"), ratio };
}

QList<FacetValue> dayValue(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return { FacetValue::noData() };
    // The photos of a folder fall on a handful of days, and each conversion to local time takes
    // a lock of the whole process and a new look at the system's time zone, so that the readers
    // of a metadata pass mostly waited for each other there. Each thread keeps the last few days
    // it met as the instants they span, from their local midnight to the next one: an instant in
    // that span falls on that day, whatever the offsets in between. The days are kept for a
    // second at most, so that a change of the system's zone is followed.
    struct Day
    {
        qint64 fromMs = 0;
        qint64 toMs = 0;
        FacetValue value;
    };
    constexpr auto kKeptFor = std::chrono::seconds(1);
    thread_local std::array<Day, 4> days;
    thread_local size_t next = 0;
    thread_local std::chrono::steady_clock::time_point keptUntil;
    const auto now = std::chrono::steady_clock::now();
    if (now >= keptUntil) {
        days.fill(Day {});
        keptUntil = now + kKeptFor;
    }
    const qint64 instant = date->toMSecsSinceEpoch();
    for (const Day &known : days) {
        if (instant >= known.fromMs && instant < known.toMs)
            return { known.value };
    }
    const QDate day = date->toLocalTime().date();
    const QDateTime start = day.startOfDay(Qt::LocalTime);
    const QDateTime end = day.addDays(1).startOfDay(Qt::LocalTime);
    const FacetValue value { dayFormatter().string(start), double(start.toSecsSinceEpoch()) };
    const Day made { start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), value };
    if (instant >= made.fromMs && instant < made.toMs) {
        days[next] = made;
        next = (next + 1) % days.size();
    }
    return { value };
}

FacetValue distanceValue(double metres)
{
    if (metres < 0)
        return FacetValue::noData();
    if (metres < 1)
        return { QStringLiteral("Menos de 1 m"), 0 };
    if (metres < 3)
        return { QStringLiteral("1 – 3 m"), 1 };
    if (metres < 10)
        return { QStringLiteral("3 – 10 m"), 2 };
    if (metres < 30)
        return { QStringLiteral("10 – 30 m"), 3 };
    if (metres < 1000)
        return { QStringLiteral("Más de 30 m"), 4 };
    return { QStringLiteral("Infinito"), 5 };
}
