#pragma once

#include "marks/IPTCData.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A position: decimal degrees, negative south and west, and metres above sea level.
struct GeoPoint
{
    double lat = 0;
    double lon = 0;
    std::optional<double> alt;

    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

// The image files that carry one photo's IPTC and XMP metadata: its files and its main file.
struct IPTCTarget
{
    QStringList files;
    QString primary;

    friend bool operator==(const IPTCTarget &, const IPTCTarget &) = default;
};

// The IPTC fields and the position that the photo's XMP holds: the sidecar beside the main
// file first, then the packet inside its JPEG file. Reading XMP arrives with the geotagging
// feature; until then a photo's XMP contributes nothing. Never fails; any thread.
std::pair<IPTCData, std::optional<GeoPoint>> readXMPLocation(const IPTCTarget &target);
