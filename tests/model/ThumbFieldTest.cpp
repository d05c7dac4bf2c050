// The caption fields of the thumbnails: their stored names, titles, samples, groups and presets,
// and the text of every field for a photo, under a Spanish process locale.

#include "SpanishLocale.h"

#include "model/DateFormatter.h"
#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "model/ThumbField.h"
#include "model/ThumbPreset.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <limits>

namespace {

using F = ThumbField;

// The badge is passed in and not worked out from the files: the NEF+JPG photos below still list a
// single path. ScannedItem members not set here keep their defaults, so a test that depends on
// another one must set it itself.
ScannedItem item(const QString &url, const QString &badge, qint64 size)
{
    ScannedItem scanned;
    scanned.url = url;
    scanned.previewURL = url;
    scanned.files = { url };
    scanned.badge = badge;
    scanned.size = size;
    return scanned;
}

// Built in local time because the formatters also show local time, so the expected 04/10/2026
// 19:42:08 holds in whatever zone the tests run. An instant fixed in UTC would make those strings
// depend on the machine.
QDateTime captureDate()
{
    return QDateTime(QDate(2026, 10, 4), QTime(19, 42, 8), Qt::LocalTime);
}

// Every field filled, as a Nikon Z 9 wedding photo would have them.
PhotoMeta fullMeta()
{
    // The expected strings of most tests below are worked out from these numbers, so a change here
    // has to be carried into them. For example 8256 × 5504 is 45,441,024 pixels, shown as 45,4 MP.
    PhotoMeta meta;
    meta.date = captureDate();
    meta.width = 8256;
    meta.height = 5504;
    // Orientation 1 leaves the stored width and height as they are, so the photo reads as 8256 ×
    // 5504 and Horizontal. The quarter-turn test replaces it with 6 to get the sides swapped.
    meta.orientation = 1;
    meta.make = QStringLiteral("NIKON CORPORATION");
    meta.model = QStringLiteral("NIKON Z 9");
    meta.lens = QStringLiteral("NIKKOR Z 70-200mm f/2.8 VR S");
    meta.serial = QStringLiteral("3051187");
    meta.focal = 200;
    meta.focal35 = 200;
    meta.aperture = 2.8;
    meta.exposure = 1.0 / 1000;
    meta.iso = 6400;
    meta.bias = -0.3;
    // False is a value here and not a gap: it gives the text "Sin flash", while a photo without
    // metadata gives no flash text.
    meta.flashFired = false;
    meta.program = 1;
    // These codes select fixed words: program 1 gives "Manual" and metering 5 gives "Matricial".
    // Codes without a word, such as program 9 or metering 0, give no text.
    meta.metering = 5;
    // Both coordinates have six decimals so that the cut to five shows: 43.262714 becomes 43.26271
    // and -2.925281 becomes -2.92528.
    meta.lat = 43.262714;
    meta.lon = -2.925281;
    meta.title = QStringLiteral("Equipo Local – Equipo Visitante");
    meta.headline = QStringLiteral("Final de liga");
    meta.caption = QStringLiteral("Mate del pívot local en el segundo cuarto");
    meta.persons = { QStringLiteral("Jugador 4"), QStringLiteral("Jugador 7") };
    meta.event = QStringLiteral("Liga regular · Jornada 3");
    meta.keywords
        = { QStringLiteral("baloncesto"), QStringLiteral("liga"), QStringLiteral("final") };
    meta.city = QStringLiteral("Bilbao");
    meta.country = QStringLiteral("España");
    meta.artist = QStringLiteral("Nombre Apellido");
    meta.copyright = QStringLiteral("© Nombre Apellido");
    meta.colorProfile = QStringLiteral("Adobe RGB (1998)");
    return meta;
}

// Every call makes a new photo, so a test may change its metadata, rotation or marks without
// touching another test. The marks are set apart from the metadata, which is why they can also be
// given to a photo that has none.
std::shared_ptr<Photo> fullPhoto()
{
    auto photo = Photo::make(item(
        QStringLiteral("/fotos/Ceremonia/_DSC2304.NEF"), QStringLiteral("NEF+JPG"), 93'900'000));
    photo->setMeta(fullMeta());
    photo->setColorClass(ColorClass::c3);
    photo->setRating(4);
    photo->setBurstIndex(3);
    photo->setBurstCount(8);
    // Being the best of its burst adds "la más nítida" after "Ráfaga 3 de 8". The bare photo in
    // the table test leaves this unset to show the shorter text.
    photo->setBurstBest(true);
    return photo;
}

// One row of the table test. An empty optional means the field has no text at all, which is not
// equal to an optional holding an empty string.
struct Expected
{
    ThumbField field;
    std::optional<QString> full;
    std::optional<QString> bare;
};

// Decodes the literal as UTF-8 explicitly, so characters such as × and − do not depend on the
// locale the fixture sets. It gives a QString, which converts to the optional that the tables
// hold.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// GoogleTest builds a new fixture for each TEST_F, so the Spanish locale is set before each body
// and the former one restored after it. The plain TEST cases check fixed names and lists and do
// without it.
class ThumbFieldText : public ::testing::Test
{
protected:
    // Holding the object is enough, since its constructor and destructor do the switching. It is
    // also asked whether the C library accepted the locale, which may fail where that locale
    // cannot be compiled.
    SpanishLocale m_locale;
};

} // namespace

// Two lookups are held to the same names: fromRaw reports an unknown name as an empty optional,
// while fromStored turns it into F::none, so a stale or mistyped setting shows nothing.
TEST(ThumbFieldCases, RawValuesRoundTripAndOnlyExactNamesAreFields)
{
    ASSERT_EQ(ThumbFields::allCases().size(), 47);
    QSet<QString> raws;
    for (const ThumbField field : ThumbFields::allCases()) {
        const QString raw = ThumbFields::rawValue(field);
        SCOPED_TRACE(raw.toStdString());
        // Collected in a set so that two fields sharing a raw name would leave fewer than 47
        // entries at the end.
        raws.insert(raw);
        EXPECT_EQ(ThumbFields::fromRaw(raw), field);
        EXPECT_EQ(ThumbFields::fromStored(raw), field);
        EXPECT_FALSE(ThumbFields::title(field).isEmpty());
        // Works in both directions: F::none must have an empty sample and each other field must
        // have some text.
        EXPECT_EQ(ThumbFields::sample(field).isEmpty(), field == F::none);
    }
    EXPECT_EQ(raws.size(), 47);
    EXPECT_EQ(ThumbFields::rawValue(F::dimsSize), QStringLiteral("dimsSize"));
    // The order of the list matters as well as its content, because the table test below walks its
    // rows and allCases() side by side.
    EXPECT_EQ(ThumbFields::allCases().first(), F::none);
    EXPECT_EQ(ThumbFields::allCases().last(), F::burst);
    // Near misses: another case at the start or inside, a null string, a leading space and a name
    // missing its last letter. None of them may be corrected to a field.
    for (const QString &other : { QStringLiteral("DimsSize"), QStringLiteral("dimssize"), QString(),
             QStringLiteral(" dimsSize"), QStringLiteral("sharpnes") }) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_EQ(ThumbFields::fromRaw(other), std::nullopt);
        EXPECT_EQ(ThumbFields::fromStored(other), F::none);
    }
    // A setting that was never stored takes the same path as an unknown one and ends as F::none.
    EXPECT_EQ(ThumbFields::fromStored(std::nullopt), F::none);
}

TEST(ThumbFieldCases, TitlesAndSamplesUseTheExactCharacters)
{
    EXPECT_EQ(ThumbFields::title(F::none), QStringLiteral("Nada"));
    EXPECT_EQ(ThumbFields::sample(F::none), QString());
    EXPECT_EQ(ThumbFields::title(F::titleOrCaption),
        QStringLiteral("Título (o pie de imagen si no hay)"));
    EXPECT_EQ(ThumbFields::title(F::serial), QStringLiteral("Nº de serie"));
    EXPECT_EQ(ThumbFields::sample(F::expoBias),
        QStringLiteral("1/1000 · f/2.8 · ISO 6400 · \u22120,3 EV"));
    EXPECT_EQ(ThumbFields::sample(F::dimsSize), QStringLiteral("8256 \u00d7 5504 · 93,9 MB"));
    EXPECT_EQ(
        ThumbFields::sample(F::title), QStringLiteral("Equipo Local \u2013 Equipo Visitante"));
    EXPECT_EQ(ThumbFields::sample(F::stars), QString(4, QChar(0x2605)));
    EXPECT_EQ(ThumbFields::sample(F::serial), QStringLiteral("N\u00ba 3051187"));
    EXPECT_EQ(ThumbFields::sample(F::copyright), QStringLiteral("\u00a9 Nombre Apellido"));
    // Coordinates use a plain hyphen as the sign and a full stop for decimals, unlike the exposure
    // compensation above. The comma is then free to separate latitude from longitude.
    EXPECT_EQ(ThumbFields::sample(F::gps), QStringLiteral("43.26271, -2.92528"));
    EXPECT_EQ(ThumbFields::sample(F::dayLong), QStringLiteral("sáb 4 oct 2026"));
    // The separator is a middle dot between two ordinary spaces.
    EXPECT_TRUE(ThumbFields::sample(F::expoTriad).contains(QStringLiteral(" \u00b7 ")));
}

TEST(ThumbFieldCases, GroupsHoldEveryFieldButNoneExactlyOnce)
{
    const QList<ThumbFields::Group> &groups = ThumbFields::groups();
    // Stops the test here if the count differs, since the loop reads titles by the same index.
    ASSERT_EQ(groups.size(), 7);
    const QStringList titles = { QStringLiteral("Combinaciones"), QStringLiteral("Archivo"),
        QStringLiteral("Exposición"), QStringLiteral("Cámara"), QStringLiteral("Fecha y hora"),
        QStringLiteral("Descripción (IPTC)"), QStringLiteral("Marcas y análisis de Kavlo") };
    QList<ThumbField> seen;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups.at(i).title, titles.at(i));
        seen += groups.at(i).fields;
    }
    // The total and the set are needed together. 46 entries that are also 46 distinct ones rule
    // out repeats, and with F::none absent they must be the other 46 of the 47 cases.
    EXPECT_EQ(seen.size(), 46);
    const QSet<ThumbField> unique(seen.cbegin(), seen.cend());
    EXPECT_EQ(unique.size(), 46);
    EXPECT_FALSE(unique.contains(F::none));
    // Inside a group the order is the group's own.
    EXPECT_EQ(groups.at(1).fields,
        (QList<ThumbField> { F::fileName, F::folderName, F::type, F::fileSize, F::dims,
            F::megapixels, F::orientation, F::colorProfile }));
    EXPECT_EQ(groups.at(5).fields.first(), F::headline);
    EXPECT_EQ(groups.at(5).fields.last(), F::gps);
}

// A preset fills its unused lines with F::none instead of having a shorter list, so code that
// reads four lines can take any of them by index.
TEST(ThumbFieldCases, PresetsHoldFourLinesEach)
{
    const QList<ThumbPreset> &presets = ThumbPreset::all();
    ASSERT_EQ(presets.size(), 7);
    const QStringList names = { QStringLiteral("Deportes"), QStringLiteral("Bodas y eventos"),
        QStringLiteral("Prensa y agencia"), QStringLiteral("Selección"), QStringLiteral("Entrega"),
        QStringLiteral("Equipo"), QStringLiteral("Limpio") };
    // Counts the presets with no blank line. The check inside the loop names the one allowed, and
    // the count after it proves that this one really is full.
    int allFour = 0;
    for (qsizetype i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_EQ(presets.at(i).name, names.at(i));
        // An assertion and not an expectation, so a list of the wrong length ends the test before
        // its lines are examined.
        ASSERT_EQ(presets.at(i).lines.size(), 4);
        if (!presets.at(i).lines.contains(F::none)) {
            ++allFour;
            EXPECT_EQ(presets.at(i).name, QStringLiteral("Prensa y agencia"));
        }
    }
    EXPECT_EQ(allFour, 1);
    EXPECT_EQ(presets.at(0).lines, (QList<ThumbField> { F::expoFull, F::time, F::none, F::none }));
    EXPECT_EQ(presets.at(0).icon, QStringLiteral("figure.basketball"));
    EXPECT_EQ(presets.at(4).lines,
        (QList<ThumbField> { F::dimsSize, F::type, F::colorProfile, F::none }));
    EXPECT_EQ(presets.at(6).lines, (QList<ThumbField> { F::none, F::none, F::none, F::none }));
    EXPECT_EQ(presets.at(6).detail, QStringLiteral("Solo la imagen"));
}

// Every field for a photo with everything, and for the same photo before its metadata is read.
TEST_F(ThumbFieldText, EveryFieldOfAFullPhotoAndOfOneWithoutMetadata)
{
    const std::shared_ptr<Photo> full = fullPhoto();
    // Same file and same marks as the full photo but no setMeta call. What still has text comes
    // from the file itself, the colour, the stars or the burst.
    const std::shared_ptr<Photo> bare = Photo::make(item(
        QStringLiteral("/fotos/Ceremonia/_DSC2304.NEF"), QStringLiteral("NEF+JPG"), 93'900'000));
    bare->setColorClass(ColorClass::c3);
    bare->setRating(4);
    bare->setBurstIndex(3);
    bare->setBurstCount(8);

    // The empty optional, short for "no text" in the table. It is a different thing from F::none,
    // the field, which appears in the first row.
    const std::optional<QString> none;
    // Rows must follow the order of allCases(), and a new field needs a row at its own place. In
    // combined fields a missing part takes its separator with it: without dimensions, "8256 × 5504
    // · 93,9 MB" becomes "93,9 MB".
    const Expected table[] = {
        { F::none, none, none },
        { F::expoTriad, text("1/1000 · f/2.8 · ISO 6400"), none },
        { F::expoFull, text("1/1000 · f/2.8 · ISO 6400 · 200 mm"), none },
        { F::expoBias, text("1/1000 · f/2.8 · ISO 6400 · −0,3 EV"), none },
        { F::dimsSize, text("8256 × 5504 · 93,9 MB"), text("93,9 MB") },
        { F::typeSize, text("NEF+JPG · 93,9 MB"), text("NEF+JPG · 93,9 MB") },
        { F::cameraLens, text("NIKON Z 9 · NIKKOR Z 70-200mm f/2.8 VR S"), none },
        { F::dateTime, text("04/10/2026 19:42:08"), none },
        { F::location, text("Bilbao · España"), none },
        { F::titleOrCaption, text("Equipo Local – Equipo Visitante"), none },
        { F::fileName, text("_DSC2304.NEF"), text("_DSC2304.NEF") },
        { F::type, text("NEF+JPG"), text("NEF+JPG") },
        { F::fileSize, text("93,9 MB"), text("93,9 MB") },
        { F::dims, text("8256 × 5504"), none },
        { F::megapixels, text("45,4 MP"), none },
        { F::orientation, text("Horizontal"), none },
        { F::colorProfile, text("Adobe RGB (1998)"), none },
        { F::folderName, text("Ceremonia"), text("Ceremonia") },
        { F::shutter, text("1/1000"), none },
        { F::aperture, text("f/2.8"), none },
        { F::iso, text("ISO 6400"), none },
        { F::focal, text("200 mm"), none },
        { F::focal35, text("200 mm (equiv.)"), none },
        { F::bias, text("−0,3 EV"), none },
        { F::program, text("Manual"), none },
        { F::metering, text("Matricial"), none },
        { F::flash, text("Sin flash"), none },
        { F::camera, text("NIKON Z 9"), none },
        { F::lens, text("NIKKOR Z 70-200mm f/2.8 VR S"), none },
        { F::serial, text("Nº 3051187"), none },
        { F::dayLong, text("dom 4 oct 2026"), none },
        { F::dateShort, text("04/10/2026"), none },
        { F::time, text("19:42:08"), none },
        { F::title, text("Equipo Local – Equipo Visitante"), none },
        { F::caption, text("Mate del pívot local en el segundo cuarto"), none },
        { F::keywords, text("baloncesto, liga, final"), none },
        { F::city, text("Bilbao"), none },
        { F::artist, text("Nombre Apellido"), none },
        { F::copyright, text("© Nombre Apellido"), none },
        { F::gps, text("43.26271, -2.92528"), none },
        { F::headline, text("Final de liga"), none },
        { F::persons, text("Jugador 4, Jugador 7"), none },
        { F::event, text("Liga regular · Jornada 3"), none },
        { F::colorName, text("Verde"), text("Verde") },
        { F::stars, text("★★★★"), text("★★★★") },
        // Nothing measures focus yet: no photo has a focus caption.
        { F::sharpness, none, none },
        { F::burst, text("Ráfaga 3 de 8 · la más nítida"), text("Ráfaga 3 de 8") },
    };
    // Checked before the loop because each row index is also used to read allCases(), where an
    // index past the end is not allowed.
    ASSERT_EQ(std::size(table), std::size_t(ThumbFields::allCases().size()));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Expected &row = table[i];
        SCOPED_TRACE(ThumbFields::rawValue(row.field).toStdString());
        // With the equal lengths, this proves that each field has exactly one row: a repeated row
        // would stand where another field is due.
        EXPECT_EQ(row.field, ThumbFields::allCases().at(qsizetype(i)));
        EXPECT_EQ(ThumbFields::text(row.field, *full), row.full);
        EXPECT_EQ(ThumbFields::text(row.field, *bare), row.bare);
    }
}

// Each case changes one aspect of the full metadata and reads one field. The expected values keep
// three outcomes apart: no text, an empty text, and a dash for a value that is present but cannot
// be shown, such as an exposure of 0 or a focal length of 2e6.
TEST_F(ThumbFieldText, ExposureCompensationApertureAndGpsEdges)
{
    struct Case
    {
        const char *name;
        // Edits a copy of the full metadata before the photo receives it, so each case states only
        // what differs.
        std::function<void(PhotoMeta &)> change;
        ThumbField field;
        std::optional<QString> expected;
    };
    // Several cases sit at rounding edges. A compensation of -0.004 rounds to zero at two decimals
    // and so loses its sign, giving "0 EV". An aperture of 1.45 is stored as a double slightly
    // below 1.45, so one decimal gives f/1.4. A time of 0.25 is still written as a fraction, while
    // one third becomes 0.3".
    const Case cases[] = {
        { "a third of a second", [](PhotoMeta &m) { m.exposure = 1.0 / 3; }, F::shutter,
            text("0.3\"") },
        { "a quarter of a second", [](PhotoMeta &m) { m.exposure = 0.25; }, F::shutter,
            text("1/4") },
        { "two and a half seconds", [](PhotoMeta &m) { m.exposure = 2.5; }, F::shutter,
            text("2.5\"") },
        { "no time", [](PhotoMeta &m) { m.exposure = 0; }, F::shutter, text("—") },
        { "no time in the triad", [](PhotoMeta &m) { m.exposure = 0; }, F::expoTriad,
            text("— · f/2.8 · ISO 6400") },
        { "tiny compensation", [](PhotoMeta &m) { m.bias = -0.004; }, F::bias, text("0 EV") },
        { "a third down", [](PhotoMeta &m) { m.bias = -0.3333; }, F::bias, text("−0,33 EV") },
        { "two up", [](PhotoMeta &m) { m.bias = 2; }, F::bias, text("+2 EV") },
        { "two thirds up", [](PhotoMeta &m) { m.bias = 0.6667; }, F::bias, text("+0,67 EV") },
        { "not a number", [](PhotoMeta &m) { m.bias = std::nan(""); }, F::bias, std::nullopt },
        { "whole f-number", [](PhotoMeta &m) { m.aperture = 4.0; }, F::aperture, text("f/4") },
        { "f/5.6", [](PhotoMeta &m) { m.aperture = 5.6; }, F::aperture, text("f/5.6") },
        { "f/1.45", [](PhotoMeta &m) { m.aperture = 1.45; }, F::aperture, text("f/1.4") },
        { "focal 35.5", [](PhotoMeta &m) { m.focal = 35.5; }, F::focal, text("36 mm") },
        { "focal huge", [](PhotoMeta &m) { m.focal = 2e6; }, F::focal, text("—") },
        { "south and east",
            [](PhotoMeta &m) {
                // South is negative and east positive, with no letters. Five decimals are always
                // written, so -33.8688197 rounds to -33.86882 and 151.2093 is padded to 151.20930.
                m.lat = -33.8688197;
                m.lon = 151.2093;
            },
            F::gps, text("-33.86882, 151.20930") },
        { "no longitude", [](PhotoMeta &m) { m.lon.reset(); }, F::gps, std::nullopt },
        { "no ISO in the bias line",
            [](PhotoMeta &m) {
                // A part that is absent disappears from the line, unlike the exposure of 0 in the
                // triad case above, which keeps its place as a dash.
                m.iso.reset();
                m.exposure.reset();
            },
            F::expoBias, text("f/2.8 · −0,3 EV") },
        { "nothing of the triad",
            [](PhotoMeta &m) {
                // With all three parts gone the result is no text, not an empty string or leftover
                // separators.
                m.iso.reset();
                m.exposure.reset();
                m.aperture.reset();
            },
            F::expoTriad, std::nullopt },
        { "program 9", [](PhotoMeta &m) { m.program = 9; }, F::program, std::nullopt },
        { "metering 0", [](PhotoMeta &m) { m.metering = 0; }, F::metering, std::nullopt },
        { "flash fired", [](PhotoMeta &m) { m.flashFired = true; }, F::flash, text("Con flash") },
        { "no megapixels", [](PhotoMeta &m) { m.width = 0; }, F::megapixels, std::nullopt },
        { "a tenth of a megapixel",
            [](PhotoMeta &m) {
                // 100 × 500 is 50,000 pixels or 0.05 megapixels, which one decimal rounds up to
                // 0,1.
                m.width = 100;
                m.height = 500;
            },
            F::megapixels, text("0,1 MP") },
        { "under a tenth",
            [](PhotoMeta &m) {
                // 100 pixels round down to 0,0 and are still shown: only a missing or zero
                // dimension leaves the field without text.
                m.width = 10;
                m.height = 10;
            },
            F::megapixels, text("0,0 MP") },
        { "square",
            [](PhotoMeta &m) {
                // Equal sides have a word of their own and fall into neither Horizontal nor
                // Vertical.
                m.width = 4000;
                m.height = 4000;
            },
            F::orientation, text("Cuadrada") },
        { "title empty", [](PhotoMeta &m) { m.title = QString(); }, F::titleOrCaption, text("") },
        { "no title", [](PhotoMeta &m) { m.title.reset(); }, F::titleOrCaption,
            text("Mate del pívot local en el segundo cuarto") },
        { "neither title nor caption",
            [](PhotoMeta &m) {
                // The caption stands in only when the title is absent. In the earlier case a title
                // that is present but empty wins, and the result is an empty text although there
                // is a caption.
                m.title.reset();
                m.caption.reset();
            },
            F::titleOrCaption, std::nullopt },
        { "empty city kept", [](PhotoMeta &m) { m.city = QString(); }, F::city, text("") },
        { "empty city left out", [](PhotoMeta &m) { m.city = QString(); }, F::location,
            text("España") },
        { "one keyword", [](PhotoMeta &m) { m.keywords = { QStringLiteral("liga") }; }, F::keywords,
            text("liga") },
        { "no keywords", [](PhotoMeta &m) { m.keywords.clear(); }, F::keywords, std::nullopt },
        { "stored text untrimmed", [](PhotoMeta &m) { m.lens = QStringLiteral(" 50mm "); }, F::lens,
            text(" 50mm ") },
        { "maker added",
            [](PhotoMeta &m) {
                // The model does not name its maker, so "Canon" is put in front. In the full
                // metadata the model already begins with NIKON, and "NIKON CORPORATION" is not
                // added.
                m.make = QStringLiteral("Canon");
                m.model = QStringLiteral("EOS R5");
                // Without a lens the camera stands alone, so the expected text shows just the
                // joined maker and model.
                m.lens.reset();
            },
            F::cameraLens, text("Canon EOS R5") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh metadata and a fresh photo for every case keep one change from reaching the next.
        PhotoMeta meta = fullMeta();
        c.change(meta);
        const std::shared_ptr<Photo> photo = fullPhoto();
        photo->setMeta(meta);
        EXPECT_EQ(ThumbFields::text(c.field, *photo), c.expected);
    }
}

// Within one locale the decimal sign depends on the field: coordinates and f-numbers keep the full
// stop, megapixels take the comma. Formatting all of them through the process locale would break
// the first two.
TEST_F(ThumbFieldText, TheGpsPositionKeepsItsFullStopWhateverTheProcessLocale)
{
    // Under this locale the C library itself writes a decimal comma: what a printf-family
    // formatting would have shown.
    if (!SpanishLocale::localePath().isEmpty()) {
        // Once localedef has produced the locale, setlocale must accept it, and a refusal ends the
        // test. Where it could not be compiled the test goes on, since the field texts must hold
        // either way.
        ASSERT_TRUE(m_locale.cLocaleSet());
    }
    // Proves that the comma is really in force before the fields are checked, as otherwise a full
    // stop in the GPS text would show little. It asks cLocaleSet() because the system may supply
    // the locale even when compiling it failed.
    if (m_locale.cLocaleSet()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.5f", 43.262714);
        EXPECT_STREQ(buffer, "43,26271");
    }
    const std::shared_ptr<Photo> photo = fullPhoto();
    EXPECT_EQ(ThumbFields::text(F::gps, *photo), QStringLiteral("43.26271, -2.92528"));
    EXPECT_EQ(ThumbFields::text(F::megapixels, *photo), QStringLiteral("45,4 MP"));
    EXPECT_EQ(ThumbFields::text(F::aperture, *photo), QStringLiteral("f/2.8"));
}

// The size shown depends on two turns, the one in the metadata and the photo's own rotation, and
// each odd quarter swaps the sides. The steps build on one another, as the rotation set midway
// stays in force to the end.
TEST_F(ThumbFieldText, OrientationAndDimensionsFollowTheQuarterTurns)
{
    PhotoMeta meta = fullMeta();
    meta.width = 4000;
    meta.height = 6000;
    const std::shared_ptr<Photo> photo = fullPhoto();
    photo->setMeta(meta);
    EXPECT_EQ(ThumbFields::text(F::orientation, *photo), QStringLiteral("Vertical"));
    EXPECT_EQ(ThumbFields::text(F::dims, *photo), QStringLiteral("4000 × 6000"));
    // One quarter turn shows 4000 × 6000 as 6000 × 4000, which also changes the word from Vertical
    // to Horizontal.
    photo->setRotation(1);
    EXPECT_EQ(ThumbFields::text(F::orientation, *photo), QStringLiteral("Horizontal"));
    EXPECT_EQ(ThumbFields::text(F::dims, *photo), QStringLiteral("6000 × 4000"));
    // The product of the sides is the same after a turn, 24 million pixels. The decimal is kept
    // even when it is zero.
    EXPECT_EQ(ThumbFields::text(F::megapixels, *photo), QStringLiteral("24,0 MP"));
    // An EXIF orientation that transposes the stored size turns it back with the quarter turn.
    meta.orientation = 6;
    // Orientation 6 swaps the stored 4000 × 6000 to 6000 × 4000, and the rotation still set on the
    // photo swaps it back. New metadata must therefore not reset the rotation.
    photo->setMeta(meta);
    EXPECT_EQ(ThumbFields::text(F::dims, *photo), QStringLiteral("4000 × 6000"));
}

// Begins with a photo without badge, metadata or marks, then adds marks to the same photo to see
// their fields appear.
TEST_F(ThumbFieldText, BadgeBurstAndMarks)
{
    const std::shared_ptr<Photo> photo
        = Photo::make(item(QStringLiteral("/fotos/a.heic"), QString(), 1234));
    // A missing badge gives a text that is present but empty, not an absent one. The combined
    // fields below drop it, so no separator comes before the size.
    EXPECT_EQ(ThumbFields::text(F::type, *photo), QString());
    EXPECT_EQ(ThumbFields::text(F::typeSize, *photo), QStringLiteral("1 KB"));
    EXPECT_EQ(ThumbFields::text(F::dimsSize, *photo), QStringLiteral("1 KB"));
    // Colour, stars and burst have no text until they are set: an unrated photo does not show zero
    // stars, nor a single one a burst.
    EXPECT_EQ(ThumbFields::text(F::colorName, *photo), std::nullopt);
    EXPECT_EQ(ThumbFields::text(F::stars, *photo), std::nullopt);
    EXPECT_EQ(ThumbFields::text(F::burst, *photo), std::nullopt);
    photo->setRating(1);
    photo->setColorClass(ColorClass::c8);
    photo->setBurstIndex(1);
    photo->setBurstCount(2);
    EXPECT_EQ(ThumbFields::text(F::stars, *photo), QStringLiteral("★"));
    EXPECT_EQ(ThumbFields::text(F::colorName, *photo), QStringLiteral("Gris"));
    EXPECT_EQ(ThumbFields::text(F::burst, *photo), QStringLiteral("Ráfaga 1 de 2"));
    // A file directly under the root has no folder name to take from its path, so the root itself
    // is shown and not an empty string.
    const std::shared_ptr<Photo> atRoot = Photo::make(item(QStringLiteral("/a.jpg"), {}, 1));
    EXPECT_EQ(ThumbFields::text(F::folderName, *atRoot), QStringLiteral("/"));
}

// Units are steps of 1000. KB has no decimals, MB has up to one and GB up to two, with trailing
// zeros dropped. Rounding comes before the unit is settled: 999,499 bytes give 999 KB, but 999,500
// would round to 1000 KB and so becomes 1 MB. In the same way 999,960,000 bytes become 1 GB
// instead of 1000 MB.
TEST_F(ThumbFieldText, FileSizesInDecimalUnitsWithADecimalComma)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        { 0, "0 bytes" },
        { 1, "1 byte" },
        { 999, "999 bytes" },
        { 1000, "1 KB" },
        { 1499, "1 KB" },
        { 512'000, "512 KB" },
        { 999'499, "999 KB" },
        { 999'500, "1 MB" },
        { 1'000'000, "1 MB" },
        { 2'540'000, "2,5 MB" },
        { 93'900'000, "93,9 MB" },
        { 999'960'000, "1 GB" },
        { 1'234'567'890, "1,23 GB" },
        { 4'000'000'000'000, "4 TB" },
        { std::numeric_limits<qint64>::max(), "9,22 EB" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ThumbFields::fileSizeText(c.bytes), QString::fromUtf8(c.text));
    }
}

// The combined fields follow these rules. Absent and empty parts are both skipped, so no separator
// is doubled or left at an end, and a list with nothing to show gives no text instead of an empty
// one.
TEST_F(ThumbFieldText, JoinKeepsPresentNonEmptyPartsInOrder)
{
    EXPECT_EQ(ThumbFields::join({}), std::nullopt);
    EXPECT_EQ(ThumbFields::join({ std::nullopt, QString() }), std::nullopt);
    EXPECT_EQ(
        ThumbFields::join({ QStringLiteral("a"), std::nullopt, QString(), QStringLiteral("b") }),
        QStringLiteral("a · b"));
}

TEST_F(ThumbFieldText, DatesFollowTheProcessTimeZone)
{
    // The formatters show the capture instant in local time, in Spanish.
    const QDateTime utc(QDate(2026, 1, 31), QTime(23, 59, 59), Qt::UTC);
    PhotoMeta meta = fullMeta();
    // One second before midnight on the last day of a month makes a zone difference visible: at
    // UTC+1 the local moment is 01/02/2026 00:59:59, so day, month and time all change.
    meta.date = utc;
    const std::shared_ptr<Photo> photo = fullPhoto();
    photo->setMeta(meta);
    // The expected texts are derived from Qt's own conversion, so the test holds in any time zone
    // without setting one.
    const QDateTime local = utc.toLocalTime();
    EXPECT_EQ(ThumbFields::text(F::dateShort, *photo),
        local.date().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(
        ThumbFields::text(F::time, *photo), local.time().toString(QStringLiteral("HH:mm:ss")));
    EXPECT_EQ(ThumbFields::text(F::dateTime, *photo),
        *ThumbFields::text(F::dateShort, *photo) + QLatin1Char(' ')
            + *ThumbFields::text(F::time, *photo));
    // Compares addresses, not contents: both calls must return the same formatter, so callers
    // share one object instead of getting a new one per caption.
    EXPECT_EQ(&ThumbFields::dateFormatter(), &ThumbFields::dateFormatter());
    EXPECT_EQ(ThumbFields::dateFormatter().pattern(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(ThumbFields::timeFormatter().pattern(), QStringLiteral("HH:mm:ss"));
}
