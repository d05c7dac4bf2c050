/*
 * Checks the export settings as plain values, without a window or a file on disk: the pixel size
 * each mode gives, the labels, the defaults, the JSON form and the facts of each format. Most
 * rules stand in tables whose rows run through one loop, with a trace that names the failing row.
 * The JSON tests start from the encoding of default settings and change one thing at a time, so a
 * change of the defaults or of the keys shows up in several tests at once.
 */
#include "export/ExportSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Leaves the name, the id and the enabled flag as a new ExportSize has them.
// EnabledSizesKeepTheirOrder relies on such a size being enabled.
ExportSize sizeOf(SizeMode mode, qint64 value)
{
    ExportSize size;
    size.mode = mode;
    size.value = value;
    return size;
}

// One row: a size rule, the sides of the source image, whether enlarging is forbidden, and the
// copy's expected sides.
struct PixelCase
{
    SizeMode mode;
    qint64 value;
    qint64 width;
    qint64 height;
    bool noUpscale;
    QSize expected;
};

} // namespace

TEST(ExportSize, PixelSizeFollowsTheRuleOfEachMode)
{
    // The other side follows the scale, rounded to the nearest pixel: 2048 on 6000 × 4000 gives
    // 1365.33, so 1365, and 50 % of 3001 is 1500.5, so 1501. A zero or negative value still gives
    // a copy: the rows fit a floor of 1 % with no side under 1, as 4000 × 3000 becomes 40 × 30 and
    // 50 × 40 becomes 1 × 1. A source with an empty side comes back unchanged. At the upper limit
    // the proportions stay: 100000 × 50000 becomes 65535 × 32767.5, rounded to 32768.
    const PixelCase cases[] = {
        { SizeMode::longSide, 2048, 6000, 4000, true, QSize(2048, 1365) },
        { SizeMode::percent, 50, 3001, 2000, true, QSize(1501, 1000) },
        { SizeMode::longSide, 2048, 1200, 800, true, QSize(1200, 800) },
        { SizeMode::longSide, 2048, 1200, 800, false, QSize(2048, 1365) },
        { SizeMode::longSide, 0, 4000, 3000, true, QSize(40, 30) },
        { SizeMode::width, 0, 50, 40, true, QSize(1, 1) },
        { SizeMode::shortSide, 1080, 4000, 6000, true, QSize(1080, 1620) },
        { SizeMode::width, 800, 4000, 6000, true, QSize(800, 1200) },
        { SizeMode::height, 800, 4000, 6000, true, QSize(533, 800) },
        { SizeMode::original, 5, 0, 100, true, QSize(0, 100) },
        { SizeMode::original, 5, 10, 10, false, QSize(10, 10) },
        { SizeMode::original, 5, 10, 10, true, QSize(10, 10) },
        { SizeMode::longSide, -300, 100, 100, true, QSize(1, 1) },
        // A value far beyond any image is held to the largest side a copy may have.
        { SizeMode::longSide, qint64(1) << 62, 6000, 4000, false, QSize(65535, 43690) },
        { SizeMode::percent, std::numeric_limits<qint64>::max(), 300, 200, false,
            QSize(65535, 43690) },
        { SizeMode::original, 0, 100000, 50000, true, QSize(65535, 32768) },
    };
    for (const PixelCase &test : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 on %3x%4")
                         .arg(ExportEnums::rawValue(test.mode))
                         .arg(test.value)
                         .arg(test.width)
                         .arg(test.height)
                         .toStdString());
        EXPECT_EQ(sizeOf(test.mode, test.value).pixelSize(test.width, test.height, test.noUpscale),
            test.expected);
    }
}

TEST(ExportSize, LabelNamesTheRule)
{
    EXPECT_EQ(sizeOf(SizeMode::longSide, 2048).label(), QStringLiteral("lado largo 2048 px"));
    EXPECT_EQ(sizeOf(SizeMode::shortSide, 1080).label(), QStringLiteral("lado corto 1080 px"));
    EXPECT_EQ(sizeOf(SizeMode::width, 800).label(), QStringLiteral("ancho 800 px"));
    EXPECT_EQ(sizeOf(SizeMode::height, 600).label(), QStringLiteral("alto 600 px"));
    EXPECT_EQ(sizeOf(SizeMode::percent, 50).label(), QStringLiteral("porcentaje 50 %"));
    // The mode "original" has no number to show, so the value 77 must not appear.
    EXPECT_EQ(sizeOf(SizeMode::original, 77).label(), QStringLiteral("original"));
}

TEST(ExportSettingsModel, DefaultsAreTheDocumentedOnes)
{
    const ExportSettings settings;
    ASSERT_EQ(settings.sizes.size(), 1);
    EXPECT_EQ(settings.sizes[0].name, QStringLiteral("Web"));
    EXPECT_EQ(settings.sizes[0].mode, SizeMode::longSide);
    EXPECT_EQ(settings.sizes[0].value, 2048);
    EXPECT_TRUE(settings.sizes[0].enabled);
    EXPECT_FALSE(settings.sizes[0].id.isNull());
    ASSERT_EQ(settings.pattern.tokens.size(), 1);
    EXPECT_EQ(settings.pattern.tokens[0].kind, NameToken::Kind::original);
    EXPECT_TRUE(settings.pattern.tokens[0].format.isEmpty());
    EXPECT_EQ(settings.pattern.separator, QStringLiteral("_"));
    EXPECT_EQ(settings.subfolder, QStringLiteral("Exportadas"));
    EXPECT_EQ(settings.quality, 85);
    EXPECT_EQ(settings.maxKB, 1000);
    EXPECT_EQ(settings.wmPosition, WMPosition::bottomRight);
    // Counts the top-level keys of the JSON object. A setting added without its key, or a key
    // dropped, is noticed here even if no other test touches it.
    EXPECT_EQ(settings.toJson().size(), 33);
    // Every new value has its own ids.
    EXPECT_NE(ExportSettings().sizes[0].id, ExportSettings().sizes[0].id);
}

TEST(ExportSettingsModel, EnabledSizesKeepTheirOrder)
{
    ExportSettings settings;
    // The values 1, 2 and 3 serve as marks: with the middle size off, 1 and 3 must remain in that
    // order.
    settings.sizes
        = { sizeOf(SizeMode::width, 1), sizeOf(SizeMode::width, 2), sizeOf(SizeMode::width, 3) };
    settings.sizes[1].enabled = false;
    const QList<ExportSize> enabled = settings.enabledSizes();
    ASSERT_EQ(enabled.size(), 2);
    EXPECT_EQ(enabled[0].value, 1);
    EXPECT_EQ(enabled[1].value, 3);
    settings.sizes[0].enabled = false;
    settings.sizes[2].enabled = false;
    // With no size enabled the result is an empty list, with no fallback to a default size.
    EXPECT_TRUE(settings.enabledSizes().isEmpty());
}

TEST(ExportSettingsJson, RoundTripKeepsEveryField)
{
    ExportSettings settings;
    settings.destPath = QStringLiteral("/tmp/salida");
    settings.sizes.append(sizeOf(SizeMode::percent, 50));
    settings.format = ExportFormat::webp;
    settings.color = OutputColor::p3;
    settings.wmText = QStringLiteral("© Ana");
    settings.wmSize = 2.5;
    settings.markColor = 3;
    // The largest 64-bit integer has no exact double, so this value survives only if the number is
    // never passed through one on its way to text and back.
    settings.maxKB = std::numeric_limits<qint64>::max();
    const std::optional<ExportSettings> read
        = ExportSettings::fromJsonBytes(settings.toJsonBytes());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, settings);
}

TEST(ExportSettingsJson, EqualityIncludesTheIdsOfSizes)
{
    const ExportSettings settings;
    ExportSettings other = settings;
    EXPECT_EQ(other, settings);
    // Two sizes with the same name, mode and value still differ by id, and the difference reaches
    // the comparison of the whole settings.
    other.sizes[0].id = QUuid::createUuid();
    EXPECT_NE(other, settings);
}

TEST(ExportSettingsJson, DecodingIsStrict)
{
    const QJsonObject good = ExportSettings().toJson();
    const auto decodes
        = [](const QJsonObject &object) { return ExportSettings::fromJson(object).has_value(); };
    // The untouched object has to decode first. Otherwise the rows that expect a failure would
    // pass for the wrong reason.
    ASSERT_TRUE(decodes(good));

    struct Change
    {
        const char *what;
        std::function<void(QJsonObject &)> apply;
        bool decodes;
    };
    // Lifts a change of one size to a change of the whole object. QJson values are copies, so the
    // edited size must be put back into the array and the array into the object, or the edit would
    // be lost. The returned function holds its change by value because it outlives this call.
    const auto sizeChange = [](std::function<void(QJsonObject &)> change) {
        return [change](QJsonObject &object) {
            QJsonArray sizes = object.value("sizes").toArray();
            QJsonObject size = sizes[0].toObject();
            change(size);
            sizes[0] = size;
            object["sizes"] = sizes;
        };
    };
    // A missing key fails while an unknown one is ignored. An integer field takes 85.0, which has
    // no fraction, but neither 85.5 nor the text "85", and 1e20 is beyond 64 bits. The field
    // wmSize also takes fractions, so a plain 4 suits it. Names of enum values match by exact
    // case, and an empty list of sizes is valid.
    const Change changes[] = {
        { "no markColor", [](QJsonObject &o) { o.remove("markColor"); }, false },
        { "an extra key", [](QJsonObject &o) { o["later"] = true; }, true },
        { "format gif", [](QJsonObject &o) { o["format"] = "gif"; }, false },
        { "quality 85.5", [](QJsonObject &o) { o["quality"] = 85.5; }, false },
        { "quality as text", [](QJsonObject &o) { o["quality"] = "85"; }, false },
        { "quality 85.0", [](QJsonObject &o) { o["quality"] = 85.0; }, true },
        { "maxKB 1e20", [](QJsonObject &o) { o["maxKB"] = 1e20; }, false },
        { "wmSize 4", [](QJsonObject &o) { o["wmSize"] = 4; }, true },
        { "wmSize text", [](QJsonObject &o) { o["wmSize"] = "4"; }, false },
        { "a Boolean as 1", [](QJsonObject &o) { o["rename"] = 1; }, false },
        { "colour in capitals", [](QJsonObject &o) { o["color"] = "SRGB"; }, false },
        { "sizes not a list", [](QJsonObject &o) { o["sizes"] = QJsonObject(); }, false },
        { "no sizes", [](QJsonObject &o) { o["sizes"] = QJsonArray(); }, true },
        { "pattern without separator",
            [](QJsonObject &o) {
                QJsonObject pattern = o.value("pattern").toObject();
                pattern.remove("separator");
                o["pattern"] = pattern;
            },
            false },
        { "a bad UUID", sizeChange([](QJsonObject &s) { s["id"] = "not-a-uuid"; }), false },
        { "a braced UUID", sizeChange([](QJsonObject &s) {
             s["id"] = QString("{" + s.value("id").toString() + "}");
         }),
            false },
        { "a size without value", sizeChange([](QJsonObject &s) { s.remove("value"); }), false },
        { "a size mode unknown", sizeChange([](QJsonObject &s) { s["mode"] = "diagonal"; }),
            false },
        { "a size value 2.5", sizeChange([](QJsonObject &s) { s["value"] = 2.5; }), false },
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        // Each row edits its own copy, so the changes do not add up.
        QJsonObject object = good;
        change.apply(object);
        EXPECT_EQ(decodes(object), change.decodes);
    }
}

TEST(ExportSettingsJson, IntegersBeyondSixtyFourBitsFail)
{
    const QByteArray text = ExportSettings().toJsonBytes();
    // Edits the encoded text, since a QJsonObject could not carry an integer beyond 64 bits
    // exactly. The comparison makes sure that the replacement found its target: if the default
    // were no longer 1000, the text would stay the same and the test would prove nothing.
    const auto withMaxKB = [&](const QByteArray &number) {
        QByteArray changed = text;
        changed.replace("\"maxKB\":1000", QByteArray("\"maxKB\":" + number));
        EXPECT_NE(changed, text);
        return ExportSettings::fromJsonBytes(changed);
    };
    const std::optional<ExportSettings> largest = withMaxKB("9223372036854775807");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->maxKB, std::numeric_limits<qint64>::max());
    // One more than the largest value must be refused, not rounded or wrapped. The next line does
    // the same with 2 to the power of 64, which would wrap to 0.
    EXPECT_FALSE(withMaxKB("9223372036854775808"));
    EXPECT_FALSE(withMaxKB("18446744073709551616"));
    // Valid JSON that is not an object, and then text that breaks off, both give no value.
    EXPECT_FALSE(ExportSettings::fromJsonBytes("[]"));
    EXPECT_FALSE(ExportSettings::fromJsonBytes("{"));
}

TEST(ExportFormats, AvailableFollowsTheWritableTypes)
{
    const QStringList withoutHeic { "public.jpeg", "public.png", "public.tiff" };
    // WebP is offered although no type in the list names it, even for an empty list below. The
    // result keeps the order of the enum's cases, not that of the given types.
    EXPECT_EQ(ExportFormats::available(withoutHeic),
        (QList<ExportFormat> {
            ExportFormat::jpeg, ExportFormat::png, ExportFormat::tiff, ExportFormat::webp }));
    const QStringList all { "public.heic", "public.tiff", "public.jpeg", "public.png" };
    EXPECT_EQ(ExportFormats::available(all), ExportEnums::allCases<ExportFormat>());
    EXPECT_EQ(ExportFormats::available(QStringList()), QList<ExportFormat> { ExportFormat::webp });
    // This machine's writer: JPEG, PNG and TIFF always.
    const QList<ExportFormat> here = ExportFormats::available();
    EXPECT_TRUE(here.contains(ExportFormat::jpeg));
    EXPECT_TRUE(here.contains(ExportFormat::png));
    EXPECT_TRUE(here.contains(ExportFormat::tiff));
    EXPECT_EQ(here.last(), ExportFormat::webp);
}

TEST(ExportFormats, PerFormatFacts)
{
    EXPECT_EQ(ExportFormats::fileExtension(ExportFormat::jpeg), QStringLiteral("jpg"));
    EXPECT_EQ(ExportFormats::fileExtension(ExportFormat::tiff), QStringLiteral("tif"));
    EXPECT_EQ(ExportFormats::utTypeIdentifier(ExportFormat::webp),
        QStringLiteral("org.webmproject.webp"));
    EXPECT_TRUE(ExportFormats::isLossy(ExportFormat::heic));
    EXPECT_FALSE(ExportFormats::isLossy(ExportFormat::png));
    EXPECT_EQ(ExportEnums::fromRaw<WMPosition>(QStringLiteral("center")), WMPosition::center);
    // Raw names are compared by exact case, so the capital letter gives no value.
    EXPECT_FALSE(ExportEnums::fromRaw<WMPosition>(QStringLiteral("Center")));
}
