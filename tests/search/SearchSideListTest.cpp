/*
 * Checks the column beside the advanced search form, which offers saved searches, recent ones and
 * built-in ideas, along with the examples that the ideas come from. Searches are put into the
 * preferences before the sheet opens, and the tests then click or trigger entries and look at the
 * draft held by the search state. The draft also works the other way: changing it decides which
 * entries are highlighted. Two kinds of sameness run through the tests, the equality of whole
 * queries, which includes rule ids, and the equality of the words in their summaries.
 */
#include "model/AppState.h"
#include "search/SearchState.h"
#include "search/ui/SearchSideList.h"

#include "search/SearchExamples.h"
#include "views/common/Accent.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include "AdvancedSearchSheetSupport.h"
#include "search/SearchScope.h"
#include "support/Tools.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

using SheetTest::rule;
using SheetTest::SheetSession;

namespace {

// Keeps the order of the entries, so comparing the result checks their sequence as well as their
// names.
QStringList titles(const QList<SideItem *> &items)
{
    QStringList names;
    for (const SideItem *item : items)
        names << item->title();
    return names;
}

// One flag per entry in list order, so a single comparison shows both which entry is highlighted
// and that the others are not.
QList<bool> highlights(const QList<SideItem *> &items)
{
    QList<bool> selected;
    for (const SideItem *item : items)
        selected << item->isSelected();
    return selected;
}

// Reads the same as the second idea, "Teleobjetivo con poca luz", but each call builds new rules
// with ids of their own. The highlight test relies on both facts.
SearchQuery teleQuery()
{
    return SearchQuery { true,
        { rule(SearchField::focal, SearchOp::gte, QStringLiteral("200")),
            rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200")) } };
}

// Gives each saved search a new id, so entries with equal names or queries remain distinct.
SavedSearch stored(const QString &name, const SearchQuery &query, SearchScope scope)
{
    return SavedSearch { QUuid::createUuid(), name, query, scope };
}

TEST(SearchExamplesTest, FreshRulesAndSymbols)
{
    // Asked for twice so that the two lists can be compared: the words must match while the rules
    // must be new objects with new ids.
    const QList<SearchExamples::Example> first = SearchExamples::all();
    const QList<SearchExamples::Example> second = SearchExamples::all();
    ASSERT_EQ(first.size(), 5);
    QStringList names;
    for (const SearchExamples::Example &example : first)
        names << example.name;
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("Las mejores (4 ★ o más)"),
            QStringLiteral("Teleobjetivo con poca luz"),
            QStringLiteral("Sin pie de imagen ni titular"), QStringLiteral("Verticales en RAW"),
            QStringLiteral("Ojos cerrados o desenfocadas") }));
    EXPECT_EQ(first[1].query.summary(),
        QStringLiteral("Distancia focal es como mínimo 200 mm · ISO es como mínimo 3200"));
    EXPECT_EQ(first[3].query.summary(),
        QStringLiteral("Orientación es vertical · Tipo de archivo es raw (con o sin jpg)"));
    // The one example checked for joining its conditions with "or": its summary puts "o" between
    // them, where those that need all conditions use "·".
    EXPECT_FALSE(first[4].query.all);
    EXPECT_EQ(first[4].query.summary(),
        QStringLiteral("Nitidez es con ojos cerrados o Nitidez es desenfocada o movida"));
    for (qsizetype i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].name.toStdString());
        EXPECT_EQ(first[i].query.summary(), second[i].query.summary());
        for (qsizetype r = 0; r < first[i].query.rules.size(); ++r) {
            const SearchRule &rule = first[i].query.rules[r];
            // Shared ids would make a rule taken from an example today look like the same rule
            // when the example is used again.
            EXPECT_NE(rule.id, second[i].query.rules[r].id);
            EXPECT_TRUE(rule.isComplete());
            // The date is filled in with the start of today even though these conditions are about
            // other fields.
            EXPECT_EQ(rule.date, QDate::currentDate().startOfDay());
        }
    }
    // Pairs of name and symbol. The last name belongs to no example and shows the fallback,
    // "lightbulb".
    const std::pair<const char16_t *, const char16_t *> symbols[] = {
        { u"Las mejores (4 ★ o más)", u"star.fill" },
        { u"Teleobjetivo con poca luz", u"moon.stars" },
        { u"Sin pie de imagen ni titular", u"text.badge.xmark" },
        { u"Verticales en RAW", u"rectangle.portrait" },
        { u"Ojos cerrados o desenfocadas", u"eye.slash" },
        { u"Cualquier otra", u"lightbulb" },
    };
    for (const auto &[name, symbol] : symbols)
        EXPECT_EQ(SearchExamples::icon(QString::fromUtf16(name)), QString::fromUtf16(symbol));
}

TEST(SearchExamplesTest, ProbePrintsTheExamplesBuiltAnewEachRun)
{
    // The probe is run twice, as the ids of two separate runs have to be compared further down.
    QList<QJsonArray> runs;
    for (int i = 0; i < 2; ++i) {
        const ToolResult result = runProbe({ QStringLiteral("searchexamples") });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        runs << QJsonDocument::fromJson(result.out).array();
    }
    ASSERT_EQ(runs[0].size(), 5);
    const QJsonObject last = runs[0][4].toObject();
    EXPECT_EQ(
        last[QStringLiteral("name")].toString(), QStringLiteral("Ojos cerrados o desenfocadas"));
    EXPECT_EQ(last[QStringLiteral("icon")].toString(), QStringLiteral("eye.slash"));
    // The default passed is true, so a missing "all" fails the check instead of passing as false.
    EXPECT_FALSE(last[QStringLiteral("all")].toBool(true));
    const QJsonArray rules = last[QStringLiteral("rules")].toArray();
    ASSERT_EQ(rules.size(), 2);
    const QJsonObject eyes = rules[0].toObject();
    EXPECT_EQ(eyes[QStringLiteral("field")].toString(), QStringLiteral("sharpness"));
    EXPECT_EQ(eyes[QStringLiteral("op")].toString(), QStringLiteral("isChoice"));
    EXPECT_EQ(eyes[QStringLiteral("choice")].toString(), QStringLiteral("eyes"));
    EXPECT_EQ(eyes[QStringLiteral("text")].toString(), QString());
    // Text that is not a valid id parses to a null one, so this proves that a real id was printed.
    EXPECT_FALSE(QUuid::fromString(eyes[QStringLiteral("id")].toString()).isNull());
    EXPECT_NE(
        eyes[QStringLiteral("id")], runs[1][4][QStringLiteral("rules")][0][QStringLiteral("id")]);
}

TEST(SearchSideListTest, EmptyListsShowTheHintAndTheIdeas)
{
    SheetSession session;
    AdvancedSearchSheet &sheet = session.open();
    SearchSideList &list = *sheet.sideList();
    // isHidden() tells whether the widget itself was hidden, which holds even if its window is not
    // on screen; isVisible() would depend on the window.
    EXPECT_FALSE(list.savedHint()->isHidden());
    EXPECT_EQ(list.savedHint()->text(),
        QStringLiteral("Guarda las búsquedas que repites: aparecerán siempre aquí."));
    // An empty recent list takes its whole section away, whereas the saved list stays and explains
    // itself with the hint.
    EXPECT_TRUE(list.recentSection()->isHidden());
    ASSERT_EQ(list.ideaItems().size(), 5);
    EXPECT_EQ(list.ideaItems()[1]->title(), QStringLiteral("Teleobjetivo con poca luz"));
    EXPECT_EQ(list.ideaItems()[1]->icon(), QStringLiteral("moon.stars"));
    EXPECT_FALSE(list.ideaItems()[1]->detail());
    // A blank draft reads as nothing: nothing is highlighted.
    EXPECT_EQ(highlights(list.ideaItems()), QList<bool>(5, false));
}

// An entry's symbol stands at 13 points, in the accent colour, white while the entry is
// selected.
TEST(SearchSideListTest, EntrySymbolsStandAtThirteenPoints)
{
    SheetSession session;
    AdvancedSearchSheet &sheet = session.open();
    // value() gives a null pointer when the list is too short, so the ASSERT below reports it
    // instead of the index running past the end.
    SideItem *idea = sheet.sideList()->ideaItems().value(1);
    ASSERT_TRUE(idea);
    const int px = SymbolDrawing::pixels(13);
    for (const bool selected : { false, true }) {
        SCOPED_TRACE(selected);
        idea->setSelected(selected);
        const QPixmap drawn = idea->symbolLabel()->pixmap();
        // Measured in device-independent units: on a screen with a ratio of 2 the pixmap has twice
        // as many pixels per side and still passes.
        EXPECT_EQ(drawn.deviceIndependentSize(), QSizeF(px, px));
        // The expected picture is drawn with the same symbol, size and screen ratio, so the
        // comparison pixel by pixel comes down to the colour and the drawing.
        const QPixmap expected = Symbol::pixmap(idea->icon(),
            selected ? QColor(Qt::white) : accentColor(), px, idea->devicePixelRatioF());
        EXPECT_EQ(drawn.toImage(), expected.toImage());
    }
}

TEST(SearchSideListTest, HighlightsFollowTheDraft)
{
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    const SearchQuery tele = teleQuery();
    const SearchQuery otherTele = teleQuery(); // same words, other rule ids
    // Both stores are filled before the sheet opens, so the list has them from the start. "Tele"
    // is saved with the ids of tele, while the recent search has the same words under other ids.
    saveSavedSearches(
        { stored(QStringLiteral("Tele"), tele, SearchScope::disk),
            stored(QStringLiteral("Nada"), SheetTest::completeQuery(), SearchScope::tree) },
        session.preferences);
    addRecentSearch(otherTele, SearchScope::folder, session.preferences);
    AdvancedSearchSheet &sheet = session.open();
    SearchSideList &list = *sheet.sideList();
    ASSERT_EQ(titles(list.savedItems()),
        (QStringList { QStringLiteral("Tele"), QStringLiteral("Nada") }));
    EXPECT_EQ(list.savedItems()[0]->detail(), tele.summary());
    ASSERT_EQ(list.recentItems().size(), 1);
    EXPECT_FALSE(list.recentSection()->isHidden());
    EXPECT_TRUE(list.savedHint()->isHidden());

    // Loading the saved search from folders mode: images mode, its query and scope, and every
    // entry that reads the same highlighted.
    sheet.setFindFolders(true);
    // One click must do three things: leave folders mode, copy the saved query into the draft with
    // its ids, and take over its scope, here the whole disk.
    list.savedItems()[0]->click();
    EXPECT_FALSE(sheet.findsFolders());
    EXPECT_EQ(session.state.search().advancedDraft(), tele);
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::disk);
    EXPECT_EQ(highlights(list.savedItems()), (QList<bool> { true, false }));
    // The recent entry and the idea have other rule ids than the draft and light up all the same,
    // so they are matched by what they say.
    EXPECT_EQ(highlights(list.recentItems()), QList<bool> { true });
    EXPECT_EQ(highlights(list.ideaItems()), (QList<bool> { false, true, false, false, false }));

    // A blank condition more: the saved query differs, the words do not.
    SearchQuery edited = tele;
    // The blank condition adds nothing to the summary but makes the query a different one. The
    // saved entry, compared as a whole query, goes dark; the recent one and the idea, compared by
    // their words, stay lit.
    edited.rules.append(SearchRule::forField(SearchField::anyText));
    session.state.search().setAdvancedDraft(edited);
    EXPECT_EQ(highlights(list.savedItems()), (QList<bool> { false, false }));
    EXPECT_EQ(highlights(list.recentItems()), QList<bool> { true });
    EXPECT_EQ(highlights(list.ideaItems())[1], true);

    // Only incomplete conditions: nothing reads as the draft.
    session.state.search().setAdvancedDraft(
        SearchQuery { true, { SearchRule::forField(SearchField::camera) } });
    EXPECT_EQ(highlights(list.recentItems()), QList<bool> { false });
    EXPECT_EQ(highlights(list.ideaItems()), QList<bool>(5, false));

    // An idea replaces the conditions and keeps the scope.
    list.ideaItems()[0]->click();
    EXPECT_EQ(session.state.search().advancedDraft().summary(),
        QStringLiteral("Estrellas es como mínimo 4 ★"));
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::disk);
    EXPECT_TRUE(list.ideaItems()[0]->isSelected());
}

TEST(SearchSideListTest, DeletingASavedSearch)
{
    SheetSession session;
    // Three searches with the same words, so removing the middle one shows that the entry is found
    // by its own identity and not by how its query reads.
    const QList<SavedSearch> saved { stored(QStringLiteral("Uno"), teleQuery(), SearchScope::tree),
        stored(QStringLiteral("Novios & familia"), teleQuery(), SearchScope::tree),
        stored(QStringLiteral("Tres"), teleQuery(), SearchScope::tree) };
    saveSavedSearches(saved, session.preferences);
    AdvancedSearchSheet &sheet = session.open();
    SearchSideList &list = *sheet.sideList();
    ASSERT_EQ(list.savedItems().size(), 3);
    const QList<QAction *> actions = list.savedItems()[1]->actions();
    ASSERT_EQ(actions.size(), 1);
    // A single "&" in an action's text marks the shortcut letter and is not drawn, so the one in
    // the name has to be doubled to appear.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Eliminar «Novios && familia»"));
    EXPECT_TRUE(list.recentItems().isEmpty());
    for (const SideItem *item : list.ideaItems())
        EXPECT_TRUE(item->actions().isEmpty());
    // Kept to show that deleting a saved search does not touch the conditions being edited.
    const SearchQuery draft = session.state.search().advancedDraft();

    actions[0]->trigger();
    EXPECT_EQ(
        titles(list.savedItems()), (QStringList { QStringLiteral("Uno"), QStringLiteral("Tres") }));
    // Read back from the preferences, not from the widgets: the deletion must be stored, with the
    // other two searches unchanged and in order.
    const QList<SavedSearch> kept
        = loadSearches(QStringLiteral("savedSearches"), session.preferences);
    EXPECT_EQ(kept, (QList<SavedSearch> { saved[0], saved[2] }));
    EXPECT_EQ(session.state.search().advancedDraft(), draft);

    // The list is asked again for its first entry each time, because a deletion changes it: the
    // first call removes "Uno" and the second "Tres".
    list.savedItems()[0]->actions()[0]->trigger();
    list.savedItems()[0]->actions()[0]->trigger();
    EXPECT_TRUE(list.savedItems().isEmpty());
    EXPECT_FALSE(list.savedHint()->isHidden());
    EXPECT_TRUE(loadSearches(QStringLiteral("savedSearches"), session.preferences).isEmpty());
}

// What an entry's label draws: the whole text, or its first two lines with the second ending in
// "…"; either way it stands whole within the label, from its top.
TEST(SearchSideListTest, LongNamesAndSummariesShowTwoLinesAtMost)
{
    // Four camera conditions joined with "or" make a summary too long for two lines, as the first
    // name below is too.
    SearchQuery cameras { false, {} };
    for (const char *camera : { "Canon EOS R5", "Nikon Z 9", "Sony Alpha 1", "Fujifilm X-H2" })
        cameras.rules.append(
            rule(SearchField::camera, SearchOp::contains, QString::fromUtf8(camera)));
    const QList<SavedSearch> saved {
        stored(QStringLiteral("Partidos de baloncesto del campeonato provincial de invierno en "
                              "el pabellón de Riazor"),
            cameras, SearchScope::tree),
        stored(QStringLiteral("Tele"), teleQuery(), SearchScope::tree),
    };
    SheetSession session;
    saveSavedSearches(saved, session.preferences);
    SearchSideList &list = *session.open(true).sideList();
    ASSERT_EQ(list.savedItems().size(), 2);
    // Saved entry, whole text, shortened.
    struct Case
    {
        int entry;
        QString whole;
        bool shortened;
    };
    const QList<Case> cases {
        { 0, saved[0].name, true },
        { 0, cameras.summary(), true },
        { 1, QStringLiteral("Tele"), false },
    };
    for (const Case &item : cases) {
        SideItem *entry = list.savedItems()[item.entry];
        // An entry may have no detail, in which case an empty text takes its place in the list.
        const QStringList wholeTexts { entry->title(), entry->detail().value_or(QString()) };
        EXPECT_TRUE(wholeTexts.contains(item.whole)) << item.whole.toStdString();
        // Finds the label that shows this text by comparing its first line with the beginning of
        // the whole. The last character of that line is left out, so a line that ends a little
        // differently still matches: "Tele" is tried as "Tel". Empty labels are passed over
        // because an empty text begins every string.
        const QLabel *label = nullptr;
        for (const QLabel *candidate : entry->findChildren<QLabel *>()) {
            const QString shown = candidate->text();
            if (!shown.isEmpty()
                && item.whole.startsWith(shown.section(QLatin1Char('\n'), 0, 0).chopped(1)))
                label = candidate;
        }
        ASSERT_TRUE(label) << item.whole.toStdString();
        const QString shown = label->text();
        EXPECT_EQ(shown != item.whole, item.shortened) << shown.toStdString();
        if (item.shortened) {
            // One line break means exactly two lines: the label holds the break and the "…" in its
            // own text instead of leaving them to the painting.
            EXPECT_EQ(shown.count(QLatin1Char('\n')), 1) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
        }
        EXPECT_TRUE(label->alignment() & Qt::AlignTop);
        // The label's own measure of what it shows fits the room it has.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << shown.toStdString();
    }
}

} // namespace
