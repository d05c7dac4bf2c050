#pragma once

#include <QString>

#include <charconv>

// A latitude and longitude in decimal degrees, north and east positive.
struct GeoCoordinate
{
    double lat = 0;
    double lon = 0;

    bool operator==(const GeoCoordinate &) const = default;
};

// A number with a fixed count of decimals, written as C's "%.*f" writes it: a point for the
// decimal point whatever the user's locale, and an exact half rounded to the even digit, where
// QString::asprintf and QString::number round it up (40.125 to two decimals is "40.12" here,
// "40.13" there).
inline QString fixedDecimals(double value, int decimals)
{
    char text[400];
    const auto [end, error]
        = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(text, end - text);
}
