// The preference readers: their defaults, what an odd stored value reads as, and the preview
// size each screen gives.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "model/Prefs.h"
#include "platform/prefs/Preferences.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Reader = std::function<QJsonValue(const Preferences &)>;

// Every reader as JSON, under its name.
const QList<std::pair<QString, Reader>> &readers()
{
    // Built on the first call and shared afterwards, so handing out a reference is fine. The order
    // matters: the test of the defaults compares this list with its own index by index. Returning
    // QJsonValue lets Booleans, integers, reals and the pair of limits go through one table.
    static const QList<std::pair<QString, Reader>> all = {
        { QStringLiteral("sharpSensitivity"),
            [](const Preferences &p) {
                // The two limits become one array, lower first, which is how the expected values
                // below are written.
                const Prefs::SharpLimits limits = Prefs::sharpSensitivity(p);
                return QJsonValue(QJsonArray { limits.lower, limits.upper });
            } },
        { QStringLiteral("sharpnessThreshold"),
            [](const Preferences &p) { return QJsonValue(Prefs::sharpnessThreshold(p)); } },
        { QStringLiteral("burstGap"),
            [](const Preferences &p) { return QJsonValue(Prefs::burstGap(p)); } },
        { QStringLiteral("burstMin"),
            [](const Preferences &p) { return QJsonValue(Prefs::burstMin(p)); } },
        { QStringLiteral("analyzeSharpness"),
            [](const Preferences &p) { return QJsonValue(Prefs::analyzeSharpness(p)); } },
        { QStringLiteral("prefetchAhead"),
            [](const Preferences &p) { return QJsonValue(Prefs::prefetchAhead(p)); } },
        { QStringLiteral("previewResolution"),
            [](const Preferences &p) {
                // A fixed screen keeps the result independent of the machine that runs the tests:
                // 1440 points at a ratio of 2 give 2880.
                return QJsonValue(
                    Prefs::previewResolution(p, Prefs::ScreenMetrics { { 1440, 900 }, 2 }));
            } },
        { QStringLiteral("toggleSameKey"),
            [](const Preferences &p) { return QJsonValue(Prefs::toggleSameKey(p)); } },
        { QStringLiteral("keepZoom"),
            [](const Preferences &p) { return QJsonValue(Prefs::keepZoom(p)); } },
        { QStringLiteral("watchFolder"),
            [](const Preferences &p) { return QJsonValue(Prefs::watchFolder(p)); } },
        { QStringLiteral("confirmTrash"),
            [](const Preferences &p) { return QJsonValue(Prefs::confirmTrash(p)); } },
        { QStringLiteral("cacheDays"),
            [](const Preferences &p) { return QJsonValue(Prefs::cacheDays(p)); } },
        { QStringLiteral("reopenLastFolder"),
            [](const Preferences &p) { return QJsonValue(Prefs::reopenLastFolder(p)); } },
        { QStringLiteral("offerIngest"),
            [](const Preferences &p) { return QJsonValue(Prefs::offerIngest(p)); } },
        { QStringLiteral("zoomKeyPercent"),
            [](const Preferences &p) { return QJsonValue(Prefs::zoomKeyPercent(p)); } },
        { QStringLiteral("notifyNew"),
            [](const Preferences &p) { return QJsonValue(Prefs::notifyNew(p)); } },
        { QStringLiteral("followNew"),
            [](const Preferences &p) { return QJsonValue(Prefs::followNew(p)); } },
    };
    return all;
}

// Looks a reader up by name for the table-driven test. The returned function takes the store as
// its argument, so it holds no reference to one.
Reader reader(const QString &name)
{
    for (const auto &[readerName, read] : readers()) {
        if (readerName == name)
            return read;
    }
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the run goes on. The caller invokes the result at once, and an empty std::function would
    // throw, hence the stand-by reader that gives null.
    ADD_FAILURE() << "no reader " << name.toStdString();
    return [](const Preferences &) { return QJsonValue(); };
}

// GoogleTest makes a new fixture for each test, so each starts with its own folder and no stored
// settings.
class PrefsReaders : public ::testing::Test
{
protected:
    // Must stay declared before m_prefs, whose initialiser asks it for a path. Members are built
    // in the order of declaration and destroyed in reverse, so the folder also outlives the store.
    TempDir m_dir;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
};

} // namespace

TEST_F(PrefsReaders, AnEmptyStoreGivesEveryDefault)
{
    // In the same order as readers(). An unset sensitivity gives neutral limits of 1.0 and 1.0
    // together with a threshold of 110, and followNew is the one Boolean that starts as false.
    const QList<std::pair<QString, QJsonValue>> defaults = {
        { QStringLiteral("sharpSensitivity"), QJsonArray { 1.0, 1.0 } },
        { QStringLiteral("sharpnessThreshold"), 110.0 },
        { QStringLiteral("burstGap"), 1.0 },
        { QStringLiteral("burstMin"), 3 },
        { QStringLiteral("analyzeSharpness"), true },
        { QStringLiteral("prefetchAhead"), 3 },
        { QStringLiteral("previewResolution"), 2880 },
        { QStringLiteral("toggleSameKey"), true },
        { QStringLiteral("keepZoom"), true },
        { QStringLiteral("watchFolder"), true },
        { QStringLiteral("confirmTrash"), true },
        { QStringLiteral("cacheDays"), 90 },
        { QStringLiteral("reopenLastFolder"), true },
        { QStringLiteral("offerIngest"), true },
        { QStringLiteral("zoomKeyPercent"), 100.0 },
        { QStringLiteral("notifyNew"), true },
        { QStringLiteral("followNew"), false },
    };
    // Must stop the test on a mismatch, as the loop indexes both lists with one counter. A reader
    // added without a default here fails at this line.
    ASSERT_EQ(defaults.size(), readers().size());
    for (qsizetype i = 0; i < defaults.size(); ++i) {
        SCOPED_TRACE(defaults.at(i).first.toStdString());
        // Compares the names too, so a row out of order shows up as such and not as a puzzling
        // wrong value.
        EXPECT_EQ(readers().at(i).first, defaults.at(i).first);
        EXPECT_EQ(readers().at(i).second(m_prefs), defaults.at(i).second);
    }
}

// A stored value of an unsuitable type, or an unknown text, reads as the default and is not
// converted: "5" does not become 5, nor 1 true. The one widening is from an integer to a real.
// Numbers of the right type pass through unchanged, even negative ones or those far out of the
// usual range.
TEST_F(PrefsReaders, OddStoredValuesReadAsStoredOrAsTheDefault)
{
    const struct
    {
        // Reader and key are separate because they can differ: sharpnessThreshold has no key of
        // its own but follows the text under sharpSensitivity. "strict" gives 180, "loose" 60 and
        // other texts 110.
        const char *reader;
        const char *key;
        QJsonValue stored;
        QJsonValue expected;
    } cases[] = {
        // Texts compare exactly.
        { "sharpSensitivity", "sharpSensitivity", QStringLiteral("strict"),
            QJsonArray { 1.0, 1.07 } },
        { "sharpSensitivity", "sharpSensitivity", QStringLiteral("loose"),
            QJsonArray { 0.93, 0.97 } },
        { "sharpSensitivity", "sharpSensitivity", QStringLiteral("Strict"),
            QJsonArray { 1.0, 1.0 } },
        { "sharpSensitivity", "sharpSensitivity", QStringLiteral("STRICT"),
            QJsonArray { 1.0, 1.0 } },
        { "sharpSensitivity", "sharpSensitivity", QStringLiteral(" strict"),
            QJsonArray { 1.0, 1.0 } },
        { "sharpSensitivity", "sharpSensitivity", QStringLiteral("normal"),
            QJsonArray { 1.0, 1.0 } },
        { "sharpSensitivity", "sharpSensitivity", 1, QJsonArray { 1.0, 1.0 } },
        { "sharpnessThreshold", "sharpSensitivity", QStringLiteral("strict"), 180.0 },
        { "sharpnessThreshold", "sharpSensitivity", QStringLiteral("loose"), 60.0 },
        { "sharpnessThreshold", "sharpSensitivity", QStringLiteral("Loose"), 110.0 },
        { "sharpnessThreshold", "sharpSensitivity", QStringLiteral("loose "), 110.0 },
        // Numbers are not clamped to what the panes offer.
        { "burstMin", "burstMin", 1, 1 },
        { "burstMin", "burstMin", 50, 50 },
        { "burstMin", "burstMin", -4, -4 },
        { "cacheDays", "cacheDays", 0, 0 },
        { "cacheDays", "cacheDays", 100000, 100000 },
        { "prefetchAhead", "prefetchAhead", 0, 0 },
        { "prefetchAhead", "prefetchAhead", 40, 40 },
        { "zoomKeyPercent", "zoomKeyPercent", 1234.5, 1234.5 },
        { "burstGap", "burstGap", 0.25, 0.25 },
        // An integer reads as a real.
        { "burstGap", "burstGap", 2, 2.0 },
        { "zoomKeyPercent", "zoomKeyPercent", 200, 200.0 },
        // A real with a fraction under an integer key, a text, a Boolean: the default.
        { "burstMin", "burstMin", 2.5, 3 },
        { "prefetchAhead", "prefetchAhead", 2.5, 3 },
        { "cacheDays", "cacheDays", 0.5, 90 },
        { "burstMin", "burstMin", QStringLiteral("5"), 3 },
        { "cacheDays", "cacheDays", true, 90 },
        { "burstGap", "burstGap", QStringLiteral("2"), 1.0 },
        { "zoomKeyPercent", "zoomKeyPercent", QJsonArray { 50 }, 100.0 },
        // A text or a number under a Boolean key: the default, false only for followNew.
        { "confirmTrash", "confirmTrash", QStringLiteral("NO"), true },
        { "followNew", "followNew", QStringLiteral("NO"), false },
        { "followNew", "followNew", QStringLiteral("YES"), false },
        { "followNew", "followNew", 1, false },
        { "keepZoom", "keepZoom", 0, true },
        // Stored Booleans as they are.
        { "followNew", "followNew", true, true },
        { "confirmTrash", "confirmTrash", false, false },
        { "toggleSameKey", "toggleSameKey", false, false },
        { "keepZoom", "keepZoom", false, false },
        { "watchFolder", "watchFolder", false, false },
        { "reopenLastFolder", "reopenLastFolder", false, false },
        { "offerIngest", "offerIngest", false, false },
        { "notifyNew", "notifyNew", false, false },
        { "analyzeSharpness", "analyzeSharpness", false, false },
        { "analyzeSharpness", "analyzeSharpness", QStringLiteral("false"), true },
    };
    for (const auto &c : cases) {
        // A QJsonDocument takes only an array or an object as its root, so the value is wrapped in
        // an array. A trace then reads like burstMin = [2.5], and the quotes tell the text "5"
        // from the number 5.
        SCOPED_TRACE(std::string(c.reader) + " = "
            + QJsonDocument(QJsonArray { c.stored }).toJson(QJsonDocument::Compact).toStdString());
        // Goes through the raw JSON setter, so that a value of the wrong type can be put under the
        // key.
        m_prefs.setJsonValue(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(reader(QString::fromLatin1(c.reader))(m_prefs), c.expected);
        // All rows share the fixture's store. Removing the key lets the next row begin with
        // nothing stored.
        m_prefs.remove(QString::fromLatin1(c.key));
    }
}

// Without a fixed size, the result is the longer side times the pixel ratio, cut to a whole number
// and capped: 1001 × 1.25 = 1251.25 gives 1251, and 2560 × 2 = 5120 gives 3840. The longer side
// may be the height, as with 1080 × 1920. The cap binds only this computed size, since a stored
// "5120" is returned in full.
TEST_F(PrefsReaders, PreviewResolutionIsAFixedSizeOrTheScreensLongSide)
{
    using Screen = std::optional<Prefs::ScreenMetrics>;
    const struct
    {
        QJsonValue stored; // undefined: not stored
        // std::nullopt means that there is no screen to measure; the result is then the cap, 3840,
        // unless a fixed size is stored.
        Screen screen;
        qint64 expected;
    } cases[] = {
        // The screen's long side in pixels, truncated, at most 3840.
        { QJsonValue::Undefined, Prefs::ScreenMetrics { { 1440, 900 }, 2 }, 2880 },
        { QJsonValue::Undefined, Prefs::ScreenMetrics { { 1920, 1080 }, 1 }, 1920 },
        { QJsonValue::Undefined, Prefs::ScreenMetrics { { 2560, 1440 }, 2 }, 3840 },
        { QJsonValue::Undefined, Prefs::ScreenMetrics { { 1080, 1920 }, 1 }, 1920 },
        { QJsonValue::Undefined, Prefs::ScreenMetrics { { 800, 600 }, 1 }, 800 },
        { QJsonValue::Undefined, Prefs::ScreenMetrics { { 1001, 700 }, 1.25 }, 1251 },
        { QJsonValue::Undefined, Prefs::ScreenMetrics { { 1280, 800 }, 1.5 }, 1920 },
        { QJsonValue::Undefined, Prefs::ScreenMetrics { { 3840, 2160 }, 1 }, 3840 },
        { QJsonValue::Undefined, std::nullopt, 3840 },
        { QStringLiteral("screen"), Prefs::ScreenMetrics { { 1920, 1080 }, 1 }, 1920 },
        // The three fixed sizes, whatever the screen.
        { QStringLiteral("5120"), Prefs::ScreenMetrics { { 800, 600 }, 1 }, 5120 },
        { QStringLiteral("5120"), std::nullopt, 5120 },
        { QStringLiteral("3840"), Prefs::ScreenMetrics { { 800, 600 }, 1 }, 3840 },
        { QStringLiteral("2560"), Prefs::ScreenMetrics { { 2560, 1440 }, 2 }, 2560 },
        // Any other text, or a number, is the screen's.
        { QStringLiteral("4096"), Prefs::ScreenMetrics { { 1440, 900 }, 2 }, 2880 },
        { QStringLiteral(""), Prefs::ScreenMetrics { { 1440, 900 }, 2 }, 2880 },
        { QStringLiteral(" 5120"), Prefs::ScreenMetrics { { 1440, 900 }, 2 }, 2880 },
        { 5120, Prefs::ScreenMetrics { { 1440, 900 }, 2 }, 2880 },
    };
    for (const auto &c : cases) {
        // toString() is empty for an undefined value and for a number, so the expected size is
        // added to help tell such rows apart.
        SCOPED_TRACE(c.stored.toString().toStdString() + " " + std::to_string(c.expected));
        // An undefined value cannot stand for a stored one; these rows need the key to be absent.
        if (c.stored.isUndefined())
            m_prefs.remove(QStringLiteral("previewResolution"));
        else
            m_prefs.setJsonValue(QStringLiteral("previewResolution"), c.stored);
        EXPECT_EQ(Prefs::previewResolution(m_prefs, c.screen), c.expected);
    }
}

TEST_F(PrefsReaders, PreviewResolutionMeasuresTheApplicationsScreen)
{
    // No window has the focus here: the primary screen.
    QScreen *screen = QGuiApplication::primaryScreen();
    // The pointer is read in the next line, so a missing screen has to end the test here.
    ASSERT_NE(screen, nullptr);
    const QSize size = screen->geometry().size();
    // Qt gives the geometry in device-independent pixels; the ratio turns it into the physical
    // ones that a preview needs.
    const double pixels = std::max(size.width(), size.height()) * screen->devicePixelRatio();
    // Repeats the rule of the table above for the real screen, as its size is not known
    // beforehand. The explicit qint64 is needed because std::min wants both arguments to have one
    // type.
    EXPECT_EQ(Prefs::previewResolution(m_prefs), std::min<qint64>(3840, qint64(pixels)));
    // Stored in the same store as before, so the overload without a screen argument must also let
    // a fixed size win over the measured one.
    m_prefs.setValue(QStringLiteral("previewResolution"), QStringLiteral("5120"));
    EXPECT_EQ(Prefs::previewResolution(m_prefs), 5120);
}

// Runs the readers in the probe program instead of in this process. Each call is a run of its own,
// so a setting has to be saved by one run and loaded by the next to show up. The fixture's m_prefs
// takes no part.
TEST_F(PrefsReaders, TheProbePrintsEveryReaderOfTheStoredSettings)
{
    TempDir home;
    // Points the probe's configuration at the temporary folder, so the runs share settings with
    // each other but not with the user's own. The same environment must go to each of the calls
    // below.
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=")
        + home.filePath(QStringLiteral("config")) };
    // The second text is JSON as typed on a command line, so a string needs its own quotes:
    // "\"5120\"" stores a text, while 5120 without them would be a number, which previewResolution
    // does not accept as a fixed size.
    const QList<std::pair<QString, QString>> settings = {
        { QStringLiteral("sharpSensitivity"), QStringLiteral("\"loose\"") },
        { QStringLiteral("burstMin"), QStringLiteral("2.5") },
        { QStringLiteral("burstGap"), QStringLiteral("2") },
        { QStringLiteral("cacheDays"), QStringLiteral("0") },
        { QStringLiteral("followNew"), QStringLiteral("\"NO\"") },
        { QStringLiteral("confirmTrash"), QStringLiteral("false") },
        { QStringLiteral("previewResolution"), QStringLiteral("\"5120\"") },
    };
    for (const auto &[key, json] : settings) {
        const ToolResult set
            = runProbe({ QStringLiteral("prefs"), QStringLiteral("set"), key, json }, environment);
        // A setting that was not stored would make the long comparison below fail with no hint at
        // the cause, so the test stops here and shows the probe's error output.
        ASSERT_EQ(set.exitCode, 0) << set.err.constData();
    }
    const ToolResult result
        = runProbe({ QStringLiteral("prefs"), QStringLiteral("readers") }, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const QJsonObject readers = QJsonDocument::fromJson(result.out).object();
    // Stored settings mixed with defaults. The one text "loose" decides two entries, the limits
    // and the threshold of 60. The 2.5 under burstMin falls back to 3 and the "NO" under followNew
    // to false, whereas cacheDays keeps its stored 0. Comparing the whole object also catches a
    // reader that the probe leaves out or adds.
    const QJsonObject expected {
        { QStringLiteral("sharpSensitivity"), QJsonArray { 0.93, 0.97 } },
        { QStringLiteral("sharpnessThreshold"), 60 },
        { QStringLiteral("burstGap"), 2.0 },
        { QStringLiteral("burstMin"), 3 },
        { QStringLiteral("analyzeSharpness"), true },
        { QStringLiteral("prefetchAhead"), 3 },
        { QStringLiteral("previewResolution"), 5120 },
        { QStringLiteral("toggleSameKey"), true },
        { QStringLiteral("keepZoom"), true },
        { QStringLiteral("watchFolder"), true },
        { QStringLiteral("confirmTrash"), false },
        { QStringLiteral("cacheDays"), 0 },
        { QStringLiteral("reopenLastFolder"), true },
        { QStringLiteral("offerIngest"), true },
        { QStringLiteral("zoomKeyPercent"), 100.0 },
        { QStringLiteral("notifyNew"), true },
        { QStringLiteral("followNew"), false },
    };
    EXPECT_EQ(readers, expected) << result.out.constData();

    // Without a screen, a preview is as long as the cap.
    runProbe(
        { QStringLiteral("prefs"), QStringLiteral("remove"), QStringLiteral("previewResolution") },
        environment);
    // A new run has to load the settings again. Had the removal not been saved, the fixed 5120
    // would still come out here instead of 3840.
    const ToolResult again
        = runProbe({ QStringLiteral("prefs"), QStringLiteral("readers") }, environment);
    EXPECT_EQ(
        QJsonDocument::fromJson(again.out).object().value(QStringLiteral("previewResolution")),
        3840);
}
