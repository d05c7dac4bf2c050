/*
 * Checks how an export lowers the encoder's quality until the file fits a limit given in KB. Most
 * tests run ExportRunner::searchWithinLimit on a fake encoder whose size is a plain function of
 * the quality, so the sequence of attempts can be worked out by hand and compared with the
 * recorded one. The last test sends noise through the real writers with encodeWithinLimit: first
 * without a limit to learn the full size, then with a limit derived from it, and an outside tool
 * reads the resulting file.
 */
#include "export/ExportRunner.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QColorSpace>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An encoder whose file size falls with the quality as `sizeAt` says; it records each quality.
struct FakeEncoder
{
    std::function<qint64(double)> sizeAt;
    // Grows by one entry per call, in call order, and is not cleared between searches, so each
    // search needs its own FakeEncoder for the counts and indexes to hold.
    QList<double> qualities;

    // The returned function captures this: the FakeEncoder has to stay alive and in place for as
    // long as the search may call it.
    ExportRunner::Encoder encoder()
    {
        return [this](double quality) -> std::optional<QByteArray> {
            qualities.append(quality);
            // The search is judged by size alone here, so the bytes are mere filler of the
            // requested length.
            return QByteArray(sizeAt(quality), 'x');
        };
    }
};

// Quality is a percentage here but reaches the encoder as a fraction (85 becomes 0.85), and a KB
// is 1024 bytes, so 300 means 307200.
ExportSettings capped(ExportFormat format, qint64 quality, qint64 maxKB)
{
    ExportSettings settings;
    settings.format = format;
    settings.quality = quality;
    settings.limitKB = true;
    settings.maxKB = maxKB;
    return settings;
}

// 480 × 360 of coloured noise, which no writer squeezes much at a high quality.
QImage noise()
{
    QImage image(480, 360, QImage::Format_RGBX8888);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width() * 4; ++x) {
            // A linear congruential generator that wraps modulo 2^32 by unsigned arithmetic. The
            // top byte is taken because the low bits of such a generator repeat after short
            // periods, which a writer could compress.
            seed = seed * 1664525u + 1013904223u;
            // The fourth byte is the unused one of RGBX8888, which Qt expects to be 255.
            row[x] = x % 4 == 3 ? 255 : uchar(seed >> 24);
        }
    }
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

} // namespace

// The search runs between a floor of 0.05 and the quality set. 0.85 is too large, so 0.45 is next,
// the middle of 0.05 and 0.85. When that fits, the search moves up to 0.65; when it does not, down
// to 0.25. The optional callback hears each quality in the order the encoder gets it.
TEST(ExportCapSearch, FirstAttemptsHalveTheQualityInterval)
{
    const ExportSettings settings = capped(ExportFormat::jpeg, 85, 300);
    // 450 KB at 0.85; 0.45 fits.
    FakeEncoder fits { [](double q) { return q > 0.5 ? 450 * 1024 : 200 * 1024; }, {} };
    QList<double> heard;
    ASSERT_TRUE(ExportRunner::searchWithinLimit(
        settings, fits.encoder(), [&](double quality) { heard.append(quality); }));
    ASSERT_GE(fits.qualities.size(), 3);
    EXPECT_DOUBLE_EQ(fits.qualities[0], 0.85);
    EXPECT_DOUBLE_EQ(fits.qualities[1], 0.45);
    EXPECT_DOUBLE_EQ(fits.qualities[2], 0.65);
    EXPECT_EQ(heard, fits.qualities);

    FakeEncoder tooLarge { [](double q) { return q > 0.3 ? 450 * 1024 : 200 * 1024; }, {} };
    ASSERT_TRUE(ExportRunner::searchWithinLimit(settings, tooLarge.encoder()));
    ASSERT_GE(tooLarge.qualities.size(), 3);
    EXPECT_DOUBLE_EQ(tooLarge.qualities[1], 0.45);
    EXPECT_DOUBLE_EQ(tooLarge.qualities[2], 0.25);
}

// The cap is 300/1024 of the size at 1.0, about 0.29297. After 0.85 the halving gives 0.45, 0.25,
// 0.35, 0.30, 0.275, 0.2875 and 0.29375. The last is just too large, so the result must be the one
// remembered from 0.2875, not the latest encoding.
TEST(ExportCapSearch, ReturnsTheBestFittingQuality)
{
    const ExportSettings settings = capped(ExportFormat::webp, 85, 300);
    // Size grows with quality: 1 MB at 1.0; fits below about 0.293.
    FakeEncoder encoder { [](double q) { return qint64(q * 1024 * 1024); }, {} };
    const std::optional<QByteArray> result
        = ExportRunner::searchWithinLimit(settings, encoder.encoder());
    ASSERT_TRUE(result);
    EXPECT_EQ(encoder.qualities.size(), 8); // the first and seven attempts
    EXPECT_LE(result->size(), 300 * 1024);
    // The expected answer is taken from the qualities really tried, so the check asks for the best
    // attempt and not for the unreachable exact optimum.
    double best = 0;
    for (const double quality : std::as_const(encoder.qualities)) {
        if (quality * 1024 * 1024 <= 300 * 1024)
            best = std::max(best, quality);
    }
    EXPECT_EQ(result->size(), qint64(best * 1024 * 1024));
}

// The limit is inclusive: 300 × 1024 is 307200 bytes, and a file of just that size at the first
// quality ends the search.
TEST(ExportCapSearch, ExactlyTheCapFitsWithOneEncoding)
{
    const ExportSettings settings = capped(ExportFormat::jpeg, 90, 300);
    FakeEncoder encoder { [](double) { return qint64(307200); }, {} };
    const std::optional<QByteArray> result
        = ExportRunner::searchWithinLimit(settings, encoder.encoder());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 307200);
    EXPECT_EQ(encoder.qualities, QList<double> { 0.9 });
}

// One KB is out of reach, as even 0.05 gives 5000 + 50 bytes. The nine calls are the first at 1.0,
// seven halvings and a final one at the floor. The result is then still a file, larger than the
// cap, so a caller cannot take a returned value as proof that the limit was met.
TEST(ExportCapSearch, NothingFitsGivesTheLowestQualityAfterNineEncodings)
{
    const ExportSettings settings = capped(ExportFormat::heic, 100, 1);
    FakeEncoder encoder { [](double q) { return qint64(5000 + q * 1000); }, {} };
    const std::optional<QByteArray> result
        = ExportRunner::searchWithinLimit(settings, encoder.encoder());
    ASSERT_TRUE(result);
    ASSERT_EQ(encoder.qualities.size(), 9);
    EXPECT_DOUBLE_EQ(encoder.qualities.first(), 1.0);
    EXPECT_DOUBLE_EQ(encoder.qualities.last(), 0.05);
    EXPECT_EQ(result->size(), 5050);
}

// With a cap of 1 KB and a file of ten million bytes, a search would need many attempts; a single
// call shows that none was started. The oversized result is still returned.
TEST(ExportCapSearch, LosslessFormatsAndNoCapEncodeOnce)
{
    for (const ExportFormat format : { ExportFormat::png, ExportFormat::tiff }) {
        FakeEncoder encoder { [](double) { return qint64(10'000'000); }, {} };
        ASSERT_TRUE(ExportRunner::searchWithinLimit(capped(format, 85, 1), encoder.encoder()));
        EXPECT_EQ(encoder.qualities.size(), 1);
    }
    ExportSettings uncapped = capped(ExportFormat::jpeg, 85, 1);
    // The cap of 1 KB stays set, so limitKB alone must switch the search off.
    uncapped.limitKB = false;
    FakeEncoder encoder { [](double) { return qint64(10'000'000); }, {} };
    ASSERT_TRUE(ExportRunner::searchWithinLimit(uncapped, encoder.encoder()));
    EXPECT_EQ(encoder.qualities.size(), 1);
}

TEST(ExportCapSearch, AFailingEncoderEndsTheSearch)
{
    const ExportSettings settings = capped(ExportFormat::jpeg, 85, 300);
    QList<double> qualities;
    const auto failsAtFirst = [&](double quality) -> std::optional<QByteArray> {
        qualities.append(quality);
        return std::nullopt;
    };
    EXPECT_FALSE(ExportRunner::searchWithinLimit(settings, failsAtFirst));
    EXPECT_EQ(qualities.size(), 1);

    // Fails on the third call: the fitting second result is kept.
    qualities.clear();
    const auto failsLater = [&](double quality) -> std::optional<QByteArray> {
        qualities.append(quality);
        // The call is recorded before this test, so the third one fails: 0.85 gives 400 KB, 0.45
        // gives 100 KB and fits, and 0.65 gives nothing.
        if (qualities.size() == 3)
            return std::nullopt;
        return QByteArray(quality > 0.5 ? 400 * 1024 : 100 * 1024, 'x');
    };
    const std::optional<QByteArray> result = ExportRunner::searchWithinLimit(settings, failsLater);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 100 * 1024);
    EXPECT_EQ(qualities.size(), 3);
}

// The quality reaches the real JPEG, HEIC and WebP writers: a cap of a third of the file at 90
// is met by a lower quality, in a file that identify reads whole. PNG and TIFF ignore the cap.
TEST(ExportCapSearch, TheRealWritersMeetTheCap)
{
    if (!hasTool(QStringLiteral("identify")))
        GTEST_SKIP() << "identify is not installed";
    TempDir dir;
    const QImage image = noise();
    for (const ExportFormat format : ExportFormats::available()) {
        const QString name = QStringLiteral("copy.") + ExportFormats::fileExtension(format);
        SCOPED_TRACE(name.toStdString());
        ExportSettings settings = capped(format, 90, 1);
        // The run without a limit gives the size at quality 90, from which the cap for the second
        // run is worked out.
        settings.limitKB = false;
        const std::optional<QByteArray> whole
            = ExportRunner::encodeWithinLimit(image, settings, {});
        ASSERT_TRUE(whole);
        settings.limitKB = true;
        // Integer division rounds the cap down to whole KB, so it never exceeds a third of the
        // full file. The lossless formats get a cap they cannot meet, to show that it changes
        // nothing.
        settings.maxKB = ExportFormats::isLossy(format) ? whole->size() / 3 / 1024 : 1;
        QList<double> qualities;
        const std::optional<QByteArray> bytes = ExportRunner::encodeWithinLimit(
            image, settings, {}, [&](double quality) { qualities.append(quality); });
        ASSERT_TRUE(bytes);
        if (ExportFormats::isLossy(format)) {
            EXPECT_LE(bytes->size(), settings.maxKB * 1024);
            // The first attempt repeats quality 90, whose file is about three times the cap, so at
            // least one more must follow.
            EXPECT_GT(qualities.size(), 1);
        } else {
            EXPECT_EQ(bytes->size(), whole->size());
            EXPECT_EQ(qualities, QList<double> { 0.9 });
        }
        const QString path = dir.write(name, *bytes);
        const ToolResult identify = runTool(QStringLiteral("identify"),
            { QStringLiteral("-format"), QStringLiteral("%w %h %Q"), path });
        ASSERT_EQ(identify.exitCode, 0) << identify.err.toStdString();
        const QList<QByteArray> facts = identify.out.trimmed().split(' ');
        ASSERT_EQ(facts.size(), 3) << identify.out.toStdString();
        EXPECT_EQ(facts[0], "480");
        EXPECT_EQ(facts[1], "360");
        if (format == ExportFormat::jpeg) {
            EXPECT_LT(facts[2].toInt(), 90);
        }
    }
}
