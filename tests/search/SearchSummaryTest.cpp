// The advanced search in words: the headline and its scope phrase, one line per complete
// condition, and the count of loaded photos only where the scope is what the grid shows.

#include "search/SearchState.h"
#include "search/SearchSummary.h"

#include "SearchTestSupport.h"

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "search/SearchScope.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Builds a photo under /fotos/Boda/ whose metadata is already applied, so the camera and ISO rules
// can be tested without reading a file. Just the name, the two camera texts and the ISO vary.
std::shared_ptr<Photo> cameraWithMake(
    const QString &name, const QString &make, const QString &model, qint64 iso)
{
    PhotoMeta meta;
    meta.make = make;
    meta.model = model;
    meta.iso = iso;
    return SearchTest::photo({ QStringLiteral("/fotos/Boda/") + name }, meta);
}

using SearchTest::rule;

// Two Canon bodies at 3200, a Canon at 100 and a Nikon at 3200.
AppState::PhotoList wedding()
{
    // With the rules "camera contains Canon" and "ISO at least 3200", A and B satisfy both, C just
    // the first and D just the second. That gives 2 photos when all rules must hold and 4 when one
    // is enough; the counts expected below rest on this mix.
    return { cameraWithMake("A.jpg", "Canon", "Canon EOS R5", 3200),
        cameraWithMake("B.jpg", "Canon", "Canon EOS R6", 3200),
        cameraWithMake("C.jpg", "Canon", "Canon EOS R5", 100),
        cameraWithMake("D.jpg", "NIKON CORPORATION", "NIKON Z 8", 3200) };
}

// The argument chooses between photos that meet both rules and photos that meet either. The order
// of the rules matters: a test below changes the ISO rule by its index, 1.
SearchQuery canonAtLeast3200(bool all)
{
    SearchQuery query;
    query.all = all;
    query.rules = { rule(SearchField::camera, SearchOp::contains, QStringLiteral("Canon")),
        rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200")) };
    return query;
}

// The members are built in the order declared and destroyed in reverse. The directory must come
// first, because the settings path is taken from it, and the preferences before the state, which
// is constructed from them.
struct StateSession
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
};

TEST(SearchSummaryTest, ScopePhrasesNameTheDisplayNamesOrSayWhatIsMissing)
{
    const std::optional<QString> none;
    const std::optional<QString> boda = QStringLiteral("/fotos/2024/Boda");
    const std::optional<QString> other = QStringLiteral("/media/disco/Viajes");
    // An absent folder stands for no folder open, and an absent other for no other folder chosen.
    struct Case
    {
        SearchScope scope;
        std::optional<QString> folder;
        std::optional<QString> other;
        QString phrase;
    };
    // What is missing reads differently by scope: no open folder leaves the quotes empty, no
    // chosen folder puts an ellipsis in them, and the disk scope has words of its own. Several
    // rows also pass a folder that their scope must ignore, such as the second, where "Viajes" is
    // given but must not appear.
    const QList<Case> cases = {
        { SearchScope::folder, boda, none, QStringLiteral("en «Boda»") },
        { SearchScope::folder, none, other, QStringLiteral("en «»") },
        { SearchScope::tree, boda, other, QStringLiteral("en «Boda» y sus subcarpetas") },
        { SearchScope::tree, none, none, QStringLiteral("en «» y sus subcarpetas") },
        { SearchScope::disk, none, other,
            QStringLiteral("en todo el disco «Ninguna carpeta abierta»") },
        { SearchScope::other, boda, other, QStringLiteral("en «Viajes» y sus subcarpetas") },
        { SearchScope::other, boda, none, QStringLiteral("en «…» y sus subcarpetas") },
        { SearchScope::catalog, boda, other, QStringLiteral("en todos los discos del catálogo") },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(SearchScopes::rawValue(item.scope).toStdString());
        EXPECT_EQ(SearchSummary::scopePhrase(item.scope, item.folder, item.other), item.phrase);
    }
}

TEST(SearchSummaryTest, TheDiskPhraseNamesTheMountThatHoldsTheOpenFolder)
{
    TempDir dir;
    // The folder has to exist, since findmnt is asked about this path on the machine that runs the
    // test. The expected name is therefore worked out at run time instead of being written as a
    // constant.
    const QString folder = dir.mkdir("Boda");
    // findmnt tells which mount holds the folder; its last component is the name shown, and the
    // root is named as the path bar names it: by its label, "Disco" when it has none.
    const ToolResult result = runTool("findmnt", { "-n", "-o", "TARGET", "-T", folder });
    ASSERT_EQ(result.exitCode, 0);
    const QString mount = QString::fromUtf8(result.out).trimmed();
    // A mount such as /media/disco gives "disco". The root has no last component, so its file name
    // is empty and the branch below has to find another name.
    QString name = QFileInfo(mount).fileName();
    if (mount == QLatin1String("/")) {
        const ToolResult label = runTool("findmnt", { "-n", "-o", "LABEL", "/" });
        name = QString::fromUtf8(label.out).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Disco");
    }
    EXPECT_EQ(SearchSummary::scopePhrase(SearchScope::disk, folder, std::nullopt),
        QStringLiteral("en todo el disco «") + name + QStringLiteral("»"));
}

TEST(SearchSummaryTest, OnlyTheFolderShownAloneOrTheTreeShownWithItsSubfoldersIsCounted)
{
    // Goes through the scopes in all three browse modes. Two pairs expect a count: folder scope in
    // folder mode and tree scope in tree mode. In other pairs the loaded photos are not the set
    // the search would cover.
    for (const SearchScope scope : SearchScopes::allCases()) {
        for (const BrowseMode mode :
            { BrowseMode::folder, BrowseMode::tree, BrowseMode::results }) {
            const bool expected = (scope == SearchScope::folder && mode == BrowseMode::folder)
                || (scope == SearchScope::tree && mode == BrowseMode::tree);
            SCOPED_TRACE(SearchScopes::rawValue(scope).toStdString() + " in mode "
                + std::to_string(int(mode)));
            EXPECT_EQ(SearchSummary::countsLoadedPhotos(scope, mode), expected);
            // The same photos and rules are passed each time, so the scope and the mode alone
            // decide whether the numbers appear.
            const SearchSummary summary = SearchSummary::make(canonAtLeast3200(true), scope,
                QStringLiteral("/fotos/Boda"), std::nullopt, mode, wedding());
            EXPECT_EQ(summary.count.has_value(), expected);
            EXPECT_EQ(summary.total.has_value(), expected);
            // The two condition lines stay, whether or not there is a count.
            EXPECT_EQ(summary.details.size(), 2);
        }
    }
}

TEST(SearchSummaryTest, TheWeddingReadsAsItsTwoConditionsAndCountsEveryOrAnyOfThem)
{
    StateSession session;
    AppState &state = session.state;
    // The folder, the mode and the photos are what the summary reads from the state besides the
    // search itself. Folder mode has to match the folder scope set below, or there would be no
    // count to check.
    state.setFolder(QStringLiteral("/fotos/Boda"));
    state.setBrowseMode(BrowseMode::folder);
    state.setPhotos(wedding());
    state.search().setAdvancedScope(SearchScope::folder);
    state.search().setAdvancedDraft(canonAtLeast3200(true));

    // The summary is a value computed from the state at this moment. It does not follow later
    // changes, so it is made again after each new draft or scope.
    SearchSummary summary = SearchSummary::of(state);
    EXPECT_EQ(summary.headline, QStringLiteral("Imágenes en «Boda» que cumplan todo esto:"));
    EXPECT_EQ(summary.details,
        QStringList({ QStringLiteral("• Cámara contiene «Canon»"),
            QStringLiteral("• ISO es como mínimo 3200") }));
    // These are optionals compared with a number: an absent count would not equal 2, so the check
    // also proves that there is one.
    EXPECT_EQ(summary.count, 2);
    EXPECT_EQ(summary.total, 4);

    state.search().setAdvancedDraft(canonAtLeast3200(false));
    summary = SearchSummary::of(state);
    EXPECT_EQ(summary.headline, QStringLiteral("Imágenes en «Boda» que cumplan alguna de estas:"));
    // A, B and C match by camera and D by its ISO, so all four are counted.
    EXPECT_EQ(summary.count, 4);

    // Nothing satisfies both: a count of zero, not an absent one.
    SearchQuery none = canonAtLeast3200(true);
    // Index 1 is the ISO rule. No photo goes above 3200, so asking for 6400 leaves the camera rule
    // with matches but none that meet both.
    none.rules[1].text = QStringLiteral("6400");
    state.search().setAdvancedDraft(none);
    EXPECT_EQ(SearchSummary::of(state).count, 0);

    // The tree scope over the folder view: the sentence without a count.
    state.search().setAdvancedDraft(canonAtLeast3200(true));
    state.search().setAdvancedScope(SearchScope::tree);
    summary = SearchSummary::of(state);
    EXPECT_EQ(summary.headline,
        QStringLiteral("Imágenes en «Boda» y sus subcarpetas que cumplan todo esto:"));
    // The browse mode is still folder, so the loaded photos do not cover the subfolders that the
    // sentence now speaks of.
    EXPECT_FALSE(summary.count);
    EXPECT_FALSE(summary.total);
}

TEST(SearchSummaryTest, IncompleteConditionsStayOutOfTheWordsAndTheCount)
{
    // Scope and mode are both folder here, a pair that is counted. A missing count can then come
    // just from the rules.
    const auto summaryOf = [](const QList<SearchRule> &rules) {
        SearchQuery query;
        query.rules = rules;
        return SearchSummary::make(query, SearchScope::folder, QStringLiteral("/fotos/Boda"),
            std::nullopt, BrowseMode::folder, wedding());
    };
    const SearchRule canon = rule(SearchField::camera, SearchOp::contains, QStringLiteral("Canon"));

    // The first draft: one blank any-text rule.
    SearchSummary summary = summaryOf({ SearchRule::forField(SearchField::anyText) });
    // With no complete condition the headline turns into a request for one, instead of a sentence
    // with nothing after its colon.
    EXPECT_EQ(summary.headline, QStringLiteral("Añade al menos una condición con su valor."));
    EXPECT_TRUE(summary.details.isEmpty());
    EXPECT_FALSE(summary.count);
    EXPECT_FALSE(summary.total);

    // A number that does not read, a missing upper bound and a text of spaces and tabs drop
    // out; the camera rule alone counts the three Canon photos.
    summary = summaryOf({ rule(SearchField::iso, SearchOp::gte, QStringLiteral("mucho")), canon,
        rule(SearchField::megapixels, SearchOp::between, QStringLiteral("20")),
        rule(SearchField::city, SearchOp::contains, QStringLiteral(" \t ")) });
    EXPECT_EQ(summary.details, QStringList { QStringLiteral("• Cámara contiene «Canon»") });
    EXPECT_EQ(summary.count, 3);
    // The total is the number of photos loaded, four, and does not shrink with the rules that drop
    // out.
    EXPECT_EQ(summary.total, 4);

    // Emptiness tests need no text; a date rule is always complete.
    summary = summaryOf({ rule(SearchField::city, SearchOp::isEmpty, QStringLiteral("x")) });
    // The text "x" is left over in the rule and must neither be shown nor compared. None of the
    // wedding photos has a city, so all four match.
    EXPECT_EQ(summary.details, QStringList { QStringLiteral("• Ciudad está vacío") });
    EXPECT_EQ(summary.count, 4);
}

} // namespace
