// kavlo-probe sharpness, eyesharp and overlay on real files.

#include "BurstTestSupport.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace { } // namespace

// Runs the probe twice with --cached on the same two files, then once on a path that does not
// exist. The first run must report cached as false, so it works on copies in a temporary folder.
TEST(SharpnessProbe, MeasuresAndCaches)
{
    const TempDir dir;
    const QString sharp = dir.copy(fixturePath(QStringLiteral("faces/astronaut-1024.jpg")));
    const QString blurred = dir.copy(fixturePath(QStringLiteral("faces/astronaut-blurred.jpg")));
    const QJsonArray first
        = probeObject({ QStringLiteral("sharpness"), QStringLiteral("--cached"), sharp, blurred })
              .value("results")
              .toArray();
    // Results are read by position, in the order the files were given, so the count is settled
    // before anything is indexed.
    ASSERT_EQ(first.size(), 2);
    const QJsonObject sharpResult = first[0].toObject();
    const QJsonObject blurredResult = first[1].toObject();
    EXPECT_EQ(sharpResult.value("file").toString(), sharp);
    EXPECT_EQ(sharpResult.value("key").toString().size(), 24);
    EXPECT_FALSE(sharpResult.value("cached").toBool());
    const double sharpBest = sharpResult.value("result").toObject().value("best").toDouble();
    const double blurredBest = blurredResult.value("result").toObject().value("best").toDouble();
    // Only the ratio is tested, not absolute scores. A missing "best" reads as 0, and 0 > 0 fails,
    // so two absent results cannot pass.
    EXPECT_GT(sharpBest, 4 * blurredBest);
    EXPECT_TRUE(sharpResult.value("result").toObject().contains("focusX"));

    // The second run answers from the cache file with the same results.
    const QJsonArray second
        = probeObject({ QStringLiteral("sharpness"), QStringLiteral("--cached"), sharp, blurred })
              .value("results")
              .toArray();
    ASSERT_EQ(second.size(), 2);
    EXPECT_TRUE(second[0].toObject().value("cached").toBool());
    // The whole result object is compared, numbers included, so the cache has to give back each
    // value exactly.
    EXPECT_EQ(second[0].toObject().value("result"), sharpResult.value("result"));
    EXPECT_EQ(second[1].toObject().value("result"), blurredResult.value("result"));

    // A file that cannot be read has no key and no result.
    const QJsonArray missing
        = probeObject({ QStringLiteral("sharpness"), dir.filePath(QStringLiteral("none.jpg")) })
              .value("results")
              .toArray();
    ASSERT_EQ(missing.size(), 1);
    // isNull() is false for a key that is absent, so the probe has to write an explicit JSON null
    // here.
    EXPECT_TRUE(missing[0].toObject().value("key").isNull());
    EXPECT_TRUE(missing[0].toObject().value("result").isNull());
}

TEST(SharpnessProbe, EyeSharpness)
{
    const TempDir dir;
    const QImage image = BurstTest::greyNoise(400, 400, 5);
    const QString sharp = dir.filePath(QStringLiteral("sharp.png"));
    const QString soft = dir.filePath(QStringLiteral("soft.png"));
    ASSERT_TRUE(image.save(sharp));
    // Shrinking to a quarter and enlarging again removes fine detail but keeps the 400 x 400 size,
    // so the same eye points fit both pictures.
    ASSERT_TRUE(image.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(soft));
    // Six outline points of an eye 60 pixels wide and 20 high, centred on 200,200: a corner, two
    // above, the other corner, two below.
    const QString points = QStringLiteral("170,200 190,190 210,190 230,200 210,210 190,210");
    auto value = [&](const QString &file, const QString &eye) {
        return probeObject({ QStringLiteral("eyesharp"), file, QStringLiteral("--points"), eye,
                               QStringLiteral("--face-width"), QStringLiteral("300") })
            .value("value");
    };
    const QJsonValue sharpValue = value(sharp, points);
    const QJsonValue softValue = value(soft, points);
    ASSERT_TRUE(sharpValue.isDouble());
    ASSERT_TRUE(softValue.isDouble());
    EXPECT_GT(sharpValue.toDouble(), softValue.toDouble());
    // Three points instead of six give a null value, not a number.
    EXPECT_TRUE(value(sharp, QStringLiteral("170,200 190,190 210,190")).isNull());
}

TEST(SharpnessProbe, Overlay)
{
    const TempDir dir;
    QImage white(300, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString file = dir.filePath(QStringLiteral("white.png"));
    ASSERT_TRUE(white.save(file));
    const QString out = dir.filePath(QStringLiteral("overlay.png"));
    const QJsonObject made = probeObject({ QStringLiteral("overlay"), file,
        QStringLiteral("--clipping"), QStringLiteral("--peaking"), QStringLiteral("-o"), out });
    EXPECT_EQ(made.value("width").toInt(), 300);
    EXPECT_EQ(made.value("height").toInt(), 200);
    const QImage overlay = QImage(out).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(overlay.size(), QSize(300, 200));
    // Row 100, column 150 at four bytes a pixel: the middle of the picture.
    const uchar *pixel = overlay.constScanLine(100) + 4 * 150;
    // Bytes in the order red, green, blue, alpha. Red equals alpha (0xd7), which in premultiplied
    // form means full red at about 84% opacity.
    EXPECT_EQ(
        QByteArray(reinterpret_cast<const char *>(pixel), 4), QByteArray("\xd7\x21\x21\xd7", 4));

    // With neither --clipping nor --peaking the answer holds a null "overlay", even though an
    // output path is given.
    const QJsonObject none
        = probeObject({ QStringLiteral("overlay"), file, QStringLiteral("-o"), out });
    EXPECT_TRUE(none.contains("overlay"));
    EXPECT_TRUE(none.value("overlay").isNull());
}
