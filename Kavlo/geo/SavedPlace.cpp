/*
 * Stores the user's named places in the preferences as one compact JSON array and reads them back.
 * Both directions are all or nothing: one bad entry empties the list read, and one unwritable
 * entry cancels the save.
 */
#include "geo/SavedPlace.h"

#include "model/UUIDText.h"
#include "platform/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const QString kKey = QStringLiteral("geo.savedPlaces");

} // namespace

QList<SavedPlace> loadSavedPlaces()
{
    const std::optional<QByteArray> data = Preferences::shared().data(kKey);
    if (!data)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<SavedPlace> places;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue lat = object.value(QStringLiteral("lat"));
        const QJsonValue lon = object.value(QStringLiteral("lon"));
        // Parsed ahead of the type checks: an id that is not a string only gives empty text here,
        // and the test below refuses it.
        const std::optional<QUuid> uuid = UUIDText::parse(id.toString());
        // One bad entry makes the whole list unreadable.
        if (!value.isObject() || !id.isString() || !name.isString() || !lat.isDouble()
            || !lon.isDouble() || !uuid)
            return {};
        places.append({ *uuid, name.toString(), lat.toDouble(), lon.toDouble() });
    }
    return places;
}

void saveSavedPlaces(const QList<SavedPlace> &places)
{
    QJsonArray array;
    for (const SavedPlace &place : places) {
        // JSON has no NaN or infinity; Qt would write null, and the next load would then drop the
        // whole list. Returning before setValue keeps the stored one.
        if (!std::isfinite(place.lat) || !std::isfinite(place.lon))
            return;
        // These keys and types must match what loadSavedPlaces demands.
        array.append(QJsonObject {
            { QStringLiteral("id"), place.id.toString(QUuid::WithoutBraces).toUpper() },
            { QStringLiteral("name"), place.name },
            { QStringLiteral("lat"), place.lat },
            { QStringLiteral("lon"), place.lon },
        });
    }
    Preferences::shared().setValue(kKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}
