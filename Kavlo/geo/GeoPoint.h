#pragma once

#include <optional>

// A position on Earth: decimal degrees, north and east positive; altitude in metres.
struct GeoPoint {
    double lat = 0;
    double lon = 0;
    std::optional<double> alt;

    bool operator==(const GeoPoint &) const = default;
};

// A latitude and longitude in decimal degrees.
struct GeoCoordinate {
    double lat = 0;
    double lon = 0;

    bool operator==(const GeoCoordinate &) const = default;
};
