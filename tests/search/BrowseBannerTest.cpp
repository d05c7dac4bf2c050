/*
 * Checks the banner above the photo grid, which tells what is being browsed and offers the buttons
 * that fit it. Each test changes the application state through its setters and reads the banner
 * straight away, so the banner must follow the state by itself. The browse mode, the advanced
 * filter, the loading flag and the counters together decide whether it shows, what it says and
 * which buttons are there. The texts are compared in Spanish, including the way numbers are
 * grouped.
 */
#include "search/ui/BrowseBanner.h"

#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "search/BrowseBannerText.h"
#include "views/common/Accent.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include "SearchTestSupport.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The order of the members matters: the preferences need the directory, the state needs the
// preferences and the banner needs the state. They are destroyed in reverse, so the banner goes
// before the state it refers to.
struct BannerSession
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    BrowseBanner banner { state };

    AppState::PhotoList photos(int count)
    {
        AppState::PhotoList list;
        for (int i = 0; i < count; ++i)
            list.append(SearchTest::photo({ QStringLiteral("/f/Fotos/%1.jpg").arg(i) }));
        return list;
    }
};

// The caption rule is left blank on purpose: the banner must describe only the ISO rule and pass
// over the incomplete one.
SearchQuery isoAndBlankCaptionQuery()
{
    SearchRule rule = SearchRule::forField(SearchField::iso);
    rule.op = SearchOp::gte;
    rule.text = QStringLiteral("3200");
    return SearchQuery { true, { rule, SearchRule::forField(SearchField::caption) } };
}

TEST(BrowseBannerTest, HiddenForAPlainFolder)
{
    BannerSession session;
    session.state.setFolder(QStringLiteral("/f/Fotos"));
    EXPECT_FALSE(session.banner.isShown());
    // A height of zero keeps the hidden banner from taking room in a layout.
    EXPECT_EQ(session.banner.sizeHint().height(), 0);
}

TEST(BrowseBannerTest, AdvancedFilterOnAFolder)
{
    BannerSession session;
    session.state.setFolder(QStringLiteral("/f/Fotos"));
    session.state.setPhotos(session.photos(3));
    PhotoFilter filter;
    filter.advanced = isoAndBlankCaptionQuery();
    session.state.applyFilter(filter);
    // The progress counters are set by hand and are independent of the three photos in the list,
    // hence "40 de 200". While they differ, the progress bar is shown.
    session.state.setMetaTotal(200);
    session.state.setMetaDone(40);
    EXPECT_TRUE(session.banner.isShown());
    EXPECT_EQ(session.banner.title(), QStringLiteral("Búsqueda avanzada en «Fotos»"));
    EXPECT_EQ(session.banner.subtitle(),
        QStringLiteral("cumplen 0 · revisando datos 40 de 200 · ISO es como mínimo 3200"));
    EXPECT_FALSE(session.banner.editButton()->isHidden());
    EXPECT_FALSE(session.banner.removeButton()->isHidden());
    EXPECT_TRUE(session.banner.onlyFolderButton()->isHidden());
    EXPECT_TRUE(session.banner.closeButton()->isHidden());
    EXPECT_FALSE(session.banner.progressBar()->isHidden());

    // In folder mode the advanced filter is the only reason for the banner here, so removing it
    // hides the banner too.
    session.banner.removeButton()->click();
    EXPECT_FALSE(session.state.filter().advanced);
    EXPECT_FALSE(session.banner.isShown());
}

TEST(BrowseBannerTest, ModeSymbolStandsAtFourteenPoints)
{
    struct Case
    {
        BrowseMode mode;
        const char *symbol;
    };
    const Case cases[] = {
        { BrowseMode::folder, "slider.horizontal.3" },
        { BrowseMode::tree, "square.stack.3d.down.right" },
        { BrowseMode::results, "magnifyingglass" },
    };
    BannerSession session;
    session.state.setFolder(QStringLiteral("/f/Fotos"));
    PhotoFilter filter;
    // Without this filter the banner would be hidden in folder mode and the first row could not be
    // checked.
    filter.advanced = isoAndBlankCaptionQuery();
    session.state.applyFilter(filter);
    const int px = SymbolDrawing::pixels(14);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        session.state.setBrowseMode(c.mode);
        ASSERT_TRUE(session.banner.isShown());
        const QPixmap drawn = session.banner.symbolLabel()->pixmap();
        EXPECT_EQ(drawn.deviceIndependentSize(), QSizeF(px, px));
        const QPixmap expected = Symbol::pixmap(
            QString::fromLatin1(c.symbol), accentColor(), px, session.banner.devicePixelRatioF());
        EXPECT_EQ(drawn.toImage(), expected.toImage());
    }
}

TEST(BrowseBannerTest, TreeResultsAndLoadingTexts)
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    BannerSession session;
    session.state.setFolder(QStringLiteral("/f/Fotos"));
    session.state.setBrowseMode(BrowseMode::tree);
    session.state.setPhotos(session.photos(1));
    session.state.setFolderCount(1);
    EXPECT_EQ(session.banner.title(), QStringLiteral("«Fotos» con elementos de subcarpetas"));
    // One image and one folder use the singular for both nouns; the counts of 2 and 3 below check
    // the plurals.
    EXPECT_EQ(session.banner.subtitle(), QStringLiteral("1 imagen en 1 carpeta"));
    EXPECT_FALSE(session.banner.onlyFolderButton()->isHidden());
    session.state.setPhotos(session.photos(2));
    session.state.setFolderCount(3);
    // A scan that stopped at its limit adds a note after the counts and does not replace them.
    session.state.setTruncatedScan(true);
    EXPECT_EQ(session.banner.subtitle(),
        QStringLiteral("2 imágenes en 3 carpetas · solo las primeras 100.000"));

    // While loading, the counts of the previous list give way to the search text. The number found
    // is added only once it is above zero.
    session.state.setLoading(true);
    EXPECT_EQ(session.banner.subtitle(), QStringLiteral("Buscando imágenes…"));
    session.state.setScanCount(12345);
    EXPECT_EQ(session.banner.subtitle(), QStringLiteral("Buscando imágenes… 12.345 encontradas"));
    session.state.setLoading(false);

    session.state.setBrowseMode(BrowseMode::results);
    session.state.setResultsTitle(QStringLiteral("boda"));
    // The title joins the searched text and the folder's name. A results place, set below,
    // replaces both.
    EXPECT_EQ(session.banner.title(), QStringLiteral("Resultados de «boda» en «Fotos»"));
    EXPECT_FALSE(session.banner.closeButton()->isHidden());
    EXPECT_TRUE(session.banner.onlyFolderButton()->isHidden());
    session.state.setResultsPlace(QStringLiteral("el catálogo de discos"));
    EXPECT_EQ(session.banner.title(), QStringLiteral("Resultados en el catálogo de discos"));
    // The place has to be cleared first, or it would go on deciding the title. With no folder open
    // the name between the quotes is then empty.
    session.state.setResultsPlace(std::nullopt);
    session.state.setFolder(std::nullopt);
    EXPECT_EQ(
        BrowseBannerText::of(session.state).title, QStringLiteral("Resultados de «boda» en «»"));
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

} // namespace

namespace {

// The banner counts in Spanish whatever the process locale: "1.450", never "1,450".
TEST(BrowseBannerTest, CatalogueResultsCountInSpanishInAnyLocale)
{
    // The member copies the current default before the constructor's body changes it, and the
    // destructor restores it on every way out of the test. It is declared before the session, so
    // the banner is built and destroyed under the English locale.
    struct EnglishDefault
    {
        QLocale before;
        EnglishDefault() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
        ~EnglishDefault() { QLocale::setDefault(before); }
    } english;
    BannerSession session;
    session.state.setBrowseMode(BrowseMode::results);
    session.state.setResultsPlace(QStringLiteral("el catálogo de discos"));
    // Both counts are above 999 so that each needs a separator, which the English default would
    // write as a comma.
    session.state.setPhotos(session.photos(1450));
    session.state.setFolderCount(1200);
    EXPECT_EQ(session.banner.title(), QStringLiteral("Resultados en el catálogo de discos"));
    EXPECT_EQ(session.banner.subtitle(), QStringLiteral("1.450 imágenes en 1.200 carpetas"));
    session.state.setLoading(true);
    session.state.setScanCount(12345);
    EXPECT_EQ(session.banner.subtitle(), QStringLiteral("Buscando imágenes… 12.345 encontradas"));
}

} // namespace
