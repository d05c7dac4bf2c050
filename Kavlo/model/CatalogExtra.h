#pragma once

#include "model/PhotoMeta.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The catalogue data of one search-result item, carried in ScanResult::extras by the item's
// index. Only the catalogue's search results fill it.
struct CatalogExtra
{
    PhotoMeta meta;
    // Colour class number and rating.
    int color = 0;
    int rating = 0;
    // A stored JPEG thumbnail.
    std::optional<QByteArray> thumb;
    // The volume is not connected.
    bool offline = false;
    // The volume's name.
    QString volume;
};
