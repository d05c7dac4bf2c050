// The conditions of the advanced search: a new condition takes the place of the blank any-text
// placeholder, the last rule is never removed, the rows follow the draft, and the summary box
// reads the draft and counts the loaded photos where the scope is what the grid shows.

#include "search/SearchState.h"
#include "search/ui/ConditionsSection.h"

#include "SearchTestSupport.h"

#include "focus/FocusState.h"
#include "model/AppState.h"
#include "model/GroupedNumber.h"
#include "model/SearchQuery.h"
#include "people/PeopleState.h"
#include "platform/prefs/Preferences.h"
#include "search/SearchScope.h"
#include "search/SearchSummary.h"
#include "search/ui/SearchRuleRow.h"
#include "views/common/Accent.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SymbolDrawing.h"

#include "support/TempDir.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The order of the fields matters. The preferences need the directory and the state needs the
// preferences; in the reverse order of destruction the window goes first, taking the section it
// owns along while the state is still alive.
struct SectionSession
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    QWidget window;
    ConditionsSection *section = nullptr;

    // The draft is set before the section is built, so the first rows come from the given rules.
    // The window is shown because isVisible() is false for any widget whose window is hidden, and
    // several tests rely on it.
    explicit SectionSession(const QList<SearchRule> &rules, bool all = true)
    {
        SearchQuery draft;
        draft.all = all;
        draft.rules = rules;
        state.search().setAdvancedDraft(draft);
        section = new ConditionsSection(state, &window);
        window.resize(1100, 700);
        window.show();
    }

    // Reads the draft held by the state, not the widgets, so a test sees what the section really
    // wrote back.
    const QList<SearchRule> &rules() const { return state.search().advancedDraft().rules; }

    // Waits until the count of the present draft is shown.
    bool counted() const
    {
        // Waiting runs the event loop, which the count needs in order to advance. It returns at
        // once when no count is running and gives false after 30 seconds, so callers assert the
        // result before they read a label.
        return QTest::qWaitFor([this] { return !section->isCounting(); }, 30000);
    }
};

using SearchTest::rule;

// The placeholder: an any-text rule as forField makes it, with no text yet.
SearchRule blank()
{
    return SearchRule::forField(SearchField::anyText);
}

// The make is the first word of the model, so "NIKON Z 8" gives the make NIKON and keeps the full
// model. The path lies in /fotos/Boda, the folder that the counting tests open.
std::shared_ptr<Photo> camera(const QString &name, const QString &model, qint64 iso)
{
    PhotoMeta meta;
    meta.make = model.section(' ', 0, 0);
    meta.model = model;
    meta.iso = iso;
    return SearchTest::photo({ QStringLiteral("/fotos/Boda/") + name }, meta);
}

TEST(ConditionsSectionTest, ANewConditionTakesThePlaceOfTheFirstBlankAnyTextRule)
{
    struct Case
    {
        const char *name;
        QList<SearchRule> rules;
        // Where the new rule lands; -1: appended.
        int replaced;
    };
    // To be replaced, a rule must be on any text, have an operator that takes a text, and hold
    // nothing but spaces or tabs. Each row after the first few breaks one of these conditions, and
    // then the new rule goes to the end.
    const QList<Case> cases = {
        { "the first draft", { blank() }, 0 },
        { "after a camera rule",
            { rule(SearchField::camera, SearchOp::contains, "Canon"), blank() }, 1 },
        { "spaces and tabs are blank", { rule(SearchField::anyText, SearchOp::contains, " \t ") },
            0 },
        { "of two blanks only the first", { blank(), blank() }, 0 },
        { "an emptiness test is no placeholder", { rule(SearchField::anyText, SearchOp::isEmpty) },
            -1 },
        { "nor is a not-empty test", { rule(SearchField::anyText, SearchOp::isNotEmpty) }, -1 },
        { "nor a one-letter text", { rule(SearchField::anyText, SearchOp::contains, "a") }, -1 },
        { "nor a line break", { rule(SearchField::anyText, SearchOp::contains, "\n") }, -1 },
        { "nor a blank rule on another text field",
            { rule(SearchField::title, SearchOp::contains) }, -1 },
        { "an empty draft", {}, -1 },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // The draft starts with all set to false, so the check after the loop shows that adding a
        // condition leaves the flag alone.
        SectionSession session(item.rules, false);
        session.section->addCondition(SearchField::iso);
        const QList<SearchRule> &rules = session.rules();
        // Replacing keeps the number of rules and appending adds one. With a camera rule and a
        // blank the size stays 2 and the new rule is at 1; from an empty draft the size becomes 1
        // and the new rule is at 0.
        const qsizetype expectedSize
            = item.replaced >= 0 ? item.rules.size() : item.rules.size() + 1;
        ASSERT_EQ(rules.size(), expectedSize);
        const qsizetype at = item.replaced >= 0 ? item.replaced : rules.size() - 1;
        for (qsizetype i = 0; i < rules.size(); ++i) {
            if (i == at) {
                // A new rule, with a new id: the field's first operator and no text.
                EXPECT_EQ(rules.at(i).field, SearchField::iso);
                EXPECT_EQ(rules.at(i).op, SearchOp::eq);
                EXPECT_TRUE(rules.at(i).text.isEmpty());
                for (const SearchRule &old : item.rules)
                    EXPECT_NE(rules.at(i).id, old.id);
            } else {
                // The index is valid in the old list as well: when a rule was appended, the only
                // index beyond that list is the new rule's own, which took the other branch.
                EXPECT_EQ(rules.at(i), item.rules.at(i)) << i;
            }
        }
        EXPECT_FALSE(session.state.search().advancedDraft().all);
        EXPECT_EQ(session.section->rows().size(), rules.size());
    }
}

TEST(ConditionsSectionTest, ChipsAndTheMenuAddTheirField)
{
    SectionSession session({ blank() });
    ConditionsSection &section = *session.section;
    const QList<QAbstractButton *> chips = section.chips();
    ASSERT_EQ(chips.size(), 12);
    EXPECT_EQ(chips.first()->text(), QStringLiteral("Estrellas"));
    EXPECT_EQ(chips.first()->toolTip(), QStringLiteral("Añadir una condición de «Estrellas»"));
    // Two rows of six: the seventh chip stands below the first, and no chip is cut.
    const auto at = [&section](QAbstractButton *chip) { return chip->mapTo(&section, QPoint()); };
    EXPECT_EQ(at(chips.at(6)).x(), at(chips.at(0)).x());
    EXPECT_GT(at(chips.at(6)).y(), at(chips.at(0)).y());
    EXPECT_EQ(at(chips.at(5)).y(), at(chips.at(0)).y());
    EXPECT_GT(at(chips.at(5)).x(), at(chips.at(4)).x());
    for (QAbstractButton *chip : chips)
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();

    // The blank rule is replaced, so the size stays 1. The new rating rule has no value yet, and a
    // draft without a complete rule keeps the prompt as its headline.
    chips.first()->click();
    ASSERT_EQ(session.rules().size(), 1);
    EXPECT_EQ(session.rules().first().field, SearchField::rating);
    EXPECT_EQ(section.headlineLabel()->text(),
        QStringLiteral("Añade al menos una condición con su valor."));

    const QList<QAction *> actions = section.addButton()->menu()->actions();
    // The rating rule is no placeholder, so the lens rule is appended. The size of 2 below also
    // proves that exactly one action has this text: none would leave 1, two would give 3.
    for (QAction *action : actions) {
        if (action->text() == QStringLiteral("Objetivo"))
            action->trigger();
    }
    ASSERT_EQ(session.rules().size(), 2);
    EXPECT_EQ(session.rules().at(1).field, SearchField::lens);
    EXPECT_EQ(section.rows().size(), 2);
}

// Each chip is drawn on black: its ends are half circles as tall as the chip, and its fill is
// the same whether the pointer is over it or not.
TEST(ConditionsSectionTest, ChipsAreCapsulesWithOneFill)
{
    SectionSession session({ blank() });
    // The window has to be on screen before the pointer can be moved over a chip.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&session.window));
    // DrawChildren alone leaves out the window background, so the pixels outside the capsule stay
    // black and the outline can be found by brightness.
    const auto drawn = [](QAbstractButton *chip) {
        QImage image(chip->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        chip->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    for (QAbstractButton *chip : session.section->chips()) {
        SCOPED_TRACE(chip->text().toStdString());
        const QImage plain = drawn(chip);
        const int height = plain.height();
        ASSERT_GE(height, 20);
        // Down the second column of pixels the outline starts where a half circle of half the
        // chip's height meets it.
        const double radius = height / 2;
        // The second column has its centre at x = 1.5, which is radius - 1.5 from the centre of
        // the circle; Pythagoras gives the height of the outline there. For a chip 24 pixels tall
        // the radius is 12, the root of 144 - 110.25 is about 5.8, and the outline starts near y =
        // 6.2.
        const double expected
            = radius - std::sqrt(radius * radius - (radius - 1.5) * (radius - 1.5));
        // Stays -1 if the column is black throughout, which is too far from the expected value to
        // pass.
        int first = -1;
        for (int y = 0; y < height && first < 0; ++y) {
            // The limit is about half the brightness of the fill, so faint antialiased pixels
            // outside the capsule are not taken for its outline.
            if (qRed(plain.pixel(1, y)) >= 8)
                first = y;
        }
        EXPECT_NEAR(first, expected, 1.0);
        // The fill is white at 0.06 over black, in the padding beside the text.
        const QPoint inside(plain.width() - 4, height / 2);
        // 255 * 0.06 is 15.3; the tolerance of 2 allows for rounding in the blend.
        EXPECT_NEAR(qRed(plain.pixel(inside)), 15, 2);
        QTest::mouseMove(chip, chip->rect().center());
        // The chip learns of the pointer through the event loop. Without this wait the second
        // picture could still show the plain state, and the comparison would pass without testing
        // the hover.
        ASSERT_TRUE(QTest::qWaitFor([chip] { return chip->underMouse(); }, 30000));
        const QImage hovered = drawn(chip);
        EXPECT_EQ(hovered.pixel(inside), plain.pixel(inside));
    }
}

// The symbols stand at the sizes of their texts: each chip's at its 11.5 points, the summary's
// quotation mark at 18.
TEST(ConditionsSectionTest, SymbolsStandAtTheirPointSizes)
{
    SectionSession session({ blank() });
    // The expected size goes through the same conversion from points as the drawing, so no pixel
    // count is fixed here.
    const int chipPx = SymbolDrawing::pixels(11.5);
    ASSERT_EQ(session.section->chips().size(), 12);
    for (QAbstractButton *chip : session.section->chips()) {
        SCOPED_TRACE(chip->text().toStdString());
        EXPECT_EQ(chip->iconSize(), QSize(chipPx, chipPx));
        // The icon size is only a request: actualSize() may be smaller if the icon cannot fill it,
        // so both are checked.
        EXPECT_EQ(chip->icon().actualSize(chip->iconSize()), QSize(chipPx, chipPx));
    }
    // Found by its object name, which must stay the same in the section; otherwise the pointer is
    // null and the test stops at the next line.
    const QLabel *quote = session.section->findChild<QLabel *>(QStringLiteral("summarySymbol"));
    ASSERT_TRUE(quote);
    const int quotePx = SymbolDrawing::pixels(18);
    // The size is compared without the device pixel ratio, so the check also holds on a
    // high-density screen.
    EXPECT_EQ(quote->pixmap().deviceIndependentSize(), QSizeF(quotePx, quotePx));
}

TEST(ConditionsSectionTest, ChipRowsSplitTheFieldsInHalvesTheFirstTakingTheOddOne)
{
    // An odd number is needed to see which row takes the extra field: five split into three and
    // two, in their order. The full list of twelve gives six and six.
    const QList<SearchField> five = ConditionsSection::chipFields().mid(0, 5);
    const QList<QList<SearchField>> rows = ConditionsSection::chipRows(five);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), five.mid(0, 3));
    EXPECT_EQ(rows.at(1), five.mid(3));
    const QList<QList<SearchField>> twelve
        = ConditionsSection::chipRows(ConditionsSection::chipFields());
    EXPECT_EQ(twelve.at(0).size(), 6);
    EXPECT_EQ(twelve.at(1).size(), 6);
}

TEST(ConditionsSectionTest, TheLastRuleIsNeverRemoved)
{
    const SearchRule first = rule(SearchField::camera, SearchOp::contains, "Canon");
    const SearchRule second = rule(SearchField::iso, SearchOp::gte, "3200");
    SectionSession session({ first, second });
    ConditionsSection &section = *session.section;
    // This list is a snapshot of the rows, so it is fetched again after the removal below before
    // any row is used.
    QList<SearchRuleRow *> rows = section.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.at(0)->canRemove());
    EXPECT_TRUE(rows.at(1)->canRemove());

    rows.at(0)->removeButton()->click();
    ASSERT_EQ(session.rules().size(), 1);
    EXPECT_EQ(session.rules().first(), second);
    rows = section.rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows.first()->canRemove());

    // Two ways to remove the last rule: through its button, and by calling the section directly
    // with the right id. The second shows that the rule is kept by removeCondition itself and not
    // just by the state of the button.
    rows.first()->removeButton()->click();
    section.removeCondition(second.id);
    EXPECT_EQ(session.rules(), QList<SearchRule> { second });
}

TEST(ConditionsSectionTest, RowsFollowTheDraftAndKeepTheirIdentityWhileEdited)
{
    const SearchRule camera = rule(SearchField::camera, SearchOp::contains);
    SectionSession session({ camera });
    ConditionsSection &section = *session.section;
    // The pointer is kept to compare identities. If the row were rebuilt on a change of the draft,
    // the text field would be replaced in the middle of the typing.
    SearchRuleRow *row = section.rows().first();
    QTest::keyClicks(row->textField(), QStringLiteral("Canon"));
    EXPECT_EQ(section.rows().first(), row);
    EXPECT_EQ(session.rules().first().text, QStringLiteral("Canon"));
    EXPECT_EQ(section.detailsLabel()->text(), QStringLiteral("• Cámara contiene «Canon»"));

    // A draft loaded from elsewhere (a saved search) replaces the rows, in its order.
    SearchQuery loaded;
    loaded.all = false;
    // The second rule is the one already shown, with the same id. Its row must be reused and moved
    // from first to second place, while the city rule gets a new row above it.
    loaded.rules = { rule(SearchField::city, SearchOp::contains, "Lugo"), session.rules().first() };
    session.state.search().setAdvancedDraft(loaded);
    const QList<SearchRuleRow *> rows = section.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0)->ruleId(), loaded.rules.at(0).id);
    EXPECT_EQ(rows.at(1), row);
    // The order on screen is checked as well as the order in the list.
    EXPECT_LT(rows.at(0)->y(), rows.at(1)->y());
    EXPECT_EQ(section.allPicker()->selected(), 0);

    // The all/any choice writes the flag.
    section.allPicker()->segment(0)->click();
    EXPECT_TRUE(session.state.search().advancedDraft().all);
}

TEST(ConditionsSectionTest, TheSummaryCountsTheLoadedPhotosWhereTheScopeIsWhatTheGridShows)
{
    SectionSession session({ rule(SearchField::camera, SearchOp::contains, "Canon"),
        rule(SearchField::iso, SearchOp::gte, "3200") });
    AppState &state = session.state;
    ConditionsSection &section = *session.section;
    // Folder, browse mode and scope together make the grid show exactly what the search would
    // cover. Only then do the loaded photos give a valid count.
    state.setFolder(QStringLiteral("/fotos/Boda"));
    state.setBrowseMode(BrowseMode::folder);
    state.search().setAdvancedScope(SearchScope::folder);
    // Canon matches A, B and C; ISO 3200 or more matches A, B and D. All conditions together leave
    // A and B, so 2 of 4, while any of them gives all 4.
    state.setPhotos({ camera("A.jpg", "Canon EOS R5", 3200), camera("B.jpg", "Canon EOS R6", 3200),
        camera("C.jpg", "Canon EOS R5", 100), camera("D.jpg", "NIKON Z 8", 3200) });
    ASSERT_TRUE(session.counted());

    EXPECT_EQ(section.headlineLabel()->text(),
        QStringLiteral("Imágenes en «Boda» que cumplan todo esto:"));
    EXPECT_EQ(section.detailsLabel()->text(),
        QStringLiteral("• Cámara contiene «Canon»\n• ISO es como mínimo 3200"));
    EXPECT_TRUE(section.countColumn()->isVisible());
    EXPECT_EQ(section.countLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(section.totalLabel()->text(), QStringLiteral("de 4 ya abiertas"));
    EXPECT_EQ(section.countLabel()->palette().color(QPalette::WindowText), accentColor());

    // Worked out on changes, never while painting.
    const int runs = section.summaryRuns();
    // Each grab paints the whole window, so a summary worked out during painting would raise the
    // number of runs.
    section.window()->grab();
    section.window()->grab();
    EXPECT_EQ(section.summaryRuns(), runs);

    // The second segment means any condition: C now counts for its camera and D for its ISO.
    section.allPicker()->segment(1)->click();
    EXPECT_EQ(section.headlineLabel()->text(),
        QStringLiteral("Imágenes en «Boda» que cumplan alguna de estas:"));
    ASSERT_TRUE(session.counted());
    EXPECT_EQ(section.countLabel()->text(), QStringLiteral("4"));

    // Nothing matches: zero in orange.
    section.allPicker()->segment(0)->click();
    SearchRuleRow *isoRow = section.rows().at(1);
    // With the old text selected, the typed digits replace 3200 instead of being added to it.
    isoRow->numberField()->selectAll();
    // Each key changes the draft, so 6, 64 and 640 pass through before 6400. The first of these
    // would match photos; the wait below is for the count of the last value.
    QTest::keyClicks(isoRow->numberField(), QStringLiteral("6400"));
    ASSERT_TRUE(session.counted());
    EXPECT_EQ(section.countLabel()->text(), QStringLiteral("0"));
    // Only the difference from the accent colour is checked, not the exact shade.
    EXPECT_NE(section.countLabel()->palette().color(QPalette::WindowText), accentColor());

    // New photos are counted again.
    state.setPhotos({ camera("E.jpg", "Canon EOS R3", 12800) });
    ASSERT_TRUE(session.counted());
    // The draft still asks for a Canon with at least ISO 6400, and the new photo has 12800.
    EXPECT_EQ(section.countLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(section.totalLabel()->text(), QStringLiteral("de 1 ya abiertas"));

    // The tree scope over the folder view, or the folder over results: words without a count.
    state.search().setAdvancedScope(SearchScope::tree);
    EXPECT_EQ(section.headlineLabel()->text(),
        QStringLiteral("Imágenes en «Boda» y sus subcarpetas que cumplan todo esto:"));
    // The grid holds only the folder itself, so a count of its photos would leave out the
    // subfolders that the headline names.
    EXPECT_FALSE(section.countColumn()->isVisible());
    // Now the view covers the subfolders too, scope and grid agree again, and the count returns.
    // Setting the scope back to the folder below breaks the match the other way round.
    state.setBrowseMode(BrowseMode::tree);
    ASSERT_TRUE(session.counted());
    EXPECT_TRUE(section.countColumn()->isVisible());
    state.search().setAdvancedScope(SearchScope::folder);
    EXPECT_FALSE(section.countColumn()->isVisible());

    // The only complete rule erased: the prompt comes back and the count goes.
    state.setBrowseMode(BrowseMode::folder);
    ASSERT_TRUE(session.counted());
    EXPECT_TRUE(section.countColumn()->isVisible());
    // With the ISO rule gone only the camera rule is left, and it cannot be removed. Erasing its
    // text is what leaves the draft without a complete condition.
    section.rows().at(1)->removeButton()->click();
    QLineEdit *cameraText = section.rows().first()->textField();
    cameraText->selectAll();
    // One key is enough, since the whole text is selected.
    QTest::keyClick(cameraText, Qt::Key_Backspace);
    EXPECT_EQ(section.headlineLabel()->text(),
        QStringLiteral("Añade al menos una condición con su valor."));
    EXPECT_FALSE(section.detailsLabel()->isVisible());
    EXPECT_FALSE(section.countColumn()->isVisible());
}

TEST(ConditionsSectionTest, TheCountFollowsMetadataReadAfterTheLoad)
{
    SectionSession session({ rule(SearchField::iso, SearchOp::gte, "3200") });
    AppState &state = session.state;
    ConditionsSection &section = *session.section;
    state.setFolder(QStringLiteral("/fotos/Boda"));
    state.setBrowseMode(BrowseMode::folder);
    state.search().setAdvancedScope(SearchScope::folder);
    // Without metadata the photo has no ISO to compare, so the first count is 0.
    const std::shared_ptr<Photo> photo = SearchTest::photo({ QStringLiteral("/fotos/Boda/A.jpg") });
    state.setPhotos({ photo });
    ASSERT_TRUE(session.counted());
    EXPECT_EQ(section.countLabel()->text(), QStringLiteral("0"));
    // The metadata pass fills the photo in, then reports its progress.
    PhotoMeta meta;
    meta.iso = 6400;
    photo->applyMeta(meta, 0);
    // The photo was changed in place and the list is not set again, so the new count has to come
    // from this report. The metadata must be written before it, or the recount could still see the
    // old values.
    state.setMetaDone(1);
    ASSERT_TRUE(session.counted());
    EXPECT_EQ(section.countLabel()->text(), QStringLiteral("1"));
}

TEST(ConditionsSectionTest, TheCountFollowsTheAnalysesReportedAfterTheLoad)
{
    const QUuid ana = QUuid::createUuid();
    SearchRule person = rule(SearchField::person, SearchOp::isChoice);
    // The choice is a string, so the person is named by the id written without braces.
    person.choice = ana.toString(QUuid::WithoutBraces);
    SearchRule sharp = rule(SearchField::sharpness, SearchOp::isChoice);
    sharp.choice = QStringLiteral("sharp");
    SearchRule inBurst = rule(SearchField::burst, SearchOp::isChoice);
    inBurst.choice = QStringLiteral("in");
    struct Case
    {
        const char *name;
        SearchRule rule;
        // What the pass writes into the photo, then how it reports it.
        std::function<void(AppState &, Photo &)> report;
    };
    const Case cases[] = {
        { "sharpness measured", sharp,
            [](AppState &state, Photo &photo) {
                photo.setSharpness(1e6);
                state.focus().setSharpDone(1);
            } },
        { "burst found", inBurst,
            [](AppState &state, Photo &photo) {
                // The photo becomes the first of a burst of two. All three values are in place
                // before the total is reported.
                photo.setBurstID(1);
                photo.setBurstIndex(1);
                photo.setBurstCount(2);
                state.focus().setBurstTotal(1);
            } },
        { "person recognised", person,
            [ana](AppState &state, Photo &photo) {
                photo.setPersonIDs({ ana });
                // Raised from its present value, so the version is certain to differ from the one
                // before.
                state.people().setPeopleVersion(state.people().peopleVersion() + 1);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own session, so no report or count of an earlier pass can carry over.
        SectionSession session({ c.rule });
        AppState &state = session.state;
        state.setFolder(QStringLiteral("/fotos/Boda"));
        state.setBrowseMode(BrowseMode::folder);
        state.search().setAdvancedScope(SearchScope::folder);
        const std::shared_ptr<Photo> photo
            = SearchTest::photo({ QStringLiteral("/fotos/Boda/A.jpg") });
        // Only the first photo is filled in by the report. B stays without an analysis, so the
        // count must rise to 1 and not to the total of 2.
        state.setPhotos({ photo, SearchTest::photo({ QStringLiteral("/fotos/Boda/B.jpg") }) });
        ASSERT_TRUE(session.counted());
        EXPECT_EQ(session.section->countLabel()->text(), QStringLiteral("0"));
        c.report(state, *photo);
        ASSERT_TRUE(session.counted());
        EXPECT_EQ(session.section->countLabel()->text(), QStringLiteral("1"));
        EXPECT_EQ(session.section->totalLabel()->text(), QStringLiteral("de 2 ya abiertas"));
    }
}

TEST(ConditionsSectionTest, ACountOfAFormerDraftNeverShows)
{
    SectionSession session({ rule(SearchField::iso, SearchOp::gte, "3200") });
    AppState &state = session.state;
    ConditionsSection &section = *session.section;
    state.setFolder(QStringLiteral("/fotos/Boda"));
    state.setBrowseMode(BrowseMode::folder);
    state.search().setAdvancedScope(SearchScope::folder);
    // Enough photos that a count takes several slices of the event loop.
    AppState::PhotoList photos;
    // The ISO values run through 100, 200, 400 and so on up to 12800, with 3750 photos at each.
    // The first draft, 3200 or more, therefore matches three values, 11250 photos.
    for (int i = 0; i < 30000; ++i) {
        photos.append(camera(
            QStringLiteral("IMG_%1.jpg").arg(i), QStringLiteral("Canon EOS R5"), 100 << (i % 8)));
    }
    state.setPhotos(photos);
    ASSERT_TRUE(session.counted());

    // Each value is typed while the count of the one before is still out.
    const QList<QStringList> cases = {
        { QStringLiteral("800"), QStringLiteral("6400") },
        { QStringLiteral("100"), QStringLiteral("12800"), QStringLiteral("1600") },
        { QStringLiteral("25600"), QStringLiteral("200") },
    };
    // Successive values in a case match different numbers of photos, so a late result would show.
    // In the first case 800 matches 18750 and 6400 matches 7500.
    for (const QStringList &typed : cases) {
        SCOPED_TRACE(typed.join(' ').toStdString());
        // A new spy for each case hears only the signals of that case.
        QSignalSpy counted(&section, &ConditionsSection::counted);
        QLineEdit *number = section.rows().first()->numberField();
        for (qsizetype i = 0; i < typed.size(); ++i) {
            number->selectAll();
            QTest::keyClicks(number, typed.at(i));
            // The last value is left to the wait after the loop; only the values before it are cut
            // short by the next one.
            if (i + 1 == typed.size())
                break;
            // One turn of the event loop: the count of this value starts, and is still out.
            QCoreApplication::processEvents();
            // If the count had already ended, nothing would be left to overtake and the case would
            // prove nothing. This is why the photo list is so long.
            ASSERT_TRUE(section.isCounting());
        }
        ASSERT_TRUE(session.counted());
        // One more turn gives a signal of an abandoned count the chance to arrive before the
        // signals are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(counted.size(), 1);
        // Worked out here directly from the state, as a reference for the sliced count on the
        // label. It is optional, since some scopes have no count, and must be present in this one.
        const std::optional<qsizetype> expected = SearchSummary::of(state).count;
        ASSERT_TRUE(expected);
        EXPECT_EQ(section.countLabel()->text(), groupedNumber(*expected));
    }
}

TEST(ConditionsSectionTest, OtherScopesNameTheirPlace)
{
    SectionSession session({ rule(SearchField::camera, SearchOp::contains, "Canon") });
    AppState &state = session.state;
    ConditionsSection &section = *session.section;
    // No folder has been chosen yet, so an ellipsis stands in for its name.
    state.search().setAdvancedScope(SearchScope::other);
    EXPECT_EQ(section.headlineLabel()->text(),
        QStringLiteral("Imágenes en «…» y sus subcarpetas que cumplan todo esto:"));
    // Only the last part of the path is shown. The name holds an ampersand and a tag, which must
    // come through unchanged.
    state.search().setAdvancedOther(QStringLiteral("/media/disco/Fotos & <b>viajes"));
    EXPECT_EQ(section.headlineLabel()->text(),
        QStringLiteral("Imágenes en «Fotos & <b>viajes» y sus subcarpetas que cumplan "
                       "todo esto:"));
    // text() returns the same string in any format, so the format needs its own check: as rich
    // text the label would read <b> as markup and not show it.
    EXPECT_EQ(section.headlineLabel()->textFormat(), Qt::PlainText);
    state.search().setAdvancedScope(SearchScope::catalog);
    EXPECT_EQ(section.headlineLabel()->text(),
        QStringLiteral("Imágenes en todos los discos del catálogo que cumplan todo esto:"));
    // The catalog reaches beyond the photos loaded in the grid, so the headline stands without a
    // number.
    EXPECT_FALSE(section.countColumn()->isVisible());
}

} // namespace
