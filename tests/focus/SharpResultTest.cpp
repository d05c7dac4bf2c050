// Percents, verdicts, captions and burst scores of measured photos, and the stored form of a
// result.

#include "focus/SharpResult.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "model/SharpnessPercent.h"
#include "platform/prefs/Preferences.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Feeds tables of raw measurements through Photo and the free percent functions and compares each
// outcome with a fixed number or text. A row usually builds a fresh photo with photoWith; where
// the user's sensitivity matters, a Sensitivity object first puts the row's setting into the
// shared preferences and must stay alive until the photo has been asked. Absent, negative,
// infinite and not-a-number inputs sit beside the ordinary ones, because a damaged stored value
// must still give a usable answer. The last test leaves photos aside and takes SharpResult to JSON
// and back.
constexpr double inf = std::numeric_limits<double>::infinity();
// Equals nothing, itself included, so the rows use it as an input and expect an ordinary number
// back.
const double notANumber = std::nan("");

// An empty optional means "not measured", which is different from a measured 0. The path is just
// text: no file is created there.
std::shared_ptr<Photo> photoWith(
    std::optional<double> sharpness, std::optional<double> face, bool closed = false)
{
    ScannedItem item;
    item.url = QStringLiteral("/tmp/IMG_1.jpg");
    item.previewURL = item.url;
    auto photo = std::make_shared<Photo>(item);
    photo->setSharpness(sharpness);
    photo->setFaceSharpness(face);
    photo->setEyesClosed(closed);
    return photo;
}

// Sets "sharpSensitivity" for one scope (absent for an empty text).
class Sensitivity final
{
public:
    // Removing the key lets a row test the default, which is a different case from storing an
    // unknown word such as "otro".
    explicit Sensitivity(const QString &value)
    {
        if (value.isEmpty())
            Preferences::shared().remove(key());
        else
            Preferences::shared().setValue(key(), value);
    }
    // Removes the key rather than putting back an earlier value, so two of these must not overlap:
    // the end of the inner one would also end the setting of the outer one.
    ~Sensitivity() { Preferences::shared().remove(key()); }

private:
    static QString key() { return QStringLiteral("sharpSensitivity"); }
};

} // namespace

TEST(SharpResult, TilePercent)
{
    // The finite scores from 0 up fit 100 · ln(1 + score) / ln(4000), rounded and held to 0..100:
    // 60 gives 4.11 / 8.29 = 49.6, so 50, and 3999 gives exactly 100. The negative rows cover the
    // three ways such a logarithm goes wrong: a negative result at -0.5, the logarithm of zero at
    // -1 and that of a negative number at -5.
    const struct
    {
        double score;
        int percent;
    } cases[] = { { 0, 0 }, { 1, 8 }, { 9, 28 }, { 60, 50 }, { 110, 57 }, { 180, 63 }, { 275, 68 },
        { 1000, 83 }, { 3999, 100 }, { 10000, 100 }, { -0.5, 0 }, { -1, 0 }, { -5, 0 },
        { notANumber, 0 }, { inf, 100 }, { -inf, 0 }, { 1e308, 100 } };
    for (const auto &c : cases)
        EXPECT_EQ(sharpnessPercent(c.score), c.percent) << c.score;
}

TEST(SharpResult, FacePercent)
{
    // The positive finite ratios fit 100 · ln(1.5 · ratio) / ln(2.25), rounded and held to 0..100.
    // The scale is symmetric about 1.0: 1/1.5 gives 0, 1.0 gives 50 and 1.5 gives 100. For 1.2 it
    // is 0.588 / 0.811 = 72.5 %, just under the half, so 72.
    const struct
    {
        double ratio;
        int percent;
    } cases[] = { { 0, 0 }, { -1, 0 }, { 0.5, 0 }, { 0.8, 22 }, { 1.0, 50 }, { 1.07, 58 },
        { 1.2, 72 }, { 1.5, 100 }, { 2.0, 100 }, { notANumber, 0 }, { inf, 100 }, { -inf, 0 },
        { 1e-300, 0 }, { 1e308, 100 } };
    for (const auto &c : cases)
        EXPECT_EQ(faceSharpnessPercent(c.ratio), c.percent) << c.ratio;
}

TEST(SharpResult, VerdictFollowsSensitivity)
{
    // Verdicts run from 0 (not measured) through 1 (blurred) and 2 (in between) to 3 (sharp).
    // Limits belong to the better verdict: with "normal", 109.9 is 1 and 110 is already 2. An
    // empty setting and an unknown one are judged as "normal".
    const struct
    {
        const char *setting;
        std::optional<double> sharpness;
        std::optional<double> face;
        int verdict;
    } cases[] = {
        { "", std::nullopt, std::nullopt, 0 },
        { "normal", 109.9, std::nullopt, 1 },
        { "normal", 110, std::nullopt, 2 },
        { "normal", 274.9, std::nullopt, 2 },
        { "normal", 275, std::nullopt, 3 },
        { "", 275, std::nullopt, 3 },
        { "otro", 109.9, std::nullopt, 1 },
        { "strict", 179, std::nullopt, 1 },
        { "strict", 449, std::nullopt, 2 },
        { "strict", 450, std::nullopt, 3 },
        { "loose", 59, std::nullopt, 1 },
        { "loose", 149, std::nullopt, 2 },
        { "loose", 150, std::nullopt, 3 },
        { "normal", std::nullopt, 0.99, 1 },
        { "normal", std::nullopt, 1.0, 3 },
        { "strict", std::nullopt, 1.05, 2 },
        { "strict", std::nullopt, 1.07, 3 },
        { "loose", std::nullopt, 0.92, 1 },
        { "loose", std::nullopt, 0.95, 2 },
        { "loose", std::nullopt, 0.97, 3 },
        // The face rules alone, whatever the tile score.
        { "normal", 5000, 0.5, 1 },
        { "normal", 1, 1.2, 3 },
        // Damaged values: not a number and below the range are blurred, infinity sharp.
        { "normal", notANumber, std::nullopt, 1 },
        { "normal", -1, std::nullopt, 1 },
        { "normal", inf, std::nullopt, 3 },
        { "normal", -inf, std::nullopt, 1 },
        { "normal", std::nullopt, notANumber, 1 },
        { "normal", std::nullopt, inf, 3 },
    };
    for (const auto &c : cases) {
        // In the trace -99 marks an absent measurement; no row uses it as a score.
        SCOPED_TRACE(testing::Message()
            << c.setting << " " << c.sharpness.value_or(-99) << " " << c.face.value_or(-99));
        // It needs a name: an unnamed temporary would be destroyed at the semicolon, and the
        // preference would be gone before the verdict is asked for.
        const Sensitivity setting(QString::fromLatin1(c.setting));
        EXPECT_EQ(photoWith(c.sharpness, c.face)->sharpnessVerdict(), c.verdict);
    }
}

TEST(SharpResult, Captions)
{
    // The wording follows the verdict and the number follows the percent scale, so 1.05 under
    // "strict" reads as in between yet still shows its own 56. A face ratio selects the texts
    // about eyes.
    const struct
    {
        const char *setting;
        std::optional<double> sharpness;
        std::optional<double> face;
        const char *caption;
    } cases[] = {
        { "normal", std::nullopt, std::nullopt, nullptr },
        { "normal", std::nullopt, 1.2, "Ojos nítidos · 72" },
        { "strict", std::nullopt, 1.05, "Ojos poco nítidos · 56" },
        { "normal", std::nullopt, 0.8, "Ojos desenfocados · 22" },
        { "normal", 180, std::nullopt, "Poco nítida · 63" },
        { "normal", 1000, std::nullopt, "Nítida · 83" },
        { "normal", 60, std::nullopt, "Desenfocada o movida · 50" },
        { "normal", notANumber, std::nullopt, "Desenfocada o movida · 0" },
        { "normal", inf, std::nullopt, "Nítida · 100" },
        { "normal", std::nullopt, -1, "Ojos desenfocados · 0" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption ? c.caption : "none");
        const Sensitivity setting(QString::fromLatin1(c.setting));
        const std::shared_ptr<Photo> photo = photoWith(c.sharpness, c.face);
        const std::optional<QString> caption = photo->sharpnessCaption();
        // An unmeasured photo has neither caption nor percent; a percent of 0 would claim a
        // measurement.
        if (!c.caption) {
            EXPECT_FALSE(caption);
            EXPECT_FALSE(photo->sharpnessPercent());
            continue;
        }
        ASSERT_TRUE(caption);
        // The expected texts hold accents and a middle dot, which fromLatin1 would split into
        // separate bytes.
        EXPECT_EQ(*caption, QString::fromUtf8(c.caption));
    }
}

TEST(SharpResult, BurstScore)
{
    // A face adds its ratio to 1000, and closed eyes halve the ratio: 1.2 gives 1000.6. A tile
    // score counts a tenth and stops at 999, so it stays below any photo with that lead. An
    // infinite ratio counts as 1,000,000.
    const struct
    {
        std::optional<double> sharpness;
        std::optional<double> face;
        bool closed;
        double score;
    } cases[] = {
        { std::nullopt, 1.2, false, 1001.2 },
        { std::nullopt, 1.2, true, 1000.6 },
        { 12000, std::nullopt, false, 999 },
        { 480, std::nullopt, false, 48 },
        { std::nullopt, std::nullopt, false, 0 },
        // Eyes judged 0 (a ratio of 1/1.5 or less, or none at all) give no lead over a frame
        // measured without a face: the ratio alone.
        { 5, 0.1, false, 0.1 },
        { 5, 0.66, true, 0.66 },
        { 5, 0.67, false, 1000.67 },
        { notANumber, std::nullopt, false, 0 },
        { -1, std::nullopt, false, 0 },
        { inf, std::nullopt, false, 999 },
        { -inf, std::nullopt, false, 0 },
        { std::nullopt, notANumber, false, 0 },
        { std::nullopt, -1, false, 0 },
        { std::nullopt, inf, false, 1001000 },
        { std::nullopt, inf, true, 1000 + 500000 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.score);
        const double score = photoWith(c.sharpness, c.face, c.closed)->burstScore();
        // Burst scores are compared with each other, and a not-a-number would make every ordering
        // comparison false.
        EXPECT_TRUE(std::isfinite(score));
        EXPECT_NEAR(score, c.score, 1e-9);
    }
}

TEST(SharpResult, JsonForm)
{
    // Only "best" written when nothing else is present, and read back the same.
    SharpResult plain;
    plain.best = 412.7;
    EXPECT_EQ(QJsonDocument(plain.toJson()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"best":412.7})"));
    EXPECT_EQ(SharpResult::fromJson(plain.toJson()), plain);

    // Without a face: exactly best and the focus point.
    SharpResult tiles { 80.5, std::nullopt, std::nullopt, std::nullopt, 0.25, 0.75 };
    // QJsonObject returns its keys sorted, so the expected lists are alphabetical, not in field
    // order.
    EXPECT_EQ(tiles.toJson().keys(), (QStringList { "best", "focusX", "focusY" }));
    EXPECT_EQ(SharpResult::fromJson(tiles.toJson()), tiles);

    // eyesClosed is false here and its key must still be written: false means the eyes were
    // judged, an absent key that they were not.
    const SharpResult full { 412.7, 1.13, false, 0.31, 0.62, 0.35 };
    EXPECT_EQ(full.toJson().keys(),
        (QStringList { "best", "eyeOpen", "eyesClosed", "face", "focusX", "focusY" }));
    EXPECT_EQ(SharpResult::fromJson(full.toJson()), full);

    // "best" is required; other keys are optional and unknown ones ignored.
    EXPECT_FALSE(SharpResult::fromJson(QJsonObject { { "face", 1.0 } }));
    // A number held as text is refused, not converted.
    EXPECT_FALSE(SharpResult::fromJson(QJsonObject { { "best", "12" } }));
    const std::optional<SharpResult> extra = SharpResult::fromJson(
        QJsonObject { { "best", 3 }, { "other", 1 }, { "eyesClosed", true } });
    ASSERT_TRUE(extra);
    EXPECT_EQ(
        *extra, (SharpResult { 3, std::nullopt, true, std::nullopt, std::nullopt, std::nullopt }));
    // A result that cannot be written as JSON numbers leaves them out.
    const SharpResult broken { notANumber, inf, std::nullopt, std::nullopt, 0.5, notANumber };
    // "best" is required for reading, so it becomes 0 instead of going missing; the infinite face
    // and the bad focusY are dropped.
    EXPECT_EQ(QJsonDocument(broken.toJson()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"best":0,"focusX":0.5})"));
}
