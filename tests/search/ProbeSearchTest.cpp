// The probe's search over real camera files keeps what the same rule keeps when it is worked out
// from exiftool's reading of those files.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// What exiftool reads of one file, numbers as numbers (-n).
using Record = QJsonObject;

// The fixtures are copied and read by exiftool once. The records are keyed by file name alone, the
// form in which the probe's answer is compared with them.
struct Folder
{
    TempDir dir;
    QString path = dir.mkdir("fotos");
    QHash<QString, Record> records;

    Folder()
    {
        // Only the JPEG files directly in the fixture folder are taken.
        const QDir fixtures(fixturePath("exiftool"));
        for (const QString &name : fixtures.entryList({ "*.jpg" }, QDir::Files))
            QFile::copy(fixtures.filePath(name), path + '/' + name);
        // One run reads the whole folder. The group in front of each tag fixes where a value comes
        // from, and the composite GPS tags give signed degrees.
        const ToolResult result = runTool("exiftool",
            { "-n", "-j", "-q", "-EXIF:Make", "-EXIF:Model", "-EXIF:ISO", "-EXIF:FNumber",
                "-EXIF:FocalLength", "-EXIF:ExposureTime", "-EXIF:Orientation",
                "-Composite:GPSLatitude", "-Composite:GPSLongitude", "-File:ImageWidth",
                "-File:ImageHeight", path });
        const QJsonArray array = QJsonDocument::fromJson(result.out).array();
        for (const QJsonValue &value : array) {
            const Record record = value.toObject();
            records.insert(QFileInfo(record.value("SourceFile").toString()).fileName(), record);
        }
    }
};

// Whether exiftool found a number under that name, and which.
std::optional<double> number(const Record &record, const char *key)
{
    // A missing key is no number and gives nullopt, and so does a value that exiftool reports as
    // text.
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QString text(const Record &record, const char *key)
{
    // In its JSON exiftool writes a text that looks like a number as a number, so a model made of
    // digits is turned back into text here.
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isString() ? value.toString()
        : value.isDouble()  ? QString::number(value.toDouble())
                            : QString();
}

// Width and height as the photo stands, after the EXIF turn.
QSize standing(const Record &record)
{
    // A missing size becomes 0 by 0, which is neither horizontal nor vertical and counts as
    // square.
    const QSize stored(int(number(record, "ImageWidth").value_or(0)),
        int(number(record, "ImageHeight").value_or(0)));
    const int orientation = int(number(record, "Orientation").value_or(1));
    // The EXIF orientations 5 to 8 include a quarter turn, so width and height change places: 4000
    // by 3000 with orientation 6 stands as 3000 by 4000.
    return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}

// Each case states one rule twice, as the query the probe gets and as a test on exiftool's record.
struct RuleCase
{
    const char *name;
    QJsonObject rule; // field, op and the values that matter
    std::function<bool(const Record &)> keeps;
};

// The rule is a copy, filled up with the fields it leaves out; a field it already has is kept as
// it is.
QJsonObject storedRule(QJsonObject rule)
{
    // One fixed id is enough because each query holds a single rule.
    const QJsonObject defaults { { "id", "6F0D2E3A-1B2C-4D5E-8F90-A1B2C3D4E5F6" }, { "text", "" },
        { "text2", "" }, { "date", 0.0 }, { "date2", 0.0 }, { "days", 7 }, { "choice", "" } };
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (!rule.contains(it.key()))
            rule.insert(it.key(), it.value());
    }
    return rule;
}

// The query file is written anew for each rule, so the calls have to follow one another.
QSet<QString> probeKeeps(const QString &folder, const QString &queryFile, const QJsonObject &rule)
{
    QFile file(queryFile);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(
        QJsonDocument(QJsonObject { { "all", true }, { "rules", QJsonArray { storedRule(rule) } } })
            .toJson());
    // Closing writes out what is still buffered; the probe is another process and would otherwise
    // read an incomplete query.
    file.close();
    const ToolResult result = runProbe({ "search", folder, "--query", queryFile });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QSet<QString> names;
    for (const QJsonValue &name :
        QJsonDocument::fromJson(result.out).object().value("visible").toArray())
        names.insert(name.toString());
    // A set is returned because the order of the photos plays no part in the comparison.
    return names;
}

// A record without a model never matches, even when its make contains the word. This agrees with
// the empty camera case, which looks at the model alone.
bool cameraContains(const Record &record, const QString &word)
{
    return !text(record, "Model").isEmpty()
        && (text(record, "Make").contains(word, Qt::CaseInsensitive)
            || text(record, "Model").contains(word, Qt::CaseInsensitive));
}

TEST(ProbeSearch, NumberCameraGPSAndOrientationRulesKeepWhatExiftoolsReadingKeeps)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    Folder folder;
    // With few or no records, expected and kept could both be empty and the cases would prove
    // nothing.
    ASSERT_GE(folder.records.size(), 16);

    // A photo without the value is never kept, whichever way the comparison goes.
    const auto at
        = [](const Record &record, const char *key, const std::function<bool(double)> &test) {
              const std::optional<double> value = number(record, key);
              return value && test(*value);
          };
    // A rule's number takes in values within 3 % of it, and never less than 0.005 either side.
    const auto near
        = [](double v, double x) { return std::abs(v - x) <= std::max(0.03 * std::abs(x), 0.005); };
    // Several of these tests hold references to the two helpers above, so the list must not
    // outlive them.
    const std::vector<RuleCase> cases = {
        { "ISO at least 100", { { "field", "iso" }, { "op", "gte" }, { "text", "100" } },
            [&](const Record &r) {
                // The margin widens the limit, so an ISO of 97 still passes a minimum of 100.
                return at(r, "ISO", [&](double v) { return v >= 100 || near(v, 100); });
            } },
        { "ISO exactly 64", { { "field", "iso" }, { "op", "eq" }, { "text", "iso 64" } },
            [&](const Record &r) { return at(r, "ISO", [&](double v) { return near(v, 64); }); } },
        { "aperture f/4 or wider", { { "field", "aperture" }, { "op", "lte" }, { "text", "f/4" } },
            [&](const Record &r) {
                // The margin here is 0.12, which lets values up to about f/4.12 through.
                return at(r, "FNumber", [&](double v) { return v <= 4 || near(v, 4); });
            } },
        { "focal 5 to 12 mm",
            { { "field", "focal" }, { "op", "between" }, { "text", "5" }, { "text2", "12 mm" } },
            [&](const Record &r) {
                // Each end has its own margin, 0.15 at 5 and 0.36 at 12, so about 4.85 to 12.36 mm
                // is kept.
                return at(r, "FocalLength",
                    [&](double v) { return (v >= 5 && v <= 12) || near(v, 5) || near(v, 12); });
            } },
        { "shutter 1/250 or faster",
            { { "field", "shutter" }, { "op", "lte" }, { "text", "1/250" } },
            [&](const Record &r) {
                // With the floor of 0.005 the limit becomes about 0.009 seconds, so an exposure of
                // 1/125 is kept as well.
                return at(r, "ExposureTime",
                    [&](double v) { return v <= 1.0 / 250 || near(v, 1.0 / 250); });
            } },
        { "shutter 1/60 or slower", { { "field", "shutter" }, { "op", "gte" }, { "text", "1/60" } },
            [&](const Record &r) {
                // For 1/60, about 0.0167, the floor applies too and exposures from about 0.0117
                // seconds are kept.
                return at(r, "ExposureTime",
                    [&](double v) { return v >= 1.0 / 60 || near(v, 1.0 / 60); });
            } },
        { "camera contains nikon",
            { { "field", "camera" }, { "op", "contains" }, { "text", "nikon" } },
            [](const Record &r) { return cameraContains(r, "nikon"); } },
        { "camera contains finepix",
            { { "field", "camera" }, { "op", "contains" }, { "text", "FinePix" } },
            [](const Record &r) { return cameraContains(r, "finepix"); } },
        { "camera is empty", { { "field", "camera" }, { "op", "isEmpty" } },
            [](const Record &r) { return text(r, "Model").isEmpty(); } },
        { "with GPS", { { "field", "gps" }, { "op", "isChoice" }, { "choice", "yes" } },
            [](const Record &r) { return number(r, "GPSLatitude") && number(r, "GPSLongitude"); } },
        { "without GPS", { { "field", "gps" }, { "op", "isChoice" }, { "choice", "no" } },
            [](const Record &r) {
                // This is the exact opposite of the case before it: a photo with only one of the
                // two coordinates counts as having no GPS.
                return !(number(r, "GPSLatitude") && number(r, "GPSLongitude"));
            } },
        { "horizontal", { { "field", "orientation" }, { "op", "isChoice" }, { "choice", "h" } },
            [](const Record &r) { return standing(r).width() > standing(r).height(); } },
        { "vertical", { { "field", "orientation" }, { "op", "isChoice" }, { "choice", "v" } },
            [](const Record &r) { return standing(r).width() < standing(r).height(); } },
        { "not square", { { "field", "orientation" }, { "op", "isNotChoice" }, { "choice", "sq" } },
            [](const Record &r) { return standing(r).width() != standing(r).height(); } },
    };

    // The query lies beside the photo folder and not in it, so it is not among the files searched.
    const QString queryFile = folder.dir.filePath("query.json");
    for (const RuleCase &rule : cases) {
        // What should be kept is worked out from the records alone, before the probe is asked.
        QSet<QString> expected;
        for (auto it = folder.records.cbegin(); it != folder.records.cend(); ++it) {
            if (rule.keeps(it.value()))
                expected.insert(it.key());
        }
        const QSet<QString> kept = probeKeeps(folder.path, queryFile, rule.rule);
        // An expectation lets the remaining rules run after a failure, and the message lists both
        // sets so the file in question can be found.
        EXPECT_EQ(kept, expected) << rule.name << ": kept "
                                  << QStringList(kept.values()).join(", ").toStdString()
                                  << "; exiftool's reading keeps "
                                  << QStringList(expected.values()).join(", ").toStdString();
    }
}

} // namespace
