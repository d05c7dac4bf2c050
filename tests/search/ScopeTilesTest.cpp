/*
 * Checks the row of tiles that chooses where the advanced search looks, and the explanatory line
 * below it. Most tests open the sheet on a session, change the folder or the search state, and
 * read the titles, details and selection back from the tiles. Clicks go the other way, from a tile
 * to the search state. The last two tests build a tile on its own and check what it draws: how a
 * long detail is cut and how large the symbol in the badge is.
 */
#include "model/AppState.h"
#include "navigation/PathCrumbs.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"
#include "search/ui/ScopeSection.h"

#include "platform/workspace/Workspace.h"
#include "views/common/Accent.h"
#include "views/common/LineLimitedLabel.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include "AdvancedSearchSheetSupport.h"
#include "support/InkBounds.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

using SheetTest::SheetSession;

namespace {

// Three of the scopes start from the open folder, so without one their tiles are faded to 0.4 and
// disabled. The other two need no open folder and stay available.
TEST(ScopeTilesTest, WithoutAFolderOnlyOtherAndCatalogCanBeChosen)
{
    SheetSession session;
    AdvancedSearchSheet &sheet = session.open();
    ScopeSection &section = *sheet.scopeSection();
    struct Row
    {
        SearchScope scope;
        const char16_t *title;
        const char16_t *detail;
        bool enabled;
    };
    const Row rows[] = {
        { SearchScope::folder, u"Esta carpeta", u"Ninguna abierta", false },
        { SearchScope::tree, u"Con subcarpetas", u"Ninguna abierta", false },
        { SearchScope::disk, u"Todo el disco", u"Ninguna carpeta abierta", false },
        { SearchScope::other, u"Otra carpeta", u"Elegir…", true },
        { SearchScope::catalog, u"Catálogo", u"Todos los discos, aunque no estén conectados",
            true },
    };
    for (const Row &row : rows) {
        ScopeTile *tile = section.tile(row.scope);
        SCOPED_TRACE(tile->title().toStdString());
        EXPECT_EQ(tile->title(), QString::fromUtf16(row.title));
        EXPECT_EQ(tile->detail(), QString::fromUtf16(row.detail));
        EXPECT_EQ(tile->isEnabled(), row.enabled);
        EXPECT_DOUBLE_EQ(tile->opacity(), row.enabled ? 1.0 : 0.4);
        EXPECT_GE(tile->minimumSizeHint().height(), ScopeTile::kMinimumHeight);
    }
    // The opening turned the scope into other, with no folder: selected, no line under it.
    EXPECT_TRUE(section.tile(SearchScope::other)->isSelected());
    EXPECT_TRUE(section.note().isEmpty());

    // A disabled tile stays selected when a loaded search asks for it, and takes no clicks.
    session.state.search().setAdvancedScope(SearchScope::folder);
    ScopeTile *folder = section.tile(SearchScope::folder);
    EXPECT_TRUE(folder->isSelected());
    EXPECT_FALSE(folder->isEnabled());
    // The click lands on a tile that is disabled as well, so the scope must stay where the state
    // put it.
    section.tile(SearchScope::tree)->click();
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::folder);
}

TEST(ScopeTilesTest, DetailsNameTheOpenFolderAndItsDisk)
{
    SheetSession session;
    // The ampersand is there on purpose: Qt reads it as a shortcut mark in the text of buttons and
    // labels, and the details must keep it.
    const QString folder = session.dir.mkdir("Boda & fiesta");
    session.state.setFolder(folder);
    AdvancedSearchSheet &sheet = session.open();
    ScopeSection &section = *sheet.scopeSection();
    EXPECT_EQ(section.tile(SearchScope::folder)->detail(), QStringLiteral("Boda & fiesta"));
    EXPECT_EQ(section.tile(SearchScope::tree)->detail(),
        QStringLiteral("«Boda & fiesta» y todo lo de dentro"));
    // The disk is named as the path bar names its root: never "/".
    const QString disk = PathCrumbs::volumeName(SearchState::volumeRoot(folder));
    // The disk's name depends on the machine that runs the test, so it is worked out from the
    // folder and checked for being neither empty nor a bare slash.
    EXPECT_FALSE(disk.isEmpty());
    EXPECT_NE(disk, QStringLiteral("/"));
    EXPECT_EQ(section.tile(SearchScope::disk)->detail(), QStringLiteral("«%1»").arg(disk));
    for (SearchScope scope : SearchScopes::allCases())
        EXPECT_TRUE(section.tile(scope)->isEnabled());

    // Whoever changes the folder, the tiles follow.
    session.state.setFolder(std::nullopt);
    EXPECT_EQ(section.tile(SearchScope::folder)->detail(), QStringLiteral("Ninguna abierta"));
    EXPECT_FALSE(section.tile(SearchScope::folder)->isEnabled());
}

TEST(ScopeTilesTest, TheLineUnderTheTilesFollowsTheScope)
{
    struct Case
    {
        SearchScope scope;
        std::optional<QString> other;
        QString note;
    };
    // The tree row has another folder chosen and still expects no line: the chosen folder counts
    // just while the scope is other.
    const Case cases[] = {
        { SearchScope::folder, std::nullopt, {} },
        { SearchScope::tree, QStringLiteral("/srv/fotos"), {} },
        { SearchScope::disk, std::nullopt,
            QStringLiteral(
                "Kavlo lee los datos de cada imagen del disco: puede tardar unos minutos. "
                "Las que cumplen van apareciendo mientras tanto.") },
        { SearchScope::other, QStringLiteral("/srv/fotos/2024 Bodas"),
            QStringLiteral("Se busca en «/srv/fotos/2024 Bodas» y sus subcarpetas.") },
        { SearchScope::catalog, std::nullopt,
            QStringLiteral(
                "Busca en el catálogo de discos (Archivo › Catálogo de discos…): encuentra "
                "imágenes aunque su disco no esté conectado y enseña su miniatura guardada.") },
    };
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    AdvancedSearchSheet &sheet = session.open();
    for (const Case &c : cases) {
        SCOPED_TRACE(SearchScopes::rawValue(c.scope).toStdString());
        // Each row sets both values, so nothing is left over from the row before. The folder goes
        // in before the scope, and the tiles and the line are read after both.
        session.state.search().setAdvancedOther(c.other);
        session.state.search().setAdvancedScope(c.scope);
        EXPECT_EQ(sheet.scopeSection()->note(), c.note);
        for (SearchScope scope : SearchScopes::allCases())
            EXPECT_EQ(sheet.scopeSection()->tile(scope)->isSelected(), scope == c.scope);
        // The other tile names the chosen folder by its display name, the line by its path.
        EXPECT_EQ(sheet.scopeSection()->tile(SearchScope::other)->detail(),
            c.other ? Workspace::displayName(*c.other) : QStringLiteral("Elegir…"));
    }
    // The loop takes its expected detail from this same function, so its result is pinned here
    // against a literal.
    EXPECT_EQ(Workspace::displayName(QStringLiteral("/srv/fotos/2024 Bodas")),
        QStringLiteral("2024 Bodas"));
}

// A click on the selected tile changes nothing, except on the other tile, where it asks for a new
// folder.
TEST(ScopeTilesTest, ActivatingATile)
{
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    // Chosen before the sheet opens, so that the first click falls on a tile that is already
    // selected.
    session.state.search().setAdvancedScope(SearchScope::folder);
    AdvancedSearchSheet &sheet = session.open();
    ScopeSection &section = *sheet.scopeSection();
    // The spy starts after the set-up, so its count holds just the changes made from here on.
    QSignalSpy changes(&session.state.search(), &SearchState::advancedScopeChanged);

    section.tile(SearchScope::folder)->click();
    EXPECT_EQ(changes.count(), 0);
    section.tile(SearchScope::disk)->click();
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::disk);
    EXPECT_EQ(changes.count(), 1);

    // Other with a folder already chosen: selecting it asks nothing; activating it again asks
    // for another folder and leaves the scope alone.
    session.state.search().setAdvancedOther(session.dir.mkdir("Otra"));
    section.tile(SearchScope::other)->click();
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::other);
    EXPECT_EQ(session.choosers, 0);
    const QString next = session.dir.mkdir("Siguiente");
    // What the session's folder chooser will give back. It is set after the first click, which
    // must not ask at all.
    session.answer = next;
    section.tile(SearchScope::other)->click();
    EXPECT_EQ(session.choosers, 1);
    EXPECT_EQ(session.state.search().advancedOther(), next);
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::other);
}

// A tile as narrow as on a small screen: a short detail shows whole; one longer than three lines
// shows its first three, the third ending in "…", all of it within the label.
TEST(ScopeTilesTest, ALongDetailEndsItsThirdLineWithAnEllipsis)
{
    struct Row
    {
        QString detail;
        bool shortened;
    };
    const QList<Row> rows {
        { QStringLiteral("Boda de Laura"), false },
        { QStringLiteral("Partidos de baloncesto del campeonato provincial de invierno en el "
                         "pabellón de Riazor, fotos de Ana"),
            true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.detail.toStdString());
        ScopeTile tile(QStringLiteral("folder"), QStringLiteral("Otra carpeta"));
        tile.setState(row.detail, false, true);
        // The narrow width forces the long detail to wrap, and the height is the one the tile
        // itself asks for.
        tile.resize(150, tile.sizeHint().height());
        tile.show();
        // The label's size and text are read below, so the tile must have been laid out and shown
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
        // The tile keeps the full detail; the shortening touches just the text that the label
        // shows.
        EXPECT_EQ(tile.detail(), row.detail);
        const auto *label = tile.findChild<LineLimitedLabel *>();
        ASSERT_TRUE(label);
        const QString shown = label->text();
        EXPECT_EQ(shown != row.detail, row.shortened) << shown.toStdString();
        // The label puts its line breaks into the text itself, so two breaks mean three lines at
        // most.
        EXPECT_LE(shown.count(QLatin1Char('\n')), 2);
        EXPECT_EQ(shown.endsWith(QStringLiteral("…")), row.shortened) << shown.toStdString();
        // The label's own measure of what it shows fits the room it has.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << shown.toStdString();
    }
}

// The badge's symbol stands at 19 points: its ink in the tile is that of the symbol drawn at the
// pixels of 19 points, centred on the same badge (inside the badge's rounded corners).
TEST(ScopeTilesTest, TheBadgeSymbolStandsAtItsPointSize)
{
    // The badge is 36 pixels square, and 3 are left off each side to keep its rounded corners out
    // of the comparison. In the tile it begins at (12, 12), so the area copied there starts at
    // (15, 15).
    const QRect inner(3, 3, 30, 30);
    for (const char *icon : { "folder", "internaldrive", "books.vertical" }) {
        SCOPED_TRACE(icon);
        ScopeTile tile(QString::fromLatin1(icon), QStringLiteral("Título"));
        tile.setState(QStringLiteral("Detalle"), true, true);
        tile.resize(160, ScopeTile::kMinimumHeight);
        const QImage drawn = tile.grab().toImage().copy(inner.translated(12, 12));

        // The reference is painted without the tile: the symbol in white on the accent colour, at
        // the size that 19 points give in pixels.
        QImage badge(36, 36, QImage::Format_ARGB32_Premultiplied);
        badge.fill(accentColor());
        const QPixmap symbol
            = Symbol::pixmap(QString::fromLatin1(icon), Qt::white, SymbolDrawing::pixels(19));
        QPainter painter(&badge);
        // 18 is the middle of the badge: a symbol 24 pixels wide would start at 18 − 12 = 6.
        painter.drawPixmap(QPointF(18 - symbol.width() / 2.0, 18 - symbol.height() / 2.0), symbol);
        painter.end();

        const QRect expected = inkBounds(badge.copy(inner));
        // Two pictures without ink would have equal sizes, so a symbol that was not drawn has to
        // fail here.
        ASSERT_FALSE(expected.isEmpty());
        // Just the sizes are compared, so a small shift of the symbol inside the area does not
        // fail the test.
        EXPECT_EQ(inkBounds(drawn).size(), expected.size());
    }
}

} // namespace
