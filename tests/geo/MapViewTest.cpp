// The map widget offscreen: tiles from a loopback server, camera moves reported when they end,
// drops that write positions, and the pins' badges and tooltips.

#include "geo/GeoSheet.h"
#include "geo/TileServer.h"
#include "geo/ui/ClusterPin.h"
#include "geo/ui/GeoThumbs.h"
#include "geo/ui/MapView.h"
#include "GeoTestSupport.h"
#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "platform/colors/SystemColors.h"
#include "platform/maps/TileLoader.h"
#include "platform/prefs/Preferences.h"
#include "support/DesktopFont.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"
#include "views/common/Accent.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using PhotoList = AppState::PhotoList;

TEST(ClusterPin, BadgesAndTooltips)
{
    struct Case
    {
        int count;
        QString badge;
        QString tip;
    };
    const QList<Case> cases
        = { { 1, "", "uno.jpg" }, { 2, "2", "2 imágenes" }, { 999, "999", "999 imágenes" },
              { 1000, "999+", "1000 imágenes" }, { 12345, "999+", "12345 imágenes" } };
    for (const Case &c : cases) {
        PhotoList photos = { geoPhoto("uno.jpg") };
        while (photos.size() < c.count)
            photos.append(photos.first());
        EXPECT_EQ(ClusterPin::badgeText(c.count), c.badge);
        EXPECT_EQ(ClusterPin::toolTip(photos), c.tip);
    }
    // A selected pin is 12 % larger, its tip still on the position.
    const QRectF plain = ClusterPin::frame({ 100, 100 }, false);
    const QRectF selected = ClusterPin::frame({ 100, 100 }, true);
    EXPECT_DOUBLE_EQ(plain.bottom(), 100);
    EXPECT_DOUBLE_EQ(selected.bottom(), 100);
    EXPECT_NEAR(selected.width(), plain.width() * 1.12, 1e-9);
}

TEST(ClusterPin, TheSpriteHoldsTheWholePinAsItIsPainted)
{
    const QFont font;
    for (const bool selected : { false, true }) {
        for (const qsizetype count : { 1, 7, 1000 }) {
            SCOPED_TRACE(QString::number(count).toStdString() + (selected ? " selected" : ""));
            const QImage sprite = ClusterPin::sprite(nullptr, count, selected, font, 1);
            ASSERT_EQ(sprite.size(), ClusterPin::kSpriteSize);
            // Nothing of the pin, its badge or its shadow reaches the sprite's edge.
            int edge = 0;
            for (int x = 0; x < sprite.width(); ++x)
                edge += qAlpha(sprite.pixel(x, 0)) + qAlpha(sprite.pixel(x, sprite.height() - 1));
            for (int y = 0; y < sprite.height(); ++y)
                edge += qAlpha(sprite.pixel(0, y)) + qAlpha(sprite.pixel(sprite.width() - 1, y));
            EXPECT_EQ(edge, 0);
            // The same pixels as the pin painted in place.
            QImage painted(ClusterPin::kSpriteSize, QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            QPainter painter(&painted);
            painter.setFont(font);
            ClusterPin::paint(painter, ClusterPin::kSpriteTip, nullptr, count, selected);
            painter.end();
            EXPECT_EQ(sprite, painted);
            // The grey placeholder fills the middle of the tile.
            const QPoint middle = (ClusterPin::kSpriteTip
                - QPointF(0, ClusterPin::kTipHeight + ClusterPin::kTile / 2))
                                      .toPoint();
            EXPECT_EQ(sprite.pixelColor(middle), QColor(51, 51, 51));
        }
    }
}

// The count badge hangs off the tile's top trailing corner: its own top trailing corner lies 8
// points right of and 8 points above the tile's, whatever the count's width.
TEST(ClusterPin, TheCountBadgeHangsOffTheTopTrailingCorner)
{
    const QColor accent = accentColor();
    const QPointF tip = ClusterPin::kSpriteTip;
    const double tileRight = tip.x() + ClusterPin::kTile / 2;
    const double tileTop = tip.y() - ClusterPin::kTipHeight - ClusterPin::kTile;
    // The count in bold at 10.5 points, padded by 1.5 points above and below.
    QFont badgeFont;
    badgeFont.setPointSizeF(10.5);
    badgeFont.setBold(true);
    const double capsuleHeight = QFontMetricsF(badgeFont).height() + 3;
    for (const qsizetype count : { 2, 57, 1000 }) {
        SCOPED_TRACE(count);
        const QImage sprite = ClusterPin::sprite(nullptr, count, false, QFont(), 1);
        // The badge's fill is the only accent of a pin that is not selected.
        int right = -1;
        int top = sprite.height();
        int bottom = -1;
        for (int y = 0; y < sprite.height(); ++y) {
            for (int x = 0; x < sprite.width(); ++x) {
                const QColor c = sprite.pixelColor(x, y);
                if (qAbs(c.red() - accent.red()) < 8 && qAbs(c.green() - accent.green()) < 8
                    && qAbs(c.blue() - accent.blue()) < 8) {
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(right, 0);
        // Inside the white outline of 1.2 points.
        EXPECT_NEAR(right + 1, tileRight + 8 - 1.2, 1.5);
        EXPECT_NEAR(top, tileTop - 8 + 1.2, 1.5);
        EXPECT_NEAR(bottom + 1 - top, capsuleHeight - 2 * 1.2, 1.5);
    }
}

// The whole pin casts a soft shadow, black at 40 %, 2 points down: it shows beside the tile,
// under the tip and below the tile beside the tip, and fades away from the pin.
TEST(ClusterPin, TheWholePinCastsASoftShadow)
{
    const QPointF tip = ClusterPin::kSpriteTip;
    const double tileLeft = tip.x() - ClusterPin::kTile / 2;
    const double tileBottom = tip.y() - ClusterPin::kTipHeight;
    const double middle = tileBottom - ClusterPin::kTile / 2;
    const QImage sprite = ClusterPin::sprite(nullptr, 1, false, QFont(), 1);
    struct Case
    {
        const char *where;
        QPointF at;
        int least;
        int most;
    };
    const Case cases[] = {
        { "beside the tile", { tileLeft - 1.5, middle }, 20, 102 },
        { "under the tip", { tip.x(), tip.y() + 1.5 }, 3, 102 },
        { "below the tile beside the tip", { tip.x() + 12, tileBottom + 2.5 }, 10, 102 },
        { "well away from the pin", { tileLeft - 7.5, middle }, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const QRgb pixel = sprite.pixel(c.at.toPoint());
        EXPECT_GE(qAlpha(pixel), c.least);
        EXPECT_LE(qAlpha(pixel), c.most);
        EXPECT_EQ(qRed(pixel) + qGreen(pixel) + qBlue(pixel), 0); // black
    }
}

// The pulse ring grows as one piece: its line widens with it, from 3 points at its 30-point size.
TEST(ClusterPin, ThePulseRingsLineGrowsWithTheRing)
{
    struct Case
    {
        double eased;
    };
    for (const Case c : { Case { 0.6 }, Case { 0.8 } }) {
        SCOPED_TRACE(c.eased);
        const double phase = 1 - std::sqrt(1 - c.eased);
        const double scale = 0.6 + 1.1 * c.eased;
        QImage canvas(120, 120, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        ClusterPin::paintPulse(painter, QPointF(60, 60), phase);
        painter.end();
        // Crossing the ring once along the middle row: the ink is its width times its opacity.
        const int radius = int(std::lround(15 * scale));
        double ink = 0;
        for (int x = 60 + radius - 8; x <= 60 + radius + 8; ++x)
            ink += qAlpha(canvas.pixel(x, 60)) / 255.0;
        const double expected = 3 * scale * (1 - c.eased);
        EXPECT_NEAR(ink, expected, 0.05 * expected);
    }
}

class MapViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"), m_server.urlTemplate());
    }
    void TearDown() override
    {
        // Place-name lookups still running finish while the application is there.
        BackgroundTask::utility().waitForDone(60000);
        m_view.reset();
        m_sheet.reset();
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"), QVariant());
    }

    MapView &viewOver(const PhotoList &photos)
    {
        m_state->setPhotos(photos);
        m_state->setVisible(photos);
        m_sheet = std::make_unique<GeoSheet>(*m_state);
        m_view = std::make_unique<MapView>(*m_sheet, m_thumbs);
        m_view->resize(800, 600);
        m_view->show();
        return *m_view;
    }

    TempDir m_dir;
    TileServer m_server { m_dir.filePath(QStringLiteral("peticiones.jsonl")) };
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<GeoSheet> m_sheet;
    GeoThumbs m_thumbs;
    std::unique_ptr<MapView> m_view;
};

TEST_F(MapViewTest, PaintsTheServersTilesAndTheCredit)
{
    ASSERT_TRUE(m_server.isRunning());
    MapView &view = viewOver({});
    EXPECT_EQ(MapView::tileTemplate(0), m_server.urlTemplate());
    EXPECT_EQ(MapView::tileTemplate(1), m_server.urlTemplate()); // no imagery set
    view.setCamera({ 40.4, -3.7, 2, 2 }, false);
    const QImage first = view.grab().toImage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.tiles().pendingCount() == 0; }, 20000));
    const QImage painted = view.grab().toImage();
    // The tile under the centre, as the server paints it (red = x, green = y, blue = z × 10).
    const int z = int(std::lround(view.camera().zoom));
    const QPointF world = MapProjection::project(40.4, -3.7, z);
    const QColor expected(int(world.x() / 256) % 256, int(world.y() / 256) % 256, z * 10 % 256);
    const QColor centre = painted.pixelColor(painted.width() / 2 + 30, painted.height() / 2 + 30);
    EXPECT_EQ(centre, expected);
    EXPECT_NE(first.pixelColor(first.width() / 2 + 30, first.height() / 2 + 30), expected);
    for (const QJsonObject &request : m_server.requests())
        EXPECT_EQ(request.value("agent").toString(), TileLoader::userAgent());
}

// A tile server that cannot be reached leaves the grey grid with a word over it; a server that
// answers leaves none.
TEST_F(MapViewTest, TilesThatCannotBeReachedAreSaidOverTheMap)
{
    const QString unreachable = unreachableAddress() + QStringLiteral("/{z}/{x}/{y}.png");
    // Dark pixels in the band under the top edge, where the notice lies over the light grid.
    const auto darkInBand = [](const QImage &image) {
        int dark = 0;
        for (int y = 14; y < 44; ++y) {
            for (int x = 0; x < image.width(); ++x)
                dark += image.pixelColor(x, y).lightness() < 100;
        }
        return dark;
    };
    struct Case
    {
        QString url;
        bool notice;
    };
    for (const Case &c : { Case { unreachable, true }, Case { m_server.urlTemplate(), false } }) {
        SCOPED_TRACE(c.url.toStdString());
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"), c.url);
        m_view.reset();
        MapView &view = viewOver({});
        view.setCamera({ 40.4, -3.7, 2, 2 }, false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                view.grab();
                return view.tiles().pendingCount() == 0;
            },
            60000));
        const QImage painted = view.grab().toImage();
        if (c.notice) {
            EXPECT_EQ(view.tilesNotice(), MapView::kUnreachableText);
            EXPECT_EQ(MapView::kUnreachableText, "Sin conexión: no se pueden cargar los mapas");
            EXPECT_GT(darkInBand(painted), 1000);
        } else {
            EXPECT_FALSE(view.tilesNotice());
        }
    }
}

TEST_F(MapViewTest, TheRegionIsReportedWhenAMovementEnds)
{
    MapView &view = viewOver({});
    view.setCamera({ 10, 20, 4, 4 }, false); // an instant set reports at once
    ASSERT_TRUE(m_sheet->region);
    EXPECT_NEAR(m_sheet->region->centerLat, 10, 1e-9);
    EXPECT_EQ(GeoSheet::loadLastRegion(), m_sheet->region);

    // A drag: nothing while it moves, the new region when it is released.
    const GeoRegion before = *m_sheet->region;
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(450, 320));
    QTest::mouseMove(&view, QPoint(500, 340));
    EXPECT_EQ(m_sheet->region, before);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(500, 340));
    ASSERT_TRUE(m_sheet->region);
    EXPECT_LT(m_sheet->region->centerLon, before.centerLon);
    EXPECT_GT(m_sheet->region->centerLat, before.centerLat);
    EXPECT_EQ(GeoSheet::loadLastRegion(), m_sheet->region);

    // An animated move reports once, at its end.
    QSignalSpy changed(m_sheet.get(), &GeoSheet::changed);
    const GeoRegion dragged = *m_sheet->region;
    view.setCamera({ -20, 100, 1, 1 }, true);
    EXPECT_EQ(m_sheet->region, dragged);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_sheet->region->centerLon != dragged.centerLon; }, 30000));
    EXPECT_NEAR(m_sheet->region->centerLat, -20, 1e-6);
    EXPECT_NEAR(m_sheet->region->centerLon, 100, 1e-6);

    // A click outside the pick modes changes nothing; in pick mode it picks the point under it.
    view.setCamera({ 0, 0, 10, 10 }, false);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(m_sheet->picked);
    m_sheet->picking = true;
    Preferences::shared().setValue(
        QStringLiteral("geo.geocoderURL"), QStringLiteral("http://127.0.0.1:9"));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(400, 300));
    ASSERT_TRUE(m_sheet->picked);
    EXPECT_NEAR(m_sheet->picked->lat, 0, 1e-6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_sheet->pickedName.has_value(); }, 30000));
}

TEST_F(MapViewTest, APanMovesTracksDashesAndPinsByThePanExactly)
{
    // No tiles: the grey ground and its grid, which pan as well.
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    PhotoList photos;
    for (int i = 0; i < 40; ++i) {
        PhotoMeta meta = locatedMeta(40.0 + (i % 2) * 0.05 + i * 0.002, -3.8 + i * 0.01);
        meta.date = utc("2024-05-01T08:00:00Z").addSecs(i * 60);
        photos.append(geoPhoto(QStringLiteral("%1.jpg").arg(i), meta));
    }
    MapView &view = viewOver(photos);
    GPXTrack track;
    for (int i = 0; i < 20000; ++i)
        track.points.append({ utc("2024-05-01T06:00:00Z").addSecs(i),
            40.1 + 0.08 * std::sin(i / 900.0), -3.85 + i * 0.00003 });
    m_sheet->tracks = { track };
    m_sheet->usePhotoTrack = true; // the dashed line through the photos' own positions
    m_sheet->update();
    ASSERT_GT(m_sheet->derived().photoTrackLine.size(), 2);
    view.setCamera({ 40.05, -3.6, 0.25, 0.5 }, false);
    const QImage before = view.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QPoint shift(-137, 41);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(400, 300) + shift);
    const QImage after = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(400, 300) + shift);

    // Away from the fixed controls, every pixel moved by the shift; the line colour is there.
    int orange = 0;
    int moved = 0;
    int differ = 0;
    for (int y = 60; y < view.height() - 40; ++y) {
        for (int x = 10; x < view.width() - 60; ++x) {
            const QPoint to = QPoint(x, y) + shift;
            if (!QRect(10, 60, view.width() - 70, view.height() - 100).contains(to))
                continue;
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(to);
            ++moved;
            orange += a.red() > 200 && a.green() > 100 && a.green() < 190 && a.blue() < 90;
            // The missing tiles' grid lines are drawn unsmoothed and may round to the next pixel.
            const QColor grid(200, 200, 200);
            if (a == grid || b == grid)
                continue;
            differ += std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2
                || std::abs(a.blue() - b.blue()) > 2;
        }
    }
    EXPECT_GT(moved, 100000);
    EXPECT_GT(orange, 500);
    // A few pixels where a line crosses a grid line; dashes that restarted at the view's edge
    // would move thousands.
    EXPECT_LT(differ, 100);
}

// The flags at a track's ends carry their times under them, and the saved places their names
// (on the places tab only).
TEST_F(MapViewTest, TrackEndsAndSavedPlacesAreTitled)
{
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    MapView &view = viewOver({});
    GPXTrack track { QUuid::createUuid(), QStringLiteral("ruta.gpx"),
        { { utc("2024-05-01T10:00:00Z"), 40.0, -4.0 },
            { utc("2024-05-01T11:00:00Z"), 40.0, -3.0 } } };
    m_sheet->tracks = { track };
    m_sheet->places = { { QUuid::createUuid(), QStringLiteral("Casa de la abuela"), 39.7, -3.5 } };
    m_sheet->update();
    view.setCamera({ 39.85, -3.5, 1.0, 2.0 }, false);
    // Dark pixels in the band under a symbol, where its title goes; the ground is light grey.
    const auto darkUnder = [&view](const QImage &image, double lat, double lon) {
        const QPoint at = view.pointOf({ lat, lon }).toPoint();
        int dark = 0;
        for (int y = at.y() + 12; y < at.y() + 30; ++y) {
            for (int x = at.x() - 50; x < at.x() + 50; ++x)
                dark += image.rect().contains(x, y) && image.pixelColor(x, y).lightness() < 80;
        }
        return dark;
    };
    struct Case
    {
        GeoTab tab;
        bool place;
    };
    for (const Case c : { Case { GeoTab::place, false }, Case { GeoTab::places, true } }) {
        SCOPED_TRACE(int(c.tab));
        m_sheet->tab = c.tab;
        const QImage painted = view.grab().toImage();
        EXPECT_GT(darkUnder(painted, 40.0, -4.0), 40); // "Inicio · …"
        EXPECT_GT(darkUnder(painted, 40.0, -3.0), 40); // "Fin · …"
        EXPECT_EQ(darkUnder(painted, 39.7, -3.5) > 40, c.place);
    }
    // No ends without a track.
    m_sheet->tracks.clear();
    m_sheet->update();
    EXPECT_EQ(darkUnder(view.grab().toImage(), 40.0, -4.0), 0);
}

// The instruction banner casts a soft shadow: black at 35 %, 2 points down, blurred by a radius
// of 6, so it shows a little beyond the capsule's sides and below it, fading out further away.
TEST_F(MapViewTest, TheInstructionBannerCastsASoftShadow)
{
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    MapView &view = viewOver({});
    view.setCamera({ 39.85, -3.5, 1.0, 2.0 }, false);
    const QImage ground = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    m_sheet->picking = true;
    m_sheet->update();
    const QImage painted = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(m_sheet->hintText().has_value());
    // The capsule in the accent colour: its left end on its middle row and its bottom edge.
    const QColor accent = accentColor();
    const auto isAccent = [&accent](const QColor &c) {
        return qAbs(c.red() - accent.red()) < 6 && qAbs(c.green() - accent.green()) < 6
            && qAbs(c.blue() - accent.blue()) < 6;
    };
    int middle = -1;
    int bottom = -1;
    const int centre = painted.width() / 2;
    for (int y = 0; y < 80; ++y) {
        if (isAccent(painted.pixelColor(centre, y))) {
            middle = middle < 0 ? y : middle;
            bottom = y;
        }
    }
    ASSERT_GE(middle, 0);
    middle = (middle + bottom) / 2;
    int left = -1;
    for (int x = 0; x < centre && left < 0; ++x) {
        if (isAccent(painted.pixelColor(x, middle)))
            left = x;
    }
    ASSERT_GT(left, 30);
    // How much darker than the bare map a pixel is.
    const auto darkening = [&](int x, int y) {
        return ground.pixelColor(x, y).lightness() - painted.pixelColor(x, y).lightness();
    };
    struct Case
    {
        QPoint at;
        bool shaded;
    };
    const Case cases[] = {
        { { left - 3, middle }, true },
        { { centre, bottom + 4 }, true },
        { { left - 25, middle }, false },
        { { centre, bottom + 25 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        if (c.shaded)
            EXPECT_GE(darkening(c.at.x(), c.at.y()), 6);
        else
            EXPECT_EQ(darkening(c.at.x(), c.at.y()), 0);
    }
}

// The instruction is written at 13 points, semibold, whatever size the desktop's own font has;
// the capsule holds it with 14 points on either side and 7 above and below.
TEST_F(MapViewTest, TheInstructionBannerIsThirteenPointsSemibold)
{
    const ScopedDesktopFont largeFont([](QFont &font) { font.setPointSizeF(20); });
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    MapView &view = viewOver({});
    view.setCamera({ 39.85, -3.5, 1.0, 2.0 }, false);
    m_sheet->picking = true;
    m_sheet->update();
    const std::optional<QString> hint = m_sheet->hintText();
    ASSERT_TRUE(hint.has_value());
    const QImage painted = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor accent = accentColor();
    const auto isAccent = [&](int x, int y) {
        const QColor c = painted.pixelColor(x, y);
        return qAbs(c.red() - accent.red()) < 6 && qAbs(c.green() - accent.green()) < 6
            && qAbs(c.blue() - accent.blue()) < 6;
    };
    // The capsule's top and bottom on the middle column, its ends on its middle row.
    const int centre = painted.width() / 2;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < 120; ++y) {
        if (isAccent(centre, y)) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0);
    const int middle = (top + bottom) / 2;
    int left = -1;
    int right = -1;
    for (int x = 0; x < painted.width(); ++x) {
        if (isAccent(x, middle)) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    EXPECT_NEAR(bottom + 1 - top, metrics.height() + 14, 1.5);
    EXPECT_NEAR(right + 1 - left, metrics.horizontalAdvance(*hint) + 28, 1.5);
    EXPECT_NEAR(top, 14, 1);
}

// While a drag hovers over the map, a border 4 points wide in the accent colour runs inside its
// edge, its outer corners rounded by 4 points: the corner pixel stays bare, the one next to it is
// inside the border, as are the edges' pixels.
TEST_F(MapViewTest, TheDropBorderRunsInsideTheMapsEdgeWithCornersOfFour)
{
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    MapView &view = viewOver({});
    view.setCamera({ 39.85, -3.5, 1.0, 2.0 }, false);
    m_sheet->setDropTargeted(true);
    const QImage painted = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor accent = accentColor();
    // How far a pixel is from the accent colour, the largest channel difference.
    const auto offAccent = [&](int x, int y) {
        const QColor c = painted.pixelColor(x, y);
        return std::max({ qAbs(c.red() - accent.red()), qAbs(c.green() - accent.green()),
            qAbs(c.blue() - accent.blue()) });
    };
    const int w = painted.width() - 1;
    const int h = painted.height() - 1;
    struct Case
    {
        QPoint at;
        bool border;
    };
    const Case cases[] = {
        { { 0, 0 }, false },
        { { w, h }, false },
        { { 1, 1 }, true },
        { { w - 1, h - 1 }, true },
        { { 0, h / 2 }, true },
        { { 3, h / 2 }, true },
        { { w / 2, 0 }, true },
        { { 6, h / 2 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        if (c.border)
            EXPECT_LT(offAccent(c.at.x(), c.at.y()), 40);
        else
            EXPECT_GT(offAccent(c.at.x(), c.at.y()), 80);
    }
}

// The flags of a track's ends carry their symbol at 11 points, a saved place's star at 10: the
// white ink inside each circle is that of the symbol font's glyph at that size.
TEST_F(MapViewTest, TrackFlagsAndPlaceStarsHoldTheirSymbolsAtTheirSizes)
{
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    MapView &view = viewOver({});
    m_sheet->tracks = { { QUuid::createUuid(), QStringLiteral("ruta.gpx"),
        { { utc("2024-05-01T10:00:00Z"), 40.0, -4.0 },
            { utc("2024-05-01T11:00:00Z"), 40.0, -3.0 } } } };
    m_sheet->places = { { QUuid::createUuid(), QStringLiteral("Casa"), 39.7, -3.5 } };
    m_sheet->tab = GeoTab::places;
    m_sheet->update();
    view.setCamera({ 39.85, -3.5, 1.0, 2.0 }, false);
    const QImage painted = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Between its ends, the track is a line in the system orange.
    EXPECT_EQ(painted.pixelColor(view.pointOf({ 40.0, -3.5 }).toPoint()), SystemColors::orange());
    // The glyph alone, white, at a pixel size: its ink in pixels.
    const auto glyphInk = [](const QString &symbol, int px) {
        QImage canvas(48, 48, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setFont(Symbol::font(px));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, Symbol::glyph(symbol));
        painter.end();
        double ink = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x)
                ink += qAlpha(canvas.pixel(x, y)) / 255.0;
        }
        return ink;
    };
    struct Case
    {
        GeoCoordinate at;
        double size;
        QColor fill;
        const char *symbol;
        int px;
    };
    const Case cases[] = {
        { { 40.0, -4.0 }, 22, SystemColors::green(), "flag.fill", SymbolDrawing::pixels(11) },
        { { 40.0, -3.0 }, 22, SystemColors::red(), "flag.checkered", SymbolDrawing::pixels(11) },
        { { 39.7, -3.5 }, 20, QColor::fromRgbF(0.95f, 0.7f, 0.15f), "star.fill",
            SymbolDrawing::pixels(10) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        // White over the fill, read from the blue channel, inside the circle's white border.
        const QPointF centre = view.pointOf(c.at);
        const double inner = c.size / 2 - 2.5;
        double ink = 0;
        int fill = 0;
        for (int y = int(centre.y() - inner) - 1; y <= int(centre.y() + inner) + 1; ++y) {
            for (int x = int(centre.x() - inner) - 1; x <= int(centre.x() + inner) + 1; ++x) {
                if (QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() > inner)
                    continue;
                const QColor seen = painted.pixelColor(x, y);
                const double blue = seen.blue();
                ink += std::clamp((blue - c.fill.blue()) / (255.0 - c.fill.blue()), 0.0, 1.0);
                fill += std::abs(seen.red() - c.fill.red()) <= 1
                    && std::abs(seen.green() - c.fill.green()) <= 1
                    && std::abs(seen.blue() - c.fill.blue()) <= 1;
            }
        }
        // Around the symbol, the circle is the fill colour itself.
        EXPECT_GT(fill, 80);
        const QString symbol = QString::fromLatin1(c.symbol);
        const double expected = glyphInk(symbol, c.px);
        ASSERT_GT(expected, 10);
        EXPECT_NEAR(ink, expected, 0.12 * expected);
        // Two pixels larger would be plainly more ink.
        EXPECT_GT(glyphInk(symbol, c.px + 2), 1.2 * expected);
    }
}

TEST_F(MapViewTest, TilesBetweenWholeZoomsMeetWithoutSeams)
{
    ASSERT_TRUE(m_server.isRunning());
    MapView &view = viewOver({});
    view.setCamera({ 40.4, -3.7, 3, 3 }, false);
    ASSERT_GT(std::abs(view.camera().zoom - std::round(view.camera().zoom)), 0.05);
    view.grab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.tiles().pendingCount() == 0; }, 20000));
    // Where the scaled tiles fall on fractions of a pixel, and after pans, they stay edge to edge.
    for (const QPoint shift : { QPoint(0, 0), QPoint(33, 17), QPoint(-101, -64) }) {
        SCOPED_TRACE(shift.x());
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 300));
        QTest::mouseMove(&view, QPoint(400, 300) + shift);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(400, 300) + shift);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.tiles().pendingCount() == 0; }, 20000));
        const QImage painted = view.grab().toImage();
        // Every tile has blue = z × 10: the ground or the grid would show between two of them.
        const int blue = int(std::lround(view.camera().zoom)) * 10;
        int gaps = 0;
        for (int y = 70; y < 540; y += 3) {
            for (int x = 0; x < 740; ++x)
                gaps += std::abs(painted.pixelColor(x, y).blue() - blue) > 1;
        }
        EXPECT_EQ(gaps, 0);
    }
}

TEST_F(MapViewTest, ADropOnTheMapWritesThePosition)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    const QString folder = m_dir.mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(folder + QStringLiteral("/a.jpg"), {}));
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    m_state->goToFolder(folder, false, false);
    ASSERT_TRUE(loaded.wait(60000));
    MapView &view = viewOver(m_state->photos());
    m_sheet->fillPlace = false;
    view.setCamera({ 43.0, -7.5, 1, 1 }, false);
    const auto photo = m_state->photos().first();

    QMimeData refused;
    refused.setText(QStringLiteral("otra cosa"));
    QDropEvent wrong(QPointF(300, 200), Qt::CopyAction, &refused, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &wrong);
    EXPECT_FALSE(wrong.isAccepted());

    QMimeData mime;
    mime.setText(m_sheet->stripDragPayload(photo));
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(m_sheet->dropTargeted);
    EXPECT_EQ(m_sheet->hintText(), "Suelta para situar las imágenes aquí");
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(m_sheet->dropTargeted);
    const auto at = view.coordinateAt({ 300, 200 });
    ASSERT_TRUE(at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sheet->notice.has_value(); }, 60000));
    EXPECT_EQ(m_sheet->notice, "1 imagen situada");
    const QStringList written = QString::fromUtf8(
        runTool("exiftool",
            { "-n", "-s3", "-XMP-exif:GPSLatitude", "-XMP-exif:GPSLongitude", photo->url() })
            .out)
                                    .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 2);
    EXPECT_NEAR(written[0].toDouble(), at->lat, 1e-6);
    EXPECT_NEAR(written[1].toDouble(), at->lon, 1e-6);
    EXPECT_EQ(m_sheet->undos.size(), 1);
}

// Resting the pointer on a position the route would give says how many photos go there.
TEST_F(MapViewTest, PlannedPositionsSayHowManyPhotosWillGoThere)
{
    // Three photos taken while the track stood at one place, one while it stood at another.
    const QList<std::pair<const char *, const char *>> taken
        = { { "a.jpg", "2024-05-01T08:02:00Z" }, { "b.jpg", "2024-05-01T08:03:00Z" },
              { "c.jpg", "2024-05-01T08:04:00Z" }, { "d.jpg", "2024-05-01T08:18:00Z" } };
    PhotoList photos;
    for (const auto &[name, time] : taken) {
        PhotoMeta meta;
        meta.date = utc(time);
        photos.append(geoPhoto(QString::fromLatin1(name), meta));
    }
    MapView &view = viewOver(photos);
    GPXTrack track;
    for (int minute = 0; minute <= 20; ++minute) {
        const bool first = minute <= 10;
        track.points.append({ utc("2024-05-01T08:00:00Z").addSecs(minute * 60), first ? 40.0 : 41.0,
            first ? -3.0 : -4.0 });
    }
    // The photos' clocks are taken as this computer's (the automatic zone), so the times meet the
    // track's in any time zone the test runs in.
    m_sheet->tracks = { track };
    const GeoRegion shown { 40.5, -3.5, 2, 2 };
    m_sheet->region = shown;
    m_sheet->update();
    view.setCamera(shown, false);
    ASSERT_EQ(m_sheet->derived().plannedClusters.size(), 2);

    QMap<qsizetype, QString> tips;
    for (const GeoCluster &cluster : m_sheet->derived().plannedClusters) {
        const QPoint at = view.pointOf(cluster.coord).toPoint();
        // A hidden tooltip lingers a moment: a marker of our own stands in for "none".
        QToolTip::showText(view.mapToGlobal(at), QStringLiteral("marcador"), &view);
        QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
        QCoreApplication::sendEvent(&view, &help);
        tips.insert(cluster.photos.size(), QToolTip::text());
        QToolTip::hideText();
    }
    EXPECT_EQ(tips.value(3), QStringLiteral("3 imágenes irán aquí (aún sin guardar)"));
    EXPECT_EQ(tips.value(1), QStringLiteral("1 imagen irá aquí (aún sin guardar)"));
}

TEST_F(MapViewTest, APinMovesIntoAndOutOfItsSelectedLookAlongAnEaseOut)
{
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    MapView &view = viewOver({ geoPhoto(QStringLiteral("uno.jpg"), locatedMeta(40.0, -3.8)) });
    qint64 now = 5000;
    view.setClock([&now] { return now; });
    view.setCamera({ 40.0, -3.8, 0.25, 0.5 }, false);
    ASSERT_EQ(m_sheet->derived().locatedClusters.size(), 1);
    const GeoCluster cluster = m_sheet->derived().locatedClusters.first();
    const QPointF tip = view.pointOf(cluster.coord);
    const auto accentOfBorder = [&] {
        // The tile's left border, half way down: white at rest, the accent when selected.
        const QImage image = view.grab().toImage();
        const QRectF frame = ClusterPin::frame(tip, false);
        return image.pixelColor(QPoint(int(frame.left()) + 1, int(frame.center().y())));
    };
    view.grab();
    ASSERT_EQ(view.pinSelection(cluster.id), 0.0);
    const QColor rest = accentOfBorder();

    // Each painting follows the clock: half way in time, past half way on the ease-out curve.
    m_sheet->openCluster(cluster);
    view.grab();
    EXPECT_EQ(view.pinSelection(cluster.id), 0.0);
    now += MapView::kPinMs / 2;
    view.grab();
    const double half = view.pinSelection(cluster.id);
    EXPECT_GT(half, 0.5);
    EXPECT_LT(half, 1.0);
    EXPECT_NE(accentOfBorder(), rest);
    now += MapView::kPinMs;
    view.grab();
    EXPECT_EQ(view.pinSelection(cluster.id), 1.0);

    // Closed half way back, it turns from where it stands.
    m_sheet->closeCluster();
    view.grab();
    now += MapView::kPinMs / 3;
    view.grab();
    const double back = view.pinSelection(cluster.id);
    EXPECT_GT(back, 0.0);
    EXPECT_LT(back, 1.0);
    m_sheet->openCluster(cluster);
    view.grab();
    EXPECT_DOUBLE_EQ(view.pinSelection(cluster.id), back);
    now += MapView::kPinMs;
    view.grab();
    EXPECT_EQ(view.pinSelection(cluster.id), 1.0);
}

// A pin whose cluster gets another first photo shows the picture it had until the new photo's
// thumbnail comes; a photo with no thumbnail leaves the placeholder once that is known.
TEST_F(MapViewTest, APinKeepsItsPictureUntilItsNewFirstPhotosThumbnailComes)
{
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    const auto red = geoPhoto(QStringLiteral("rojo.jpg"), locatedMeta(40.0, -3.8));
    QImage redPicture(120, 90, QImage::Format_RGB32);
    redPicture.fill(Qt::red);
    ImagePipeline::shared().thumbCache().insert(ImagePipeline::thumbKey(*red),
        std::make_shared<ImageBox>(redPicture, 0), redPicture.sizeInBytes());
    const auto blue = solidJpegPhoto(
        m_dir.filePath(QStringLiteral("azul.jpg")), Qt::blue, locatedMeta(40.0, -3.8));
    ASSERT_TRUE(blue);
    const auto none = geoPhoto(QStringLiteral("sin-archivo.jpg"), locatedMeta(40.0, -3.8));

    MapView &view = viewOver({ red, blue, none });
    view.setCamera({ 40.0, -3.8, 0.25, 0.5 }, false);
    ASSERT_EQ(m_sheet->derived().locatedClusters.size(), 1);
    const QString clusterID = m_sheet->derived().locatedClusters.first().id;
    const QPointF tip = view.pointOf(m_sheet->derived().locatedClusters.first().coord);
    const QPoint middle
        = (tip - QPointF(0, ClusterPin::kTipHeight + ClusterPin::kTile / 2)).toPoint();
    const auto pinColour = [&] { return view.grab().toImage().pixelColor(middle); };
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
            && std::abs(a.blue() - b.blue()) < 40;
    };
    const QColor placeholder = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    EXPECT_TRUE(near(pinColour(), Qt::red));

    QSignalSpy arrived(&m_thumbs, &GeoThumbs::arrived);
    struct Step
    {
        std::shared_ptr<Photo> first;
        QColor before;
        QColor after;
    };
    const QList<Step> steps = { { blue, Qt::red, Qt::blue }, { none, Qt::blue, placeholder } };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.first->name().toStdString());
        PhotoList order = { step.first };
        for (const auto &photo : { red, blue, none }) {
            if (photo != step.first)
                order.append(photo);
        }
        m_state->setVisible(order);
        m_sheet->update();
        ASSERT_EQ(m_sheet->derived().locatedClusters.size(), 1);
        ASSERT_EQ(m_sheet->derived().locatedClusters.first().id, clusterID);
        ASSERT_EQ(m_sheet->derived().locatedClusters.first().photos.first(), step.first);
        // Asked for now; its answer cannot come before the event loop runs.
        EXPECT_TRUE(near(pinColour(), step.before)) << pinColour().name().toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(
                    arrived.cbegin(), arrived.cend(), [&](const QList<QVariant> &args) {
                        return args.first().toUuid() == step.first->id();
                    });
            },
            30000));
        EXPECT_TRUE(near(pinColour(), step.after)) << pinColour().name().toStdString();
    }
    ImagePipeline::shared().thumbCache().clear();
}

} // namespace

TEST_F(MapViewTest, TheTracksAreStrokedOnceForAPanAndAgainAtAnotherZoomOrForAnotherTrack)
{
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
    MapView &view = viewOver({});
    const auto along = [](double lat, int points = 5000) {
        GPXTrack track;
        for (int i = 0; i < points; ++i)
            track.points.append(
                { utc("2024-05-01T06:00:00Z").addSecs(i), lat, -3.8 + i * 0.00004 });
        return track;
    };
    const auto isOrange = [](const QColor &c) {
        return c.red() > 200 && c.green() > 100 && c.green() < 190 && c.blue() < 90;
    };
    const auto orangeAt = [&view, &isOrange](const GeoCoordinate &at) {
        const QImage shot = view.grab().toImage();
        return isOrange(shot.pixelColor(view.pointOf(at).toPoint()));
    };
    m_sheet->tracks = { along(40.1) };
    m_sheet->update();
    view.setCamera({ 40.1, -3.7, 0.25, 0.5 }, false);
    EXPECT_TRUE(orangeAt({ 40.1, -3.7 }));
    const int strokes = view.trackLayerStrokes();
    EXPECT_GE(strokes, 1);

    // Dragged by whole pixels, the tracks are copied, not stroked again.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(330, 320));
    EXPECT_TRUE(orangeAt({ 40.1, -3.7 }));
    QTest::mouseMove(&view, QPoint(300, 280));
    EXPECT_TRUE(orangeAt({ 40.1, -3.68 }));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(300, 280));
    EXPECT_EQ(view.trackLayerStrokes(), strokes);

    // Another zoom strokes them again.
    view.setCamera({ 40.1, -3.7, 0.12, 0.24 }, false);
    EXPECT_TRUE(orangeAt({ 40.1, -3.7 }));
    EXPECT_EQ(view.trackLayerStrokes(), strokes + 1);

    // So does another track, even one within the part of the world the layer covers: the
    // former one is gone from the map.
    m_sheet->tracks = { along(40.1, 2000) };
    m_sheet->update();
    EXPECT_TRUE(orangeAt({ 40.1, -3.75 }));
    EXPECT_FALSE(orangeAt({ 40.1, -3.65 }));
    EXPECT_EQ(view.trackLayerStrokes(), strokes + 2);
    m_sheet->tracks = { along(40.13) };
    m_sheet->update();
    EXPECT_TRUE(orangeAt({ 40.13, -3.7 }));
    EXPECT_FALSE(orangeAt({ 40.1, -3.75 }));
    EXPECT_EQ(view.trackLayerStrokes(), strokes + 3);
}
