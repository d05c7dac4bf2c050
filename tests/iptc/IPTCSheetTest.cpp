// The IPTC window: its tab switch bound to the state, tabs made anew, the help button, and the
// ways out.

#include "iptc/IPTCState.h"
#include "iptc/ui/IPTCSheet.h"

#include "iptc/IPTCTab.h"
#include "model/AppState.h"
#include "views/common/Divider.h"
#include "views/common/HelpButton.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The binding is checked in both directions. A click on a segment must write the state's tab, and
// a tab set in the state must move the checked segment. The content widget is named after each
// change, so a switch that moves the segment but leaves the old page up fails too.
TEST(IPTCSheet, showsThreeSegmentsBoundToTheStatesTab)
{
    AppState state;
    // Set before the sheet exists, so the first checks cover what the sheet reads from the state
    // when it is built, not a reaction to a change.
    state.iptc().setIptcTab(IPTCTab::templates);
    QDialog dialog;
    IPTCSheet sheet(state, dialog);
    SegmentedPicker *picker = sheet.tabPicker();
    ASSERT_EQ(picker->count(), 3);
    const QStringList labels { QStringLiteral("Imágenes"), QStringLiteral("Plantillas"),
        QStringLiteral("Códigos de personas") };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(picker->segment(i)->text(), labels.at(i));
    EXPECT_TRUE(picker->segment(1)->isChecked());
    EXPECT_EQ(sheet.content()->objectName(), QStringLiteral("iptcTemplatesTab"));

    picker->segment(2)->click();
    EXPECT_EQ(state.iptc().iptcTab(), IPTCTab::codes);
    EXPECT_EQ(sheet.content()->objectName(), QStringLiteral("iptcCodesTab"));
    state.iptc().setIptcTab(IPTCTab::photos);
    EXPECT_TRUE(picker->segment(0)->isChecked());
    EXPECT_EQ(sheet.content()->objectName(), QStringLiteral("iptcPhotosTab"));
}

TEST(IPTCSheet, tabsHaveTheirRawValuesAndNoOtherTextNamesATab)
{
    struct Case
    {
        IPTCTab tab;
        const char *raw;
    };
    const Case cases[] = {
        { IPTCTab::photos, "photos" },
        { IPTCTab::templates, "templates" },
        { IPTCTab::codes, "codes" },
    };
    ASSERT_EQ(IPTCTabs::allCases().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.raw);
        // The order of allCases is part of the rule, as each tab is looked up by its position.
        EXPECT_EQ(IPTCTabs::allCases().at(i), c.tab);
        EXPECT_EQ(IPTCTabs::rawValue(c.tab), QString::fromLatin1(c.raw));
        EXPECT_EQ(IPTCTabs::fromRaw(QString::fromLatin1(c.raw)), c.tab);
    }
    // The match is exact: an empty text, a capital, the Spanish label and a leading space each
    // give nullopt, with no fallback to a default tab.
    for (const QString &other : { QString(), QStringLiteral("Photos"), QStringLiteral("plantillas"),
             QStringLiteral(" codes") })
        EXPECT_EQ(IPTCTabs::fromRaw(other), std::nullopt) << other.toStdString();
}

TEST(IPTCSheet, theHeaderSymbolIsDrawnAtTwentyPoints)
{
    AppState state;
    QDialog dialog;
    IPTCSheet sheet(state, dialog);
    auto *symbol = sheet.findChild<QLabel *>(QStringLiteral("iptcSheetSymbol"));
    ASSERT_NE(symbol, nullptr);
    const QPixmap pixmap = symbol->pixmap();
    ASSERT_FALSE(pixmap.isNull());
    // Twenty points come out as more than 20 pixels here. The size is compared in device
    // independent units, so the check also holds on a screen with a scale factor.
    const int px = SymbolDrawing::pixels(20);
    EXPECT_GT(px, 20);
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(px, px));
}

TEST(IPTCSheet, aTabIsMadeAnewAtEverySwitch)
{
    AppState state;
    QDialog dialog;
    IPTCSheet sheet(state, dialog);
    // A QPointer turns null when its widget is destroyed. The test runs no event loop before the
    // check, so the old tab has to be gone by the time the switches return.
    const QPointer<QWidget> first = sheet.content();
    state.iptc().setIptcTab(IPTCTab::templates);
    state.iptc().setIptcTab(IPTCTab::photos);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(sheet.content()->objectName(), QStringLiteral("iptcPhotosTab"));
}

TEST(IPTCSheet, hasTheHelpButtonAndASizeThatFitsTheScreen)
{
    AppState state;
    QDialog dialog;
    IPTCSheet sheet(state, dialog);
    const QList<HelpButton *> help = sheet.findChildren<HelpButton *>();
    ASSERT_EQ(help.size(), 1);
    EXPECT_EQ(help.first()->section(), QStringLiteral("iptc"));
    EXPECT_TRUE(help.first()->toolTip().startsWith(QStringLiteral("Ayuda de esta ventana")));
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    // boundedTo takes the smaller value for each side. An available area of 1000 by 900 gives 1000
    // by 800, and a larger screen gives the full 1120 by 800.
    EXPECT_EQ(sheet.sizeHint(), QSize(1120, 800).boundedTo(available));
}

TEST(IPTCSheet, cerrarAndEscapeCloseTheWindow)
{
    for (const bool escape : { false, true }) {
        SCOPED_TRACE(escape);
        AppState state;
        QDialog dialog;
        auto *sheet = new IPTCSheet(state, dialog);
        dialog.show();
        ASSERT_TRUE(dialog.isVisible());
        if (escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QPushButton *close = nullptr;
            for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("Cerrar"))
                    close = button;
            }
            ASSERT_TRUE(close);
            close->click();
        }
        EXPECT_FALSE(dialog.isVisible());
        // Rejected is also the result a new QDialog starts with, so this rules out a way out that
        // accepts the dialog.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

// Every line of the window, under its header and between and inside its tabs, is the windows'
// faint divider, not a line in the full text colour.
TEST(IPTCSheet, itsLinesAreTheWindowsFaintDivider)
{
    struct Case
    {
        IPTCTab tab;
        int leastAcross;
        int leastUpright;
    };
    // The counts are lower bounds for each tab, so a new line in a tab passes as long as it is
    // drawn like the others.
    const Case cases[] = {
        { IPTCTab::photos, 3, 0 },
        { IPTCTab::templates, 2, 1 },
        { IPTCTab::codes, 3, 1 },
    };
    QWidget holder;
    const QFrame *shared = faintDivider(&holder);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.tab));
        AppState state;
        // The tab is chosen before the sheet is made, so each round looks at the lines of one tab
        // and those of the window around it.
        state.iptc().setIptcTab(c.tab);
        QDialog dialog;
        IPTCSheet sheet(state, dialog);
        int across = 0;
        int upright = 0;
        for (const QFrame *frame : sheet.findChildren<QFrame *>()) {
            // QLabel and the scroll areas are QFrames too. Filtering by shape leaves the
            // horizontal and vertical lines and skips the rest.
            const bool isAcross = frame->frameShape() == QFrame::HLine;
            if (!isAcross && frame->frameShape() != QFrame::VLine)
                continue;
            // The conditional picks one of the two counters itself, not a copy, so the increment
            // lands in it.
            ++(isAcross ? across : upright);
            EXPECT_EQ(frame->styleSheet().toStdString(), shared->styleSheet().toStdString());
            EXPECT_EQ(frame->frameShadow(), shared->frameShadow());
            EXPECT_EQ(frame->lineWidth(), shared->lineWidth());
        }
        EXPECT_GE(across, c.leastAcross);
        EXPECT_GE(upright, c.leastUpright);
    }
}

} // namespace
