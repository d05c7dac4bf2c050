// The empty centre of the main window: while a folder is read a turning spinner stands over the
// text of what is read, the count of images found while the subfolders are read agrees with its
// number, a secondary click on the open-a-folder state opens the open folder's
// menu, and every state's texts are read whole in the narrowest centre the window allows.

#include "MenuTestSupport.h"
#include "ViewsTestSupport.h"

#include "model/BrowseMode.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/SymbolDrawing.h"
#include "views/window/EmptyStateView.h"

#include "support/TextFit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

// Nothing here tells the view to refresh: it is built once, and what it returns after each setter
// has to follow from the state alone. Tree mode and loading together are what give the reading
// state its count line.
TEST_F(ViewsTest, TheSubfolderScanCountsImagesInTheSingularForOne)
{
    EmptyStateView view(*m_state);
    m_state->setBrowseMode(BrowseMode::tree);
    m_state->setLoading(true);
    // The 1500 row has to stay last, because the label search after the loop looks for the text
    // that row leaves on screen. Going from 2 to 1 also shows the plural giving way to the
    // singular.
    const struct
    {
        int count;
        const char *text;
    } cases[] = {
        { 2, "2 imágenes encontradas" },
        { 1, "1 imagen encontrada" },
        { 1500, "1.500 imágenes encontradas" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        m_state->setScanCount(c.count);
        ASSERT_EQ(view.kind(), EmptyStateView::Kind::reading);
        // The whole list is compared, so the title must come first, the count second, and a third
        // line would fail.
        EXPECT_EQ(view.texts(),
            (QStringList {
                QStringLiteral("Leyendo las subcarpetas…"), QString::fromUtf8(c.text) }));
    }
    // The count is in the UI font like the line above it, whose digits are of one width.
    const QLabel *count = nullptr;
    const QLabel *title = nullptr;
    // The search goes through all descendants, and a label that is not found leaves its pointer
    // null. The two assertions after the loop end the test before such a pointer is read.
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("1.500 imágenes encontradas"))
            count = label;
        if (label->text() == QStringLiteral("Leyendo las subcarpetas…"))
            title = label;
    }
    ASSERT_NE(count, nullptr);
    ASSERT_NE(title, nullptr);
    // QFontInfo gives the family the system really picked, while QFont::family() gives only the
    // one asked for, so the comparison holds even when the UI font is substituted.
    EXPECT_EQ(QFontInfo(count->font()).family(), QFontInfo(QApplication::font()).family());
    EXPECT_DOUBLE_EQ(count->font().pointSizeF(), title->font().pointSizeF());
    EXPECT_EQ(count->font().weight(), QFont::Normal);
    EXPECT_TRUE(EqualDigits::holds(count->font()));
    // None found yet: no count.
    m_state->setScanCount(0);
    EXPECT_EQ(view.texts(), QStringList { QStringLiteral("Leyendo las subcarpetas…") });
}

// The view has to be shown, since isVisible() is false for children of a hidden window and the
// search below would then find no spinner. Loading stays on for all rows: only the mode changes,
// and with it the text.
TEST_F(ViewsTest, TheReadingStateTurnsASpinnerOverWhatIsRead)
{
    EmptyStateView view(*m_state);
    view.resize(700, 500);
    view.show();
    m_state->setLoading(true);
    const struct
    {
        BrowseMode mode;
        const char *text;
    } cases[] = {
        { BrowseMode::folder, "Leyendo carpeta…" },
        { BrowseMode::tree, "Leyendo las subcarpetas…" },
        { BrowseMode::results, "Preparando los resultados…" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        m_state->setBrowseMode(c.mode);
        ASSERT_EQ(view.kind(), EmptyStateView::Kind::reading);
        // No scan count is set in this test, so even the tree row expects its title alone.
        EXPECT_EQ(view.texts(), QStringList { QString::fromUtf8(c.text) });
        QList<BusySpinner *> spinners;
        // findChildren returns hidden widgets too, so only the visible spinners are counted.
        for (BusySpinner *spinner : view.findChildren<BusySpinner *>()) {
            if (spinner->isVisible())
                spinners << spinner;
        }
        ASSERT_EQ(spinners.size(), 1);
        const QLabel *title = nullptr;
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == QString::fromUtf8(c.text))
                title = label;
        }
        ASSERT_NE(title, nullptr);
        // Both rectangles are mapped to the view's coordinates, because geometry() is relative to
        // each widget's own parent and could not be compared if the parents differ.
        const QRect spinner(spinners.first()->mapTo(&view, QPoint()), spinners.first()->size());
        const QRect text(title->mapTo(&view, QPoint()), title->size());
        // QRect::bottom() is the last row inside the rectangle, so a spinner on rows 100 to 131
        // passes with a text that starts at row 132.
        EXPECT_LT(spinner.bottom(), text.top());
        // QRect centres are whole pixels: a view 700 wide has its centre at 349. The margin of 1
        // takes up the rounding between odd and even widths.
        EXPECT_NEAR(spinner.center().x(), view.rect().center().x(), 1);
    }
}

// What is said below each state's title is in the secondary text colour, and so are the
// magnifying glass and the photo stack (the lock is orange). The symbol over the texts is as
// tall as its point size on the screen: 52 points for the glass and the stack, 44 for the lock.
TEST_F(ViewsTest, TheEmptyStatesSecondaryLinesAndSymbolsTakeTheSecondaryColour)
{
    EmptyStateView view(*m_state);
    view.resize(700, 500);
    view.show();
    // Each step changes the state from where the one before left it.
    const struct
    {
        const char *name;
        // The steps capture by reference and run only when the loop calls them, so building the
        // table changes nothing in the state.
        std::function<void()> step;
        EmptyStateView::Kind kind;
        const char *line;
        bool secondarySymbol;
        double points; // 0: no symbol
    } cases[] = {
        { "no folder open", [] {}, EmptyStateView::Kind::openFolder,
            "Elige una carpeta en la columna de la izquierda, Ctrl+O o arrástrala aquí", true, 52 },
        { "a search elsewhere that found nothing",
            [&] {
                // With no photos loaded, results mode gives the state of a search without results,
                // and the place set here ends the expected line: "Se ha buscado en" followed by
                // "el catálogo".
                m_state->setBrowseMode(BrowseMode::results);
                m_state->setResultsTitle(QStringLiteral("playa"));
                m_state->setResultsPlace(QStringLiteral("el catálogo"));
            },
            EmptyStateView::Kind::noResults, "Se ha buscado en el catálogo", true, 52 },
        { "a folder that cannot be read",
            [&] {
                m_state->setBrowseMode(BrowseMode::folder);
                m_state->setAccessDenied(true);
            },
            EmptyStateView::Kind::access,
            "Pide permiso de lectura para tu usuario en esta carpeta\ny vuelve a abrir la carpeta.",
            false, 44 },
        { "subfolders being read",
            [&] {
                // The row before left access denied, so that is lifted before the reading starts.
                m_state->setAccessDenied(false);
                m_state->setBrowseMode(BrowseMode::tree);
                m_state->setLoading(true);
                m_state->setScanCount(12);
            },
            EmptyStateView::Kind::reading, "12 imágenes encontradas", false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        ASSERT_EQ(view.kind(), c.kind);
        const QLabel *line = nullptr;
        const QLabel *symbol = nullptr;
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            // Hidden labels are passed over, so a text or symbol that is not on screen cannot
            // stand in for the one that is.
            if (!label->isVisible())
                continue;
            if (label->text() == QString::fromUtf8(c.line))
                line = label;
            // A label that holds only text has a null pixmap, which tells the symbol apart from
            // the lines.
            if (!label->pixmap().isNull())
                symbol = label;
        }
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), secondaryTextColor());
        if (c.points > 0) {
            ASSERT_NE(symbol, nullptr);
            const int side = SymbolDrawing::pixels(c.points);
            // The size is compared without the screen's scale: at a device pixel ratio of 2, a
            // pixmap 120 pixels wide counts as 60.
            EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
            EXPECT_GE(symbol->height(), side);
        }
        // This has to come before the next assertion, because the reading row has no symbol to
        // find and the lock has another colour.
        if (!c.secondarySymbol)
            continue;
        ASSERT_NE(symbol, nullptr);
        // The symbol's inked pixels are the colour itself; only the edges fade.
        const QImage image = symbol->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // The search starts from alpha 0 and keeps the most opaque pixel, the first one among
        // equals, so faded edge pixels lose to the inside of the strokes.
        QColor inked(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() > inked.alpha())
                    inked = image.pixelColor(x, y);
            }
        }
        // rgb() leaves the alpha out, so the opacity needs its own check below. Its margin of 0.01
        // is a little over two steps of an 8-bit alpha, each about 0.004.
        EXPECT_EQ(inked.rgb(), secondaryTextColor().rgb());
        EXPECT_NEAR(inked.alphaF(), secondaryTextColor().alphaF(), 0.01);
    }
}

TEST_F(ViewsTest, TurningOtherFilesOnInAFolderWithoutPhotosListsThem)
{
    const QString folder = m_dir.filePath(QStringLiteral("Documentos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile pdf(folder + QStringLiteral("/presupuesto.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4");
    pdf.close();
    // The folder already holds the PDF, yet the view still asks for a folder to be opened while
    // the preference is off.
    m_state->setFolder(folder);
    EmptyStateView view(*m_state);
    ASSERT_EQ(view.kind(), EmptyStateView::Kind::openFolder);

    m_prefs->setValue(QStringLiteral("gridOtherFiles"), true);
    // The list is not expected at once: qWaitFor keeps the event loop running until it arrives,
    // for ten seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_state->otherFiles().isEmpty(); }, 10000));
    // QFile::fileName() returns the path the file was opened with, so full paths are expected in
    // the list, not bare names.
    EXPECT_EQ(m_state->otherFiles(), QStringList { pdf.fileName() });
    EXPECT_EQ(view.kind(), EmptyStateView::Kind::folderTiles);

    // Turning the preference off is checked without waiting: the list must be empty as soon as the
    // value is set.
    m_prefs->setValue(QStringLiteral("gridOtherFiles"), false);
    EXPECT_TRUE(m_state->otherFiles().isEmpty());
    EXPECT_EQ(view.kind(), EmptyStateView::Kind::openFolder);
}

TEST_F(ViewsTest, TheOpenAFolderStateHasTheOpenFoldersMenu)
{
    const QString folder = m_dir.filePath(QStringLiteral("Boda"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList folderMenu { QStringLiteral("Nueva carpeta…"), QStringLiteral("---"),
        QStringLiteral("Actualizar"), QStringLiteral("---"),
        QStringLiteral("Mostrar en el gestor de archivos"), QStringLiteral("Copiar la ruta"),
        QStringLiteral("Añadir a Favoritos") };
    EmptyStateView view(*m_state);
    view.resize(700, 500);
    view.show();
    // Each step changes the state from where the one before left it.
    const struct
    {
        const char *name;
        std::function<void()> step;
        EmptyStateView::Kind kind;
        // An empty list means that no menu may open at all.
        QStringList menu;
    } cases[] = {
        { "no folder open", [] {}, EmptyStateView::Kind::openFolder, {} },
        { "a folder without images", [&] { m_state->setFolder(folder); },
            EmptyStateView::Kind::openFolder, folderMenu },
        { "a folder still being read", [&] { m_state->setLoading(true); },
            EmptyStateView::Kind::reading, {} },
        { "a folder that cannot be read",
            [&] {
                m_state->setLoading(false);
                m_state->setAccessDenied(true);
            },
            EmptyStateView::Kind::access, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        ASSERT_EQ(view.kind(), c.kind);
        // The click lands on whatever the state shows in the middle and goes up to the view.
        const QPoint middle = view.rect().center();
        // childAt() returns null where no child covers the point, and then the view itself gets
        // the click.
        QWidget *target = view.childAt(middle) ? view.childAt(middle) : &view;
        const QPoint at = target->mapFrom(&view, middle);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        // sendEvent delivers the event before it returns, and a child that ignores it passes it on
        // to its parent. The menu can therefore be looked up on the next line.
        QCoreApplication::sendEvent(target, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        EXPECT_EQ(menu ? menuLines(*menu) : QStringList(), c.menu);
        // A menu left open would still be the active popup in the next row, where none is
        // expected.
        if (menu)
            menu->close();
    }
}

TEST_F(ViewsTest, EveryEmptyStateFitsTheNarrowestCentre)
{
    const QString folder = m_dir.filePath(QStringLiteral("Vacaciones de verano en la costa"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The centre of the main window is never narrower than 420 points.
    EmptyStateView view(*m_state);
    // A fixed size holds the view at 420 even if its contents ask for more, whereas a plain resize
    // would stop at the layout's minimum width.
    view.setFixedSize(420, 500);
    view.show();
    // Each step changes the state from where the one before left it.
    const struct
    {
        const char *name;
        std::function<void()> step;
        EmptyStateView::Kind kind;
    } cases[] = {
        { "no folder open", [] {}, EmptyStateView::Kind::openFolder },
        { "a folder without images", [&] { m_state->setFolder(folder); },
            EmptyStateView::Kind::openFolder },
        { "a search over the folder and its subfolders that found nothing",
            [&] {
                m_state->setBrowseMode(BrowseMode::results);
                m_state->setResultsTitle(QStringLiteral("atardecer en la playa con barcas"));
            },
            EmptyStateView::Kind::noResults },
        { "a search elsewhere that found nothing",
            [&] {
                // Only the place is added here: the mode and the long title stay from the row
                // before, so this row has the longest search texts.
                m_state->setResultsPlace(
                    QStringLiteral("todos los discos conectados a este ordenador"));
            },
            EmptyStateView::Kind::noResults },
        { "a folder that cannot be read",
            [&] {
                m_state->setBrowseMode(BrowseMode::folder);
                m_state->setAccessDenied(true);
            },
            EmptyStateView::Kind::access },
        { "subfolders being read",
            [&] {
                // This step does not lift the denied access itself, and reading is still the state
                // expected once loading is on.
                m_state->setBrowseMode(BrowseMode::tree);
                m_state->setLoading(true);
                m_state->setScanCount(1234567);
            },
            EmptyStateView::Kind::reading },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        ASSERT_EQ(view.kind(), c.kind);
        // Layout changes are posted as events, so they are delivered before measuring; otherwise
        // the labels could still have the previous row's geometry.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(textFitProblems(view), QStringList());
    }
}
