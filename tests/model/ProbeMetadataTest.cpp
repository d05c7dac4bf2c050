/*
 * Runs the probe's meta and facets commands on pictures in a temporary folder and checks the JSON
 * they print. The expected values come from three sides: the library's own reader called in this
 * process, exiftool's reading of the same file, and fixed texts and numbers. The tags are written
 * first, so each expectation can be traced back to one of them.
 */
#include "model/Facet.h"
#include "model/PhotoMetaReader.h"

#include "MetaTestSupport.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace { } // namespace

TEST(ProbeMetadata, MetaPrintsTheStoredFormOfAPhotosSummary)
{
    TempDir dir;
    const QString raw = dir.copy(fixturePath("exiftool/CanonRaw.cr2"), "IMG_1.CR2");
    const QString jpeg = dir.filePath("IMG_1.JPG");
    ASSERT_TRUE(MetaTest::writeTaggedJpeg(jpeg,
        { "-DateTimeOriginal=2021:07:14 18:30:05", "-SubSecTimeOriginal=5",
            "-OffsetTimeOriginal=-03:00", "-FNumber=4", "-Keywords=uno, dos" }));

    // The RAW file is named as primary, which matches the order { raw, jpeg } given to the reader
    // below.
    const QJsonObject pair = probeObject({ "meta", jpeg, "--primary", raw });
    EXPECT_EQ(pair, *readPhotoItem({ raw, jpeg }).toJson());
    // The JPEG has no camera: model and make come from the RAW file, as exiftool reads them.
    const QJsonObject peer = MetaTest::exiftoolRead(raw, { "EXIF:Make", "EXIF:Model" });
    EXPECT_EQ(pair.value("model").toString(), peer.value("Model").toString());
    EXPECT_EQ(pair.value("make").toString(), peer.value("Make").toString());
    EXPECT_EQ(pair.value("aperture").toDouble(), 4.0);
    // -03:00 is three hours behind UTC: -3 × 3600 = -10800 seconds.
    EXPECT_EQ(pair.value("utcOffset").toInt(), -10800);
    EXPECT_EQ(pair.value("keywords").toArray(), QJsonArray({ "uno", "dos" }));
    // The expected date takes the clock reading as local time and does not apply the -03:00
    // offset, which is reported apart. A SubSecTimeOriginal of 5 is the fraction .5, hence 500 ms.
    const QDateTime shot = QDateTime(QDate(2021, 7, 14), QTime(18, 30, 5, 500), Qt::LocalTime);
    EXPECT_DOUBLE_EQ(pair.value("date").toDouble(), PhotoMeta::secondsSinceReferenceDate(shot));

    // Alone, the JPEG has no camera.
    const QJsonObject single = probeObject({ "meta", jpeg });
    EXPECT_FALSE(single.contains("model"));
    // A missing file still prints a summary, the empty one, with orientation 1.
    EXPECT_EQ(probeObject({ "meta", dir.filePath("missing.jpg") }),
        QJsonObject({ { "width", 0 }, { "height", 0 }, { "orientation", 1 },
            { "persons", QJsonArray() }, { "keywords", QJsonArray() } }));
}

TEST(ProbeMetadata, FacetsPrintsEveryFacetOfOnePhoto)
{
    TempDir dir;
    const QString jpeg = dir.filePath("IMG_1.jpeg");
    ASSERT_TRUE(MetaTest::writeTaggedJpeg(jpeg,
        { "-FNumber=2.8", "-ExposureTime=0.004", "-ExposureCompensation=-0.33", "-Orientation#=6",
            "-Keywords=boda", "-Keywords=Lugo" },
        QSize(300, 200)));
    const QJsonObject facets = probeObject({ "facets", jpeg });
    // The count is written out, so adding or dropping a facet means changing it here too.
    EXPECT_EQ(facets.size(), 32);
    for (const Facet facet : Facets::allCases())
        EXPECT_FALSE(facets.value(Facets::rawValue(facet)).toArray().isEmpty());
    // Takes the first value of a facet. QJsonArray::first needs a non-empty array, which the loop
    // above checks for each facet.
    const auto first = [&facets](const char *facet) {
        return facets.value(QLatin1String(facet)).toArray().first().toObject();
    };
    EXPECT_EQ(first("type"), QJsonObject({ { "label", "JPG" }, { "order", 1 } }));
    EXPECT_EQ(first("aperture"), QJsonObject({ { "label", "f/2.8" }, { "order", 2.8 } }));
    EXPECT_EQ(first("shutter").value("label").toString(), QStringLiteral("1/250"));
    EXPECT_EQ(first("bias").value("label").toString(), QStringLiteral("−0,33 EV"));
    // Orientation 6 is a quarter turn, so the stored 300 × 200 counts as 200 × 300: vertical, with
    // ratio 2:3.
    EXPECT_EQ(first("orientation"), QJsonObject({ { "label", "Vertical" }, { "order", 1 } }));
    EXPECT_EQ(first("ratio").value("label").toString(), QStringLiteral("2:3"));
    EXPECT_EQ(first("megapixels").value("label").toString(), QStringLiteral("0,1 MP"));
    EXPECT_EQ(facets.value("keywords").toArray().size(), 2);
    // A facet without data still has one entry, with a label saying so.
    EXPECT_EQ(first("lens").value("label").toString(), QStringLiteral("(sin dato)"));
    EXPECT_EQ(first("gps"), QJsonObject({ { "label", "Sin GPS" }, { "order", 1 } }));
}
