// The editor of one condition writes every change straight into the draft, keeps what was typed
// through changes of field and operator, and shows the editor, the items and the border that
// suit the rule.

#include "search/SearchState.h"
#include "search/ui/SearchRuleRow.h"

#include "model/AppState.h"
#include "model/SearchQuery.h"
#include "platform/prefs/Preferences.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include "support/TempDir.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The members are built in the order written, each needing the one before it: the file's folder,
// the preferences, then the state. They are destroyed in reverse, so the window goes first and
// takes the row with it while the state is still alive.
struct RowSession
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    QWidget window;
    // Owned by the window, its parent.
    SearchRuleRow *row = nullptr;

    // A draft of the given rule and a second one, with a row for the first.
    explicit RowSession(const SearchRule &rule)
    {
        // The draft has to be in place before the row is built, because the row is given just an
        // id and finds the rule's values in the state. It edits the first rule, which is the one
        // rule() reads.
        SearchQuery draft;
        draft.rules = { rule, SearchRule::forField(SearchField::camera) };
        state.search().setAdvancedDraft(draft);
        row = new SearchRuleRow(state, rule.id, &window);
        window.resize(1000, 80);
        // Child widgets report isVisible() as false until their window is shown, and many tests
        // here ask for it.
        window.show();
    }

    // A copy of the rule as it stands now; call it again after a change to see the new values.
    SearchRule rule() const { return state.search().advancedDraft().rules.first(); }

    // Goes through the menu by title, as a user would. Section headings are separators that carry
    // text, so they are skipped. A missing title records a failure, but the calling test runs on.
    void chooseField(SearchField field)
    {
        const QList<QAction *> actions = row->fieldButton()->menu()->actions();
        for (QAction *action : actions) {
            if (!action->isSeparator() && action->text() == SearchFields::title(field)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item for " << SearchFields::rawValue(field).toStdString();
    }

    // Finds the item by the raw value kept as its data. The ASSERT leaves just this helper when
    // the field lacks the operator; the calling test continues.
    void chooseOperator(SearchOp op)
    {
        QComboBox *picker = row->operatorPicker();
        const int index = picker->findData(SearchOps::rawValue(op));
        ASSERT_GE(index, 0) << SearchOps::rawValue(op).toStdString();
        picker->setCurrentIndex(index);
        // QComboBox emits activated when a user picks an item, not on setCurrentIndex, so it is
        // sent by hand to play the user's part.
        Q_EMIT picker->activated(index);
    }
};

// Starts from the field's defaults, so dates, days and the second text are those of a new rule. An
// empty choice leaves the default one in place and cannot be used to clear it.
SearchRule made(
    SearchField field, SearchOp op, const QString &text = {}, const QString &choice = {})
{
    SearchRule rule = SearchRule::forField(field);
    rule.op = op;
    rule.text = text;
    if (!choice.isEmpty())
        rule.choice = choice;
    return rule;
}

TEST(SearchRuleRowTest, ChangingTheFieldKeepsTypedValuesAndSettlesOperatorAndChoice)
{
    struct Case
    {
        const char *name;
        SearchRule start;
        SearchField to;
        SearchOp op;
        QString choice;
    };
    // The operator and the choice settle separately. From colour to sharpness, isNotChoice stays
    // because both fields offer it, but choice "3" is unknown to sharpness and becomes "sharp".
    // From iso to the capture date, gte is not offered and gives way to onDay.
    const QList<Case> cases = {
        { "text to text keeps the operator",
            made(SearchField::headline, SearchOp::beginsWith, "boda"), SearchField::city,
            SearchOp::beginsWith, QString() },
        { "text to number", made(SearchField::headline, SearchOp::contains, "boda"),
            SearchField::iso, SearchOp::eq, QString() },
        { "number to number keeps between", made(SearchField::iso, SearchOp::between, "100"),
            SearchField::focal, SearchOp::between, QString() },
        { "number to date", made(SearchField::iso, SearchOp::gte, "3200"), SearchField::captureDate,
            SearchOp::onDay, QString() },
        { "no choice to colour", made(SearchField::anyText, SearchOp::contains, "x"),
            SearchField::color, SearchOp::isChoice, "0" },
        { "colour to sharpness", made(SearchField::color, SearchOp::isNotChoice, "t", "3"),
            SearchField::sharpness, SearchOp::isNotChoice, "sharp" },
        { "sharpness to burst", made(SearchField::sharpness, SearchOp::isChoice, "", "eyes"),
            SearchField::burst, SearchOp::isChoice, "best" },
        { "to a person with no people known", made(SearchField::camera, SearchOp::contains, "z"),
            SearchField::person, SearchOp::isChoice, "" },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        RowSession session(item.start);
        session.chooseField(item.to);
        const SearchRule rule = session.rule();
        // The row knows its rule by id, so a change of field must alter the rule in place and not
        // swap in a new one.
        EXPECT_EQ(rule.id, item.start.id);
        EXPECT_EQ(rule.field, item.to);
        EXPECT_EQ(rule.op, item.op);
        EXPECT_EQ(rule.choice, item.choice);
        // Typed values, dates and days stay whatever the new field shows.
        EXPECT_EQ(rule.text, item.start.text);
        EXPECT_EQ(rule.text2, item.start.text2);
        EXPECT_EQ(rule.date, item.start.date);
        EXPECT_EQ(rule.days, item.start.days);
        EXPECT_EQ(session.row->fieldButton()->text(), SearchFields::title(item.to));
        // The operator items are the field's own.
        QComboBox *picker = session.row->operatorPicker();
        const QList<SearchOp> ops = SearchFields::ops(item.to);
        // The count is settled first, so that the loop compares titles one to one with no item
        // left over. Titles depend on the field as well as on the operator.
        ASSERT_EQ(picker->count(), ops.size());
        for (qsizetype i = 0; i < ops.size(); ++i)
            EXPECT_EQ(picker->itemText(int(i)), SearchOps::title(ops.at(i), item.to));
        EXPECT_EQ(picker->currentData().toString(), SearchOps::rawValue(item.op));
    }
}

TEST(SearchRuleRowTest, AWordMovedToANumberFieldShowsThereAndLeavesTheRuleIncomplete)
{
    // The draft holds a single text that the text and number editors share. That is why "boda"
    // turns up in the number field, where it does not parse and leaves the rule incomplete.
    RowSession session(made(SearchField::headline, SearchOp::contains, "boda"));
    SearchRuleRow &row = *session.row;
    EXPECT_TRUE(row.showsComplete());
    EXPECT_TRUE(row.textField()->isVisible());
    EXPECT_EQ(row.textField()->text(), QStringLiteral("boda"));
    session.chooseField(SearchField::iso);
    EXPECT_FALSE(row.textField()->isVisible());
    EXPECT_TRUE(row.numberField()->isVisible());
    EXPECT_EQ(row.numberField()->text(), QStringLiteral("boda"));
    EXPECT_EQ(row.numberField()->placeholderText(), SearchFields::placeholder(SearchField::iso));
    EXPECT_FALSE(row.showsComplete());
    // Back on a text field the word is there again.
    session.chooseField(SearchField::city);
    // Iso had replaced the operator with eq, which a text field does not offer, so contains
    // returns here as the default for text.
    EXPECT_EQ(session.rule().op, SearchOp::contains);
    EXPECT_EQ(row.textField()->text(), QStringLiteral("boda"));
    EXPECT_TRUE(row.showsComplete());
}

TEST(SearchRuleRowTest, EachKindAndOperatorShowsItsOwnEditor)
{
    struct Case
    {
        const char *name;
        SearchRule rule;
        // The editors that must be visible for this rule; those left out must be hidden.
        QList<QWidget *(*)(const SearchRuleRow &)> shown;
    };
    using Get = QWidget *(*)(const SearchRuleRow &);
    // Lambdas without captures turn into plain function pointers, which can be compared. That lets
    // contains() look a getter up in the list of a case.
    const Get text = [](const SearchRuleRow &r) -> QWidget * { return r.textField(); };
    const Get number = [](const SearchRuleRow &r) -> QWidget * { return r.numberField(); };
    const Get number2 = [](const SearchRuleRow &r) -> QWidget * { return r.secondNumberField(); };
    const Get unit = [](const SearchRuleRow &r) -> QWidget * { return r.unitLabel(); };
    const Get date = [](const SearchRuleRow &r) -> QWidget * { return r.datePicker(); };
    const Get date2 = [](const SearchRuleRow &r) -> QWidget * { return r.secondDatePicker(); };
    const Get days = [](const SearchRuleRow &r) -> QWidget * { return r.daysStepper(); };
    // One button, number 4, stands for the whole set of colours.
    const Get colors = [](const SearchRuleRow &r) -> QWidget * { return r.colorButton(4); };
    const Get choice = [](const SearchRuleRow &r) -> QWidget * { return r.choicePicker(); };
    // A new editor has to be added here too, or nothing checks that it is hidden where it does not
    // belong.
    const QList<Get> all = { text, number, number2, unit, date, date2, days, colors, choice };
    SearchRule dateBetween = made(SearchField::captureDate, SearchOp::dateBetween);
    const QList<Case> cases = {
        { "text contains", made(SearchField::caption, SearchOp::contains), { text } },
        { "text is empty", made(SearchField::caption, SearchOp::isEmpty, "kept"), {} },
        { "number at least, with a unit", made(SearchField::focal, SearchOp::gte),
            { number, unit } },
        { "number without a unit", made(SearchField::iso, SearchOp::lte), { number } },
        { "number between", made(SearchField::megapixels, SearchOp::between),
            { number, number2, unit } },
        { "date before", made(SearchField::captureDate, SearchOp::before), { date } },
        { "date between", dateBetween, { date, date2 } },
        { "the last days", made(SearchField::captureDate, SearchOp::lastDays), { days } },
        { "colour", made(SearchField::color, SearchOp::isNotChoice), { colors } },
        { "another choice", made(SearchField::orientation, SearchOp::isChoice), { choice } },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // A new row for each case, so that no editor can stay visible from the case before.
        RowSession session(item.rule);
        for (const Get get : all)
            EXPECT_EQ(get(*session.row)->isVisible(), item.shown.contains(get));
    }
}

TEST(SearchRuleRowTest, OperatorChangesNeverClearWhatWasTyped)
{
    RowSession session(made(SearchField::megapixels, SearchOp::eq));
    SearchRuleRow &row = *session.row;
    // The text is stored as typed, unit included. The number 20 is read out of it when needed, so
    // the user's spelling is not rewritten.
    QTest::keyClicks(row.numberField(), QStringLiteral("20 MP"));
    EXPECT_EQ(session.rule().text, QStringLiteral("20 MP"));
    EXPECT_TRUE(row.showsComplete());

    session.chooseOperator(SearchOp::between);
    EXPECT_EQ(row.numberField()->text(), QStringLiteral("20 MP"));
    // Between needs both bounds, and the second is still empty, so the row shows as incomplete
    // until "30" is typed.
    EXPECT_FALSE(row.showsComplete());
    QTest::keyClicks(row.secondNumberField(), QStringLiteral("30"));
    EXPECT_EQ(session.rule().text2, QStringLiteral("30"));
    EXPECT_TRUE(row.showsComplete());

    // The upper bound stays hidden in the rule and comes back with its field.
    session.chooseOperator(SearchOp::lte);
    EXPECT_FALSE(row.secondNumberField()->isVisible());
    EXPECT_EQ(session.rule().text2, QStringLiteral("30"));
    session.chooseOperator(SearchOp::between);
    EXPECT_EQ(row.secondNumberField()->text(), QStringLiteral("30"));

    // An emptiness test on a text field shows no editor and is complete whatever the text.
    session.chooseField(SearchField::title);
    session.chooseOperator(SearchOp::isNotEmpty);
    EXPECT_FALSE(row.textField()->isVisible());
    EXPECT_TRUE(row.showsComplete());
    // The text typed for megapixels is still in the rule, so it appears unchanged in the text
    // editor after two changes of field kind and operator.
    session.chooseOperator(SearchOp::contains);
    EXPECT_EQ(row.textField()->text(), QStringLiteral("20 MP"));
    EXPECT_EQ(session.rule().text, QStringLiteral("20 MP"));
}

TEST(SearchRuleRowTest, TheRowFollowsTheDraftWithoutMovingTheCursor)
{
    RowSession session(made(SearchField::camera, SearchOp::contains));
    QLineEdit *field = session.row->textField();
    // Left puts the cursor at 3 in "Cann", and Backspace removes the letter before it, leaving
    // "Can" with the cursor at 2. The "o" then gives "Caon" with the cursor at 3. Had the row
    // written the text back after each key, the cursor would have jumped to the end and the result
    // would be "Cano".
    QTest::keyClicks(field, QStringLiteral("Cann"));
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(session.rule().text, QStringLiteral("Can"));
    // The cursor stays where the deletion left it: the next letter goes there.
    QTest::keyClicks(field, QStringLiteral("o"));
    EXPECT_EQ(session.rule().text, QStringLiteral("Caon"));
    EXPECT_EQ(field->cursorPosition(), 3);
    // A change made elsewhere shows at once.
    SearchQuery draft = session.state.search().advancedDraft();
    draft.rules[0].text = QStringLiteral("Nikon");
    draft.rules[0].op = SearchOp::equals;
    session.state.search().setAdvancedDraft(draft);
    EXPECT_EQ(field->text(), QStringLiteral("Nikon"));
    EXPECT_EQ(session.row->operatorPicker()->currentData().toString(), QStringLiteral("equals"));
}

TEST(SearchRuleRowTest, PickingADayKeepsTheStoredTimeOfDay)
{
    SearchRule rule = made(SearchField::captureDate, SearchOp::dateBetween);
    // The pickers show just the day. The hours, minutes and seconds given here must come back
    // joined to the newly picked day, so 15/06 at 14:30:05 becomes 16/06 at 14:30:05.
    rule.date = QDateTime(QDate(2024, 6, 15), QTime(14, 30, 5));
    rule.date2 = QDateTime(QDate(2024, 6, 20), QTime(23, 59));
    RowSession session(rule);
    QDateEdit *first = session.row->datePicker();
    QDateEdit *second = session.row->secondDatePicker();
    EXPECT_TRUE(first->calendarPopup());
    EXPECT_EQ(first->date(), QDate(2024, 6, 15));
    EXPECT_EQ(second->date(), QDate(2024, 6, 20));
    // Unlike the activated signal of a combo box, dateChanged is also emitted when code sets the
    // date, so nothing has to be sent by hand.
    first->setDate(QDate(2024, 6, 16));
    second->setDate(QDate(2024, 7, 1));
    EXPECT_EQ(session.rule().date, QDateTime(QDate(2024, 6, 16), QTime(14, 30, 5)));
    EXPECT_EQ(session.rule().date2, QDateTime(QDate(2024, 7, 1), QTime(23, 59)));
    EXPECT_EQ(session.rule().summary(),
        QStringLiteral("Fecha de disparo está entre 16/06/2024 y 01/07/2024"));
}

TEST(SearchRuleRowTest, TheDaysStepperStaysWithinItsRangeAndNamesTheDays)
{
    SearchRule rule = made(SearchField::anyText, SearchOp::contains);
    RowSession session(rule);
    // A new rule moved to the last days shows the seven days every new rule holds.
    session.chooseField(SearchField::captureDate);
    session.chooseOperator(SearchOp::lastDays);
    QSpinBox *stepper = session.row->daysStepper();
    // The text of a spin box includes its suffix, so this also checks the wording, which changes
    // to the singular "día" at 1.
    EXPECT_EQ(stepper->text(), QStringLiteral("7 días"));
    EXPECT_EQ(stepper->minimum(), 1);
    EXPECT_EQ(stepper->maximum(), 3650);
    stepper->setValue(1);
    EXPECT_EQ(session.rule().days, 1);
    EXPECT_EQ(stepper->text(), QStringLiteral("1 día"));
    // Already at the minimum, so the step must do nothing. A box that wrapped round would jump to
    // 3650 and store that.
    stepper->stepDown();
    EXPECT_EQ(session.rule().days, 1);
    stepper->setValue(3650);
    // The same at the upper end: no wrap to 1, and the stored days stay in step with the box.
    stepper->stepUp();
    EXPECT_EQ(session.rule().days, 3650);
    EXPECT_EQ(stepper->text(), QStringLiteral("3650 días"));
}

TEST(SearchRuleRowTest, ColourButtonsStoreTheLabelNumberAndRingTheChosenOne)
{
    RowSession session(made(SearchField::anyText, SearchOp::contains));
    session.chooseField(SearchField::color);
    SearchRuleRow &row = *session.row;
    // A text rule has no colour, so the move to the colour field settles on choice "0", the button
    // for "Sin color".
    EXPECT_TRUE(row.colorButton(0)->isChecked());
    EXPECT_EQ(row.colorButton(0)->toolTip(), QStringLiteral("Sin color"));
    EXPECT_FALSE(row.colorButton(1)->toolTip().isEmpty());
    row.colorButton(5)->click();
    // The index of the button is the label number, and the rule stores it as text.
    EXPECT_EQ(session.rule().choice, QStringLiteral("5"));
    for (int label = 0; label < 9; ++label)
        EXPECT_EQ(row.colorButton(label)->isChecked(), label == 5) << label;
    // There are nine buttons, 0 to 8; an index past them gives a null pointer, so callers must
    // stay in range.
    EXPECT_EQ(row.colorButton(9), nullptr);

    // Pressing the chosen colour again keeps its choice and its ring, each time.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        // A plain checkable button would uncheck itself when pressed while chosen. Two presses are
        // made because a state that flips each time would look right again after the second.
        QTest::mouseClick(row.colorButton(5), Qt::LeftButton);
        EXPECT_EQ(session.rule().choice, QStringLiteral("5"));
        for (int label = 0; label < 9; ++label)
            EXPECT_EQ(row.colorButton(label)->isChecked(), label == 5) << label;
    }
}

TEST(SearchRuleRowTest, AStoredChoiceThatIsNoLongerOfferedShowsNothingAndStays)
{
    SearchRule rule = made(SearchField::person, SearchOp::isChoice);
    // A random id that matches no known person, like the choice of a search saved before that
    // person was removed.
    rule.choice = QUuid::createUuid().toString(QUuid::WithoutBraces);
    RowSession session(rule);
    QComboBox *picker = session.row->choicePicker();
    // An index of -1 means nothing is selected. Falling back to the first item would show a choice
    // the rule does not hold, and merely opening the row must leave the stored one alone.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(session.rule().choice, rule.choice);
    // Completeness asks for a choice, not for one that is still on offer.
    EXPECT_TRUE(session.row->showsComplete());

    // Orientation's choices: picking one stores its id.
    session.chooseField(SearchField::orientation);
    // The person's id is not among the choices of orientation, so the move replaces it with the
    // default "h".
    EXPECT_EQ(session.rule().choice, QStringLiteral("h"));
    // The pointer taken before the change of field is still good: the row refills the same picker
    // and does not build another.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Vertical"));
    picker->setCurrentIndex(1);
    // Sent by hand for the same reason as in chooseOperator: setting the index alone does not
    // count as a user's pick.
    Q_EMIT picker->activated(1);
    EXPECT_EQ(session.rule().choice, QStringLiteral("v"));
}

TEST(SearchRuleRowTest, TheRemoveButtonActsOnlyWhenAllowedAndFollowsThePointer)
{
    const SearchRule rule = made(SearchField::anyText, SearchOp::contains);
    RowSession session(rule);
    SearchRuleRow &row = *session.row;
    // The button removes nothing itself; it emits the id of its rule and leaves the removal to
    // whoever listens. The ids are collected here to count the requests.
    QList<QUuid> asked;
    QObject::connect(
        &row, &SearchRuleRow::removeRequested, [&asked](const QUuid &id) { asked.append(id); });
    EXPECT_EQ(row.removeButton()->toolTip(), QStringLiteral("Quitar esta condición"));
    // The opacity is a base times a factor. The base is 0.6 at rest and 1 under the pointer, and a
    // button that may not act multiplies it by 0.3. This gives 0.6 here, 0.18 once removal is
    // disallowed and 0.3 when the pointer then enters.
    EXPECT_DOUBLE_EQ(row.removeOpacity(), 0.6);
    row.removeButton()->click();
    EXPECT_EQ(asked, QList<QUuid> { rule.id });

    row.setCanRemove(false);
    EXPECT_FALSE(row.removeButton()->isEnabled());
    EXPECT_DOUBLE_EQ(row.removeOpacity(), 0.6 * 0.3);
    // A disabled button ignores click(), so the number of requests stays at one.
    row.removeButton()->click();
    EXPECT_EQ(asked.size(), 1);

    // The enter and leave events are sent directly, so the result does not hang on where the real
    // pointer stands.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovered());
    EXPECT_DOUBLE_EQ(row.removeOpacity(), 0.3);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isHovered());
}

// The bounds of what is drawn nearly opaque: a symbol's strokes, not a faint ground under them.
QRect strokes(const QImage &image)
{
    // Starts as a null rectangle, which uniting ignores, so the first opaque pixel sets the
    // bounds. An image without such pixels gives an empty result, which callers have to check for.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The row's symbols at their sizes in points: the field's at 14, the remove button's at 15 and
// the slash of "Sin color" at 12.
TEST(SearchRuleRowTest, SymbolsStandAtTheirPointSizes)
{
    RowSession session(made(SearchField::anyText, SearchOp::contains));
    SearchRuleRow &row = *session.row;
    const int fieldPx = SymbolDrawing::pixels(14);
    for (const SearchField field : { SearchField::anyText, SearchField::iso, SearchField::color }) {
        SCOPED_TRACE(SearchFields::rawValue(field).toStdString());
        // The row already starts on anyText, so there is nothing to choose in that round. The loop
        // ends on the colour field, and the colour buttons used further down need that.
        if (field != SearchField::anyText)
            session.chooseField(field);
        // Measured in device-independent units, so the check also holds on a screen with more
        // pixels per point.
        EXPECT_EQ(row.fieldSymbol()->pixmap().deviceIndependentSize(), QSizeF(fieldPx, fieldPx));
    }

    const int removePx = SymbolDrawing::pixels(15);
    EXPECT_EQ(row.removeButton()->iconSize(), QSize(removePx, removePx));
    // iconSize is just the room offered. QIcon does not enlarge a smaller pixmap to fill it, so
    // the size really drawn is checked too.
    EXPECT_EQ(row.removeButton()->icon().actualSize(row.removeButton()->iconSize()),
        QSize(removePx, removePx));

    // Another colour chosen, so that no ring stands around the slash.
    row.colorButton(5)->click();
    QAbstractButton *none = row.colorButton(0);
    ASSERT_TRUE(none);
    ASSERT_FALSE(none->isChecked());
    QImage drawn(none->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds whatever was in memory, so it has to be cleared before its pixels are
    // scanned.
    drawn.fill(Qt::transparent);
    // DrawChildren without the window background leaves the ground transparent, so just what the
    // button paints can reach the image.
    none->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // The reference is the symbol drawn alone at 12 points. Its strokes are measured in the same
    // way as those of the button, so margins within the symbol do not matter.
    const QPixmap symbol = Symbol::pixmap(
        QStringLiteral("slash.circle"), secondaryTextColor(), SymbolDrawing::pixels(12), 1);
    const QRect expected = strokes(symbol.toImage());
    const QRect slash = strokes(drawn);
    // An empty reference would make the sizes below compare with nothing, and a button that drew
    // no slash could pass.
    ASSERT_FALSE(expected.isEmpty());
    // Sizes are compared and not positions, because the symbol sits inside a larger button. One
    // pixel is allowed for rounding at the edges.
    EXPECT_NEAR(slash.width(), expected.width(), 1);
    EXPECT_NEAR(slash.height(), expected.height(), 1);
    // Centred on the disc.
    EXPECT_NEAR(slash.center().x(), none->width() / 2.0, 1.5);
    EXPECT_NEAR(slash.center().y(), none->height() / 2.0, 1.5);
}

TEST(SearchRuleRowTest, TheFieldMenuListsTheGroupsAsSections)
{
    QMenu menu;
    QList<SearchField> chosen;
    // The menu can be filled without a row: the function is static and reports the picked field
    // through the callback.
    SearchRuleRow::fillFieldMenu(&menu, [&chosen](SearchField field) { chosen.append(field); });
    QStringList sections;
    int items = 0;
    const QList<QAction *> actions = menu.actions();
    for (QAction *action : actions) {
        // A section heading is a separator with text, so the separators give the titles and the
        // other actions are the fields.
        if (action->isSeparator())
            sections.append(action->text());
        else
            ++items;
    }
    EXPECT_EQ(sections,
        QStringList({ "Texto", "Descripción (IPTC)", "Cámara", "Fecha", "Exposición", "Archivo",
            "Marcas y análisis de Kavlo" }));
    EXPECT_EQ(items, SearchFields::allCases().size());
    // Action 0 is the heading "Texto", so the first field, anyText, stands at 1.
    actions.at(1)->trigger();
    EXPECT_EQ(chosen, QList<SearchField> { SearchField::anyText });
}

} // namespace
