// The map sheet's window offscreen: the strip's cells and clicks, the footer and the keys.

#include "geo/GeoSheet.h"
#include "geo/PlaceNamer.h"
#include "geo/ui/ClusterCard.h"
#include "geo/ui/GeoFooter.h"
#include "geo/ui/GeoSheetView.h"
#include "geo/ui/GeoThumbs.h"
#include "geo/ui/MapView.h"
#include "geo/ui/PhotoStrip.h"
#include "geo/ui/PlacesTab.h"
#include "geo/ui/SpotRow.h"
#include "geo/ui/StripThumb.h"
#include "GeoLookSupport.h"
#include "GeoTestSupport.h"
#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/OpProgress.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "support/DesktopFont.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTcpServer>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using PhotoList = AppState::PhotoList;

TEST(StripThumb, BadgePrecedence)
{
    using Badge = StripThumb::Badge;
    struct Case
    {
        bool located, locked, planned;
        Badge badge;
        QString tip;
    };
    const QList<Case> cases = {
        { true, true, true, Badge::locked,
            "GPS de la cámara (protegido, no se mueve): verla en el mapa" },
        { true, false, true, Badge::placed,
            "Situada en Kavlo (se puede corregir arrastrándola): verla en el mapa" },
        { false, false, true, Badge::planned, "La ruta la va a situar" },
        { false, true, false, Badge::none, "" },
    };
    for (const Case &c : cases) {
        StripThumb::Cell cell;
        cell.located = c.located;
        cell.locked = c.locked;
        cell.planned = c.planned;
        EXPECT_EQ(StripThumb::badge(cell), c.badge);
        EXPECT_EQ(StripThumb::badgeToolTip(c.badge), c.tip);
    }
}

TEST(StripThumb, OfflineCellsAreFadedAndTheDragBadgeCounts)
{
    QImage red(40, 30, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    const auto cellAt = [&](bool offline) {
        QImage canvas(StripThumb::kCell, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        StripThumb::Cell cell;
        cell.offline = offline;
        cell.name = QStringLiteral("a.jpg");
        StripThumb::paint(painter, { 0, 0 }, cell, &red);
        painter.end();
        return canvas.pixelColor(60, 45);
    };
    EXPECT_EQ(cellAt(false).red(), 255);
    EXPECT_NEAR(cellAt(true).red(), 0.45 * 255, 6); // the faint tile shows through a little
    // The badge's capsule is drawn only from two photos on; it reaches beyond the picture's top
    // trailing corner.
    const QImage one = StripThumb::dragBadge(&red, 1).toImage();
    const QImage three = StripThumb::dragBadge(&red, 3).toImage();
    EXPECT_EQ(one.pixelColor(one.width() - 5, 12).alpha(), 0);
    EXPECT_GT(three.pixelColor(three.width() - 5, 12).alpha(), 0);
}

// The capture time under a cell is written in digits of one width: any time takes as much room
// as another, so it starts as far from the cell's trailing edge.
TEST(StripThumb, TheCaptionTimeHasDigitsOfOneWidth)
{
    const auto timeStart = [](const QString &time) {
        QImage canvas(StripThumb::kCell, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        StripThumb::Cell cell;
        cell.time = time;
        StripThumb::paint(painter, { 0, 0 }, cell, nullptr);
        painter.end();
        int left = canvas.width();
        for (int y = StripThumb::kThumb.height() + 1; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                if (canvas.pixelColor(x, y).lightness() > 40)
                    left = std::min(left, x);
            }
        }
        return left;
    };
    const int zeros = timeStart(QStringLiteral("00:00:00"));
    ASSERT_LT(zeros, StripThumb::kCell.width());
    for (const QString &time :
        { QStringLiteral("11:11:11"), QStringLiteral("12:34:56"), QStringLiteral("23:59:58") }) {
        SCOPED_TRACE(time.toStdString());
        const int start = timeStart(time);
        ASSERT_LT(start, StripThumb::kCell.width());
        // Only the glyphs' own side bearings differ.
        EXPECT_LE(std::abs(start - zeros), 3);
    }
}

// The capture time is the desktop's UI font at 10 points, in the secondary grey, against the
// cell's trailing edge: the caption drawn by the cell is the same text drawn in that font.
TEST(StripThumb, TheCaptionTimeIsInTheUiFont)
{
    const QString time = QStringLiteral("12:34:56");
    QFont ui = QApplication::font();
    ui.setPointSizeF(10);
    ASSERT_TRUE(EqualDigits::holds(ui));
    const auto blank = [] {
        QImage canvas(StripThumb::kCell, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        return canvas;
    };
    QImage drawn = blank();
    {
        QPainter painter(&drawn);
        StripThumb::Cell cell;
        cell.time = time;
        StripThumb::paint(painter, { 0, 0 }, cell, nullptr);
    }
    QImage expected = blank();
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(ui);
        painter.setPen(QColor(160, 160, 160));
        const QRectF caption(0, StripThumb::kThumb.height() + 3, StripThumb::kCell.width(),
            QFontMetricsF(ui).height());
        painter.drawText(caption, Qt::AlignRight | Qt::AlignVCenter, time);
    }
    const int top = StripThumb::kThumb.height() + 1;
    const QRect captionArea(0, top, StripThumb::kCell.width(), StripThumb::kCell.height() - top);
    const QImage expectedCaption = expected.copy(captionArea);
    ASSERT_NE(expectedCaption, blank().copy(captionArea)); // the time is drawn at all
    EXPECT_EQ(drawn.copy(captionArea), expectedCaption);
}

// The drag badge is the 96 × 72 picture padded by 8 points on every edge; the count's capsule
// sits 6 points right of and above the picture's top trailing corner, inside that padding.
TEST(StripThumb, TheDragBadgePadsThePictureByEightPoints)
{
    QImage red(40, 30, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    const auto opaqueBounds = [](const QImage &image, auto wanted) {
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (wanted(image.pixelColor(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return QRect(QPoint(left, top), QPoint(right, bottom));
    };
    const auto isRed
        = [](const QColor &c) { return c.red() > 200 && c.green() < 40 && c.alpha() > 200; };
    const auto isDrawn = [](const QColor &c) { return c.alpha() > 0; };
    const QImage one = StripThumb::dragBadge(&red, 1).toImage();
    EXPECT_EQ(one.size(), QSize(112, 88));
    EXPECT_EQ(opaqueBounds(one, isRed), QRect(8, 8, 96, 72));
    EXPECT_EQ(opaqueBounds(one, isDrawn), QRect(8, 8, 96, 72));
    const QImage two = StripThumb::dragBadge(&red, 2).toImage();
    EXPECT_EQ(two.size(), QSize(112, 88));
    const QRect drawn = opaqueBounds(two, isDrawn);
    EXPECT_NEAR(drawn.top(), 8 - 6, 1);
    EXPECT_NEAR(drawn.right() + 1, 8 + 96 + 6, 1);
    EXPECT_EQ(drawn.left(), 8);
    EXPECT_EQ(drawn.bottom(), 8 + 72 - 1);
    // The count in bold at 12 points, 2 points above and below it on the capsule.
    const QColor accent = accentColor();
    const QRect capsule = opaqueBounds(two, [&accent](const QColor &c) {
        return qAbs(c.red() - accent.red()) < 8 && qAbs(c.green() - accent.green()) < 8
            && qAbs(c.blue() - accent.blue()) < 8 && c.alpha() > 200;
    });
    QFont countFont;
    countFont.setPointSizeF(12);
    countFont.setBold(true);
    EXPECT_NEAR(capsule.height(), QFontMetricsF(countFont).height() + 4, 1.5);
}

// The caption under a cell is written at 10 points, whatever size the desktop's own font has.
TEST(StripThumb, TheCaptionIsTenPoints)
{
    const ScopedDesktopFont largeFont([](QFont &font) { font.setPointSizeF(20); });
    const QString name = QStringLiteral("ABCDEF");
    QImage canvas(StripThumb::kCell, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    StripThumb::Cell cell;
    cell.name = name;
    StripThumb::paint(painter, { 0, 0 }, cell, nullptr);
    painter.end();
    int left = canvas.width();
    int right = -1;
    for (int y = StripThumb::kThumb.height() + 1; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.pixelColor(x, y).lightness() > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, 0);
    QFont caption = QApplication::font();
    caption.setPointSizeF(10);
    // The glyphs' side bearings aside, as wide as the name at 10 points.
    EXPECT_NEAR(right + 1 - left, QFontMetricsF(caption).horizontalAdvance(name), 3);
}

// Only a cell both selected and active glows: the border's shadow, blurred by a radius of 4
// points, fades out over the points beyond the picture's edge.
TEST(StripThumb, TheActiveSelectedCellGlowsSoftlyBeyondItsBorder)
{
    const auto glowOutside = [](bool selected, bool active) {
        QImage canvas(StripThumb::kCell + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        StripThumb::Cell cell;
        cell.selected = selected;
        cell.active = active;
        cell.name = QStringLiteral("a.jpg");
        StripThumb::paint(painter, { 20, 20 }, cell, nullptr);
        painter.end();
        // Along the middle of the left edge, outward: 1, 2, 3 and 4 points beyond the picture.
        QList<int> alphas;
        for (int beyond = 1; beyond <= 4; ++beyond) {
            const QColor seen
                = canvas.pixelColor(20 - beyond, 20 + StripThumb::kThumb.height() / 2);
            alphas.append(seen.alpha());
            if (seen.alpha() > 30) {
                // The glow is the accent's own colour.
                EXPECT_NEAR(seen.red(), accentColor().red(), 10);
                EXPECT_NEAR(seen.green(), accentColor().green(), 10);
                EXPECT_NEAR(seen.blue(), accentColor().blue(), 10);
            }
        }
        return alphas;
    };
    struct Case
    {
        bool selected, active, glows;
    };
    for (const Case &c : { Case { false, false, false }, Case { true, false, false },
             Case { false, true, false }, Case { true, true, true } }) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " active " << c.active);
        const QList<int> alphas = glowOutside(c.selected, c.active);
        if (!c.glows) {
            EXPECT_EQ(alphas, QList<int>(4, 0));
            continue;
        }
        // Fading: every step outward is fainter, and the glow still shows 3 points out.
        for (qsizetype i = 1; i < alphas.size(); ++i)
            EXPECT_LT(alphas[i], alphas[i - 1]) << i;
        EXPECT_GT(alphas[2], 0);
        EXPECT_LT(alphas[0], 0.7 * 255);
    }
}

// The route's clock sits on an orange circle 28 points across (an 18-point frame padded by 5)
// at the top trailing corner of the picture.
TEST(StripThumb, TheRouteClockSitsOnAnOrangeCircleTwentyEightAcross)
{
    QImage canvas(StripThumb::kCell, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    StripThumb::Cell cell;
    cell.planned = true;
    cell.name = QStringLiteral("a.jpg");
    StripThumb::paint(painter, { 0, 0 }, cell, nullptr);
    painter.end();
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    for (int y = 0; y < StripThumb::kThumb.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const QColor c = canvas.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 110 && c.green() < 190 && c.blue() < 60) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0);
    EXPECT_NEAR(right - left + 1, 28, 1);
    EXPECT_NEAR(bottom - top + 1, 28, 1);
    EXPECT_NEAR(right, StripThumb::kThumb.width() - 1, 1);
    EXPECT_NEAR(top, 0, 1);
    // Inside its edge, beside the clock, the circle is the system orange itself.
    const QPoint inside((left + right) / 2, bottom - 2);
    EXPECT_EQ(canvas.pixelColor(inside), SystemColors::orange());
    // The clock is the symbol at 10 points: its white ink over the orange is that glyph's.
    const auto glyphInk = [](int px) {
        QImage glyph(48, 48, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        QPainter drawing(&glyph);
        drawing.setFont(Symbol::font(px));
        drawing.setPen(Qt::white);
        drawing.drawText(
            QRectF(0, 0, 48, 48), Qt::AlignCenter, Symbol::glyph(QStringLiteral("clock.fill")));
        drawing.end();
        double ink = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x)
                ink += qAlpha(glyph.pixel(x, y)) / 255.0;
        }
        return ink;
    };
    const QPointF centre((left + right + 1) / 2.0, (top + bottom + 1) / 2.0);
    const double blueOfOrange = SystemColors::orange().blue();
    double ink = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() > 11)
                continue;
            const double blue = canvas.pixelColor(x, y).blue();
            ink += std::clamp((blue - blueOfOrange) / (255.0 - blueOfOrange), 0.0, 1.0);
        }
    }
    const double expected = glyphInk(SymbolDrawing::pixels(10));
    ASSERT_GT(expected, 10);
    EXPECT_NEAR(ink, expected, 0.12 * expected);
}

// The locate button is a white symbol on a disk 20 points across in the button's top trailing
// 28 × 28: grey of white level 0.42 under the lock, the accent under the pin.
TEST(StripThumb, TheLocateBadgeIsAWhiteSymbolOnAColouredDisk)
{
    struct Case
    {
        const char *badge;
        bool locked;
        QColor disk;
    };
    for (const Case &c : { Case { "locked", true, QColor::fromRgbF(0.42f, 0.42f, 0.42f) },
             Case { "placed", false, accentColor() } }) {
        SCOPED_TRACE(c.badge);
        QImage canvas(StripThumb::kCell, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        StripThumb::Cell cell;
        cell.located = true;
        cell.locked = c.locked;
        cell.name = QStringLiteral("a.jpg");
        StripThumb::paint(painter, { 0, 0 }, cell, nullptr);
        painter.end();
        const QPointF centre = StripThumb::badgeRect({ 0, 0 }).center();
        // Around the symbol, 8 points out from the centre, the disk's colour.
        for (int degrees = 0; degrees < 360; degrees += 45) {
            SCOPED_TRACE(degrees);
            const double angle = degrees * M_PI / 180;
            const QColor seen = canvas.pixelColor(
                (centre + 8 * QPointF(std::cos(angle), std::sin(angle))).toPoint());
            EXPECT_NEAR(seen.red(), c.disk.red(), 12);
            EXPECT_NEAR(seen.green(), c.disk.green(), 12);
            EXPECT_NEAR(seen.blue(), c.disk.blue(), 12);
        }
        // Beyond the disk, 12 points out, only the faint tile over the black background.
        EXPECT_LT(canvas.pixelColor((centre + QPointF(0, 12)).toPoint()).red(), 20);
        // The symbol itself is white.
        int white = 0;
        for (int y = int(centre.y()) - 5; y <= int(centre.y()) + 5; ++y) {
            for (int x = int(centre.x()) - 5; x <= int(centre.x()) + 5; ++x) {
                const QColor p = canvas.pixelColor(x, y);
                white += p.red() > 240 && p.green() > 240 && p.blue() > 240;
            }
        }
        EXPECT_GT(white, 10);
    }
}

// The name and time under a cell are written in the painter's text font whatever badge the
// cell carries: the badge's symbol font stays with the badge.
TEST(StripThumb, CaptionsAreWrittenInTheTextFontUnderEveryBadge)
{
    const auto caption = [](StripThumb::Cell cell) {
        QImage canvas(StripThumb::kCell, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        cell.name = QStringLiteral("IMG_0042.jpg");
        cell.time = QStringLiteral("12:34");
        StripThumb::paint(painter, { 0, 0 }, cell, nullptr);
        painter.end();
        return canvas.copy(0, StripThumb::kThumb.height(), StripThumb::kCell.width(),
            StripThumb::kCell.height() - StripThumb::kThumb.height());
    };
    const QImage plain = caption({});
    struct Case
    {
        const char *badge;
        bool located, locked, planned;
    };
    for (const Case &c : { Case { "planned", false, false, true },
             Case { "placed", true, false, false }, Case { "locked", true, true, false } }) {
        SCOPED_TRACE(c.badge);
        StripThumb::Cell cell;
        cell.located = c.located;
        cell.locked = c.locked;
        cell.planned = c.planned;
        EXPECT_EQ(caption(cell), plain);
    }
}

class GeoSheetViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        // The map asks this test's empty folder for its tiles, never a public server.
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
            QString(
                QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
        for (const char *name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg" })
            m_photos.append(geoPhoto(QString::fromLatin1(name)));
        m_state->setPhotos(m_photos);
        m_state->setVisible(m_photos);
        m_window.resize(1600, 1000);
        m_dialog = new QDialog(&m_window);
        m_view = new GeoSheetView(*m_state, *m_dialog);
        m_view->sheet().setTimer([](int, const std::function<void()> &) {});
        m_view->sheet().stripFilter = StripFilter::all;
        m_view->sheet().update();
    }
    void TearDown() override
    {
        // Place-name lookups still running finish while the application is there.
        BackgroundTask::utility().waitForDone(60000);
        BackgroundTask::userInitiated().waitForDone(60000);
        delete m_dialog;
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"), QVariant());
    }

    // The sheet shown over these photos, all of them in its strip.
    PhotoStrip &stripOver(const PhotoList &photos)
    {
        m_state->setPhotos(photos);
        m_state->setVisible(photos);
        m_view->sheet().update();
        m_dialog->show();
        return *m_view->strip();
    }

    // Photos 1 and 2 at one place, with no place names to look up: the sheet shows one cluster.
    void placeTwoPhotosTogether()
    {
        Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
        m_photos[1]->setMeta(locatedMeta(43.0, -8.0));
        m_photos[2]->setMeta(locatedMeta(43.0, -8.0));
    }
    // The sheet shown with the card of its one cluster open.
    void openTheOneCluster()
    {
        m_dialog->show();
        GeoSheet &sheet = m_view->sheet();
        sheet.update();
        ASSERT_EQ(sheet.derived().locatedClusters.size(), 1);
        sheet.openCluster(sheet.derived().locatedClusters.first());
    }

    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        PhotoStrip *strip = m_view->strip();
        const QPoint at = strip->cellRect(row).center() + QPoint(0, 20);
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, modifiers, at);
    }

    QSet<QUuid> ids(std::initializer_list<int> rows) const
    {
        QSet<QUuid> set;
        for (int row : rows)
            set.insert(m_photos[row]->id());
        return set;
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    PhotoList m_photos;
    QWidget m_window;
    QDialog *m_dialog = nullptr;
    GeoSheetView *m_view = nullptr;
};

TEST_F(GeoSheetViewTest, StripClicksReadTheModifiers)
{
    m_dialog->resize(m_view->size());
    m_dialog->show();
    GeoSheet &sheet = m_view->sheet();
    EXPECT_EQ(m_view->strip()->model()->rowCount(), 4);
    click(1);
    EXPECT_EQ(sheet.stripSel, ids({ 1 }));
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(sheet.stripSel, ids({ 1, 2, 3 }));
    click(2, Qt::ControlModifier);
    EXPECT_EQ(sheet.stripSel, ids({ 1, 3 }));
    EXPECT_EQ(sheet.activeID, m_photos[2]->id());
    EXPECT_TRUE(m_view->footer()->selectButton()->isEnabled());
    click(0);
    EXPECT_EQ(sheet.stripSel, ids({ 0 }));
}

TEST_F(GeoSheetViewTest, FooterStatesAndKeys)
{
    m_dialog->show();
    GeoSheet &sheet = m_view->sheet();
    GeoFooter *footer = m_view->footer();
    EXPECT_EQ(footer->statusText(), "Arrastra imágenes al mapa, busca un lugar o carga una ruta.");
    EXPECT_FALSE(footer->undoButton()->isVisible());
    EXPECT_EQ(sheet.stripSel, ids({ 0 })); // the main window's current photo
    EXPECT_TRUE(footer->selectButton()->isEnabled());
    sheet.clearStripSelection();
    EXPECT_FALSE(footer->selectButton()->isEnabled());
    sheet.showNotice(QStringLiteral("1 imagen situada"));
    EXPECT_EQ(footer->statusText(), "1 imagen situada");
    EXPECT_EQ(footer->iconSymbol(), "checkmark.circle.fill");
    // Files left unwritten: a warning, never the check.
    sheet.showNotice(QStringLiteral("No se pudo guardar en 1: b.jpg: no es un JPG válido"), true);
    EXPECT_EQ(footer->iconSymbol(), "exclamationmark.triangle.fill");
    sheet.showNotice(QStringLiteral("1 imagen situada"));
    EXPECT_EQ(footer->iconSymbol(), "checkmark.circle.fill");
    sheet.undos = { GeoUndo {}, GeoUndo {} };
    sheet.update();
    EXPECT_TRUE(footer->undoButton()->isVisible());
    EXPECT_EQ(footer->undoButton()->text(), "Deshacer (2 pasos)");
    m_state->setProgress(OpProgress { QStringLiteral("Situando las imágenes"), 1, 3 });
    EXPECT_EQ(footer->statusText(), "Situando las imágenes");
    EXPECT_FALSE(footer->undoButton()->isEnabled());
    m_state->setProgress(std::nullopt);

    // Esc leaves pick mode first, then closes.
    sheet.picking = true;
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    EXPECT_FALSE(sheet.picking);
    EXPECT_TRUE(m_dialog->isVisible());
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
}

// The footer's status: the hint and the running operation in the secondary style, a result
// in the window's text colour.
TEST_F(GeoSheetViewTest, FooterStatusColours)
{
    m_dialog->show();
    GeoSheet &sheet = m_view->sheet();
    GeoFooter *footer = m_view->footer();
    const auto *status = footer->findChild<ElidedLabel *>(QStringLiteral("footerStatus"));
    ASSERT_NE(status, nullptr);
    const QColor text = footer->palette().color(QPalette::WindowText);
    ASSERT_NE(text, secondaryTextColor());
    struct Case
    {
        const char *name;
        std::optional<QString> notice;
        std::optional<OpProgress> progress;
        QColor colour;
    };
    const Case cases[] = {
        { "hint", std::nullopt, std::nullopt, secondaryTextColor() },
        { "notice", QStringLiteral("1 imagen situada"), std::nullopt, text },
        { "progress", QStringLiteral("1 imagen situada"),
            OpProgress { QStringLiteral("Situando las imágenes"), 1, 3 }, secondaryTextColor() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sheet.notice = c.notice;
        m_state->setProgress(c.progress);
        sheet.update();
        EXPECT_EQ(status->palette().color(QPalette::WindowText), c.colour);
    }
    m_state->setProgress(std::nullopt);
}

// The status stays on one line at the sheet's least width: a message longer than the room the
// buttons leave ends in "…" before the undo button, and the footer still holds it whole.
TEST_F(GeoSheetViewTest, ALongNoticeIsShortenedOnItsLine)
{
    // The sheet's least size.
    const QSize least = GeoSheet::sheetSize(QSize(1100, 600), QSize(1100, 600));
    m_view->setFixedSize(least);
    m_dialog->resize(least);
    m_dialog->show();
    GeoSheet &sheet = m_view->sheet();
    GeoFooter *footer = m_view->footer();
    sheet.undos = { GeoUndo {}, GeoUndo {} };
    sheet.update();
    const auto *status = footer->findChild<ElidedLabel *>(QStringLiteral("footerStatus"));
    ASSERT_NE(status, nullptr);
    struct Case
    {
        QString notice;
        bool shortened;
    };
    const Case cases[] = {
        { QStringLiteral("1 imagen situada"), false },
        { QStringLiteral("No se pudo situar en 3: IMG_20240501_101010_con_un_nombre_largo.CR2: "
                         "no se pudo guardar · 2 con el GPS de la cámara no se han movido · "
                         "Pabellón de Riazor, A Coruña, España"),
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        sheet.showNotice(c.notice);
        footer->layout()->activate();
        EXPECT_EQ(footer->statusText(), c.notice);
        EXPECT_EQ(status->shown() != c.notice, c.shortened);
        EXPECT_EQ(status->shown().endsWith(u'…'), c.shortened);
        EXPECT_LE(status->fontMetrics().horizontalAdvance(status->shown()),
            status->contentsRect().width());
        EXPECT_LE(status->geometry().right(), footer->undoButton()->geometry().left());
    }
}

// The strip header's filter segments and its two buttons are small controls, on a desktop whose
// own controls are larger than that and on one whose are smaller.
TEST_F(GeoSheetViewTest, TheStripHeadersControlsAreSmall)
{
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
    m_photos[1]->setMeta(locatedMeta(43.0, -8.0));
    for (const double desktop : { 14.0, 8.0 }) {
        SCOPED_TRACE(desktop);
        const ScopedDesktopFont font([&](QFont &f) { f.setPointSizeF(desktop); });
        QDialog dialog(&m_window);
        auto *view = new GeoSheetView(*m_state, dialog);
        dialog.resize(view->size());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QString texts[]
            = { QStringLiteral("Sin ubicación (3)"), QStringLiteral("Con ubicación (1)"),
                  QStringLiteral("En el mapa"), QStringLiteral("Todas (4)"),
                  QStringLiteral("Seleccionar las que se ven"), QStringLiteral("Ninguna") };
        const QList<QAbstractButton *> buttons = view->findChildren<QAbstractButton *>();
        for (const QString &text : texts) {
            const auto found = std::find_if(buttons.begin(), buttons.end(),
                [&](const QAbstractButton *button) { return button->text() == text; });
            ASSERT_NE(found, buttons.end()) << text.toStdString();
            expectSmallControl(**found, text);
            EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                          [&](const QAbstractButton *button) { return button->text() == text; }),
                1);
        }
        EXPECT_DOUBLE_EQ(SmallControl::fontPoints(), std::min(desktop, 11.0));
    }
}

// The lines between the header, the middle row, the strip and the footer, and the upright
// one beside the side panel, are the windows' shared divider.
TEST_F(GeoSheetViewTest, ItsDividersAreTheWindowsFaintLine)
{
    QList<QFrame *> lines;
    for (QFrame *frame : m_view->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        if (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine)
            lines.append(frame);
    }
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                  [](const QFrame *line) { return line->frameShape() == QFrame::VLine; }),
        1);
    QWidget holder;
    const QFrame *shared = faintDivider(&holder);
    for (const QFrame *line : std::as_const(lines)) {
        SCOPED_TRACE(line->frameShape() == QFrame::VLine ? "upright" : "across");
        EXPECT_EQ(line->styleSheet(), shared->styleSheet());
        EXPECT_EQ(line->frameShadow(), shared->frameShadow());
        EXPECT_EQ(line->lineWidth(), shared->lineWidth());
    }
}

TEST_F(GeoSheetViewTest, SizedFromTheMainWindow)
{
    // The offscreen screen's available area is at least 800 × 600; the window decides here.
    const QSize expected = GeoSheet::sheetSize(
        m_window.frameGeometry().size(), m_window.screen()->availableGeometry().size());
    EXPECT_EQ(m_view->size(), expected);
    EXPECT_EQ(m_view->sheet().size, expected);
    EXPECT_GE(expected.width(), 1120);
    EXPECT_GE(expected.height(), 760);
}

} // namespace

namespace {

TEST(ClusterCard, TextsOfTheCard)
{
    EXPECT_EQ(ClusterCard::title(1), "1 imagen");
    EXPECT_EQ(ClusterCard::title(7), "7 imágenes");
    EXPECT_EQ(ClusterCard::lockedText(3, 3), "GPS de la cámara");
    EXPECT_EQ(ClusterCard::lockedText(1, 3), "1 con GPS de la cámara");
    const PhotoList photos = { geoPhoto("a.jpg", locatedMeta(43.0, -8.0)), geoPhoto("b.jpg"),
        geoPhoto("c.jpg", locatedMeta(43.00001, -8.00003)) };
    const auto centre = ClusterCard::center(photos);
    ASSERT_TRUE(centre);
    EXPECT_EQ(ClusterCard::coordinateText(*centre), "43.00001, -8.00002");
    EXPECT_EQ(ClusterCard::lookupKey(*centre), "43.000,-8.000");
    EXPECT_FALSE(ClusterCard::center({ geoPhoto("d.jpg") }));
}

// Every coordinate text and name key writes an exact half as C's "%.*f" does, to the even digit.
TEST(GeoCoordinateTexts, ExactHalvesRoundToTheEvenDigit)
{
    const GeoCoordinate half { 43.015625, -8.015625 }; // 43 + 1/64: exact in binary
    const GeoCoordinate quarter { 43.03125, -8.03125 }; // 43 + 1/32
    const GeoCoordinate eighth { 43.0625, -8.0625 }; // 43 + 1/16
    const struct
    {
        const char *name;
        QString written;
        QString expected;
    } cases[] = {
        { "cluster card", ClusterCard::coordinateText(half), "43.01562, -8.01562" },
        { "saved place", PlacesTab::coordinateText(half), "43.01562, -8.01562" },
        { "spot row", SpotRow::coordinateText(quarter), "43.0312, -8.0312" },
        { "cluster name key", ClusterCard::lookupKey(eighth), "43.062,-8.062" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.expected);
    }
}

TEST_F(GeoSheetViewTest, APinOpensTheCardAndItsButtonsAct)
{
    placeTwoPhotosTogether();
    m_dialog->show();
    GeoSheet &sheet = m_view->sheet();
    sheet.stripFilter = StripFilter::without;
    sheet.update();
    ASSERT_EQ(sheet.derived().locatedClusters.size(), 1);
    EXPECT_FALSE(m_view->card()->isVisible());
    sheet.openCluster(sheet.derived().locatedClusters.first());
    EXPECT_TRUE(m_view->card()->isVisible());
    EXPECT_EQ(m_view->card()->placeLine(), "43.00000, -8.00000");
    // The coordinates are written in the card's own font, whose digits are of one width.
    expectEqualDigitsInUiFont(
        m_view->card()->findChild<QWidget *>(QStringLiteral("clusterPlace"))->font(),
        QStringLiteral("cluster card's coordinates"));
    const auto button = [&](const QString &text) {
        for (QPushButton *b : m_view->card()->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return static_cast<QPushButton *>(nullptr);
    };
    // The place line and the camera GPS line are grey; the lock shows only with camera GPS.
    const auto child = [&](const char *name) {
        return m_view->card()->findChild<QLabel *>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(child("clusterPlace") && child("clusterLocked") && child("clusterLockSymbol"));
    EXPECT_EQ(child("clusterPlace")->palette().color(QPalette::WindowText), secondaryTextColor());
    EXPECT_FALSE(child("clusterLockSymbol")->isVisible());
    PhotoMeta camera = locatedMeta(43.0, -8.0);
    camera.cameraGPS = true;
    m_photos[2]->setMeta(camera);
    sheet.openCluster(sheet.derived().locatedClusters.first());
    EXPECT_TRUE(child("clusterLockSymbol")->isVisible());
    EXPECT_FALSE(child("clusterLockSymbol")->pixmap().isNull());
    EXPECT_EQ(child("clusterLocked")->text(), "1 con GPS de la cámara");
    EXPECT_EQ(child("clusterLocked")->palette().color(QPalette::WindowText), secondaryTextColor());
    // The title at 14 points, semibold; the camera GPS line at 11 points.
    const QLabel *title = nullptr;
    for (const QLabel *label : m_view->card()->findChildren<QLabel *>()) {
        if (label->text() == ClusterCard::title(sheet.clusterPhotos.size()))
            title = label;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->font().pointSizeF(), 14.0);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(child("clusterLocked")->font().pointSizeF(), 11.0);
    // The lock is drawn at the size of the line's 11-point text.
    const QPixmap lock = child("clusterLockSymbol")->pixmap();
    EXPECT_EQ(qRound(lock.height() / lock.devicePixelRatio()), SymbolDrawing::pixels(11));
    // "Seleccionar en Kavlo" is the card's prominent button: drawn unlike a plain one of its size.
    QPushButton *inKavlo = button("Seleccionar en Kavlo");
    ASSERT_TRUE(inKavlo);
    auto *plain = new QPushButton(inKavlo->text(), m_view->card());
    plain->resize(inKavlo->size());
    EXPECT_NE(plain->grab().toImage(), inKavlo->grab().toImage());
    delete plain;
    EXPECT_FALSE(inKavlo->isDefault());
    // Short of room, the place and the camera GPS line shorten; the buttons keep their words.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const char *text : { "Acercar", "Seleccionar en la tira", "Seleccionar en Kavlo" }) {
        SCOPED_TRACE(text);
        const QPushButton *b = button(QString::fromUtf8(text));
        EXPECT_GE(b->width(), b->sizeHint().width());
    }
    ASSERT_TRUE(button("Seleccionar en la tira"));
    button("Seleccionar en la tira")->click();
    EXPECT_EQ(sheet.stripSel, ids({ 1, 2 }));
    EXPECT_EQ(sheet.stripFilter, StripFilter::with);
    button("Seleccionar en Kavlo")->click();
    EXPECT_EQ(m_state->selection(), ids({ 1, 2 }));
    EXPECT_EQ(m_state->currentIndex(), 1);
    EXPECT_FALSE(m_dialog->isVisible());
}

} // namespace

namespace {

// A red thumbnail of the given size in the pipeline's memory cache for the photo.
void cacheRedThumbnail(const Photo &photo, QSize size)
{
    QImage red(size, QImage::Format_RGB32);
    red.fill(Qt::red);
    ImagePipeline::shared().thumbCache().insert(
        ImagePipeline::thumbKey(photo), std::make_shared<ImageBox>(red, 0), red.sizeInBytes());
}

bool isRed(const QColor &color)
{
    return color.red() > 200 && color.green() < 60 && color.blue() < 60;
}

// The card's thumbnails are the sheet's small thumbnails: fitted inside the faint tile (a
// portrait picture leaves the tile showing beside it) with rounded corners; the card floats on
// its shadow.
// The card and a spot's row ask for their place's name each time they come on screen: a
// lookup that found none gets another chance, and a card closed and opened again on the same
// place asks again. The stand-in service knows no place at latitude 3.
TEST_F(GeoSheetViewTest, TheCardAndASpotRowBackOnScreenAskForTheirPlaceAgain)
{
    QProcess server;
    const QString log = m_dir.filePath(QStringLiteral("peticiones.jsonl"));
    const QString url = startNominatimFixture(server, log);
    ASSERT_FALSE(url.isEmpty());
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), url);
    // The namer's clock is moved on past its memory of places without a name. It keeps the
    // clock: only the differences of its times count.
    static std::atomic<int> aheadSeconds { 0 };
    PlaceNamer::shared().setClockForTesting(
        [] { return PlaceNamer::Clock::now() + std::chrono::seconds(aheadSeconds.load()); },
        [](PlaceNamer::Clock::duration wait) { std::this_thread::sleep_for(wait); });
    // Waits for one more request than the stand-in has logged so far, and for its answer to be
    // taken: the namer has noted the place without a name, at the time of its clock, before the
    // clock moves on.
    const auto oneMoreRequest = [&log](int asked) {
        return QTest::qWaitFor([&] { return loggedRequests(log) > asked; }, 30000)
            && BackgroundTask::utility().waitForDone(30000)
            && BackgroundTask::userInitiated().waitForDone(30000);
    };
    // Past any pause an earlier failure to reach a service left.
    aheadSeconds += 2 * int(PlaceNamer::kOfflinePause.count());

    m_photos[1]->setMeta(locatedMeta(3.25, 7.25));
    m_photos[2]->setMeta(locatedMeta(3.25, 7.25));
    m_dialog->show();
    GeoSheet &sheet = m_view->sheet();
    sheet.update();
    ASSERT_EQ(sheet.derived().locatedClusters.size(), 1);
    int asked = loggedRequests(log);
    sheet.openCluster(sheet.derived().locatedClusters.first());
    ASSERT_TRUE(oneMoreRequest(asked));
    EXPECT_EQ(m_view->card()->placeLine(), "3.25000, 7.25000");
    aheadSeconds += 2 * int(PlaceNamer::kMissMemory.count());
    sheet.closeCluster();
    EXPECT_FALSE(m_view->card()->isVisible());
    asked = loggedRequests(log);
    sheet.openCluster(sheet.derived().locatedClusters.first());
    EXPECT_TRUE(oneMoreRequest(asked));

    GeoThumbs thumbs;
    SpotRow row(thumbs);
    row.setCluster({ QStringLiteral("3.35,7.35"), { 3.35, 7.35 }, { m_photos[1] } });
    asked = loggedRequests(log);
    row.show();
    ASSERT_TRUE(oneMoreRequest(asked));
    aheadSeconds += 2 * int(PlaceNamer::kMissMemory.count());
    row.hide();
    asked = loggedRequests(log);
    row.show();
    EXPECT_TRUE(oneMoreRequest(asked));
    EXPECT_EQ(row.title(), "3.3500, 7.3500");
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), QVariant());
}

TEST_F(GeoSheetViewTest, TheCardShowsSmallThumbnailsFittedWithRoundedCornersOverAShadow)
{
    placeTwoPhotosTogether();
    cacheRedThumbnail(*m_photos[1], QSize(400, 300));
    cacheRedThumbnail(*m_photos[2], QSize(200, 300));
    ASSERT_NO_FATAL_FAILURE(openTheOneCluster());
    GeoSheet &sheet = m_view->sheet();
    ASSERT_TRUE(m_view->card()->isVisible());

    QWidget *row = m_view->card()->findChild<QScrollArea *>()->widget();
    ASSERT_TRUE(row);
    const QImage shot = row->grab().toImage();
    const int step = 104 + 6;
    for (int i = 0; i < 2; ++i) {
        const bool portrait = sheet.clusterPhotos[i] == m_photos[2];
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        const int left = i * step;
        EXPECT_TRUE(isRed(shot.pixelColor(left + 52, 39)));
        // Rounded corners: the picture's corner pixel is not the picture's.
        EXPECT_FALSE(isRed(shot.pixelColor(left + (portrait ? 26 : 0), 0)));
        // Fitted, not cropped: beside a portrait picture the tile shows.
        EXPECT_EQ(isRed(shot.pixelColor(left + 3, 39)), !portrait);
    }

    const auto *shadow
        = qobject_cast<QGraphicsDropShadowEffect *>(m_view->card()->graphicsEffect());
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->blurRadius(), 10);
    EXPECT_EQ(shadow->offset(), QPointF(0, 3));
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 89));
    ImagePipeline::shared().thumbCache().clear();
}

// A spot row's picture is the same small thumbnail, 44 × 33 at the row's leading edge.
TEST(SpotRowThumbnail, FittedInsideItsTileWithRoundedCorners)
{
    struct Case
    {
        QSize picture;
        bool tileBeside;
    };
    const QList<Case> cases = { { QSize(400, 300), false }, { QSize(200, 300), true } };
    GeoThumbs thumbs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tileBeside ? "portrait" : "landscape");
        const auto photo = geoPhoto(QStringLiteral("spot.jpg"), locatedMeta(43.0, -8.0));
        cacheRedThumbnail(*photo, c.picture);
        SpotRow row(thumbs);
        row.setCluster(GeoCluster { QStringLiteral("43.00,-8.00"), { 43.0, -8.0 }, { photo } });
        row.resize(300, 43);
        const QImage shot = row.grab().toImage();
        const int top = (43 - 33) / 2;
        EXPECT_TRUE(isRed(shot.pixelColor(22, top + 16)));
        EXPECT_EQ(isRed(shot.pixelColor(1, top + 16)), !c.tileBeside);
        if (!c.tileBeside) {
            EXPECT_FALSE(isRed(shot.pixelColor(0, top)));
        }
    }
    ImagePipeline::shared().thumbCache().clear();
    ImagePipeline::shared().purge();
}

// A spot row whose spot gets another first photo shows the picture it had until the new
// photo's thumbnail comes; a photo with no thumbnail leaves the faint tile once that is known.
TEST(SpotRowThumbnail, KeepsItsPictureUntilItsNewFirstPhotosThumbnailComes)
{
    TempDir dir;
    const auto red = geoPhoto(QStringLiteral("rojo.jpg"), locatedMeta(43.0, -8.0));
    cacheRedThumbnail(*red, QSize(400, 300));
    const auto blue = solidJpegPhoto(
        dir.filePath(QStringLiteral("azul.jpg")), Qt::blue, locatedMeta(43.0, -8.0));
    ASSERT_TRUE(blue);
    const auto none = geoPhoto(QStringLiteral("sin-archivo.jpg"), locatedMeta(43.0, -8.0));
    GeoThumbs thumbs;
    SpotRow row(thumbs);
    row.resize(300, 43);
    const QPoint middle(22, (43 - 33) / 2 + 16);
    const auto spotOf = [&](const std::shared_ptr<Photo> &first) {
        QList<std::shared_ptr<Photo>> photos = { first };
        for (const auto &photo : { red, blue, none }) {
            if (photo != first)
                photos.append(photo);
        }
        return GeoCluster { QStringLiteral("43.00,-8.00"), { 43.0, -8.0 }, photos };
    };
    const auto pictureColour = [&] { return row.grab().toImage().pixelColor(middle); };
    row.setCluster(spotOf(red));
    ASSERT_TRUE(isRed(pictureColour()));
    // The faint tile alone, as a row shows it for a photo known to have no thumbnail.
    const auto tileColour = [&] {
        SpotRow bare(thumbs);
        bare.resize(300, 43);
        bare.setCluster(spotOf(none));
        return bare.grab().toImage().pixelColor(middle);
    };
    const auto isBlue
        = [](const QColor &c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };

    QSignalSpy arrived(&thumbs, &GeoThumbs::arrived);
    const auto answered = [&](const std::shared_ptr<Photo> &photo) {
        return QTest::qWaitFor(
            [&] {
                return std::any_of(
                    arrived.cbegin(), arrived.cend(), [&](const QList<QVariant> &args) {
                        return args.first().toUuid() == photo->id();
                    });
            },
            30000);
    };
    row.setCluster(spotOf(blue));
    // Asked for now; its answer cannot come before the event loop runs.
    EXPECT_TRUE(isRed(pictureColour()));
    ASSERT_TRUE(answered(blue));
    EXPECT_TRUE(isBlue(pictureColour()));

    row.setCluster(spotOf(none));
    EXPECT_TRUE(isBlue(pictureColour()));
    ASSERT_TRUE(answered(none));
    const QColor after = pictureColour();
    EXPECT_FALSE(isBlue(after));
    EXPECT_EQ(after, tileColour());
    ImagePipeline::shared().thumbCache().clear();
    ImagePipeline::shared().purge();
}

} // namespace

namespace {

// The tooltip that a help event at `at` on `widget` shows, empty when it shows none. A hidden
// tooltip lingers a moment, so a marker tooltip stands in for "none" until the event replaces it.
QString toolTipAt(QWidget *widget, QPoint at)
{
    const QString marker = QStringLiteral("marcador");
    QToolTip::showText(widget->mapToGlobal(at), marker, widget);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &help);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text == marker ? QString() : text;
}

// Resting the pointer on a thumbnail of the card names its photo; a gap between two names none.
TEST_F(GeoSheetViewTest, TheCardsThumbnailsNameTheirPhotos)
{
    placeTwoPhotosTogether();
    ASSERT_NO_FATAL_FAILURE(openTheOneCluster());
    GeoSheet &sheet = m_view->sheet();
    QWidget *row = m_view->card()->findChild<QScrollArea *>()->widget();
    ASSERT_TRUE(row);
    const QString first = PlainText::toolTip(sheet.clusterPhotos[0]->name());
    const QString second = PlainText::toolTip(sheet.clusterPhotos[1]->name());
    struct Case
    {
        int x;
        QString tip;
    };
    const QList<Case> cases
        = { { 50, first }, { 106, QString() }, { 112, second }, { 213, second } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(toolTipAt(row, QPoint(c.x, 39)), c.tip);
    }
}

// Resting the pointer on a strip cell names its photo exactly, markup and ampersands as typed;
// over a located photo's badge the badge tells how the photo is placed.
TEST_F(GeoSheetViewTest, StripCellsNameTheirPhotosAndTheirBadges)
{
    // Two spaces, which a tooltip read as markup would fold into one.
    const QString name = QStringLiteral("uno  & <b>.jpg");
    PhotoStrip *strip = &stripOver({ geoPhoto(name, locatedMeta(43.0, -8.0)) });
    const QRect cell = strip->cellRect(0);
    ASSERT_TRUE(cell.isValid());
    // The first cell paints 2 points in from its item.
    const QPoint badge = StripThumb::badgeRect(cell.topLeft() + QPointF(2, 2)).center().toPoint();
    struct Case
    {
        const char *where;
        QPoint at;
        QString tip;
    };
    const QList<Case> cases = {
        { "picture", cell.topLeft() + QPoint(30, 45), PlainText::toolTip(name) },
        { "caption", cell.topLeft() + QPoint(30, 100), PlainText::toolTip(name) },
        { "badge", badge,
            QStringLiteral(
                "Situada en Kavlo (se puede corregir arrastrándola): verla en el mapa") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(toolTipAt(strip->viewport(), c.at), c.tip);
    }
}

// A new active photo comes to the middle of the strip along a motion, not at once.
TEST_F(GeoSheetViewTest, TheStripMovesTheActivePhotoToItsMiddle)
{
    PhotoList photos;
    for (int i = 0; i < 40; ++i)
        photos.append(geoPhoto(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    PhotoStrip *strip = &stripOver(photos);
    GeoSheet &sheet = m_view->sheet();
    QScrollBar *bar = strip->horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }));
    ASSERT_EQ(bar->value(), 0);

    sheet.stripClick(photos[30], Qt::NoModifier);
    ASSERT_EQ(sheet.activeID, photos[30]->id());
    // It sets out from where the strip stood.
    ASSERT_NE(strip->scrollMotion(), nullptr);
    EXPECT_EQ(strip->scrollMotion()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(strip->scrollMotion()->duration(), 350);
    EXPECT_LT(bar->value(), bar->maximum() / 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [strip] { return strip->scrollMotion()->state() == QAbstractAnimation::Stopped; }));
    const QRect cell = strip->cellRect(30);
    EXPECT_LE(std::abs(cell.center().x() - strip->viewport()->width() / 2), 1);
}

// The card's row of thumbnails is as wide as its thumbnails and the 6-point gaps between them.
TEST_F(GeoSheetViewTest, TheCardsRowEndsAtItsLastThumbnail)
{
    // No place names here.
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
    struct Case
    {
        int photos;
        int width;
    };
    const QList<Case> cases = { { 1, 104 }, { 2, 214 }, { 3, 324 }, { 200, 150 * 104 + 149 * 6 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.photos);
        PhotoList photos;
        for (int i = 0; i < c.photos; ++i)
            photos.append(geoPhoto(QStringLiteral("IMG_%1.jpg").arg(i), locatedMeta(43.0, -8.0)));
        stripOver(photos);
        GeoSheet &sheet = m_view->sheet();
        ASSERT_EQ(sheet.derived().locatedClusters.size(), 1);
        sheet.openCluster(sheet.derived().locatedClusters.first());
        const QWidget *row = m_view->card()->findChild<QScrollArea *>()->widget();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->width(), c.width);
        sheet.closeCluster();
    }
}

// The red columns of a strip row through the middle of its pictures: where each picture begins
// and ends, in viewport pixels.
QList<std::pair<int, int>> redRuns(PhotoStrip &strip)
{
    const QImage shot = strip.viewport()->grab().toImage();
    QList<std::pair<int, int>> runs;
    const int y = 2 + StripThumb::kThumb.height() / 2;
    for (int x = 0; x < shot.width(); ++x) {
        if (!isRed(shot.pixelColor(x, y)))
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({ x, x });
    }
    return runs;
}

// The strip's pictures stand 8 points apart, with 2 points before the first and after the last.
TEST_F(GeoSheetViewTest, TheStripInsetsItsEndsByTwoPointsAndItsCellsByEight)
{
    for (const int count : { 1, 2, 40 }) {
        SCOPED_TRACE(count);
        PhotoList photos;
        for (int i = 0; i < count; ++i) {
            photos.append(geoPhoto(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
            cacheRedThumbnail(*photos.last(), QSize(400, 300));
        }
        PhotoStrip &strip = stripOver(photos);
        // No selection border over the pictures' edges.
        m_view->sheet().clearStripSelection();
        QScrollBar *bar = strip.horizontalScrollBar();
        const int width = StripThumb::kThumb.width();
        QList<std::pair<int, int>> runs;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            runs = redRuns(strip);
            return !runs.isEmpty();
        }));
        EXPECT_EQ(runs.first(), std::make_pair(2, 2 + width - 1));
        if (count >= 2) {
            ASSERT_GE(runs.size(), 2);
            EXPECT_EQ(runs[1].first - runs[0].second - 1, 8);
        }
        if (count == 40) {
            ASSERT_GT(bar->maximum(), 0);
            bar->setValue(bar->maximum());
            runs = redRuns(strip);
            ASSERT_GE(runs.size(), 2);
            const int right = strip.viewport()->width() - 1;
            EXPECT_EQ(runs.last(), std::make_pair(right - 2 - width + 1, right - 2));
            EXPECT_EQ(runs.last().first - runs[runs.size() - 2].second - 1, 8);
        }
    }
    ImagePipeline::shared().thumbCache().clear();
}

// A spot row names its first photo over the thumbnail, not over the texts beside it.
TEST(SpotRowThumbnail, NamesItsFirstPhotoOverTheThumbnailOnly)
{
    GeoThumbs thumbs;
    SpotRow row(thumbs);
    row.setCluster(GeoCluster { QStringLiteral("43.00,-8.00"), { 43.0, -8.0 },
        { geoPhoto(QStringLiteral("uno & <b>.jpg")), geoPhoto(QStringLiteral("dos.jpg")) } });
    row.resize(300, 43);
    EXPECT_EQ(toolTipAt(&row, QPoint(22, 21)), PlainText::toolTip(QStringLiteral("uno & <b>.jpg")));
    EXPECT_EQ(toolTipAt(&row, QPoint(120, 21)), QString());
    ImagePipeline::shared().purge();
}

// A click on a thumbnail of the card brings its photo forward in the strip; a click in the gap
// between two thumbnails, or one that ends away from where it began, brings none.
TEST_F(GeoSheetViewTest, TheCardPicksOnlyTheThumbnailClicked)
{
    placeTwoPhotosTogether();
    ASSERT_NO_FATAL_FAILURE(openTheOneCluster());
    GeoSheet &sheet = m_view->sheet();
    QWidget *row = m_view->card()->findChild<QScrollArea *>()->widget();
    ASSERT_TRUE(row);
    const QUuid first = sheet.clusterPhotos[0]->id();
    const QUuid second = sheet.clusterPhotos[1]->id();
    struct Case
    {
        int pressX;
        int releaseX;
        Qt::MouseButton button;
        std::optional<QUuid> picked;
    };
    const QList<Case> cases = {
        { 50, 50, Qt::LeftButton, first },
        { 160, 160, Qt::LeftButton, second },
        { 106, 106, Qt::LeftButton, std::nullopt }, // the gap after the first
        { 50, 160, Qt::LeftButton, std::nullopt }, // pressed on one, let go on the other
        { 50, 50, Qt::RightButton, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pressX * 1000 + c.releaseX);
        sheet.stripFilter = StripFilter::without;
        sheet.stripSel.clear();
        sheet.activeID.reset();
        sheet.update();
        QTest::mousePress(row, c.button, {}, QPoint(c.pressX, 39));
        QTest::mouseRelease(row, c.button, {}, QPoint(c.releaseX, 39));
        EXPECT_EQ(sheet.activeID, c.picked);
        EXPECT_EQ(sheet.stripSel, c.picked ? QSet<QUuid> { *c.picked } : QSet<QUuid> {});
        EXPECT_EQ(sheet.stripFilter, c.picked ? StripFilter::with : StripFilter::without);
    }
}

// The card lies over the map: a click or a drag on it never reaches the map below, which would
// place the photos being placed by hand at the point under the card, or pan.
TEST_F(GeoSheetViewTest, TheCardKeepsItsClicksAndDragsFromTheMap)
{
    placeTwoPhotosTogether();
    ASSERT_NO_FATAL_FAILURE(openTheOneCluster());
    GeoSheet &sheet = m_view->sheet();
    ClusterCard *card = m_view->card();
    ASSERT_TRUE(card->isVisible());
    sheet.picking = true;
    sheet.update();
    const MapProjection before = m_view->map()->camera();
    QWidget *row = card->findChild<QScrollArea *>()->widget();
    QLabel *title = nullptr;
    for (QLabel *label : card->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("2 imágenes"))
            title = label;
    }
    ASSERT_TRUE(row && title);
    for (QWidget *target : { static_cast<QWidget *>(card), static_cast<QWidget *>(title), row }) {
        SCOPED_TRACE(target->metaObject()->className());
        const QPoint at(106, 10);
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(60, 20)),
            target->mapToGlobal(QPointF(at + QPoint(60, 20))), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at + QPoint(60, 20));
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        EXPECT_TRUE(sheet.picking);
        EXPECT_FALSE(sheet.picked);
        EXPECT_EQ(m_view->map()->camera(), before);
        EXPECT_TRUE(card->isVisible());
    }
}

// The card's row of thumbnails scrolls sideways under a plain mouse wheel, turned either way.
TEST_F(GeoSheetViewTest, TheCardsRowScrollsSidewaysUnderTheWheel)
{
    // No place names here.
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
    PhotoList photos;
    for (int i = 0; i < 40; ++i)
        photos.append(geoPhoto(QStringLiteral("IMG_%1.jpg").arg(i), locatedMeta(43.0, -8.0)));
    stripOver(photos);
    GeoSheet &sheet = m_view->sheet();
    ASSERT_EQ(sheet.derived().locatedClusters.size(), 1);
    sheet.openCluster(sheet.derived().locatedClusters.first());
    auto *scroll = m_view->card()->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll && scroll->widget());
    QScrollBar *bar = scroll->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto turn = [&](int notches) {
        const QPoint at(60, 39);
        QWheelEvent wheel(QPointF(at), scroll->viewport()->mapToGlobal(QPointF(at)), QPoint(),
            QPoint(0, notches * 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    };
    turn(-2);
    const int down = bar->value();
    EXPECT_GT(down, 0);
    turn(1);
    EXPECT_LT(bar->value(), down);
}

} // namespace
