#pragma once

#include "geo/GeoCoordinate.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Cuts at spaces, semicolons and tabs (commas stay inside pieces as decimal commas). Characters
// are whole graphemes compared under canonical equivalence; empty pieces are left out.
QList<QStringView> splitAtSpaceSemicolonTab(QStringView text);
// Cuts at commas, spaces and semicolons.
QList<QStringView> splitAtCommaSpaceSemicolon(QStringView text);

// Reads the pending number (decimal commas allowed) into `pieces`, then, when there are pieces,
// turns degrees, minutes and seconds into one value in decimal degrees, appends it times `sign`
// to `finished` and starts the next coordinate.
void completeCoordinate(
    QString &pending, QList<double> &pieces, QList<double> &finished, double &sign);

// "40.4168 -3.7038", "40,4168 -3,7038", "40°26′46″N 3°42′13″O", "S 33.9, E 18.4": the latitude
// and longitude, or nothing for any text that is not a coordinate in range.
std::optional<GeoCoordinate> parseTypedCoordinate(QStringView text);
