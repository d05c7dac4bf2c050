#pragma once

// A latitude and longitude in decimal degrees, north and east positive.
struct GeoCoordinate {
    double lat = 0;
    double lon = 0;

    bool operator==(const GeoCoordinate &) const = default;
};
