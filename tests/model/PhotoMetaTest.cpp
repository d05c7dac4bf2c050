/*
 * Checks PhotoMeta's conversion to and from JSON, its date encoding and its camera name. One
 * helper fills a record and another compares two records field by field, so the round trip can go
 * from record to object to text and back. The decoding tests instead feed hand-written JSON
 * through parse() and look at whether fromJson() gives a record or nothing. Both directions return
 * an optional, and the tests assert that it holds a value before reading through it, except where
 * a plain record is known to encode.
 */
#include "model/PhotoMeta.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Gives all 37 fields a value, so that no optional drops out of the encoded object. The values are
// picked to be telling: the strings hold accents, guillemets and a line break, the bias and
// longitude are negative, and flashFired is a set false, which must not be confused with unset.
// The 125 ms in the date are 0.125 s, which a double holds exactly, so the date can be compared
// for equality after decoding.
PhotoMeta filledRecord()
{
    PhotoMeta meta;
    meta.date = QDateTime(QDate(2019, 6, 15), QTime(17, 42, 3, 125), Qt::UTC);
    meta.width = 6000;
    meta.height = 4000;
    meta.orientation = 6;
    meta.make = QStringLiteral("Canon");
    meta.model = QStringLiteral("Canon EOS R5");
    meta.lens = QStringLiteral("RF24-70mm F2.8 L IS USM");
    meta.serial = QStringLiteral("012345678901");
    meta.focal = 35.5;
    meta.focal35 = 36;
    meta.aperture = 2.8;
    meta.exposure = 1.0 / 250;
    meta.iso = 3200;
    meta.bias = -0.33;
    meta.flashFired = false;
    meta.program = 3;
    meta.metering = 5;
    meta.whiteBalance = 1;
    meta.lat = 43.0125;
    meta.lon = -7.5559;
    meta.altitude = 465.2;
    meta.title = QStringLiteral("Título");
    meta.headline = QStringLiteral("Titular");
    meta.caption = QStringLiteral("Pie «con comillas»\nen dos líneas");
    meta.persons = { QStringLiteral("Ana"), QStringLiteral("Luis") };
    meta.event = QStringLiteral("Boda");
    meta.keywords = { QStringLiteral("boda"), QStringLiteral("2019") };
    meta.city = QStringLiteral("Lugo");
    meta.country = QStringLiteral("España");
    meta.artist = QStringLiteral("Marta");
    meta.copyright = QStringLiteral("© Marta");
    meta.software = QStringLiteral("Firmware 1.8.1");
    meta.colorProfile = QStringLiteral("sRGB IEC61966-2.1");
    meta.distance = 3.5;
    meta.duration = 12.25;
    meta.utcOffset = 7200;
    meta.cameraGPS = true;
    return meta;
}

// Uses EXPECT rather than ASSERT, so one run reports all the fields that differ. Reals are
// compared exactly, without a tolerance: the JSON text must carry enough digits to give back the
// same double, for example for 1.0 / 250. A field of PhotoMeta that is not listed here goes
// uncompared, so a new one needs a line here and a value in filledRecord().
void expectSame(const PhotoMeta &a, const PhotoMeta &b)
{
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.make, b.make);
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.lens, b.lens);
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.focal, b.focal);
    EXPECT_EQ(a.focal35, b.focal35);
    EXPECT_EQ(a.aperture, b.aperture);
    EXPECT_EQ(a.exposure, b.exposure);
    EXPECT_EQ(a.iso, b.iso);
    EXPECT_EQ(a.bias, b.bias);
    EXPECT_EQ(a.flashFired, b.flashFired);
    EXPECT_EQ(a.program, b.program);
    EXPECT_EQ(a.metering, b.metering);
    EXPECT_EQ(a.whiteBalance, b.whiteBalance);
    EXPECT_EQ(a.lat, b.lat);
    EXPECT_EQ(a.lon, b.lon);
    EXPECT_EQ(a.altitude, b.altitude);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.headline, b.headline);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_EQ(a.persons, b.persons);
    EXPECT_EQ(a.event, b.event);
    EXPECT_EQ(a.keywords, b.keywords);
    EXPECT_EQ(a.city, b.city);
    EXPECT_EQ(a.country, b.country);
    EXPECT_EQ(a.artist, b.artist);
    EXPECT_EQ(a.copyright, b.copyright);
    EXPECT_EQ(a.software, b.software);
    EXPECT_EQ(a.colorProfile, b.colorProfile);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.utcOffset, b.utcOffset);
    EXPECT_EQ(a.cameraGPS, b.cameraGPS);
}

// Gives an empty object when the text is not valid JSON or its root is not an object, without
// reporting it. A test that expects a rejection must therefore check that its text was parsed at
// all.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(PhotoMeta, EmptyRecordHasExactlyTheFiveRequiredKeys)
{
    const std::optional<QJsonObject> json = PhotoMeta().toJson();
    ASSERT_TRUE(json);
    // The comparison covers the whole object, so an unset optional written as null would fail
    // here. The order of the keys plays no part. Orientation starts at 1, not 0.
    EXPECT_EQ(*json, parse(R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":[]})"));
}

TEST(PhotoMeta, FilledRecordRoundTripsEveryField)
{
    const PhotoMeta meta = filledRecord();
    const std::optional<QJsonObject> json = meta.toJson();
    ASSERT_TRUE(json);
    // Five required keys plus 32 optionals. An optional that the encoder forgets lowers this
    // count.
    EXPECT_EQ(json->size(), 37);
    // Through text, as a catalogue file would carry it.
    const QByteArray text = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    const std::optional<PhotoMeta> decoded
        = PhotoMeta::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(decoded);
    expectSame(meta, *decoded);
    // Looks at the encoder's own object, before the trip through text. An iso stored as a real
    // would come out as a Double here, though its value would compare equal.
    EXPECT_EQ(json->value(QStringLiteral("iso")).toVariant().typeId(), QMetaType::LongLong);
    EXPECT_TRUE(json->value(QStringLiteral("flashFired")).isBool());
}

TEST(PhotoMeta, DatesAreSecondsSinceTwoThousandOneUtc)
{
    struct Case
    {
        // Seconds as they stand in the JSON, with the fraction carrying the milliseconds; negative
        // before 2001.
        double seconds;
        QDateTime date;
    };
    // The fractions .5 and .25 are exact in binary, so the way back can be compared with ==. The
    // second row crosses midnight backwards: 1.5 s before 2001 is 23:59:58.500 on the last day of
    // 2000. The last row is the Unix epoch: 11323 days of 86400 s lie between 1970 and 2001, which
    // gives 978307200.
    const Case cases[] = {
        { 0, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC) },
        { -1.5, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 58, 500), Qt::UTC) },
        { 582313323.25, QDateTime(QDate(2019, 6, 15), QTime(17, 42, 3, 250), Qt::UTC) },
        { -978307200, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        // An encoded empty record supplies the five required keys, so the date is the one thing
        // that varies.
        QJsonObject json = *PhotoMeta().toJson();
        json.insert(QStringLiteral("date"), c.seconds);
        const std::optional<PhotoMeta> meta = PhotoMeta::fromJson(json);
        ASSERT_TRUE(meta);
        ASSERT_TRUE(meta->date);
        EXPECT_EQ(*meta->date, c.date);
        EXPECT_EQ(meta->toJson()->value(QStringLiteral("date")).toDouble(), c.seconds);
    }
    // A date in another time zone is the same instant.
    PhotoMeta meta;
    // 02:00 at an offset of 7200 s is 00:00 UTC, hence 0 seconds. Encoding the local clock time
    // instead would give 7200.
    meta.date = QDateTime(QDate(2001, 1, 1), QTime(2, 0), Qt::OffsetFromUTC, 7200);
    EXPECT_EQ(meta.toJson()->value(QStringLiteral("date")).toDouble(), 0.0);
}

// A null optional decodes like an absent one, and an unknown key is ignored rather than failing
// the record. Neither comes back on encoding: the result equals the input without those five keys.
TEST(PhotoMeta, AbsentOptionalsAndNullAreLeftOut)
{
    const std::optional<PhotoMeta> meta = PhotoMeta::fromJson(parse(
        R"({"width":10,"height":20,"orientation":1,"persons":[],"keywords":[],
            "make":null,"iso":null,"date":null,"cameraGPS":null,"someFutureKey":{"x":1}})"));
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->make);
    EXPECT_FALSE(meta->iso);
    EXPECT_FALSE(meta->date);
    EXPECT_FALSE(meta->cameraGPS);
    EXPECT_EQ(*meta->toJson(),
        parse(R"({"width":10,"height":20,"orientation":1,"persons":[],"keywords":[]})"));
}

TEST(PhotoMeta, MissingRequiredKeysOrWrongTypesFailTheRecord)
{
    // The first five rows each lack one required key. The next seven have all five, but with a
    // null, a wrong type, a fraction or a bad list element in one of them. The last seven spoil an
    // optional key: unlike null, a wrong type there fails the whole record instead of leaving that
    // field unset.
    const char *rejected[] = {
        R"({"height":0,"orientation":1,"persons":[],"keywords":[]})",
        R"({"width":0,"orientation":1,"persons":[],"keywords":[]})",
        R"({"width":0,"height":0,"persons":[],"keywords":[]})",
        R"({"width":0,"height":0,"orientation":1,"keywords":[]})",
        R"({"width":0,"height":0,"orientation":1,"persons":[]})",
        R"({"width":null,"height":0,"orientation":1,"persons":[],"keywords":[]})",
        R"({"width":"0","height":0,"orientation":1,"persons":[],"keywords":[]})",
        R"({"width":1.5,"height":0,"orientation":1,"persons":[],"keywords":[]})",
        R"({"width":0,"height":0,"orientation":true,"persons":[],"keywords":[]})",
        R"({"width":0,"height":0,"orientation":1,"persons":"Ana","keywords":[]})",
        R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":["a",1]})",
        R"({"width":0,"height":0,"orientation":1,"persons":[null],"keywords":[]})",
        R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":[],"date":"2019"})",
        R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":[],"make":5})",
        R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":[],"focal":"50"})",
        R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":[],"iso":100.5})",
        R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":[],"flashFired":1})",
        R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":[],"cameraGPS":"yes"})",
        R"({"width":0,"height":0,"orientation":1,"persons":[],"keywords":[],"utcOffset":[]})",
    };
    for (const char *json : rejected) {
        SCOPED_TRACE(json);
        const QJsonObject object = parse(json);
        // A typing error in a row would parse to an empty object, which lacks the required keys
        // and would be rejected for the wrong reason.
        ASSERT_FALSE(object.isEmpty());
        EXPECT_FALSE(PhotoMeta::fromJson(object));
    }
    // Whole numbers written with a fraction part are still integers.
    EXPECT_TRUE(PhotoMeta::fromJson(
        parse(R"({"width":6000.0,"height":4e3,"orientation":1,"persons":[],"keywords":[]})")));
}

// JSON has no notation for NaN or infinity, so toJson() gives nothing for the whole record rather
// than dropping the field. Setting 2.8 on the same object shows that the value was the cause and
// that the refusal leaves nothing behind.
TEST(PhotoMeta, NonFiniteRealsCannotBeEncoded)
{
    for (const double bad :
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        PhotoMeta meta;
        meta.aperture = bad;
        EXPECT_FALSE(meta.toJson());
        meta.aperture = 2.8;
        EXPECT_TRUE(meta.toJson());
    }
}

// The first word of the make, capitalised, goes before the model, unless the model already
// contains that word in whatever case. Both texts are trimmed first. A blank make counts as absent
// and leaves the model alone; a blank or absent model gives no name at all, even with a make.
TEST(PhotoMeta, CameraName)
{
    struct Case
    {
        std::optional<QString> make;
        std::optional<QString> model;
        std::optional<QString> name;
    };
    // "ACME CORPORATION" shortens to "Acme", so "X100" becomes "Acme X100". "Super ACME 2" shows
    // that the word may stand anywhere in the model, and "acme X100" that the model keeps its own
    // spelling. "ÉCLAIR" turning into "Éclair" needs case conversion beyond ASCII.
    const Case cases[] = {
        { QStringLiteral("ACME CORPORATION"), QStringLiteral("X100"), QStringLiteral("Acme X100") },
        { QStringLiteral("ACME CORPORATION"), QStringLiteral("acme X100"),
            QStringLiteral("acme X100") },
        { QStringLiteral("ACME CORPORATION"), QStringLiteral("Super ACME 2"),
            QStringLiteral("Super ACME 2") },
        { QStringLiteral("ACME"), QStringLiteral("   "), std::nullopt },
        { QStringLiteral("ACME"), std::nullopt, std::nullopt },
        { std::nullopt, QStringLiteral(" \tX100\t "), QStringLiteral("X100") },
        { QStringLiteral("  \t "), QStringLiteral("X100"), QStringLiteral("X100") },
        { QStringLiteral(" NIKON CORPORATION "), QStringLiteral("NIKON Z 9"),
            QStringLiteral("NIKON Z 9") },
        { QStringLiteral("OLYMPUS IMAGING CORP."), QStringLiteral("E-M1MarkII"),
            QStringLiteral("Olympus E-M1MarkII") },
        { QStringLiteral("ÉCLAIR"), QStringLiteral("ACL"), QStringLiteral("Éclair ACL") },
        // Every space character counts as a space, the no-break and the wide one too.
        { std::nullopt, QStringLiteral("\u00a0X100\u3000"), QStringLiteral("X100") },
        { QStringLiteral("ACME"), QStringLiteral("\u00a0\u2007"), std::nullopt },
        { QStringLiteral("\u00a0\t"), QStringLiteral("X100"), QStringLiteral("X100") },
        { QStringLiteral("\u00a0ACME CORPORATION"), QStringLiteral("X100\u00a0"),
            QStringLiteral("Acme X100") },
    };
    for (const Case &c : cases) {
        const QString trace = c.make.value_or(QStringLiteral("-")) + QLatin1Char('|')
            + c.model.value_or(QStringLiteral("-"));
        SCOPED_TRACE(trace.toStdString());
        PhotoMeta meta;
        meta.make = c.make;
        meta.model = c.model;
        EXPECT_EQ(meta.cameraName(), c.name);
    }
}
