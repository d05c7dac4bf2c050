#pragma once

#include "marks/GeoXMP.h"
#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"

#include <QList>
#include <QSet>

#include <memory>
#include <optional>
#include <utility>

class Photo;

// One placement step that can be put back: each photo's position and place fields as its XMP
// held them before the step.
struct GeoUndo
{
    struct Item
    {
        std::shared_ptr<Photo> photo;
        IPTCTarget target;
        std::optional<GeoPoint> geo;
        IPTCData iptc;
        // The GPS directories of its JPEG files' EXIF before the step.
        ExifGPSDirectories exifBefore;
        // The sidecar the step created, which an undo removes once it holds nothing again.
        QString createdSidecar;
    };

    QList<Item> items;
    bool filledPlace = false;
    // How many of the photos could not be written whole: their position (their files are then
    // left as they were) or their place name.
    qsizetype failed = 0;

    // Pairs the placed photos with the states read before writing, as far as both lists go.
    static QList<Item> makeItems(const QList<std::pair<std::shared_ptr<Photo>, IPTCTarget>> &placed,
        const QList<std::pair<std::optional<GeoPoint>, IPTCData>> &before);
};

// The IPTC fields a place name fills.
const QSet<IPTCKey> &placeKeys();

// Lower-case extensions of the videos that are never placed on the map.
const QSet<QString> &geoVideoExtensions();
