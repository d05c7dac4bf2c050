#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// A spot the user named on the map.
struct SavedPlace
{
    QUuid id;
    QString name;
    double lat = 0;
    double lon = 0;

    bool operator==(const SavedPlace &) const = default;
};

// The list kept in the setting "geo.savedPlaces" (a JSON array as bytes). A missing or
// unreadable value reads as no places.
QList<SavedPlace> loadSavedPlaces();
// Replaces the stored list; a list that cannot be written (a coordinate that is not a finite
// number) leaves the stored one as it was.
void saveSavedPlaces(const QList<SavedPlace> &places);
