// The up-to-date sheet and the main window's hosting of it.

#include "SymbolInk.h"

#include "settings/ui/UpToDateSheet.h"
#include "settings/Updates.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The label is looked up by object name among the sheet's descendants. A missing one yields
// "<missing>", so a comparison fails with a readable text instead of reading through a null
// pointer.
QString sheetLabelText(const QWidget &sheet, const char *name)
{
    const auto *label = sheet.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Several dialogs of that name may hang under the window, and a closed one may linger hidden, so
// only visibility counts; null means that none is shown.
QDialog *shownDialog(const QWidget &window)
{
    const QList<QDialog *> dialogs
        = window.findChildren<QDialog *>(QStringLiteral("upToDateDialog"));
    for (QDialog *dialog : dialogs) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(UpdatesSheet, ShowsTheTextsAndTheVersionAt460Wide)
{
    // The version belongs to the whole process, so the former one is kept and put back for the
    // tests that run after this one.
    const QString former = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    UpdatesUI ui;
    UpToDateSheet sheet(ui);
    EXPECT_EQ(sheet.width(), 460);
    EXPECT_EQ(sheetLabelText(sheet, "upToDateTitle"), QStringLiteral("Kavlo está al día"));
    EXPECT_EQ(sheetLabelText(sheet, "upToDateVersion"), QStringLiteral("Versión 1.4.2"));
    EXPECT_EQ(sheetLabelText(sheet, "upToDateMessage"),
        QStringLiteral("Tienes la versión más reciente. Kavlo comprueba cada día si hay "
                       "novedades y te avisará en cuanto haya una nueva."));
    ASSERT_NE(sheet.doneButton(), nullptr);
    EXPECT_EQ(sheet.doneButton()->text(), QStringLiteral("Perfecto"));
    EXPECT_TRUE(sheet.doneButton()->isDefault());

    // Without a version the line reads "Versión " with nothing after it.
    QCoreApplication::setApplicationVersion(QString());
    UpToDateSheet bare(ui);
    EXPECT_EQ(sheetLabelText(bare, "upToDateVersion"), QStringLiteral("Versión "));
    QCoreApplication::setApplicationVersion(former);
}

// The message's lines stand 2.5 points further apart than its font sets them, and it keeps them
// all.
TEST(UpdatesSheet, TheMessagesLinesAreSpacedApart)
{
    UpdatesUI ui;
    UpToDateSheet sheet(ui);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const auto *message = sheet.findChild<QLabel *>(QStringLiteral("upToDateMessage"));
    ASSERT_NE(message, nullptr);
    // A plain label with the same text, font and wrapping gives the height the message would have
    // without the added spacing.
    QLabel plain(message->text());
    plain.setFont(message->font());
    plain.setWordWrap(true);
    const int width = message->width();
    // Spacing goes between lines, not after the last one: a message of three lines has two gaps,
    // so it should grow by 2 * 2.5 = 5 points. The tolerance of 1 allows for heights in whole
    // numbers.
    const int lines = plain.heightForWidth(width) / plain.fontMetrics().height();
    ASSERT_GE(lines, 2) << "a message of two lines or more at " << width;
    const double added = message->heightForWidth(width) - plain.heightForWidth(width);
    EXPECT_NEAR(added, UpToDateSheet::kMessageLineSpacing * (lines - 1), 1.0);
    // The layout must grant the taller height too, or the last line would be cut off.
    EXPECT_GE(message->height(), message->heightForWidth(width));
}

// The seal is 28 points tall, drawn at the screen's size for them, on its 64 by 64 circle.
TEST(UpdatesSheet, TheSealIsDrawnAtItsPointSize)
{
    if (QFontInfo(Symbol::font(24)).family() != QLatin1String("Material Icons"))
        GTEST_SKIP() << "the icon font is not installed";
    // Were both sizes equal, the last comparison could not tell a scaled seal from an unscaled
    // one.
    ASSERT_NE(SymbolDrawing::pixels(28), 28) << "the screen draws a point as a pixel";

    UpdatesUI ui;
    UpToDateSheet sheet(ui);
    const auto *icon = sheet.findChild<QLabel *>(QStringLiteral("upToDateIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(64, 64));
    QPixmap badge = icon->pixmap();
    badge.setDevicePixelRatio(1);
    const QImage image = badge.toImage();
    ASSERT_EQ(image.size(), QSize(64, 64));
    const QString seal = QStringLiteral("checkmark.seal.fill");
    // inkHeight() counts rows with an alpha of 200 or more, so the faint circle stays out of the
    // seal's height.
    const int ink = inkHeight(image, image.rect());
    EXPECT_EQ(ink, symbolInkHeight(seal, SymbolDrawing::pixels(28)));
    EXPECT_GT(ink, symbolInkHeight(seal, 28));
}

TEST(UpdatesSheet, PerfectoAndReturnCloseTheSheet)
{
    enum class Close { perfecto, returnKey, escape };
    for (const Close close : { Close::perfecto, Close::returnKey, Close::escape }) {
        SCOPED_TRACE(int(close));
        QWidget window;
        window.resize(800, 600);
        window.show();
        UpdatesUI ui;
        // Hosting with the flag still false shows nothing; the change to true is what opens the
        // dialog.
        UpToDateSheet::host(ui, window);
        EXPECT_EQ(shownDialog(window), nullptr);

        ui.setShowUpToDate(true);
        QDialog *dialog = shownDialog(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        switch (close) {
        case Close::perfecto:
            dialog->findChild<UpToDateSheet *>()->doneButton()->click();
            break;
        case Close::returnKey:
            QTest::keyClick(dialog, Qt::Key_Return);
            break;
        case Close::escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        }
        // Closing has to clear the flag as well: setShowUpToDate() signals only on a change, so a
        // flag left true would keep the next true from opening the sheet.
        EXPECT_FALSE(ui.showUpToDate());
        EXPECT_EQ(shownDialog(window), nullptr);

        // A later check that again finds no update shows it again.
        ui.setShowUpToDate(true);
        EXPECT_NE(shownDialog(window), nullptr);
        // The flag works the other way too: clearing it closes the dialog without a key or a
        // click.
        ui.setShowUpToDate(false);
        EXPECT_EQ(shownDialog(window), nullptr);
    }
}

} // namespace
