// kavlo-probe mapdrop: the strip's payload dropped on the map writes positions a real reader sees.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Every run in a test needs the same environment, because each is a new process and shares
// settings with the others only through the directories named there.
QJsonObject mapDrop(const QStringList &arguments, const QStringList &environment)
{
    const ToolResult result = runProbe(QStringList { "mapdrop" } + arguments, environment);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).object();
}

TEST(ProbeMapDrop, DraggingASelectedPhotoPlacesTheSelectionAndUndoes)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    TempDir dir;
    const QString folder = dir.mkdir("fotos");
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg" })
        ASSERT_TRUE(FixtureMaker::writeJpeg(folder + u'/' + QString::fromLatin1(name), {}));
    // The latitudes of a.jpg, b.jpg and c.jpg as exiftool reads them ("-" for none).
    const auto latitudes = [&] {
        QStringList values;
        for (const char *name : { "/a.jpg", "/b.jpg", "/c.jpg" }) {
            // A new exiftool run for each file reads what is on disk at that moment, so calling
            // this after a drop shows what the drop wrote. The dash keeps a photo without a
            // position visible in the joined text.
            const QString value = QString::fromUtf8(
                runTool("exiftool",
                    { "-n", "-s3", "-XMP-exif:GPSLatitude", folder + QString::fromLatin1(name) })
                    .out)
                                      .trimmed();
            values.append(value.isEmpty() ? QStringLiteral("-") : value);
        }
        return values.join(u' ');
    };
    // Settings of the probe's own environment: no place names asked.
    const QStringList environment = { "XDG_CONFIG_HOME=" + dir.mkdir("config"),
        "XDG_CACHE_HOME=" + dir.mkdir("cache"), "XDG_DATA_HOME=" + dir.mkdir("data") };
    // This has to come before the first drop, which is a later process and finds the setting in
    // the config directory.
    ASSERT_EQ(runProbe({ "prefs", "set", "geo.fillPlace", "false" }, environment).exitCode, 0);

    // c.jpg is dragged while a.jpg and b.jpg are selected: the drag carries c.jpg alone and the
    // selection stays where it was.
    const QJsonObject one
        = mapDrop({ folder, "--drag", "c.jpg", "--select", "a.jpg,b.jpg", "--at", "42.5,-8.25" },
            environment);
    EXPECT_TRUE(one.value("taken").toBool());
    const QString payload = one.value("payload").toString();
    ASSERT_TRUE(payload.startsWith("kavlo-geo:"));
    // 10 is the length of "kavlo-geo:" and 36 that of one UUID without braces.
    EXPECT_EQ(payload.size(), 10 + 36); // only the dragged photo: it is not selected
    EXPECT_EQ(payload.mid(10), payload.mid(10).toUpper());
    EXPECT_FALSE(QUuid::fromString(payload.mid(10)).isNull());
    EXPECT_EQ(one.value("notice").toString(), "1 imagen situada");
    EXPECT_EQ(latitudes(), "- - 42.5");

    // Here the dragged photo belongs to the selection, so both selected photos travel: two ids,
    // hence one comma in the payload.
    const QJsonObject two = mapDrop(
        { folder, "--drag", "a.jpg", "--select", "a.jpg,b.jpg", "--at", "40.25,-3.5", "--undo" },
        environment);
    EXPECT_TRUE(two.value("taken").toBool());
    EXPECT_EQ(two.value("payload").toString().count(u','), 1);
    EXPECT_EQ(two.value("notice").toString(), "2 imágenes situadas");
    EXPECT_EQ(two.value("undoNotice").toString(), "Deshecho: 2 imágenes como estaban");
    // The undo takes a.jpg and b.jpg back to having no position, while c.jpg keeps the one from
    // the earlier drop.
    EXPECT_EQ(latitudes(), "- - 42.5");

    // Without the undo the selection keeps its new place.
    mapDrop({ folder, "--drag", "b.jpg", "--select", "a.jpg,b.jpg", "--at", "40.25,-3.5" },
        environment);
    EXPECT_EQ(latitudes(), "40.25 40.25 42.5");
}

} // namespace
