// The map's projection and its tiles, against a tile server on loopback.

#include "geo/TileServer.h"
#include "platform/maps/MapProjection.h"
#include "platform/maps/TileDiskCache.h"
#include "platform/maps/TileLoader.h"
#include "support/TempDir.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the map's projection arithmetic on its own, then the tile loader and its disk cache
// against a local server. The projection tests go from coordinates to world pixels and back, then
// through cameras that fit, zoom, pan and list the tiles covering a view. The loader tests hand
// over a list of wanted keys, run the event loop until nothing is pending, and compare the tiles
// that arrived with the server's request log. Loaders within one test share a cache directory, so
// a later loader stands for a new session over the tiles an earlier one stored.
constexpr QSizeF kView(800, 600);

TEST(MapProjection, WorldPixelsRoundTrip)
{
    // The world is a square of 256 × 2^zoom pixels with its origin at the north-west corner: 256
    // wide at zoom 0, so its centre is 128, and 512 at zoom 1, where the equator lies at y = 256.
    EXPECT_EQ(MapProjection::project(0, 0, 0), QPointF(128, 128));
    EXPECT_EQ(MapProjection::project(0, -180, 1), QPointF(0, 256));
    struct Case
    {
        double lat, lon, zoom;
    };
    for (const Case c : { Case { 40.4168, -3.7038, 12 }, Case { -33.86, 151.2, 5.5 },
             Case { 85, 179.9, 19 }, Case { -85, -179.9, 1 } }) {
        const auto back
            = MapProjection::unproject(MapProjection::project(c.lat, c.lon, c.zoom), c.zoom);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->first, c.lat, 1e-9);
        EXPECT_NEAR(back->second, c.lon, 1e-9);
    }
}

TEST(MapProjection, PointsBeyondTheProjectedWorldHaveNoCoordinate)
{
    // Zoom 1 over a view taller than the world (512 px): the bands above and below are empty.
    const MapProjection camera { 0, 0, 1 };
    // The 512 px world is centred in 800 px of height, so it spans y = 144 to 656; 10 and 790 fall
    // outside it.
    const QSizeF tall(600, 800);
    EXPECT_FALSE(camera.toCoordinate({ 300, 10 }, tall).has_value());
    EXPECT_FALSE(camera.toCoordinate({ 300, 790 }, tall).has_value());
    // This is y = 144.1, a tenth of a pixel inside the northern edge, so the latitude must be just
    // short of the projection's limit.
    const auto top = camera.toCoordinate({ 300, 400 - 255.9 }, tall);
    ASSERT_TRUE(top.has_value());
    EXPECT_GT(top->first, 85.0);
    EXPECT_LE(top->first, MapProjection::kMaxLatitude);
    const auto centre = camera.toCoordinate({ 300, 400 }, tall);
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->first, 0, 1e-9);
    EXPECT_NEAR(centre->second, 0, 1e-9);
}

TEST(MapProjection, FittingShowsTheWholeRegion)
{
    const GeoRegion regions[] = { { 40.2, -3.7, 11, 14 }, { 43.0, -8.5, 0.004, 0.004 },
        { 0, 0, 120, 300 }, { -33.9, 151.2, 0.5, 2.0 } };
    for (const GeoRegion &wanted : regions) {
        const MapProjection camera = MapProjection::fitting(wanted, kView);
        const GeoRegion shown = camera.region(kView);
        EXPECT_NEAR(shown.centerLat, wanted.centerLat, 1e-9);
        EXPECT_NEAR(shown.centerLon, wanted.centerLon, 1e-9);
        // One zoom serves both axes, so the region shown may exceed the wanted one on either; the
        // factor 0.999 only absorbs rounding.
        EXPECT_GE(shown.latSpan, wanted.latSpan * 0.999);
        EXPECT_GE(shown.lonSpan, wanted.lonSpan * 0.999);
        // Tight on one side unless the zoom is at a bound.
        if (camera.zoom > MapProjection::kMinZoom && camera.zoom < MapProjection::kMaxZoom) {
            EXPECT_TRUE(std::abs(shown.latSpan - wanted.latSpan) < wanted.latSpan * 0.01
                || std::abs(shown.lonSpan - wanted.lonSpan) < wanted.lonSpan * 0.01);
        }
    }
}

TEST(MapProjection, ZoomKeepsTheAnchorAndPanFollowsThePointer)
{
    const MapProjection camera { 40.4, -3.7, 10 };
    const QPointF anchor(620, 150);
    const auto before = camera.toCoordinate(anchor, kView);
    const MapProjection zoomed = camera.zoomed(1.5, anchor, kView);
    EXPECT_DOUBLE_EQ(zoomed.zoom, 11.5);
    const auto after = zoomed.toCoordinate(anchor, kView);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->first, before->first, 1e-7);
    EXPECT_NEAR(after->second, before->second, 1e-7);

    const MapProjection panned = camera.panned({ 100, -40 }, kView);
    // The coordinate that was under the anchor (620, 150) must land at (720, 110): the map moves
    // with the pointer, not against it.
    const QPointF moved = panned.toView(before->first, before->second, kView);
    EXPECT_NEAR(moved.x(), anchor.x() + 100, 1e-6);
    EXPECT_NEAR(moved.y(), anchor.y() - 40, 1e-6);
    // 10 + 40 would be zoom 50, so the result is held at the maximum.
    EXPECT_DOUBLE_EQ(camera.zoomed(40, anchor, kView).zoom, MapProjection::kMaxZoom);
}

TEST(MapProjection, VisibleTilesCoverTheViewOnce)
{
    const MapProjection camera { 40.4, -3.7, 12.3 };
    const auto tiles = camera.visibleTiles(kView);
    ASSERT_FALSE(tiles.isEmpty());
    QRectF covered;
    for (const PlacedTile &tile : tiles) {
        EXPECT_EQ(tile.key.z, 12);
        // Zoom 12.3 uses the tiles of level 12, enlarged by 2^0.3, to about 315 px a side.
        EXPECT_NEAR(tile.rect.width(), 256 * std::exp2(0.3), 1e-9);
        covered |= tile.rect;
    }
    EXPECT_TRUE(covered.contains(QRectF(QPointF(0, 0), kView)));
    // The tile under the centre holds the centre's coordinate (slippy-map numbering).
    const QPointF world = MapProjection::project(40.4, -3.7, 12);
    // Tiles are numbered at the whole level, hence the projection at 12 and not 12.3. Dividing by
    // 256 and truncating gives the column: 176.3 / 360 × 4096 is about 2005.9, so column 2005.
    const TileKey centreKey { 12, int(world.x() / 256), int(world.y() / 256) };
    const auto hit = std::find_if(tiles.begin(), tiles.end(),
        [&](const PlacedTile &tile) { return tile.rect.contains(QPointF(400, 300)); });
    ASSERT_NE(hit, tiles.end());
    EXPECT_EQ(hit->key, centreKey);
    // Beyond the date line the columns wrap.
    const auto wrapped = MapProjection { 0, 179.99, 2 }.visibleTiles(kView);
    // Level 2 has four columns in 1024 px. The centre is almost at x = 1024 and the view reaches
    // 400 px further east, so columns 4 and 5 must come back as 0 and 1.
    for (const PlacedTile &tile : wrapped) {
        EXPECT_GE(tile.key.x, 0);
        EXPECT_LT(tile.key.x, 4);
    }
}

class MapTiles : public ::testing::Test
{
protected:
    QString cacheDir() const { return m_dir.filePath(QStringLiteral("tiles")); }

    // Asks for the tiles and waits for every one of them to arrive or be given up.
    QList<TileKey> load(TileLoader &loader, const QList<TileKey> &keys)
    {
        // The spy has to be listening before the keys are set, or an early arrival would be
        // missed.
        QSignalSpy arrived(&loader, &TileLoader::tileArrived);
        loader.setWanted(keys);
        // A failed tile also leaves the pending count, so this ends even when some keys never
        // arrive. It is an EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return loader.pendingCount() == 0; }, 20000));
        QList<TileKey> got;
        for (const auto &signal : arrived)
            got.append(signal.at(0).value<TileKey>());
        return got;
    }

    // Declared before the server, whose log path is built from it; members are destroyed in
    // reverse, so the directory outlives the server.
    TempDir m_dir;
    TileServer m_server { m_dir.filePath(QStringLiteral("peticiones.jsonl")) };
};

TEST_F(MapTiles, TilesComeFromTheServerWithTheUserAgent)
{
    ASSERT_TRUE(m_server.isRunning());
    TileLoader loader(cacheDir());
    loader.setUrlTemplate(m_server.urlTemplate());
    const QList<TileKey> keys = { { 3, 2, 1 }, { 3, 5, 4 }, { 17, 0, 0 } };
    const auto got = load(loader, keys);
    // They arrive in any order.
    EXPECT_EQ(QSet<TileKey>(got.begin(), got.end()), (QSet<TileKey> { { 3, 2, 1 }, { 3, 5, 4 } }));
    // The set above would hide a tile announced twice; the list's size does not.
    EXPECT_EQ(got.size(), 2);
    const QImage *tile = loader.tile({ 3, 5, 4 });
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->size(), QSize(256, 256));
    // The server paints each tile from its key: red = x, green = y, blue = z × 10.
    EXPECT_EQ(tile->pixelColor(100, 100), QColor(5, 4, 30));
    EXPECT_EQ(loader.tile({ 17, 0, 0 }), nullptr); // missing, and no error either
    const auto requests = m_server.requests();
    ASSERT_FALSE(requests.isEmpty());
    for (const QJsonObject &request : requests)
        EXPECT_EQ(request.value("agent").toString(), QStringLiteral("Kavlo/" KAVLO_VERSION));

    // Tiles in memory are not asked again.
    load(loader, keys.mid(0, 2));
    EXPECT_EQ(m_server.count("/3/2/1.png"), 1);
}

TEST_F(MapTiles, TheDiskCacheKeepsTilesAWeekAndServesThemOffline)
{
    ASSERT_TRUE(m_server.isRunning());
    {
        // The inner scope destroys this loader before the test opens the same cache directory
        // itself.
        TileLoader loader(cacheDir());
        loader.setUrlTemplate(m_server.urlTemplate());
        load(loader, { { 4, 7, 6 } });
    }
    // The server said 60 s; the cache keeps it for at least a week.
    TileDiskCache cache(cacheDir());
    // Cache entries are found by URL, so the lookup must build the same address the loader
    // requested.
    const auto meta = cache.metaData(TileLoader::tileUrl(m_server.urlTemplate(), { 4, 7, 6 }));
    ASSERT_TRUE(meta.isValid());
    // The expiry was counted from the download, a little before now; the 60 seconds allow for that
    // gap.
    EXPECT_GE(meta.expirationDate(),
        QDateTime::currentDateTimeUtc().addSecs(TileDiskCache::kMinimumFreshSeconds - 60));

    // A new session takes it from disk without asking.
    {
        TileLoader loader(cacheDir());
        loader.setUrlTemplate(m_server.urlTemplate());
        EXPECT_EQ(load(loader, { { 4, 7, 6 } }), (QList<TileKey> { { 4, 7, 6 } }));
        // Still the single request of the first session, although the tile was announced as
        // arrived here too.
        EXPECT_EQ(m_server.count("/4/7/6.png"), 1);
    }

    // Stale and offline: still painted from the disk cache.
    QNetworkCacheMetaData stale = meta;
    stale.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(-1));
    // The past expiry must be in the cache before the offline loader reads it, otherwise the entry
    // would still count as fresh.
    cache.updateMetaData(stale);
    m_server.stop();
    TileLoader offline(cacheDir());
    offline.setUrlTemplate(m_server.urlTemplate());
    // The second key was never downloaded, so it is given up without holding back the cached one.
    EXPECT_EQ(load(offline, { { 4, 7, 6 }, { 4, 1, 1 } }), (QList<TileKey> { { 4, 7, 6 } }));
    ASSERT_NE(offline.tile({ 4, 7, 6 }), nullptr);
    EXPECT_EQ(offline.tile({ 4, 7, 6 })->pixelColor(0, 0), QColor(7, 6, 40));
    EXPECT_EQ(offline.tile({ 4, 1, 1 }), nullptr);
}

TEST_F(MapTiles, TilesThatLeaveTheViewAreNotWaitedFor)
{
    ASSERT_TRUE(m_server.isRunning());
    TileLoader loader(cacheDir());
    loader.setUrlTemplate(m_server.urlTemplate());
    QSignalSpy arrived(&loader, &TileLoader::tileArrived);
    loader.setWanted({ { 18, 1, 1 }, { 18, 1, 2 } });
    EXPECT_EQ(loader.pendingCount(), 2);
    // Waits until a request has really reached the server, so that what follows drops one already
    // under way and not merely one still queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.count("/18/1/2.png") == 1; }, 10000));
    // The view moved on: the held requests are dropped, the new tile arrives.
    EXPECT_EQ(load(loader, { { 3, 1, 1 } }), (QList<TileKey> { { 3, 1, 1 } }));
    EXPECT_EQ(loader.pendingCount(), 0);
    EXPECT_EQ(loader.tile({ 18, 1, 1 }), nullptr);
}

} // namespace
