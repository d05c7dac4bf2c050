// The focus probe on real JPEG files: sub-second capture times group and order the frames, the
// pass measures every still, the burst commands and the report run on the results, and the
// cache file holds one entry per still image.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A small camera JPEG taken at `time` on 2024-05-01 with the sub-seconds `subseconds`.
bool writeFrame(const QString &path, const QString &time, const QString &subseconds)
{
    // `time` holds the hour, minutes and seconds, and the sub-seconds go into a tag of their own,
    // as hundredths here: "10:00:05" with "70" is 5.70 s.
    FixtureMaker::JpegOptions options;
    options.size = QSize(320, 240);
    options.tags = {
        { QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("2024:05:01 ") + time },
        { QStringLiteral("Exif.Photo.SubSecTimeOriginal"), subseconds },
        { QStringLiteral("Exif.Image.Make"), QStringLiteral("Canon") },
        { QStringLiteral("Exif.Image.Model"), QStringLiteral("EOS R5") },
    };
    return FixtureMaker::writeJpeg(path, options);
}

// Photos of the same name would replace one another, so the size of the result counts distinct
// names. A record without "photos" gives an empty hash.
QHash<QString, QJsonObject> photosByName(const QJsonObject &record)
{
    QHash<QString, QJsonObject> photos;
    for (const QJsonValue &value : record.value(QStringLiteral("photos")).toArray())
        photos.insert(value.toObject().value(QStringLiteral("name")).toString(), value.toObject());
    return photos;
}

// A value that is not an array gives an empty list, so a missing key fails the comparisons below
// instead of stopping the test.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

} // namespace

// Runs the probe once on six files and checks its record from the grouping through to the cache
// file.
TEST(FocusProbe, SubSecondTimesBurstsCommandsAndTheCache)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("fotos"));
    // The return type is spelled out because, where Qt's string builder is switched on, the sum
    // would otherwise be an expression that refers to temporaries already gone.
    const auto file = [&folder](const char *name) -> QString {
        return folder + QLatin1Char('/') + QLatin1String(name);
    };
    // a, b and c are a second apart by their whole seconds, but 1.5 s and 0.5 s by their
    // sub-seconds: no burst of three. IMG_10 comes before IMG_2 only by its sub-seconds.
    ASSERT_TRUE(writeFrame(file("a.jpg"), QStringLiteral("10:00:00"), QStringLiteral("00")));
    ASSERT_TRUE(writeFrame(file("b.jpg"), QStringLiteral("10:00:01"), QStringLiteral("50")));
    ASSERT_TRUE(writeFrame(file("c.jpg"), QStringLiteral("10:00:02"), QStringLiteral("00")));
    // The three IMG frames are taken at 5.70, 5.20 and 6.00 s, so their order is IMG_10, IMG_2,
    // IMG_3 with gaps of 0.5 and 0.3 s. The files are written in another order.
    ASSERT_TRUE(writeFrame(file("IMG_2.jpg"), QStringLiteral("10:00:05"), QStringLiteral("70")));
    ASSERT_TRUE(writeFrame(file("IMG_10.jpg"), QStringLiteral("10:00:05"), QStringLiteral("20")));
    ASSERT_TRUE(writeFrame(file("IMG_3.jpg"), QStringLiteral("10:00:06"), QStringLiteral("00")));

    // The burst commands name IMG_3 and IMG_2, neither the first frame, so the burst must be found
    // from any frame of it. The report comes last, after the label is set.
    const ToolResult result = runProbe({ QStringLiteral("focus"), folder, QStringLiteral("--disk"),
        QStringLiteral("ssd"), QStringLiteral("--then"), QStringLiteral("selectBurst:IMG_3.jpg"),
        QStringLiteral("--then"), QStringLiteral("compareBurst:IMG_2.jpg"),
        QStringLiteral("--then"), QStringLiteral("colorBurstBests:3"), QStringLiteral("--then"),
        QStringLiteral("report") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject record = QJsonDocument::fromJson(result.out).object();
    SCOPED_TRACE(result.out.toStdString());

    // b and c are only 0.5 s apart, as close as IMG_10 and IMG_2, but two frames do not make a
    // burst.
    EXPECT_EQ(record.value(QStringLiteral("burstTotal")).toInt(), 1);
    const QHash<QString, QJsonObject> photos = photosByName(record);
    ASSERT_EQ(photos.size(), 6);
    // The key must be there and hold null: for a missing key QJsonValue is undefined, and isNull()
    // is then false.
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg" })
        EXPECT_TRUE(photos.value(QLatin1String(name)).value(QStringLiteral("burstID")).isNull())
            << name;
    // Exactly one of the three must be the best; which one is left open, since the frames are
    // written with the same options apart from their times.
    int bests = 0;
    for (const auto &[name, index] :
        { std::pair("IMG_10.jpg", 1), std::pair("IMG_2.jpg", 2), std::pair("IMG_3.jpg", 3) }) {
        const QJsonObject photo = photos.value(QLatin1String(name));
        EXPECT_EQ(photo.value(QStringLiteral("burstID")).toInt(), 1) << name;
        EXPECT_EQ(photo.value(QStringLiteral("burstIndex")).toInt(), index) << name;
        EXPECT_EQ(photo.value(QStringLiteral("burstCount")).toInt(), 3) << name;
        bests += photo.value(QStringLiteral("best")).toBool() ? 1 : 0;
    }
    EXPECT_EQ(bests, 1);
    for (const QJsonObject &photo : photos) {
        EXPECT_TRUE(photo.value(QStringLiteral("sharpness")).isDouble());
        EXPECT_GE(photo.value(QStringLiteral("verdict")).toInt(), 1);
        EXPECT_TRUE(photo.value(QStringLiteral("caption")).isString());
    }

    QStringList selection = strings(record.value(QStringLiteral("selection")));
    // The selection has no order to rely on. The comparison below is not sorted, because there the
    // shooting order is part of what is checked.
    selection.sort();
    EXPECT_EQ(selection, (QStringList { "IMG_10.jpg", "IMG_2.jpg", "IMG_3.jpg" }));
    EXPECT_EQ(strings(record.value(QStringLiteral("compare"))),
        (QStringList { "IMG_10.jpg", "IMG_2.jpg", "IMG_3.jpg" }));
    const QStringList toasts = strings(record.value(QStringLiteral("toasts")));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Ráfaga de 3 imágenes seleccionada")));
    EXPECT_TRUE(toasts.contains(QStringLiteral("1 imagen (la mejor de cada ráfaga) en Verde")));
    EXPECT_TRUE(
        toasts.contains(QStringLiteral("Informe de enfoque copiado: pégalo en la conversación")));

    const QStringList lines
        = record.value(QStringLiteral("report")).toString().split(QLatin1Char('\n'));
    // A heading, a blank line and at least two lines for each of the six photos make 14; a detail
    // may take more than one line.
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines.at(0), QStringLiteral("Informe de enfoque de Kavlo · 6 imágenes"));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("a.jpg · "))) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("   "))) << lines.at(3).toStdString();

    // One cache entry per still image, in the probe's caches folder under this test's home.
    QStringList caches;
    // Searches all of the home folder, so that a second cache written elsewhere under it is found
    // too.
    QDirIterator found(QDir::homePath(), { QStringLiteral("nitidez-v10.json") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        // Leaves out the folders of Qt's test mode, where a cache can come from something other
        // than the probe.
        if (!path.contains(QLatin1String("/.qttest/")))
            caches.append(path);
    }
    ASSERT_EQ(caches.size(), 1) << caches.join(QLatin1Char(' ')).toStdString();
    QFile cache(caches.first());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    // The file is one JSON object, and six keys mean that each still was stored once and none
    // under two keys.
    EXPECT_EQ(QJsonDocument::fromJson(cache.readAll()).object().size(), 6);
}
