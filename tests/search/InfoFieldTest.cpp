// The texts and sort keys of the info tab's fields, and which fields a photo leaves empty.

#include "search/InfoField.h"

#include "model/PeopleNames.h"
#include "model/Photo.h"

#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns the first field with this title, as a reference into the shared section table, so
// nothing is copied.
const InfoField &fieldTitled(const QString &title)
{
    for (const InfoSection &section : InfoSection::all()) {
        for (const InfoField &field : section.fields) {
            if (field.title == title)
                return field;
        }
    }
    // This records a failure without leaving the function, so something must still be returned.
    // The empty field is static to keep the reference valid.
    ADD_FAILURE() << "no field " << title.toStdString();
    static const InfoField none;
    return none;
}

std::optional<FacetValue> valueOf(const QString &title, const Photo &photo)
{
    return fieldTitled(title).value(photo);
}

// Fills a default PhotoMeta and builds a photo from it. What `fill` leaves alone stays unset, so
// each case shows the effect of its own values only.
std::shared_ptr<Photo> withMeta(const std::function<void(PhotoMeta &)> &fill)
{
    PhotoMeta meta;
    fill(meta);
    return SearchTest::photo({ QStringLiteral("/fotos/Boda/IMG_1.JPG") }, meta);
}

// A null text and an empty one differ: null expects no value, while "" expects a value whose label
// is empty, as in the Ciudad case.
struct TextCase
{
    const char *field;
    std::function<void(PhotoMeta &)> fill;
    const char *text; // nullptr: no value
};

TEST(InfoFieldTest, SectionsAndFieldsInOrder)
{
    QStringList ids;
    for (const InfoSection &section : InfoSection::all())
        ids.append(section.id);
    // Other tests reach sections by index, so this order is more than a matter of display: Cámara
    // must stay at 2 and Exposición at 3.
    EXPECT_EQ(ids,
        QStringList({ QStringLiteral("Archivo"), QStringLiteral("Análisis"),
            QStringLiteral("Cámara"), QStringLiteral("Exposición"), QStringLiteral("Ubicación"),
            QStringLiteral("Descripción y autor") }));
    QStringList exposure;
    for (const InfoField &field : InfoSection::all().at(3).fields)
        exposure.append(field.title);
    // Joined into one string, so a missing, extra or misplaced field shows up in a single
    // comparison.
    EXPECT_EQ(exposure.join(QLatin1Char('|')),
        QString::fromUtf8("Velocidad|Diafragma|ISO|Focal|Compensación|Programa|Medición|Flash|"
                          "Balance de blancos"));
    EXPECT_EQ(fieldTitled(QStringLiteral("Dimensiones")).facet, Facet::orientation);
    EXPECT_EQ(fieldTitled(QStringLiteral("Disparo")).facet, Facet::day);
    EXPECT_FALSE(fieldTitled(QStringLiteral("Ciudad")).facet);
    EXPECT_TRUE(fieldTitled(QStringLiteral("Tamaño")).numeric);
    EXPECT_FALSE(fieldTitled(QStringLiteral("Cámara")).numeric);
}

TEST(InfoFieldTest, MetadataTexts)
{
    // Short exposures become a fraction, 1 / 0.004 = 250, while 0.3 is already written in seconds.
    // A bias of 0.004 is too small to show and loses its sign. The altitude 655.6 rounds to 656,
    // and the duration 3725 is 3600 + 2 × 60 + 5, so 1:02:05. Exposure and aperture keep a decimal
    // point, whereas bias and megapixels use a comma.
    const QList<TextCase> cases = {
        { "Velocidad", [](PhotoMeta &m) { m.exposure = 0.004; }, "1/250" },
        { "Velocidad", [](PhotoMeta &m) { m.exposure = 0.5; }, "0.5\"" },
        { "Velocidad", [](PhotoMeta &m) { m.exposure = 2; }, "2\"" },
        { "Velocidad", [](PhotoMeta &m) { m.exposure = 0.3; }, "0.3\"" },
        { "Diafragma", [](PhotoMeta &m) { m.aperture = 8.0; }, "f/8" },
        { "Diafragma", [](PhotoMeta &m) { m.aperture = 2.8; }, "f/2.8" },
        { "ISO", [](PhotoMeta &m) { m.iso = 6400; }, "6400" },
        { "Focal",
            [](PhotoMeta &m) {
                // The equivalent is added because 75 differs from 50.
                m.focal = 50;
                m.focal35 = 75;
            },
            "50 mm  (eq. 75 mm)" },
        { "Focal",
            [](PhotoMeta &m) {
                // The equivalent equals the real focal length, so repeating it would say nothing
                // and it is left out.
                m.focal = 24;
                m.focal35 = 24;
            },
            "24 mm" },
        { "Focal",
            [](PhotoMeta &m) {
                // The real focal length is shown as a whole number, 4.3 as 4.
                m.focal = 4.3;
                m.focal35 = 24;
            },
            "4 mm  (eq. 24 mm)" },
        { "Focal",
            [](PhotoMeta &m) {
                // 4.5 is shown as 5, so a half rounds up and not to the even 4. The equivalent
                // would then read the same, and it is dropped although the stored numbers differ.
                m.focal = 4.5;
                m.focal35 = 5;
            },
            "5 mm" },
        { "Compensación", [](PhotoMeta &m) { m.bias = 0.004; }, "0 EV" },
        { "Compensación", [](PhotoMeta &m) { m.bias = -0.3333; }, "−0,33 EV" },
        { "Compensación", [](PhotoMeta &m) { m.bias = 1.0; }, "+1 EV" },
        { "Compensación", [](PhotoMeta &m) { m.bias = 0.7; }, "+0,7 EV" },
        { "Balance de blancos", [](PhotoMeta &m) { m.whiteBalance = 0; }, "Automático" },
        { "Balance de blancos", [](PhotoMeta &m) { m.whiteBalance = 1; }, "Manual" },
        { "Programa", [](PhotoMeta &m) { m.program = 0; }, nullptr },
        { "Programa", [](PhotoMeta &m) { m.program = 3; }, "Prioridad de diafragma" },
        { "Medición", [](PhotoMeta &m) { m.metering = 7; }, nullptr },
        { "Medición", [](PhotoMeta &m) { m.metering = 5; }, "Matricial" },
        { "Flash", [](PhotoMeta &m) { m.flashFired = false; }, "No disparado" },
        { "Flash", [](PhotoMeta &) {}, nullptr },
        { "Dimensiones",
            [](PhotoMeta &m) {
                // 6000 × 4000 is 24,000,000 pixels, shown as 24,0 MP.
                m.width = 6000;
                m.height = 4000;
            },
            "6000 × 4000 px · 24,0 MP" },
        { "Dimensiones",
            [](PhotoMeta &m) {
                m.width = 6000;
                m.height = 4000;
                // This orientation is a quarter turn, so the sides are swapped in the text while
                // the megapixels stay the same.
                m.orientation = 6;
            },
            "4000 × 6000 px · 24,0 MP" },
        { "Dimensiones",
            [](PhotoMeta &m) {
                // One side of zero leaves the field empty; it must not read "6000 × 0".
                m.width = 6000;
                m.height = 0;
            },
            nullptr },
        { "Coordenadas",
            [](PhotoMeta &m) {
                // Five decimals with a point, padded with zeros: 40.4168 becomes 40.41680.
                // Latitude alone gives no value, as the next case shows.
                m.lat = 40.4168;
                m.lon = -3.7038;
            },
            "40.41680, -3.70380" },
        { "Coordenadas", [](PhotoMeta &m) { m.lat = 40.4168; }, nullptr },
        { "Altitud", [](PhotoMeta &m) { m.altitude = 655.6; }, "656 m" },
        { "Duración", [](PhotoMeta &m) { m.duration = 3725; }, "1:02:05" },
        { "Palabras clave",
            [](PhotoMeta &m) {
                m.keywords = { "a", "b" };
            },
            "a, b" },
        { "Palabras clave", [](PhotoMeta &) {}, nullptr },
        { "Personas",
            [](PhotoMeta &m) {
                // Names from the metadata keep their stored order, Zoe before Ana, unlike the
                // recognised people further down, which are sorted.
                m.persons = { "Zoe", "Ana" };
            },
            "Zoe, Ana" },
        { "Ciudad", [](PhotoMeta &m) { m.city = QString(); }, "" },
        { "Titular", [](PhotoMeta &m) { m.headline = QStringLiteral(" Fin "); }, " Fin " },
        { "Cámara",
            [](PhotoMeta &m) {
                // The maker is shortened and recased before the model is appended, so the full
                // company form never reaches the label.
                m.make = "NIKON CORPORATION";
                m.model = "D70";
            },
            "Nikon D70" },
        { "Disparo", [](PhotoMeta &m) { m.date = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)); },
            "05/03/2024  09:07:03" },
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " → " + (c.text ? c.text : "(none)"));
        const std::shared_ptr<Photo> photo = withMeta(c.fill);
        const std::optional<FacetValue> value = valueOf(QString::fromUtf8(c.field), *photo);
        if (!c.text) {
            EXPECT_FALSE(value);
            continue;
        }
        // Stops the test here when the value is missing, since the next line dereferences it.
        ASSERT_TRUE(value);
        EXPECT_EQ(value->label, QString::fromUtf8(c.text));
    }
}

TEST(InfoFieldTest, OrdersFollowTheNumbers)
{
    const auto dims = withMeta([](PhotoMeta &m) {
        // The order is the exact pixel count, 6000 × 4000 = 24,000,000, and not the rounded
        // megapixels of the label.
        m.width = 6000;
        m.height = 4000;
        m.orientation = 6;
    });
    EXPECT_EQ(valueOf(QStringLiteral("Dimensiones"), *dims)->order, 24'000'000.0);
    // The user's quarter turn adds to the one in the metadata, so the sides are back to 6000 ×
    // 4000. The second reading on the same photo also shows that the text follows the change,
    // while the order, a product, is unaffected.
    dims->setRotation(1);
    EXPECT_EQ(valueOf(QStringLiteral("Dimensiones"), *dims)->label,
        QString::fromUtf8("6000 × 4000 px · 24,0 MP"));
    EXPECT_EQ(valueOf(QStringLiteral("Dimensiones"), *dims)->order, 24'000'000.0);
    const auto date
        = withMeta([](PhotoMeta &m) { m.date = QDateTime::fromSecsSinceEpoch(1'700'000'000); });
    // Dates sort by their seconds since the epoch, not by the day-first text, which would put
    // 05/03 before 06/01.
    EXPECT_EQ(valueOf(QStringLiteral("Disparo"), *date)->order, 1'700'000'000.0);
    // The label rounds to two decimals, but the order keeps the full -1.333, so values that read
    // alike can still be told apart when sorting.
    const auto bias = withMeta([](PhotoMeta &m) { m.bias = -1.333; });
    EXPECT_EQ(valueOf(QString::fromUtf8("Compensación"), *bias)->order, -1.333);
    EXPECT_EQ(
        valueOf(QString::fromUtf8("Compensación"), *bias)->label, QString::fromUtf8("−1,33 EV"));
}

TEST(InfoFieldTest, PhotoWithoutMetadataShowsOnlyItsOwnFields)
{
    // Two files of one shot, with no metadata and a size of 93,900,000 bytes. Folder, type and
    // size come from the photo itself, so those three are all that may remain.
    const std::shared_ptr<Photo> photo = SearchTest::photo(
        { QStringLiteral("/fotos/Boda/IMG_1.CR2"), QStringLiteral("/fotos/Boda/IMG_1.JPG") },
        std::nullopt, std::nullopt, 93'900'000);
    QStringList present;
    for (const InfoSection &section : InfoSection::all()) {
        for (const InfoField &field : section.fields) {
            // A field counts as present when it returns a value at all, even one with an empty
            // label.
            if (field.value(*photo))
                present.append(field.title);
        }
    }
    EXPECT_EQ(present,
        QStringList(
            { QStringLiteral("Carpeta"), QStringLiteral("Tipo"), QString::fromUtf8("Tamaño") }));
    EXPECT_EQ(valueOf(QStringLiteral("Carpeta"), *photo)->label, QStringLiteral("Boda"));
    EXPECT_EQ(valueOf(QStringLiteral("Tipo"), *photo)->label, photo->badge());
    // Megabytes are decimal: 93,900,000 / 1,000,000 = 93,9. The order below stays in bytes.
    EXPECT_EQ(valueOf(QString::fromUtf8("Tamaño"), *photo)->label, QStringLiteral("93,9 MB"));
    EXPECT_EQ(valueOf(QString::fromUtf8("Tamaño"), *photo)->order, 93'900'000.0);
}

TEST(InfoFieldTest, PhotoValues)
{
    const std::shared_ptr<Photo> photo = SearchTest::photo({ QStringLiteral("/d/Viaje/a.jpg") });
    // The volume name alone is not enough for this text: being offline adds the note in brackets.
    photo->setVolumeName(QStringLiteral("Archivo 2"));
    photo->setOffline(true);
    EXPECT_EQ(valueOf(QStringLiteral("Disco"), *photo)->label,
        QStringLiteral("Archivo 2 (no conectado)"));

    // The index is shown as it is set, 3 of 7, and also serves as the order. The last part comes
    // from the best-of-burst flag.
    photo->setBurstIndex(3);
    photo->setBurstCount(7);
    photo->setBurstBest(true);
    EXPECT_EQ(valueOf(QString::fromUtf8("Ráfaga"), *photo)->label,
        QString::fromUtf8("3 de 7 · la más nítida"));
    EXPECT_EQ(valueOf(QString::fromUtf8("Ráfaga"), *photo)->order, 3.0);

    EXPECT_FALSE(valueOf(QStringLiteral("Hora ajustada"), *photo));
    // 3725 seconds is 1 h, 2 min and 5 s. After an hour the minutes are padded to two digits, but
    // the seconds are not.
    photo->setTimeOffset(3725);
    EXPECT_EQ(valueOf(QStringLiteral("Hora ajustada"), *photo)->label,
        QString::fromUtf8("+1 h 02 min 5 s (cámaras sincronizadas)"));
    // -90 splits by its absolute value into 1 min 30 s, with a typographic minus in front. Without
    // hours, that part is left out and the minutes are not padded.
    photo->setTimeOffset(-90);
    EXPECT_EQ(valueOf(QStringLiteral("Hora ajustada"), *photo)->label,
        QString::fromUtf8("−1 min 30 s (cámaras sincronizadas)"));

    EXPECT_FALSE(valueOf(QStringLiteral("Detalle nitidez"), *photo));
    // Face and eye figures alone do not produce the detail line; it appears only once the overall
    // sharpness is set.
    photo->setFaceSharpness(1.2);
    photo->setEyeOpen(0.35);
    EXPECT_FALSE(valueOf(QStringLiteral("Detalle nitidez"), *photo));
    photo->setSharpness(850);
    EXPECT_EQ(valueOf(QStringLiteral("Detalle nitidez"), *photo)->label,
        QString::fromUtf8("ojos 72 · 1,20 del umbral · apertura 0,35"));
    // With a face present the order is the face's sharpness, not the overall 850.
    EXPECT_EQ(valueOf(QStringLiteral("Detalle nitidez"), *photo)->order, 1.2);
    // Without a face figure the text changes to the sharpest zone, even though the eye opening is
    // still set.
    photo->setFaceSharpness(std::nullopt);
    EXPECT_EQ(valueOf(QStringLiteral("Detalle nitidez"), *photo)->label,
        QString::fromUtf8("sin caras · zona más nítida 81"));
    // The caption can be dereferenced because the sharpness was set above.
    EXPECT_EQ(valueOf(QStringLiteral("Nitidez"), *photo)->label, *photo->sharpnessCaption());
    EXPECT_EQ(valueOf(QStringLiteral("Nitidez"), *photo)->order, 850.0);
}

TEST(InfoFieldTest, RecognisedPeopleByCodePoint)
{
    const QUuid ana = QUuid::createUuid();
    const QUuid emoji = QUuid::createUuid();
    // This ID is left out of the names list on purpose, to stand for a person nobody has named
    // yet.
    const QUuid nameless = QUuid::createUuid();
    const QUuid zed = QUuid::createUuid();
    // U+1F600 is written with surrogates, which sort below U+FF21 in UTF-16 but not by code point.
    PeopleNames::shared().setList({ { ana, QStringLiteral("ana") },
        { emoji, QString::fromUtf8("😀") }, { zed, QString::fromUtf8("Ａ") } });
    const std::shared_ptr<Photo> photo = SearchTest::photo({ QStringLiteral("/d/a.jpg") });
    // A photo whose only person has no name shows nothing, not an empty label.
    photo->setPersonIDs({ nameless });
    EXPECT_FALSE(valueOf(QStringLiteral("Personas reconocidas"), *photo));
    // The IDs are given out of order and include the nameless one, so the label must both drop it
    // and sort the rest: U+0061, U+FF21, U+1F600. Comparing UTF-16 units would put the emoji,
    // which starts with 0xD83D, before 0xFF21.
    photo->setPersonIDs({ nameless, emoji, zed, ana });
    EXPECT_EQ(valueOf(QStringLiteral("Personas reconocidas"), *photo)->label,
        QString::fromUtf8("ana, Ａ, 😀"));
    // The names list is shared by the whole process, so it is emptied to keep these people out of
    // later tests.
    PeopleNames::shared().setList({});
}

} // namespace

// ---- The probe on real files, against exiftool's plain numbers ----------------------------

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The number with `digits` decimals, trailing zeros and a bare point removed.
QString trimmed(double value, int digits)
{
    // With one decimal, 8 is first "8.0", then "8.", then "8". The loop ends once the point is
    // gone, so zeros of the whole part, as in "100", are never removed.
    QString text = QString::number(value, 'f', digits);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text;
}

// What the info lines should read for exiftool's numbers of one file.
QHash<QString, QString> expectedTexts(const QJsonObject &tags)
{
    // A tag the file lacks adds no entry, so the caller compares only what exiftool reported.
    QHash<QString, QString> texts;
    if (tags.contains(QStringLiteral("ExposureTime"))) {
        // From 0.3 s up the time is written in seconds, below that as a fraction: 0.5 gives 0.5"
        // and 0.004 gives 1/250.
        const double t = tags.value(QStringLiteral("ExposureTime")).toDouble();
        texts.insert(QStringLiteral("Velocidad"),
            t >= 0.3 ? QString(trimmed(t, 1) + u'"')
                     : QString(QStringLiteral("1/") + QString::number(qRound64(1 / t))));
    }
    if (tags.contains(QStringLiteral("FNumber")))
        texts.insert(QStringLiteral("Diafragma"),
            QStringLiteral("f/") + trimmed(tags.value(QStringLiteral("FNumber")).toDouble(), 1));
    if (tags.contains(QStringLiteral("ISO")))
        texts.insert(
            QStringLiteral("ISO"), QString::number(tags.value(QStringLiteral("ISO")).toInteger()));
    if (tags.contains(QStringLiteral("ExposureCompensation"))) {
        // The sign is written separately from the absolute value, because the label uses a
        // typographic minus and not a hyphen. -0.3333 becomes "0.33", then "0,33", and finally
        // −0,33 EV.
        const double b = tags.value(QStringLiteral("ExposureCompensation")).toDouble();
        texts.insert(QString::fromUtf8("Compensación"),
            std::abs(b) < 0.01
                ? QStringLiteral("0 EV")
                : QString((b > 0 ? QStringLiteral("+") : QString::fromUtf8("−"))
                    + trimmed(std::abs(b), 2).replace(u'.', u',') + QStringLiteral(" EV")));
    }
    // Both coordinates are needed, as in the field itself. Here zeros are kept, so trimmed() is
    // not used.
    if (tags.contains(QStringLiteral("GPSLatitude"))
        && tags.contains(QStringLiteral("GPSLongitude")))
        texts.insert(QStringLiteral("Coordenadas"),
            QString::number(tags.value(QStringLiteral("GPSLatitude")).toDouble(), 'f', 5)
                + QStringLiteral(", ")
                + QString::number(tags.value(QStringLiteral("GPSLongitude")).toDouble(), 'f', 5));
    return texts;
}

TEST(InfoFieldTest, ProbeInfoMatchesExiftoolNumbers)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    // Counts the comparisons really made. The loop below passes trivially when nothing is
    // expected, so the total is checked at the end.
    int compared = 0;
    for (const char *name : { "Canon.jpg", "Nikon.jpg", "Sony.jpg", "Pentax.jpg", "GPS.jpg" }) {
        SCOPED_TRACE(name);
        // Each photo gets a folder of its own, Canon.jpg in Canon, so no other file lies beside
        // it.
        const QString folder = dir.mkdir(QString::fromLatin1(name).section(u'.', 0, 0));
        const QString file = QDir(folder).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(
            fixturePath(QStringLiteral("exiftool/") + QString::fromLatin1(name)), file));
        // -n asks for plain numbers and -j for JSON. The composite GPS tags carry the sign for
        // south and west, which the raw EXIF coordinates keep in separate reference tags.
        const ToolResult exif = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-n"), QStringLiteral("-j"), QStringLiteral("-EXIF:ExposureTime"),
                QStringLiteral("-EXIF:FNumber"), QStringLiteral("-EXIF:ISO"),
                QStringLiteral("-EXIF:ExposureCompensation"),
                QStringLiteral("-Composite:GPSLatitude"), QStringLiteral("-Composite:GPSLongitude"),
                file });
        ASSERT_EQ(exif.exitCode, 0);
        // exiftool returns an array with one object per file, and only one file was passed.
        const QHash<QString, QString> expected
            = expectedTexts(QJsonDocument::fromJson(exif.out).array().first().toObject());

        const ToolResult probe = runProbe({ QStringLiteral("info"), file });
        ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
        const QJsonObject info = QJsonDocument::fromJson(probe.out).object();
        // The sections are flattened into title and text. A title that occurred twice would keep
        // its last text.
        QHash<QString, QString> shown;
        for (const QJsonValue &section : info.value(QStringLiteral("sections")).toArray()) {
            for (const QJsonValue &row : section.toObject().value(QStringLiteral("rows")).toArray())
                shown.insert(row[QStringLiteral("title")].toString(),
                    row[QStringLiteral("text")].toString());
        }
        EXPECT_EQ(info.value(QStringLiteral("header")).toArray().first().toString(),
            QString::fromLatin1(name));
        // Goes through the expected texts, not the shown ones, so extra rows in the probe are
        // fine. A missing row reads as an empty string and fails, since no expected text is empty.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(shown.value(it.key()), it.value());
            ++compared;
        }
        // The map must be null exactly when exiftool found no pair of coordinates, so both
        // directions are checked.
        EXPECT_EQ(info.value(QStringLiteral("map")).isNull(),
            !expected.contains(QStringLiteral("Coordenadas")));
        EXPECT_FALSE(info.value(QStringLiteral("all")).toArray().isEmpty());
    }
    // At least 12 texts over the five files, so fixtures that lost their tags cannot make this
    // test pass.
    EXPECT_GE(compared, 12);
}

} // namespace
