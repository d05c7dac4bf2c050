/*
 * Checks that a list of saved places survives the trip through the preferences, and that stored
 * bytes which are not a valid list load as an empty one. The single test works on the shared
 * Preferences object under one key, so its steps depend on their order: it clears the key, saves
 * and reloads, overwrites the bytes directly, then saves again and clears up.
 */
#include "geo/SavedPlace.h"

#include "platform/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The test writes raw bytes under this key, so it must be the one that loadSavedPlaces() reads.
const QString kKey = QStringLiteral("geo.savedPlaces");

TEST(SavedPlaces, RoundTripAndUnreadableLists)
{
    Preferences &prefs = Preferences::shared();
    prefs.setValue(kKey, QVariant());
    EXPECT_TRUE(loadSavedPlaces().isEmpty());

    // The first name holds quotes, an accented letter and a line break, which JSON has to escape
    // or encode.
    const QList<SavedPlace> places = {
        { QUuid::createUuid(), QStringLiteral("Casa \"de\" Ánxela\nbajo"), 43.123456789012, -8.5 },
        { QUuid::createUuid(), QStringLiteral("Playa"), -0.1, 179.99999999 },
    };
    saveSavedPlaces(places);
    EXPECT_EQ(loadSavedPlaces(), places);
    const QByteArray stored = *prefs.data(kKey);
    // QUuid writes its digits in lower case, while the stored id is expected in upper case without
    // braces.
    EXPECT_TRUE(stored.contains(places[0].id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    // The line break in the first name must be stored escaped, and the JSON itself must be on one
    // line.
    EXPECT_FALSE(stored.contains('\n'));

    // A list that cannot be written leaves the stored one.
    saveSavedPlaces({ { QUuid::createUuid(), QStringLiteral("x"), std::nan(""), 0 } });
    EXPECT_EQ(loadSavedPlaces(), places);

    // In order: no JSON at all, an object in place of the array, a second entry without "lon", an
    // id that is no UUID, and a latitude given as a string. The third shows that one bad entry
    // empties the whole list, although the first entry is good.
    const QList<QByteArray> unreadable = {
        "no es JSON",
        R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"a","lat":1,"lon":2})",
        R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"a","lat":1,"lon":2},{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3302","name":"b","lat":1}])",
        R"([{"id":"no-uuid","name":"a","lat":1,"lon":2}])",
        R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"a","lat":"1","lon":2}])",
    };
    for (const QByteArray &bytes : unreadable) {
        prefs.setValue(kKey, bytes);
        EXPECT_TRUE(loadSavedPlaces().isEmpty()) << bytes.toStdString();
    }

    // Any UUID text is an id, the all-zero one and lower-case hexadecimal digits too.
    const QList<std::pair<QByteArray, QUuid>> readable = {
        { R"([{"id":"00000000-0000-0000-0000-000000000000","name":"a","lat":1,"lon":2}])",
            QUuid() },
        { R"([{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","name":"a","lat":1,"lon":2}])",
            QUuid::fromString(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")) },
    };
    for (const auto &[bytes, id] : readable) {
        prefs.setValue(kKey, bytes);
        EXPECT_EQ(loadSavedPlaces(), (QList<SavedPlace> { { id, QStringLiteral("a"), 1, 2 } }))
            << bytes.toStdString();
    }

    saveSavedPlaces(places);
    EXPECT_EQ(loadSavedPlaces(), places);
    saveSavedPlaces({});
    // An empty list is stored as an empty array; the key is not removed.
    EXPECT_EQ(*prefs.data(kKey), "[]");
    EXPECT_TRUE(loadSavedPlaces().isEmpty());
    prefs.setValue(kKey, QVariant());
}

} // namespace
