/*
 * Pins down how photo metadata becomes the labelled, sortable values that photos are grouped and
 * filtered by. Most tests fill a PhotoMeta, run it through facetValues and compare the resulting
 * label and order pairs with a table, while a few call the single formatters directly. The order
 * number carries the sorting, so labels may be rounded or in Spanish without disturbing it. Later
 * tests move to Photo and check how applyMeta keeps the record as read apart from the shifted
 * copy, and in what sequence its signals go out. Days and hours are local, so expected values are
 * built from the machine's zone, except in the last test, which sets its own.
 */
#include "model/DateFormatter.h"
#include "model/FacetFormat.h"
#include "model/FacetGroup.h"
#include "model/FacetValues.h"
#include "model/Photo.h"

#include "MetaTestSupport.h"
#include "support/LocalZone.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Compared with label and order together, so a facet that yields the right text with another order
// still fails.
const FacetValue kNoData = FacetValue::noData();

// Takes a wall-clock time in the machine's zone and hands back the same instant in UTC. The facets
// must convert it back to local time to reach the expected day or hour, which keeps the tests
// independent of the zone they run in.
QDateTime localTime(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toUTC();
}

// The order expected of a day value: seconds since the epoch at the first moment of that local
// day. Two photos of one day thus share an order whatever their hour.
double startOfDay(int year, int month, int day)
{
    return double(QDate(year, month, day).startOfDay(Qt::LocalTime).toSecsSinceEpoch());
}

// Runs the whole facetValues and picks one facet out of its result. A facet missing from the hash
// would come back as an empty list, which differs from a list holding kNoData. The default file
// name matters only where the type facet is asked for.
QList<FacetValue> valuesOf(Facet facet, const PhotoMeta &meta,
    const QStringList &files = { QStringLiteral("/f/IMG_1.JPG") })
{
    return facetValues(meta, files, std::nullopt, std::nullopt).value(facet);
}

// Width and height are the stored ones, before the orientation is applied; 1 is the orientation
// that turns nothing.
PhotoMeta sized(qint64 width, qint64 height, qint64 orientation = 1)
{
    PhotoMeta meta;
    meta.width = width;
    meta.height = height;
    meta.orientation = orientation;
    return meta;
}

// One row of a label table: a metadata record and the complete list of values that one facet must
// give for it.
struct LabelCase
{
    const char *name;
    PhotoMeta meta;
    QList<FacetValue> expected;
};

// Compares whole lists, so an extra value, a wrong label or a wrong order each fail. The order is
// compared exactly, so rows must give the very double the facet stores. The trace names facet and
// row, since the failing line is the same for each row.
void expectLabels(Facet facet, const std::vector<LabelCase> &cases)
{
    for (const LabelCase &c : cases) {
        SCOPED_TRACE(Facets::rawValue(facet).toStdString() + ": " + c.name);
        EXPECT_EQ(valuesOf(facet, c.meta), c.expected);
    }
}

// Sets one field through a pointer to member and leaves the others as default-constructed. Value
// is deduced apart from the field's type so that a plain number can fill an optional field;
// integer fields are given qint64 to match their width.
template<typename Field, typename Value> PhotoMeta with(Field PhotoMeta::*field, Value value)
{
    PhotoMeta meta;
    meta.*field = value;
    return meta;
}

} // namespace

TEST(Facet, TitlesAndGroupsAsShown)
{
    // The position is what ties a title to its facet: entry i belongs to the i-th of allCases, so
    // a facet added or moved there must be added or moved here too.
    const QStringList titles = { "Tipo de archivo", "Orientación", "Fecha de creación",
        "Fecha original", "Hora original", "Fecha de modificación", "Proporción", "Cámara",
        "Número de serie", "Objetivo", "Distancia focal", "Focal equivalente 35 mm",
        "Distancia de enfoque", "Diafragma", "Velocidad", "ISO", "Compensación de exposición",
        "Modo de exposición", "Medición", "Flash", "Balance de blancos", "Resolución",
        "Perfil de color", "Software", "Palabras clave", "Personas (IPTC)", "Evento", "Ciudad",
        "País", "Ubicación GPS", "Autor", "Copyright" };
    // Stops the test here on a wrong count, because the loop below indexes allCases by the
    // positions of titles.
    ASSERT_EQ(Facets::allCases().size(), 32);
    for (qsizetype i = 0; i < titles.size(); ++i)
        EXPECT_EQ(Facets::title(Facets::allCases().at(i)), titles.at(i)) << i;

    const QList<FacetGroup> &groups = FacetGroup::all();
    const QStringList ids = { "Archivo y fechas", "Cámara y objetivo", "Exposición", "Imagen",
        "Descripción y lugar", "Autoría" };
    const QStringList icons = { "doc", "camera", "camera.aperture", "photo", "text.alignleft",
        "person.text.rectangle" };
    // These add up to 32 (7 + 6 + 8 + 3 + 6 + 2), the number of facets, so a facet moved between
    // groups changes two entries.
    const QList<int> sizes = { 7, 6, 8, 3, 6, 2 };
    ASSERT_EQ(groups.size(), 6);
    QList<Facet> inOrder;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups.at(i).id, ids.at(i));
        EXPECT_EQ(groups.at(i).icon, icons.at(i));
        EXPECT_EQ(groups.at(i).facets.size(), sizes.at(i));
        // Joins the groups' facets end to end; comparing the result with allCases catches a facet
        // that is missing, repeated or out of place, which the sizes alone would not.
        inOrder += groups.at(i).facets;
    }
    // The groups list every facet once, in the order of all cases.
    EXPECT_EQ(inOrder, Facets::allCases());
    // The first two groups hold 7 + 6 = 13 facets, so the third starts at index 13 of the titles,
    // \"Diafragma\".
    EXPECT_EQ(FacetGroup::all().at(2).facets.first(), Facet::aperture);
}

TEST(Facet, EveryFacetHasValuesEvenWithNothingKnown)
{
    // No metadata, no files and no dates: the emptiest input still has to give an entry for each
    // facet, so that a photo without data can be found under its own value.
    const QHash<Facet, QList<FacetValue>> values
        = facetValues(PhotoMeta(), {}, std::nullopt, std::nullopt);
    ASSERT_EQ(values.size(), 32);
    for (const Facet facet : Facets::allCases()) {
        SCOPED_TRACE(Facets::rawValue(facet).toStdString());
        // Asserted rather than expected, because first() on an empty list is not allowed.
        ASSERT_EQ(values.value(facet).size(), 1);
        const FacetValue value = values.value(facet).first();
        if (facet == Facet::keywords)
            EXPECT_EQ(value, FacetValue::noKeywords());
        else if (facet == Facet::gps)
            EXPECT_EQ(value, (FacetValue { QStringLiteral("Sin GPS"), 1 }));
        else
            EXPECT_EQ(value, kNoData);
    }
    EXPECT_EQ(kNoData.label, QStringLiteral("(sin dato)"));
    // The largest double puts the no-data value after any real one when values are sorted by
    // order.
    EXPECT_EQ(kNoData.order, std::numeric_limits<double>::max());
}

TEST(Facet, FileTypes)
{
    // Extensions are upper-cased, JPEG becomes JPG, and files that end up with the same label give
    // one value. The orders seen here are 0 for CR3 and NEF, 1 for JPG and 2 for HEIC and MOV. A
    // name without an extension counts as no data, just like an empty file list.
    const std::vector<std::pair<QStringList, QList<FacetValue>>> cases = {
        { { "/f/IMG_1.CR3", "/f/IMG_1.JPG" }, { { "CR3", 0 }, { "JPG", 1 } } },
        { { "/f/IMG_1.jpeg" }, { { "JPG", 1 } } },
        { { "/f/IMG_1.JPG", "/f/IMG_1.jpeg" }, { { "JPG", 1 } } },
        { { "/f/IMG_1.heic" }, { { "HEIC", 2 } } },
        { { "/f/clip.MOV" }, { { "MOV", 2 } } },
        { { "/f/IMG_1.nef", "/f/IMG_1.NEF" }, { { "NEF", 0 } } },
        { { "/f/README" }, { kNoData } },
        { {}, { kNoData } },
    };
    for (const auto &[files, expected] : cases) {
        SCOPED_TRACE(files.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(valuesOf(Facet::type, PhotoMeta(), files), expected);
    }
}

TEST(Facet, OrientationRatioAndMegapixelsFromTheDisplayedSize)
{
    const FacetValue horizontal { "Horizontal", 0 };
    const FacetValue vertical { "Vertical", 1 };
    struct Case
    {
        // The three expected lists sit side by side because they all come from the same displayed
        // size.
        const char *name;
        PhotoMeta meta;
        QList<FacetValue> orientation;
        QList<FacetValue> ratio;
        QList<FacetValue> megapixels;
    };
    // Orientations 5, 6 and 8 swap the sides, so 6000x4000 becomes a 2:3 portrait. Portrait ratios
    // get 100 added to long side over short side: 1.5 + 100 = 101.5. A size near a known ratio
    // takes that ratio's exact order: 5000/4050 is about 1.235 and still counts as 5:4 with 1.25,
    // while 5000/3400, about 1.47, is too far from 3:2 and is written out. Megapixels show one
    // decimal below 10, decided before rounding: 3162 x 3162 is 9.998 and reads \"10,0 MP\". Their
    // order stays unrounded, as 15.6 under \"16 MP\" shows.
    const std::vector<Case> cases = {
        { "6000x4000", sized(6000, 4000), { horizontal }, { { "3:2", 1.5 } }, { { "24 MP", 24 } } },
        { "turned by the orientation", sized(6000, 4000, 6), { vertical }, { { "2:3", 101.5 } },
            { { "24 MP", 24 } } },
        { "orientation 5", sized(6000, 4000, 5), { vertical }, { { "2:3", 101.5 } },
            { { "24 MP", 24 } } },
        { "orientation 8", sized(6000, 4000, 8), { vertical }, { { "2:3", 101.5 } },
            { { "24 MP", 24 } } },
        { "orientation 3", sized(6000, 4000, 3), { horizontal }, { { "3:2", 1.5 } },
            { { "24 MP", 24 } } },
        // Orientations that do not exist turn nothing.
        { "orientation 9", sized(6000, 4000, 9), { horizontal }, { { "3:2", 1.5 } },
            { { "24 MP", 24 } } },
        { "orientation 65535", sized(6000, 4000, 65535), { horizontal }, { { "3:2", 1.5 } },
            { { "24 MP", 24 } } },
        { "orientation 0", sized(6000, 4000, 0), { horizontal }, { { "3:2", 1.5 } },
            { { "24 MP", 24 } } },
        { "square", sized(3000, 3000), { { "Cuadrada", 2 } }, { { "1:1", 1.0 } },
            { { "9,0 MP", 9 } } },
        { "no known ratio", sized(5000, 3400), { horizontal }, { { "1,47:1", 5000.0 / 3400.0 } },
            { { "17 MP", 17 } } },
        { "no known ratio, portrait", sized(3400, 5000), { vertical },
            { { "1:1,47", 5000.0 / 3400.0 + 100 } }, { { "17 MP", 17 } } },
        { "below 10 MP", sized(3000, 2780), { horizontal }, { { "1,08:1", 3000.0 / 2780.0 } },
            { { "8,3 MP", 8.34 } } },
        { "just below 10 MP", sized(3162, 3162), { { "Cuadrada", 2 } }, { { "1:1", 1.0 } },
            { { "10,0 MP", 3162.0 * 3162.0 / 1e6 } } },
        { "4:3", sized(4000, 3000), { horizontal }, { { "4:3", 4.0 / 3.0 } }, { { "12 MP", 12 } } },
        { "5:4 within tolerance", sized(5000, 4050), { horizontal }, { { "5:4", 1.25 } },
            { { "20 MP", 20.25 } } },
        { "16:9", sized(1920, 1080), { horizontal }, { { "16:9", 16.0 / 9.0 } },
            { { "2,1 MP", 2.0736 } } },
        { "2:1", sized(2000, 1000), { horizontal }, { { "2:1", 2.0 } }, { { "2,0 MP", 2.0 } } },
        { "65:24", sized(6500, 2400), { horizontal }, { { "65:24", 65.0 / 24.0 } },
            { { "16 MP", 15.6 } } },
        { "3:1 portrait", sized(1000, 3000), { vertical }, { { "1:3", 103.0 } },
            { { "3,0 MP", 3.0 } } },
        { "no width", sized(0, 4000), { kNoData }, { kNoData }, { kNoData } },
        { "no height", sized(4000, 0), { kNoData }, { kNoData }, { kNoData } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(valuesOf(Facet::orientation, c.meta), c.orientation);
        const QList<FacetValue> ratio = valuesOf(Facet::ratio, c.meta);
        ASSERT_EQ(ratio.size(), 1);
        EXPECT_EQ(ratio.first().label, c.ratio.first().label);
        // The order comes from a division, and for portraits an addition too, so it is compared
        // within a small tolerance and not bit by bit.
        EXPECT_NEAR(ratio.first().order, c.ratio.first().order, 1e-9);
        const QList<FacetValue> megapixels = valuesOf(Facet::megapixels, c.meta);
        ASSERT_EQ(megapixels.size(), 1);
        EXPECT_EQ(megapixels.first().label, c.megapixels.first().label);
        // For a row without a size the label has already told the whole story, so the order is not
        // compared again.
        if (c.megapixels.first() != kNoData) {
            EXPECT_NEAR(megapixels.first().order, c.megapixels.first().order, 1e-9);
        }
    }
    // Landscape and square ratios all come before portrait ones.
    EXPECT_LT(aspectRatioValue(3000, 1000).order, aspectRatioValue(1000, 1000 + 1).order);
}

TEST(Facet, DaysAndHours)
{
    PhotoMeta meta;
    // The three dates differ on purpose, so that a facet reading the wrong one shows up. Shot,
    // created and modified reach facetValues by separate ways: the first in the metadata, the
    // others as arguments.
    meta.date = localTime(2003, 12, 4, 7, 45);
    const QDateTime created = localTime(2024, 1, 1, 23, 59);
    // Exactly midnight belongs to the day it opens, and 23:59 above to the day it closes.
    const QDateTime modified = localTime(2024, 9, 13, 0, 0);
    const QHash<Facet, QList<FacetValue>> values
        = facetValues(meta, { "/f/a.jpg" }, created, modified);
    EXPECT_EQ(values.value(Facet::day),
        QList<FacetValue>({ { "jue 4 dic 2003", startOfDay(2003, 12, 4) } }));
    // The order of an hour value is the hour itself, with the minutes dropped: 07:45 gives 7.
    EXPECT_EQ(values.value(Facet::hour), QList<FacetValue>({ { "07:00 – 07:59", 7 } }));
    EXPECT_EQ(values.value(Facet::created),
        QList<FacetValue>({ { "lun 1 ene 2024", startOfDay(2024, 1, 1) } }));
    EXPECT_EQ(values.value(Facet::modified),
        QList<FacetValue>({ { "vie 13 sept 2024", startOfDay(2024, 9, 13) } }));

    // The last and the first hour of the day, where a slip in the range's upper bound would show
    // as 24:00 or a wrapped label.
    meta.date = localTime(2010, 5, 2, 23, 5);
    EXPECT_EQ(valuesOf(Facet::hour, meta), QList<FacetValue>({ { "23:00 – 23:59", 23 } }));
    meta.date = localTime(2010, 5, 2, 0, 0);
    EXPECT_EQ(valuesOf(Facet::hour, meta), QList<FacetValue>({ { "00:00 – 00:59", 0 } }));

    // Days order by date whatever their labels say.
    EXPECT_LT(dayValue(localTime(2024, 4, 30, 12, 0)).first().order,
        dayValue(localTime(2024, 5, 1, 0, 0)).first().order);
    // A missing date gives a list with one no-data value, not an empty list, so callers may use
    // first() on the result.
    EXPECT_EQ(dayValue(std::nullopt), QList<FacetValue> { kNoData });
    EXPECT_EQ(valuesOf(Facet::day, PhotoMeta()), QList<FacetValue> { kNoData });
    EXPECT_EQ(valuesOf(Facet::hour, PhotoMeta()), QList<FacetValue> { kNoData });
}

TEST(Facet, TextFacetsAreTrimmedAndBlankMeansNoData)
{
    PhotoMeta meta;
    // The make is shortened and recased before it is joined to the trimmed model: \"ACME
    // CORPORATION\" and \" Shooter 1 \" together read \"Acme Shooter 1\".
    meta.make = QStringLiteral("ACME CORPORATION");
    meta.model = QStringLiteral(" Shooter 1 ");
    // Tabs and line breaks count as blanks too, at either end.
    meta.serial = QStringLiteral("\t123\n");
    meta.lens = QStringLiteral("   ");
    meta.colorProfile = QStringLiteral(" sRGB IEC61966-2.1 ");
    meta.software = QStringLiteral("");
    meta.event = QStringLiteral(" Boda ");
    meta.city = QStringLiteral("Lugo");
    meta.country = QStringLiteral("\n");
    meta.artist = QStringLiteral(" Marta\n");
    meta.copyright = QStringLiteral("© Marta");
    const QHash<Facet, QList<FacetValue>> values
        = facetValues(meta, { "/f/a.jpg" }, std::nullopt, std::nullopt);
    // Text values share the order 0, so the number does not separate them from one another; it
    // only keeps them ahead of no data.
    const std::vector<std::pair<Facet, FacetValue>> expected = {
        { Facet::camera, { "Acme Shooter 1", 0 } },
        { Facet::serial, { "123", 0 } },
        { Facet::lens, kNoData },
        { Facet::colorProfile, { "sRGB IEC61966-2.1", 0 } },
        { Facet::software, kNoData },
        { Facet::event, { "Boda", 0 } },
        { Facet::city, { "Lugo", 0 } },
        { Facet::country, kNoData },
        { Facet::artist, { "Marta", 0 } },
        { Facet::copyright, { "© Marta", 0 } },
    };
    for (const auto &[facet, value] : expected) {
        SCOPED_TRACE(Facets::rawValue(facet).toStdString());
        EXPECT_EQ(values.value(facet), QList<FacetValue> { value });
    }
}

TEST(Facet, KeywordsPersonsAndPosition)
{
    PhotoMeta meta;
    // The blanks around this keyword are deliberate: unlike the text facets, keywords must come
    // out untouched, or a value chosen in a filter would no longer equal the stored one.
    meta.keywords = { QStringLiteral(" boda "), QStringLiteral("Lugo") };
    meta.persons = { QStringLiteral("Ana"), QStringLiteral("Luis") };
    meta.lat = 43.0;
    meta.lon = -7.5;
    // Keywords and names as stored, spaces and all.
    EXPECT_EQ(
        valuesOf(Facet::keywords, meta), QList<FacetValue>({ { " boda ", 0 }, { "Lugo", 0 } }));
    EXPECT_EQ(valuesOf(Facet::persons, meta), QList<FacetValue>({ { "Ana", 0 }, { "Luis", 0 } }));
    EXPECT_EQ(valuesOf(Facet::gps, meta), QList<FacetValue>({ { "Con GPS", 0 } }));
    EXPECT_EQ(valuesOf(Facet::keywords, PhotoMeta()),
        QList<FacetValue>({ { "(sin palabras clave)", std::numeric_limits<double>::max() } }));
    EXPECT_EQ(valuesOf(Facet::persons, PhotoMeta()), QList<FacetValue> { kNoData });
    // A latitude alone is no position: both coordinates are needed for \"Con GPS\".
    meta.lon.reset();
    EXPECT_EQ(valuesOf(Facet::gps, meta), QList<FacetValue>({ { "Sin GPS", 1 } }));
}

TEST(Facet, LensAndExposureLabels)
{
    // Here the order is the rounded number, so 50.4 mm and 50 mm fall together under one value. A
    // number too large to print gets a dash but keeps its own order, which tells it apart from a
    // missing one.
    expectLabels(Facet::focal,
        {
            { "50.4 mm", with(&PhotoMeta::focal, 50.4), { { "50 mm", 50 } } },
            { "halves away from zero", with(&PhotoMeta::focal, 24.5), { { "25 mm", 25 } } },
            { "beyond a million", with(&PhotoMeta::focal, 2e6), { { "—", 2e6 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
    expectLabels(Facet::focal35,
        {
            { "52", with(&PhotoMeta::focal35, qint64(52)), { { "52 mm", 52 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
    // Each range includes its lower bound and excludes its upper one: 3.0 falls in \"3 – 10 m\",
    // not in \"1 – 3 m\". The order is the range's index, so distances in one range are one value.
    // From 1000 on the distance reads as infinite, and so does a NaN, while a negative distance is
    // no data.
    expectLabels(Facet::distance,
        {
            { "negative", with(&PhotoMeta::distance, -1.0), { kNoData } },
            { "0.5", with(&PhotoMeta::distance, 0.5), { { "Menos de 1 m", 0 } } },
            { "exactly 1", with(&PhotoMeta::distance, 1.0), { { "1 – 3 m", 1 } } },
            { "3", with(&PhotoMeta::distance, 3.0), { { "3 – 10 m", 2 } } },
            { "10", with(&PhotoMeta::distance, 10.0), { { "10 – 30 m", 3 } } },
            { "30", with(&PhotoMeta::distance, 30.0), { { "Más de 30 m", 4 } } },
            { "999.9", with(&PhotoMeta::distance, 999.9), { { "Más de 30 m", 4 } } },
            { "1000", with(&PhotoMeta::distance, 1000.0), { { "Infinito", 5 } } },
            { "not a number", with(&PhotoMeta::distance, std::nan("")), { { "Infinito", 5 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
    // Unlike the focal length, the order keeps the number as read: 1.25 shows as f/1.2 but sorts
    // as 1.25. The label uses a decimal point and drops a trailing zero.
    expectLabels(Facet::aperture,
        {
            { "2.8", with(&PhotoMeta::aperture, 2.8), { { "f/2.8", 2.8 } } },
            { "8.0", with(&PhotoMeta::aperture, 8.0), { { "f/8", 8.0 } } },
            { "11", with(&PhotoMeta::aperture, 11.0), { { "f/11", 11.0 } } },
            { "1.25 rounds to even", with(&PhotoMeta::aperture, 1.25), { { "f/1.2", 1.25 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
    // Short times become a fraction, 1 / 0.004 = 250, and longer ones are written in seconds; 0.3
    // s is already on the seconds side. Zero has no reciprocal and gets a dash with order 0, which
    // is still a value and not no data.
    expectLabels(Facet::shutter,
        {
            { "0.004 s", with(&PhotoMeta::exposure, 0.004), { { "1/250", 0.004 } } },
            { "0.3 s", with(&PhotoMeta::exposure, 0.3), { { "0.3\"", 0.3 } } },
            { "2.5 s", with(&PhotoMeta::exposure, 2.5), { { "2.5\"", 2.5 } } },
            { "2 s", with(&PhotoMeta::exposure, 2.0), { { "2\"", 2.0 } } },
            { "30 s", with(&PhotoMeta::exposure, 30.0), { { "30\"", 30.0 } } },
            { "0", with(&PhotoMeta::exposure, 0.0), { { "—", 0.0 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
    expectLabels(Facet::iso,
        {
            { "800", with(&PhotoMeta::iso, qint64(800)), { { "ISO 800", 800 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
    // The label has two decimals, a decimal comma, an explicit plus and the true minus sign, not
    // the hyphen. What rounds to zero loses its sign, so 0.004 and -0.004 both read \"0 EV\"; 0.01
    // is the smallest step here that still shows.
    expectLabels(Facet::bias,
        {
            { "0.004", with(&PhotoMeta::bias, 0.004), { { "0 EV", 0.004 } } },
            // The same label as the one before, with its own order.
            { "0", with(&PhotoMeta::bias, 0.0), { { "0 EV", 0.0 } } },
            { "-0.004", with(&PhotoMeta::bias, -0.004), { { "0 EV", -0.004 } } },
            { "-0.333", with(&PhotoMeta::bias, -0.333), { { "−0,33 EV", -0.333 } } },
            { "0.7", with(&PhotoMeta::bias, 0.7), { { "+0,7 EV", 0.7 } } },
            { "1.0", with(&PhotoMeta::bias, 1.0), { { "+1 EV", 1.0 } } },
            { "-2", with(&PhotoMeta::bias, -2.0), { { "−2 EV", -2.0 } } },
            { "0.01", with(&PhotoMeta::bias, 0.01), { { "+0,01 EV", 0.01 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
    // The flag has three states: a flash known not to have fired is a value of its own, apart from
    // a record that says nothing.
    expectLabels(Facet::flash,
        {
            { "fired", with(&PhotoMeta::flashFired, true), { { "Disparado", 0 } } },
            { "not fired", with(&PhotoMeta::flashFired, false), { { "No disparado", 1 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
    // 1 alone reads as manual. Code 2 shares the label of 0 but keeps its own code as order, so
    // the two values do not compare equal.
    expectLabels(Facet::whiteBalance,
        {
            { "0", with(&PhotoMeta::whiteBalance, qint64(0)), { { "Automático", 0 } } },
            { "1", with(&PhotoMeta::whiteBalance, qint64(1)), { { "Manual", 1 } } },
            { "2", with(&PhotoMeta::whiteBalance, qint64(2)), { { "Automático", 2 } } },
            { "absent", PhotoMeta(), { kNoData } },
        });
}

TEST(Facet, ProgramAndMeteringNames)
{
    const QStringList programs = { "Manual", "Programa", "Prioridad de diafragma",
        "Prioridad de velocidad", "Creativo", "Acción", "Retrato", "Paisaje" };
    // Goes one past each end of the known codes, 1 to 8; 0 and 9 must give no data. The names are
    // indexed by code - 1, so the range check has to come first.
    for (qint64 code = 0; code <= 9; ++code) {
        SCOPED_TRACE(code);
        const QList<FacetValue> expected = code >= 1 && code <= 8
            ? QList<FacetValue> { { programs.at(code - 1), double(code) } }
            : QList<FacetValue> { kNoData };
        EXPECT_EQ(valuesOf(Facet::program, with(&PhotoMeta::program, code)), expected);
    }
    const QStringList meterings
        = { "Promedio", "Ponderada al centro", "Puntual", "Multipunto", "Matricial", "Parcial" };
    // Codes 1 to 6 have names. 0, 7 and 255 do not, and must give no data instead of a made-up
    // label.
    for (const qint64 code : { qint64(0), qint64(1), qint64(2), qint64(3), qint64(4), qint64(5),
             qint64(6), qint64(7), qint64(255) }) {
        SCOPED_TRACE(code);
        const QList<FacetValue> expected = code >= 1 && code <= 6
            ? QList<FacetValue> { { meterings.at(code - 1), double(code) } }
            : QList<FacetValue> { kNoData };
        EXPECT_EQ(valuesOf(Facet::metering, with(&PhotoMeta::metering, code)), expected);
    }
}

TEST(Facet, NumberFormatters)
{
    // Digits is the most decimals shown, and trailing zeros go: 8.0 with one digit is \"8\". Exact
    // halves go to the even neighbour, so 0.125 gives 0.12, 0.25 gives 0.2 and 6.5 gives 6. 1.05
    // is no such half: the nearest double lies slightly above it, hence 1.1.
    const std::vector<std::tuple<int, double, const char *>> decimals = {
        { 2, 2.5, "2.5" },
        { 1, 8.0, "8" },
        { 1, 10.0, "10" },
        { 2, 0.333, "0.33" },
        { 0, 100.0, "100" },
        { 2, 0.125, "0.12" },
        { 1, 0.25, "0.2" },
        { 0, 6.5, "6" },
        { 1, 1.05, "1.1" },
        { 2, 1.0, "1" },
    };
    for (const auto &[digits, value, text] : decimals) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatDecimal(digits, value), QLatin1String(text));
    }
    EXPECT_EQ(formatFocal(50.4), QStringLiteral("50 mm"));
    EXPECT_EQ(formatFocal(std::nan("")), QStringLiteral("—"));
    // The limit of a million applies to the size of the number, so it holds for negative ones too.
    EXPECT_EQ(formatFocal(-1e6), QStringLiteral("—"));
    // The time itself is tiny, but its fraction would need a denominator of about a million, which
    // is past what is printed.
    EXPECT_EQ(formatShutter(0.000001), QStringLiteral("—"));
    EXPECT_EQ(formatShutter(std::numeric_limits<double>::infinity()), QStringLiteral("—"));
    EXPECT_EQ(formatShutter(1.0 / 8000), QStringLiteral("1/8000"));
    // A third of a second is written in seconds and rounded, not as 1/3.
    EXPECT_EQ(formatShutter(1.0 / 3), QStringLiteral("0.3\""));
    // The name functions answer an unknown code with nullopt; it is the facet that turns this into
    // the no-data value.
    EXPECT_EQ(meteringName(7), std::nullopt);
    EXPECT_EQ(programName(8), QStringLiteral("Paisaje"));
    EXPECT_EQ(distanceValue(1.0).label, QStringLiteral("1 – 3 m"));
}

TEST(Facet, ApplyingMetadataKeepsTheRecordAndShiftsTheCopy)
{
    PhotoMeta meta;
    meta.date = localTime(2022, 3, 4, 7, 45);
    meta.make = QStringLiteral("Canon");
    const std::shared_ptr<Photo> photo = MetaTest::makePhoto(
        { "/f/IMG_1.CR3", { "/f/IMG_1.CR3", "/f/IMG_1.JPG" }, std::nullopt, std::nullopt, 0 });
    // Filled beforehand so that the check below can see applyMeta empty it; the cached text would
    // otherwise describe the former metadata.
    photo->setSearchCache(QStringLiteral("img_1"));
    // Attached before the first applyMeta, so its count runs over the whole test.
    QSignalSpy metaChanged(photo.get(), &Photo::metaChanged);

    photo->applyMeta(meta, 3600);
    // The record keeps the instant as read. Applying an offset again therefore starts from the
    // camera's date and does not add to the shift already made.
    EXPECT_EQ(photo->rawMeta()->date, meta.date);
    EXPECT_EQ(photo->meta()->date, meta.date->addSecs(3600));
    EXPECT_EQ(photo->timeOffset(), 3600);
    EXPECT_FALSE(photo->searchCache());
    EXPECT_EQ(metaChanged.count(), 1);
    // The facets follow the moved date.
    EXPECT_EQ(photo->facets().value(Facet::hour), QList<FacetValue>({ { "08:00 – 08:59", 8 } }));
    EXPECT_EQ(
        photo->facets().value(Facet::type), QList<FacetValue>({ { "CR3", 0 }, { "JPG", 1 } }));
    EXPECT_EQ(photo->facets().size(), 32);

    // Without a capture date the offset is not the photo's.
    PhotoMeta undated;
    // The same offset is passed as before, but with no date to move it is stored as 0, and the day
    // and hour from the earlier record must be gone.
    photo->applyMeta(undated, 3600);
    EXPECT_EQ(photo->timeOffset(), 0);
    EXPECT_EQ(photo->facets().value(Facet::day), QList<FacetValue> { kNoData });
    EXPECT_EQ(photo->facets().value(Facet::hour), QList<FacetValue> { kNoData });
    // The count goes on from the first call: one signal for each applyMeta so far.
    EXPECT_EQ(metaChanged.count(), 2);

    // An offset of 0 leaves the date as read.
    photo->applyMeta(meta, 0);
    EXPECT_EQ(photo->meta()->date, meta.date);
    EXPECT_EQ(photo->timeOffset(), 0);
}

TEST(Facet, TheRecordAsReadKeepsItsOwnValueWhateverIsWrittenBesideIt)
{
    const QDateTime read = localTime(2022, 3, 4, 7, 45);
    const QDateTime other = localTime(2023, 1, 2, 3, 4);
    const auto dated = [](const QDateTime &date) {
        PhotoMeta meta;
        meta.date = date;
        return meta;
    };
    // Folds two cases into nullopt: no metadata at all, and metadata without a date. Where the
    // difference matters, the test looks at rawMeta() itself.
    const auto dateOf = [](const std::optional<PhotoMeta> &meta) -> std::optional<QDateTime> {
        return meta ? meta->date : std::nullopt;
    };
    struct Step
    {
        const char *name;
        // The change made to the photo; the two dates after it are what record and copy must hold
        // once it is done.
        std::function<void(Photo &)> act;
        std::optional<QDateTime> rawDate;
        std::optional<QDateTime> metaDate;
    };
    // The steps build on each other, as they act on one photo in this order. \"The record
    // replaced\" expects the copy to hold the date left by the step before it, and \"the copy
    // cleared\" expects the record that was just replaced. Moving or dropping a row changes what
    // the following ones must expect.
    const std::vector<Step> steps = {
        { "a summary without an offset", [&](Photo &p) { p.applyMeta(dated(read), 0); }, read,
            read },
        { "the copy replaced", [&](Photo &p) { p.setMeta(dated(other)); }, read, other },
        { "an offset", [&](Photo &p) { p.applyMeta(dated(read), 3600); }, read,
            read.addSecs(3600) },
        { "the offset taken back", [&](Photo &p) { p.applyMeta(dated(read), 0); }, read, read },
        { "the record replaced", [&](Photo &p) { p.setRawMeta(dated(other)); }, other, read },
        { "the copy cleared", [](Photo &p) { p.setMeta(std::nullopt); }, other, std::nullopt },
        { "applied again", [&](Photo &p) { p.applyMeta(dated(other), 0); }, other, other },
        { "the record cleared", [](Photo &p) { p.setRawMeta(std::nullopt); }, std::nullopt, other },
    };
    const std::shared_ptr<Photo> photo = MetaTest::makePhoto(
        { "/f/IMG_1.JPG", { "/f/IMG_1.JPG" }, std::nullopt, std::nullopt, 0 });
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act(*photo);
        EXPECT_EQ(dateOf(photo->rawMeta()), step.rawDate);
        EXPECT_EQ(dateOf(photo->meta()), step.metaDate);
    }

    // A copy written on a photo never given a record leaves it without one.
    const std::shared_ptr<Photo> fresh = MetaTest::makePhoto(
        { "/f/IMG_2.JPG", { "/f/IMG_2.JPG" }, std::nullopt, std::nullopt, 0 });
    fresh->setMeta(dated(read));
    // Asks for the record itself, because dateOf would also give nullopt for a record that merely
    // lacks a date.
    EXPECT_FALSE(fresh->rawMeta());
    EXPECT_EQ(dateOf(fresh->meta()), read);

    // Those told of the new offset and facets see the new record beside the former copy.
    using Seen = std::pair<std::optional<QDateTime>, std::optional<QDateTime>>;
    std::vector<Seen> seen;
    // Notes record and copy at the moment a signal arrives, which a look after the call could not
    // show.
    const auto look = [&] { seen.emplace_back(dateOf(fresh->rawMeta()), dateOf(fresh->meta())); };
    // Declared after seen and look, so it is destroyed before them and takes the connections
    // along; no slot can then run on variables that are gone.
    QObject context;
    QObject::connect(fresh.get(), &Photo::timeOffsetChanged, &context, look);
    QObject::connect(fresh.get(), &Photo::facetsChanged, &context, look);
    QObject::connect(fresh.get(), &Photo::metaChanged, &context, look);
    // The offset goes from 0 to 60 and the facets change with it, so three signals are seen. The
    // first two find the copy still at its former date; metaChanged comes last and finds it moved
    // by 60 seconds.
    fresh->applyMeta(dated(other), 60);
    EXPECT_EQ(seen,
        (std::vector<Seen> { { other, read }, { other, read }, { other, other.addSecs(60) } }));
    seen.clear();
    // Going back from 60 to 0 is again a change of offset, so the same three signals come in the
    // same sequence.
    fresh->applyMeta(dated(read), 0);
    EXPECT_EQ(seen,
        (std::vector<Seen> {
            { read, other.addSecs(60) }, { read, other.addSecs(60) }, { read, read } }));
}

TEST(Facet, SharedDateFormatters)
{
    // The seconds are added separately because localTime stops at minutes; 52 shows that the
    // formats do not drop them.
    const QDateTime shot = localTime(2003, 12, 4, 6, 46).addSecs(52);
    EXPECT_EQ(dayFormatter().string(shot), QStringLiteral("jue 4 dic 2003"));
    EXPECT_EQ(dateTimeFormatter().string(shot), QStringLiteral("04/12/2003  06:46:52"));
    EXPECT_EQ(exifDateFormatter().string(shot), QStringLiteral("2003:12:04 06:46:52"));
    // Reads the text back as local time and must reach the same instant, so writing and reading
    // agree on the zone.
    EXPECT_EQ(exifDateFormatter().date(QStringLiteral("2003:12:04 06:46:52")), shot);
    // A date without its time is refused rather than completed with midnight, and so is the blank
    // pattern below, which has the separators but no digits.
    EXPECT_FALSE(exifDateFormatter().date(QStringLiteral("2003:12:04")));
    EXPECT_FALSE(exifDateFormatter().date(QStringLiteral("    :  :     :  :  ")));
}

// A photo's day is the local day of its instant, however many photos of the same and of the
// neighbouring days one thread has worked out before it: through midnights and both changes of
// offset of a zone with summer time, where a day lasts 23 or 25 hours.
TEST(DayFacet, EachInstantFallsOnItsLocalDayAcrossMidnightsAndChangesOfOffset)
{
    // Has to come before the first conversion to local time: the labels below hold for this zone's
    // midnights and changes of offset.
    const LocalZoneGuard zone("Europe/Madrid");

    const auto utc = [](int month, int day, int hour, int minute, int second = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), Qt::UTC);
    };
    // Instants come in pairs, the last second of a local day and the first of the next. At UTC+1
    // local midnight is 23:00 UTC, at UTC+2 it is 22:00. So 28 March ends at 22:59:59 UTC and 29
    // March at 21:59:59, 23 hours later; in October the end moves back from 21:59:59 to 22:59:59,
    // 25 hours later.
    const struct
    {
        QDateTime instant;
        const char *label;
    } rows[] = {
        { utc(3, 28, 22, 59, 59), "sáb 28 mar 2026" },
        { utc(3, 28, 23, 0), "dom 29 mar 2026" },
        // Summer time from 02:00 local: 29 March has 23 hours.
        { utc(3, 29, 21, 59, 59), "dom 29 mar 2026" },
        { utc(3, 29, 22, 0), "lun 30 mar 2026" },
        { utc(10, 24, 21, 59, 59), "sáb 24 oct 2026" },
        { utc(10, 24, 22, 0), "dom 25 oct 2026" },
        // Back to winter time at 03:00 local: 25 October has 25 hours.
        { utc(10, 25, 22, 59, 59), "dom 25 oct 2026" },
        { utc(10, 25, 23, 0), "lun 26 oct 2026" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.instant.toString(Qt::ISODate).toStdString());
        // The labels hold accented letters, so the bytes are read as UTF-8.
        EXPECT_EQ(dayValue(row.instant).first().label, QString::fromUtf8(row.label));
    }

    // Every 7 minutes over the weeks of both changes, each against its own local day.
    for (const QDateTime &from : { utc(3, 26, 0, 0), utc(10, 22, 0, 0) }) {
        // 7 * 24 * 60 / 7 is 1440 steps of 7 minutes, which make seven times 24 hours. From 26
        // March and from 22 October this spans the changes on the 29th and the 25th with whole
        // days on both sides.
        for (qint64 step = 0; step < 7 * 24 * 60 / 7; ++step) {
            const QDateTime instant = from.addSecs(step * 7 * 60);
            // The expected day is worked out afresh from Qt for each instant, so it owes nothing
            // to instants handled earlier.
            const QDateTime start = instant.toLocalTime().date().startOfDay(Qt::LocalTime);
            const QList<FacetValue> expected { { dayFormatter().string(start),
                double(start.toSecsSinceEpoch()) } };
            // Stops at the first wrong instant; otherwise one wrong day could report some two
            // hundred failures.
            ASSERT_EQ(dayValue(instant), expected) << instant.toString(Qt::ISODate).toStdString();
        }
    }
}
