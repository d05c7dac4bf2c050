// The help window over the compiled-in pages: opening at a section jumps within the index
// without loading it again, another page brings the index back, Esc only hides it, the page is
// light over the application's dark palette, Ctrl+wheel enlarges it, and without the pages the
// manual opens on the web.

#include "HelpTestSupport.h"

#include "app/KavloStyle.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "settings/HelpNavigation.h"
#include "settings/ui/HelpWindow.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Since QUrl equality takes in the fragment, a comparison with this address checks both the page
// and the section it was loaded at.
QUrl indexAt(const QString &section)
{
    QUrl url = HelpNavigation::indexUrl();
    url.setFragment(section);
    return url;
}

// Used to tell sections apart where the source can't: a jump within the index moves the scroll bar
// but leaves the source alone.
int scrollPosition(const HelpWindow *window)
{
    return window->browser()->verticalScrollBar()->value();
}

} // namespace

// The window is shared and outlives a test, so this one works whether or not it already exists.
// Leaving the index first makes the opening below a real load; a mere jump would keep the fragment
// of some earlier load and the source check would fail.
TEST(HelpWindow, OpensOnceAndJumpsWithinTheIndexWithoutLoadingItAgain)
{
    ASSERT_TRUE(HelpWindow::hasPages());
    // A window an earlier test made is first taken to another page of the help.
    if (HelpWindow *earlier = HelpWindow::shared())
        Q_EMIT earlier->browser()->anchorClicked(QUrl(QStringLiteral("qrc:/Ayuda/teclas.html")));
    HelpWindow *window = openHelp(QStringLiteral("exportar"));
    ASSERT_NE(window, nullptr);
    QTextBrowser *browser = window->browser();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ayuda de Kavlo"));
    EXPECT_EQ(window->minimumSize(), QSize(760, 520));
    EXPECT_EQ(browser->source(), indexAt(QStringLiteral("exportar")));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Ayuda de Kavlo"));
    const int exportar = scrollPosition(window);

    // Created after the first opening, so that load isn't counted.
    QSignalSpy loads(browser, &QTextBrowser::sourceChanged);
    EXPECT_EQ(openHelp(QStringLiteral("mi-gusto")), window);
    const int miGusto = scrollPosition(window);
    EXPECT_EQ(openHelp(QString()), window);
    const int inicio = scrollPosition(window);

    // Three places in the page, none of them a load.
    EXPECT_EQ(loads.count(), 0);
    // Strict order shows that both jumps really moved the page: the empty section lands above
    // "exportar", and "mi-gusto" lies below it.
    EXPECT_LT(inicio, exportar);
    EXPECT_LT(exportar, miGusto);
    // The source still names the section of the last load, although the page now stands elsewhere.
    EXPECT_EQ(browser->source(), indexAt(QStringLiteral("exportar")));
}

TEST(HelpWindow, AJumpLeavesApostrophesOutButALoadKeepsThem)
{
    HelpWindow *window = openHelp(QStringLiteral("exportar"));
    ASSERT_NE(window, nullptr);
    QTextBrowser *browser = window->browser();
    // The fragment is dropped because it depends on which section the index was last loaded at.
    ASSERT_EQ(browser->source().adjusted(QUrl::RemoveFragment), HelpNavigation::indexUrl());
    const int exportar = scrollPosition(window);
    // Moves away first; otherwise a jump that did nothing would still be found at the position of
    // "exportar".
    openHelp(QStringLiteral("inicio"));
    ASSERT_NE(scrollPosition(window), exportar);

    // Within the index on show: the section without its apostrophes.
    QSignalSpy loads(browser, &QTextBrowser::sourceChanged);
    openHelp(QStringLiteral("export'ar"));
    EXPECT_EQ(loads.count(), 0);
    EXPECT_EQ(scrollPosition(window), exportar);

    // From another page: the index loaded with the section as it was given.
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("teclas.html")));
    // The relative link is resolved against the page on show, which gives the full qrc address.
    ASSERT_EQ(browser->source(), QUrl(QStringLiteral("qrc:/Ayuda/teclas.html")));
    openHelp(QStringLiteral("export'ar"));
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("export'ar"));
}

TEST(HelpWindow, AnotherPageOnShowBringsTheIndexBackAtTheSection)
{
    HelpWindow *window = openHelp(QStringLiteral("inicio"));
    ASSERT_NE(window, nullptr);
    QTextBrowser *browser = window->browser();
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("teclas.html")));
    ASSERT_EQ(browser->source(), QUrl(QStringLiteral("qrc:/Ayuda/teclas.html")));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Teclas de Kavlo"));

    // The spy starts once the other page is on show, so the single load it counts is the index
    // coming back.
    QSignalSpy loads(browser, &QTextBrowser::sourceChanged);
    openHelp(QStringLiteral("envio-ftp"));
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(browser->source(), indexAt(QStringLiteral("envio-ftp")));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Ayuda de Kavlo"));
    EXPECT_GT(scrollPosition(window), 0);
}

TEST(HelpWindow, EscHidesTheWindowAndTheNextOpenShowsTheSamePage)
{
    HelpWindow *window = openHelp(QStringLiteral("personas"));
    ASSERT_NE(window, nullptr);
    // Compared with itself later rather than with "personas", as opening by a jump doesn't put
    // that section in the source.
    const QUrl shown = window->browser()->source();
    QSignalSpy loads(window->browser(), &QTextBrowser::sourceChanged);

    // The key goes to the browser, not the window, so Esc has to work while the text has the
    // focus.
    QTest::keyClick(window->browser(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(HelpWindow::shared(), window);
    EXPECT_EQ(window->browser()->source(), shown);

    // Esc with a modifier is not the close key.
    EXPECT_EQ(openHelp(QStringLiteral("iptc")), window);
    QTest::keyClick(window->browser(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());
    // Covers the whole test: neither hiding, nor reopening, nor the jump to "iptc" loads a page.
    EXPECT_EQ(loads.count(), 0);
}

TEST(HelpWindow, ThePageIsLightOverTheApplicationsDarkPalette)
{
    KavloStyle::apply(*qApp);
    const QPalette dark = QApplication::palette();
    // Precondition: with a light application palette the checks below would pass without proving
    // anything.
    ASSERT_LT(dark.color(QPalette::Base).lightness(), 60);
    HelpWindow *window = openHelp(QStringLiteral("inicio"));
    ASSERT_NE(window, nullptr);
    const QPalette page = window->browser()->viewport()->palette();
    EXPECT_GT(page.color(QPalette::Base).lightness(), 200);
    EXPECT_LT(page.color(QPalette::Text).lightness(), 80);

    // What is drawn: the middle of the page is light.
    const QImage shot = window->browser()->viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Sampled five pixels in from the right edge at half height, to meet background rather than
    // text. The image's own width and height keep the point inside it at any screen scale.
    EXPECT_GT(QColor(shot.pixel(shot.width() - 5, shot.height() / 2)).lightness(), 200);
}

TEST(HelpWindow, CtrlWheelEnlargesThePage)
{
    HelpWindow *window = openHelp(QStringLiteral("inicio"));
    ASSERT_NE(window, nullptr);
    QWidget *viewport = window->browser()->viewport();
    // Larger text wraps into more lines, so the laid-out height grows with the zoom.
    const qreal before = window->browser()->document()->size().height();
    const QPointF centre = QRectF(viewport->rect()).center();
    // An angle of 240 is two notches of an ordinary wheel, at 120 each.
    QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(window->browser()->document()->size().height(), before * 1.05);
}

TEST(HelpWindow, TheFrameIsKeptInThePreferenceStore)
{
    HelpWindow *window = openHelp(QStringLiteral("inicio"));
    ASSERT_NE(window, nullptr);
    window->resize(900, 700);
    // Read while the window is still open: the resize alone must have stored the frame, without
    // waiting for a close.
    const std::optional<QByteArray> frame
        = Preferences::shared().data(QStringLiteral("KavloAyuda"));
    ASSERT_TRUE(frame);
    // A plain widget accepts the bytes, so they are in Qt's own saveGeometry format.
    QWidget restored;
    ASSERT_TRUE(restored.restoreGeometry(*frame));
    EXPECT_EQ(restored.size(), QSize(900, 700));

    // It cannot be made smaller than its minimum.
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(760, 520));
}

TEST(HelpWindow, WithoutThePagesTheWebManualOpensAtTheSection)
{
    ASSERT_TRUE(HelpWindow::hasPages());
    // May be null when this test runs alone; the last check then shows that no window was made.
    HelpWindow *before = HelpWindow::shared();
    Q_CLEANUP_RESOURCE(help);
    // Kept in a variable and asserted after the pages are registered again: a failed ASSERT
    // returns at once and would leave later tests without them.
    const bool gone = !HelpWindow::hasPages();
    UrlCatcher desktop({ QStringLiteral("https") });
    HelpWindow::open(QStringLiteral("exportar"));
    HelpWindow::open(QString());
    Q_INIT_RESOURCE(help);
    ASSERT_TRUE(gone);
    ASSERT_TRUE(HelpWindow::hasPages());

    const QString manual = QString::fromLatin1(HelpWindow::manualAddress);
    // Comparing the whole list also checks order and count. An empty section gives the bare
    // address, with no "#".
    EXPECT_EQ(
        desktop.urls, (QList<QUrl> { QUrl(manual + QStringLiteral("#exportar")), QUrl(manual) }));
    EXPECT_EQ(HelpWindow::shared(), before);
}

TEST(HelpWindow, ContextSectionFollowsTheWindowInFront)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);

    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    QWidget settings;
    settings.setObjectName(QStringLiteral("kavloSettingsWindow"));
    const auto activate = [](QWidget &window) {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    };

    // With the main window in front the sheet decides and the stored tab is ignored; with the
    // settings in front it is the reverse. So "archivos" with the map sheet gives
    // "ajustes-archivos", and no stored tab gives "ajustes-general".
    struct Case
    {
        QWidget *front;
        std::optional<QString> settingsTab;
        std::optional<SheetKind> sheet;
        QString expected;
    };
    const Case cases[] = {
        { &main, std::nullopt, std::nullopt, QString() },
        { &main, QStringLiteral("archivos"), SheetKind::export_, QStringLiteral("exportar") },
        { &main, std::nullopt, SheetKind::taste, QStringLiteral("mi-gusto") },
        { &settings, std::nullopt, std::nullopt, QStringLiteral("ajustes-general") },
        { &settings, QStringLiteral("archivos"), SheetKind::map,
            QStringLiteral("ajustes-archivos") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ASSERT_TRUE(activate(*c.front));
        // The store lasts through the loop, so a case without a tab must remove the one an earlier
        // case left.
        if (c.settingsTab)
            preferences.setValue(QStringLiteral("settingsTab"), *c.settingsTab);
        else
            preferences.remove(QStringLiteral("settingsTab"));
        state.setActiveSheet(c.sheet);
        EXPECT_EQ(HelpWindow::contextSection(state), c.expected);
    }
}
