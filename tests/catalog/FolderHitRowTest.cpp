// The row of a found folder offscreen: the count, the offline state and its tooltip, the reveal
// button only over an online row, and the click that opens only an online folder.

#include "catalog/ui/FolderHitRow.h"

#include "CatalogTestSupport.h"
#include "views/common/EqualDigits.h"
#include "views/common/SymbolDrawing.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(FolderHitRow, CountsAndTitles)
{
    EXPECT_EQ(FolderHitRow::photoCountText(std::nullopt), QString());
    EXPECT_EQ(FolderHitRow::photoCountText(0), QString());
    EXPECT_EQ(FolderHitRow::photoCountText(1), QStringLiteral("1 imagen"));
    EXPECT_EQ(FolderHitRow::photoCountText(1250), QStringLiteral("1.250 imágenes"));
    EXPECT_EQ(FolderHitRow::dropdownTitle(0), QStringLiteral("Buscando carpetas…"));
    EXPECT_EQ(FolderHitRow::dropdownTitle(299), QStringLiteral("Carpetas · 299"));
    EXPECT_EQ(FolderHitRow::dropdownTitle(300), QStringLiteral("Carpetas · 300+"));
    EXPECT_EQ(FolderHitRow::dropdownTitle(450), QStringLiteral("Carpetas · 450+"));
}

TEST(FolderHitRow, OnlineRowsOpenAndRevealOfflineOnesDoNot)
{
    struct Case
    {
        FolderHit hit;
        QString tooltip;
        QString icon;
    };
    const Case cases[] = {
        { { "/media/ana/EOS/DCIM", "DCIM", "/", "EOS", true, 1250 }, "Abrir «DCIM» en Kavlo",
            "folder.fill" },
        { { "/media/gone/Fotos", "Fotos", "/", "", false, 3 }, "El disco «» no está conectado",
            "externaldrive.badge.xmark" },
        // Names from outside read as they are, markup and all.
        { { "/media/ana/EOS/<b>Boda</b> & co", "<b>Boda</b> & co", "/media/ana/EOS", "EOS", true,
              2 },
            "Abrir «<b>Boda</b> & co» en Kavlo", "folder.fill" },
        { { "/media/gone/<i>Fotos</i>", "<i>Fotos</i>", "/media/gone", "<b>Copias</b>", false, 3 },
            "El disco «<b>Copias</b>» no está conectado", "externaldrive.badge.xmark" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.hit.path.toStdString());
        int opened = 0;
        int revealed = 0;
        FolderHitRow row(
            test.hit, true, [&opened] { ++opened; }, [&revealed] { ++revealed; });
        row.resize(460, 40);
        row.show();
        EXPECT_EQ(CatalogTest::shownToolTip(row.toolTip()), test.tooltip);
        EXPECT_EQ(row.iconName(), test.icon);
        EXPECT_EQ(row.offlineLabel()->isVisibleTo(&row), !test.hit.online);
        EXPECT_EQ(row.countLabel()->text(), FolderHitRow::photoCountText(test.hit.photos));
        // The count in the row's small size, in the UI font, whose digits are of one width.
        const QFont countFont = row.countLabel()->font();
        EXPECT_EQ(QFontInfo(countFont).family(), QFontInfo(QApplication::font()).family());
        EXPECT_FALSE(QFontInfo(countFont).fixedPitch());
        EXPECT_TRUE(EqualDigits::holds(countFont));
        EXPECT_EQ(countFont.pointSizeF(), 11);
        EXPECT_EQ(countFont.weight(), QFont::Normal);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&row, &enter);
        EXPECT_EQ(row.revealButton()->isVisibleTo(&row), test.hit.online);
        if (test.hit.online) {
            row.revealButton()->click();
            EXPECT_EQ(revealed, 1);
        }
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(opened, test.hit.online ? 1 : 0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&row, &leave);
        EXPECT_FALSE(row.revealButton()->isVisibleTo(&row));
    }
}

// "No conectado" sits on a capsule of its own height in the middle of the row, whatever the
// row's size, rather than on a plate as tall as the row.
TEST(FolderHitRow, TheOfflineCapsuleKeepsItsOwnHeightInTheMiddleOfTheRow)
{
    const FolderHit offline { "/media/gone/Fotos", "Fotos", "/2024/Bodas", "Copias", false, 3 };
    for (const bool compact : { true, false }) {
        SCOPED_TRACE(compact ? "compact" : "full size");
        FolderHitRow row(
            offline, compact, [] {}, [] {});
        row.resize(460, row.sizeHint().height());
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        const QLabel *capsule = row.offlineLabel();
        EXPECT_EQ(capsule->height(), capsule->sizeHint().height());
        EXPECT_LT(capsule->height(), row.height() - 2 * (compact ? 6 : 8));
        EXPECT_NEAR(capsule->geometry().center().y(), row.rect().center().y(), 1);
    }
}

// The folder or drive symbol stands at the size of the row's 15 pt (compact) or 18 pt symbol
// text, in its 24-point frame.
TEST(FolderHitRow, TheSymbolHasTheSizeOfItsText)
{
    const FolderHit online { "/media/ana/EOS/DCIM", "DCIM", "/", "EOS", true, 12 };
    const FolderHit offline { "/media/gone/Fotos", "Fotos", "/", "Copias", false, 3 };
    const struct
    {
        FolderHit hit;
        bool compact;
        double points;
    } cases[] = {
        { online, true, 15 },
        { online, false, 18 },
        { offline, true, 15 },
        { offline, false, 18 },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.hit.path.toStdString() + (test.compact ? " compact" : " full size"));
        FolderHitRow row(
            test.hit, test.compact, [] {}, [] {});
        const QPixmap symbol = row.iconLabel()->pixmap();
        ASSERT_FALSE(symbol.isNull());
        const int side = SymbolDrawing::pixels(test.points);
        EXPECT_EQ(symbol.deviceIndependentSize(), QSizeF(side, side));
        EXPECT_LE(side, row.iconLabel()->width());
    }
}
