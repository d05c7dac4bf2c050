// The real application on an X server with a loopback tile server: the map command opens the
// sheet over the server's tiles, asked with Kavlo's User-Agent; the remembered region centres on
// the folder's located photo and a drag rewrites it; with the server stopped, a new session
// paints the same tiles from the disk cache.

#include "support/AppSession.h"

#include "platform/maps/TileLoader.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The [lat, lon, latSpan, lonSpan] a session printed.
QJsonArray region(const QString &printed)
{
    return QJsonDocument::fromJson(printed.toUtf8()).array();
}

} // namespace

TEST(MapSession, TheMapPaintsTheServersTilesFollowsADragAndKeepsItsTilesOffline)
{
    if (!AppSession::screenToolsPresent() || !hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick, python3 or exiftool is not installed";
    constexpr double kLat = 43.3623;
    constexpr double kLon = -8.4115;
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    for (const char *name : { "IMG_1.jpg", "IMG_2.jpg" }) {
        QImage photo(600, 400, QImage::Format_RGB32);
        photo.fill(QColor(90, 90, 90));
        ASSERT_TRUE(photo.save(dir + QLatin1Char('/') + QLatin1String(name), "JPEG", 90));
    }
    // One photo located, the other not.
    const ToolResult located = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-overwrite_original"), QStringLiteral("-GPSLatitude=%1").arg(kLat),
            QStringLiteral("-GPSLatitudeRef=N"), QStringLiteral("-GPSLongitude=%1").arg(-kLon),
            QStringLiteral("-GPSLongitudeRef=W"), dir + QStringLiteral("/IMG_1.jpg") });
    ASSERT_EQ(located.exitCode, 0) << located.err.toStdString();

    const ToolResult session = app.run(QStringLiteral("app/map-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            QString::number(kLat, 'f', 4), QString::number(kLon, 'f', 4) });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    // The tile colours are nowhere before the map opens, and are there once it has.
    EXPECT_EQ(seen.value(QStringLiteral("before")), QString());
    EXPECT_EQ(seen.value(QStringLiteral("sheet")), QStringLiteral("up"));
    EXPECT_FALSE(seen.value(QStringLiteral("tiles")).isEmpty());
    EXPECT_EQ(seen.value(QStringLiteral("agents")), TileLoader::userAgent());

    const QJsonArray first = region(seen.value(QStringLiteral("region")));
    ASSERT_EQ(first.size(), 4);
    EXPECT_NEAR(first[0].toDouble(), kLat, 1e-4);
    EXPECT_NEAR(first[1].toDouble(), kLon, 1e-4);
    // Dragged right and down: the map shows what lies west and north.
    const QJsonArray dragged = region(seen.value(QStringLiteral("dragged")));
    ASSERT_EQ(dragged.size(), 4);
    EXPECT_LT(dragged[1].toDouble(), first[1].toDouble() - first[3].toDouble() * 0.05);
    EXPECT_GT(dragged[0].toDouble(), first[0].toDouble() + first[2].toDouble() * 0.02);
    EXPECT_NEAR(
        dragged[3].toDouble(), first[3].toDouble(), first[3].toDouble() * 1e-6); // same zoom

    // The second session, with no server: the same tiles, from disk.
    EXPECT_FALSE(seen.value(QStringLiteral("cached")).isEmpty());
    EXPECT_EQ(seen.value(QStringLiteral("cached")).section(QLatin1Char(':'), 0, 0),
        seen.value(QStringLiteral("tiles")).section(QLatin1Char(':'), 0, 0));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
