/*
 * Runs the probe program as a separate process and checks the JSON it prints, one subcommand after
 * another: thumbnail, cache prune, preview, rawscan, diskkind and histogram. The runs share one
 * private cache directory, so their order matters: the second thumbnail must find what the first
 * one stored, and the prune must still count it. The last run asks for a file that does not exist
 * and looks at the exit code instead of the JSON.
 */
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace { } // namespace

TEST(ImagingProbe, ThumbnailsPreviewsScansAndTheCache)
{
    TempDir cache;
    TempDir out;
    // Points the cache at the empty temporary directory; with the user's own cache the first run
    // could already be a hit and "cached" would not be false.
    const QStringList environment { QStringLiteral("XDG_CACHE_HOME=") + cache.path() };
    const QString cr2 = fixturePath(QStringLiteral("raw-with-preview/preview1600.cr2"));
    const QString png = out.filePath(QStringLiteral("t.png"));

    const QJsonObject first = probeObject(
        { QStringLiteral("thumbnail"), cr2, QStringLiteral("--raw"), QStringLiteral("-o"), png },
        environment);
    EXPECT_EQ(first.value(QStringLiteral("label")).toString(), QStringLiteral("JPEG del RAW"));
    EXPECT_EQ(first.value(QStringLiteral("cached")).toBool(), false);
    EXPECT_EQ(first.value(QStringLiteral("width")).toInt(), 420);
    EXPECT_FALSE(QImage(png).isNull());
    // Same arguments as before, so what changed is the cache: the label now names the disk cache
    // instead of the way the thumbnail was made.
    const QJsonObject second = probeObject(
        { QStringLiteral("thumbnail"), cr2, QStringLiteral("--raw"), QStringLiteral("-o"), png },
        environment);
    EXPECT_EQ(second.value(QStringLiteral("cached")).toBool(), true);
    EXPECT_EQ(second.value(QStringLiteral("label")).toString(), QStringLiteral("caché en disco"));

    const QJsonObject sizes = probeObject(
        { QStringLiteral("cache"), QStringLiteral("prune"), QStringLiteral("90") }, environment);
    EXPECT_GT(sizes.value(QStringLiteral("thumbs")).toInteger(), 0);
    EXPECT_TRUE(sizes.value(QStringLiteral("thumbsDir"))
                    .toString()
                    .startsWith(cache.path() + QStringLiteral("/kavlo/")));

    const QJsonObject preview
        = probeObject({ QStringLiteral("preview"), cr2, QStringLiteral("--raw"),
                          QStringLiteral("--target"), QStringLiteral("2560") },
            environment);
    // The target of 2560 is larger than the embedded 1600-pixel image, which comes back at its own
    // width and is not enlarged.
    EXPECT_EQ(preview.value(QStringLiteral("width")).toInt(), 1600);

    const QJsonObject scan = probeObject({ QStringLiteral("rawscan"), cr2 }, environment);
    ASSERT_FALSE(scan.value(QStringLiteral("candidates")).toArray().isEmpty());
    EXPECT_EQ(scan.value(QStringLiteral("candidates"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QStringLiteral("width"))
                  .toInt(),
        1600);

    // The answer depends on the machine that runs the test, so any of the four words will do.
    const QJsonObject kind = probeObject({ QStringLiteral("diskkind"), out.path() }, environment);
    EXPECT_TRUE(QStringList({ QStringLiteral("SSD"), QStringLiteral("disco de plato"),
                                QStringLiteral("red"), QStringLiteral("desconocido") })
                    .contains(kind.value(QStringLiteral("kind")).toString()));

    const QJsonObject histogram = probeObject(
        { QStringLiteral("histogram"), fixturePath(QStringLiteral("exiftool/Canon.jpg")) },
        environment);
    EXPECT_EQ(histogram.value(QStringLiteral("lum")).toArray().size(), 256);

    // Needs runProbe, since the exit code is what matters here.
    EXPECT_NE(runProbe({ QStringLiteral("preview"), out.filePath(QStringLiteral("missing.jpg")) },
                  environment)
                  .exitCode,
        0);
}
