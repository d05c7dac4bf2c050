// The name-pattern editor as its callers embed it: what it shows for a pattern, the palette's
// states, the counter controls, typing into a text block, drags and drops, and one screenshot
// of each caller's configuration.

#include "IngestTestSupport.h"

#include "app/KavloStyle.h"
#include "naming/NamePatternEdit.h"
#include "naming/ui/NamePatternEditor.h"
#include "naming/ui/TokenChip.h"
#include "platform/colors/SystemColors.h"
#include "views/common/SymbolDrawing.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using Kind = NameToken::Kind;

// Blocks of the given kinds with ids of their own. Text blocks hold "x"; the others are made with
// an empty text.
NamePattern patternOf(const QList<Kind> &kinds, const QString &separator = QStringLiteral("_"))
{
    NamePattern pattern { {}, separator };
    for (const Kind kind : kinds)
        pattern.tokens.append(
            NameToken::make(kind, kind == Kind::text ? QStringLiteral("x") : QString()));
    return pattern;
}

// Fixed values, so the examples do not depend on the clock. The session has a space in it on
// purpose: the chip's example shows the separator in its place.
NameValues sample()
{
    NameValues values;
    values.date = QDateTime(QDate(2026, 10, 6), QTime(14, 30, 5));
    values.seq = 1;
    values.digits = 4;
    values.camera = QStringLiteral("EOS R5");
    values.original = QStringLiteral("IMG_0412");
    values.session = QStringLiteral("Boda Ana");
    values.folder = QStringLiteral("Viaje");
    return values;
}

// The caller's side: its own pattern, start and digits, kept from the editor's signals.
struct Caller
{
    // The connections hold a pointer to this object, so it has to stay where it is for as long as
    // the editor can emit.
    explicit Caller(NamePatternEditor &editor)
    {
        QObject::connect(&editor, &NamePatternEditor::patternChanged, &editor,
            [this](const NamePattern &changed) {
                // `pattern` holds the latest value, while `writes` keeps each one, so that a test
                // can tell that an action emitted nothing by counting before and after.
                pattern = changed;
                writes.append(changed);
            });
        QObject::connect(&editor, &NamePatternEditor::startNumberChanged, &editor,
            [this](qint64 value) { start = value; });
        QObject::connect(&editor, &NamePatternEditor::digitsChanged, &editor,
            [this](qint64 value) { digits = value; });
    }

    NamePattern pattern;
    QList<NamePattern> writes;
    // Both values change through the editor's signals alone, so a value other than 1 or 4 proves
    // that the editor reported it.
    qint64 start = 1;
    qint64 digits = 4;
};

// Ids rather than kinds or texts, since they tell the same block moved from another one like it.
QList<QUuid> idsOf(const NamePattern &pattern)
{
    QList<QUuid> ids;
    for (const NameToken &token : pattern.tokens)
        ids.append(token.id);
    return ids;
}

// The ids in the order the chips are shown, to be compared with idsOf() of the pattern: the view
// and the data must agree after a drop.
QList<QUuid> chipIds(const NamePatternEditor &editor)
{
    QList<QUuid> ids;
    for (const TokenChip *chip : editor.chipsInOrder())
        ids.append(chip->id());
    return ids;
}

// Drops `text` on a widget as a drag and drop would; whether the drop was taken.
bool dropText(QWidget *target, const QString &text)
{
    // The events only point at the data. It can live on the stack because sendEvent() delivers
    // each event before it returns.
    QMimeData data;
    data.setText(text);
    const QPointF point(3, 3);
    QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted drop at the end is the answer of whoever handled it and
    // not a flag the event came with. The answer to the enter event is not looked at.
    drop.setAccepted(false);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST(NamePatternEditor, ShowsWhatThePatternNeeds)
{
    struct Case
    {
        const char *name;
        QList<Kind> kinds;
        QString separator;
        bool hint;
        bool warning;
        bool counter;
        QStringList glyphs;
    };
    // There is one glyph between each two blocks: three blocks separated by a space show two.
    // Without a separator there are none, however many blocks there are.
    const Case cases[] = {
        { "empty", {}, QStringLiteral("-"), true, false, false, {} },
        { "original, no counter", { Kind::original }, QStringLiteral("_"), false, false, false,
            {} },
        { "counter", { Kind::date, Kind::counter }, QStringLiteral("_"), false, false, true,
            { QStringLiteral("_") } },
        { "text, date and time", { Kind::text, Kind::date, Kind::time }, QStringLiteral(" "), false,
            true, false, { QStringLiteral("␣"), QStringLiteral("␣") } },
        { "dash", { Kind::date, Kind::original }, QStringLiteral("-"), false, false, false,
            { QStringLiteral("-") } },
        { "no separator", { Kind::date, Kind::session, Kind::counter }, QString(), false, false,
            true, {} },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        NamePatternEditor editor;
        editor.setPattern(patternOf(testCase.kinds, testCase.separator));
        EXPECT_EQ(editor.isHintShown(), testCase.hint);
        EXPECT_EQ(editor.isWarningShown(), testCase.warning);
        EXPECT_EQ(editor.areCounterControlsShown(), testCase.counter);
        EXPECT_EQ(editor.isClearEnabled(), !testCase.kinds.isEmpty());
        EXPECT_EQ(editor.separatorGlyphs(), testCase.glyphs);
        EXPECT_EQ(editor.chipsInOrder().size(), testCase.kinds.size());
        // The picker keeps the separator itself as the item's data, apart from the text it shows.
        EXPECT_EQ(editor.separatorPicker()->currentData().toString(), testCase.separator);
    }

    // The last block's removal hides the warning; "Vaciar" keeps the separator.
    NamePatternEditor editor;
    Caller caller(editor);
    editor.setPattern(patternOf({ Kind::date }, QStringLiteral("-")));
    EXPECT_TRUE(editor.isWarningShown());
    editor.remove(editor.pattern().tokens.first().id);
    EXPECT_FALSE(editor.isWarningShown());
    EXPECT_TRUE(editor.isHintShown());
    // Two blocks make clear() take out more than one, and "-" differs from the "_" that patternOf
    // uses by default, so a reset separator would show.
    editor.setPattern(patternOf({ Kind::date, Kind::counter }, QStringLiteral("-")));
    editor.clear();
    EXPECT_TRUE(caller.pattern.tokens.isEmpty());
    EXPECT_EQ(caller.pattern.separator, QStringLiteral("-"));
    EXPECT_FALSE(editor.isClearEnabled());

    // The picker writes the separator; the glyphs and the chips' examples follow.
    editor.setSample(sample());
    editor.setPattern(patternOf({ Kind::session, Kind::counter }));
    const int dash = editor.separatorPicker()->findData(QStringLiteral("-"));
    editor.separatorPicker()->setCurrentIndex(dash);
    // QComboBox emits activated() when the user picks an item and not when code sets the index, so
    // the test emits it to stand for the user's choice.
    Q_EMIT editor.separatorPicker()->activated(dash);
    EXPECT_EQ(caller.pattern.separator, QStringLiteral("-"));
    EXPECT_EQ(editor.separatorGlyphs(), QStringList { QStringLiteral("-") });
    // The sample's session is "Boda Ana"; its space takes the new separator, where "_" would have
    // given "Boda_Ana".
    EXPECT_EQ(editor.chipsInOrder().first()->exampleText(), QStringLiteral("Boda-Ana"));
}

// "Vaciar" empties the pattern, so its title is in the system red; the repeated-names warning is
// in the system orange, as every warning of the application.
TEST(NamePatternEditor, TheClearButtonIsRedAndTheWarningOrange)
{
    NamePatternEditor editor;
    // A date alone can repeat from file to file, so this pattern has the warning on show as well
    // as something to clear.
    editor.setPattern(patternOf({ Kind::date }, QStringLiteral("-")));
    ASSERT_TRUE(editor.isWarningShown());
    const auto *clear = editor.findChild<QPushButton *>(QStringLiteral("clearPattern"));
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(), QStringLiteral("Vaciar"));
    // The colour group is named, so the result does not depend on whether the window is active.
    EXPECT_EQ(clear->palette().color(QPalette::Active, QPalette::ButtonText), SystemColors::red());
    QLabel *warning = nullptr;
    // The warning is looked up by the start of its text, so a change of that wording has to be
    // made here too.
    for (QLabel *label : editor.findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("Sin «Número»")))
            warning = label;
    }
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), SystemColors::orange());
}

// The separator and counter groups stand 24 points apart on one row where the editor is wide
// enough for both; narrower, the counter's group takes a line of its own instead of being cut,
// so the editor asks for no more width than its widest group.
TEST(NamePatternEditor, TheSettingsRowWrapsRatherThanCut)
{
    NamePatternEditor editor;
    editor.setPattern(patternOf({ Kind::date, Kind::counter }));
    editor.show();
    // The positions read below are meaningful once the window is on screen and its layout has run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QWidget *separator = editor.separatorPicker()->parentWidget();
    const QWidget *counter = editor.counterControls();
    ASSERT_TRUE(separator && counter && counter->isVisibleTo(&editor));
    // The two groups' geometries are relative to their parent; they can be compared with each
    // other, and with the row's width, because both sit directly in the row.
    ASSERT_EQ(separator->parentWidget(), editor.settingsRow());
    ASSERT_EQ(counter->parentWidget(), editor.settingsRow());
    const int both = separator->sizeHint().width() + 24 + counter->sizeHint().width();

    struct Case
    {
        const char *name;
        int width;
        bool oneRow;
    };
    // The second width is the boundary, without a pixel to spare, and also requires that the row
    // spans the whole editor. The third exceeds the counter's group by 20, less than the gap of 24
    // alone, so the two groups can never share a line there.
    const Case cases[] = {
        { "wide", both + 200, true },
        { "exactly wide enough", both, true },
        { "narrow", counter->sizeHint().width() + 20, false },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        editor.resize(testCase.width, editor.heightForWidth(testCase.width));
        // Lets pending layout requests run before the geometry is read.
        QCoreApplication::processEvents();
        const QRect first = separator->geometry();
        const QRect second = counter->geometry();
        // QRect::right() is the last pixel inside the rectangle, left + width - 1, so a group that
        // just fits ends at the row's width minus 1.
        EXPECT_LE(second.right(), editor.settingsRow()->width() - 1);
        if (testCase.oneRow) {
            // One past the last pixel of the first group, and then the gap: a group covering
            // pixels 0 to 99 puts the next at 124.
            EXPECT_EQ(second.left(), first.right() + 1 + 24);
            EXPECT_EQ(second.center().y(), first.center().y());
        } else {
            EXPECT_EQ(second.left(), 0);
            // On a line of its own the counter starts at the left edge, wholly below the
            // separator's group.
            EXPECT_GT(second.top(), first.bottom());
        }
    }
    // The minimum follows the widest group and not the sum of the two; otherwise the editor could
    // not become narrow enough to wrap.
    EXPECT_LE(editor.minimumSizeHint().width(), counter->sizeHint().width() + 20);
}

// The blocks stand 6 points apart and the palette's kinds 8; where the editor is too narrow
// for one row, both go on over rows 8 points apart, each row starting at the left.
TEST(NamePatternEditor, BlocksAndPaletteFlowWithTheirSpacing)
{
    NamePatternEditor editor;
    editor.setKinds(kIngestKinds);
    editor.setSample(sample());
    editor.setPattern(patternOf({ Kind::date, Kind::session, Kind::counter, Kind::original }));
    // At 320 points neither the blocks nor the palette fit on one row. The check for at least two
    // rows further down makes sure that the gap between rows is really tested.
    editor.resize(320, editor.heightForWidth(320));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QCoreApplication::processEvents();

    struct Case
    {
        const char *name;
        const QLayout *layout;
        int spacing;
    };
    // The palette has no accessor of its own here, so its layout is reached through the parent of
    // one of its buttons.
    const Case cases[] = {
        { "blocks", editor.blocksBox()->layout(), 6 },
        { "palette", editor.paletteButton(Kind::date)->parentWidget()->layout(), 8 },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ASSERT_TRUE(testCase.layout);
        // The items' frames row by row: a row ends where the next item starts further left.
        QList<QList<QRect>> rows;
        for (int i = 0; i < testCase.layout->count(); ++i) {
            const QWidget *widget = testCase.layout->itemAt(i)->widget();
            ASSERT_TRUE(widget);
            const QRect frame = widget->geometry();
            // Items are expected from left to right: with left edges 0, 86 and 0, the third one
            // opens a second row. The first item has nothing to compare with and opens the first
            // row.
            if (rows.isEmpty() || frame.left() <= rows.last().last().left())
                rows.append(QList<QRect>());
            rows.last().append(frame);
        }
        ASSERT_GE(rows.size(), 2);
        const int left = testCase.layout->contentsRect().left();
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QList<QRect> &frames = rows.at(row);
            EXPECT_EQ(frames.first().left(), left) << "row " << row;
            // Neighbours within a row are measured edge to edge. The + 1 is there because right()
            // is still inside the item.
            for (qsizetype i = 1; i < frames.size(); ++i)
                EXPECT_EQ(frames.at(i).left(), frames.at(i - 1).right() + 1 + testCase.spacing)
                    << "row " << row << ", item " << i;
            // The first row has no row above it to measure from.
            if (row == 0)
                continue;
            // Items in a row may differ in height or be centred, so the gap is measured from the
            // lowest bottom of the row above to the highest top of this one. Starting from the
            // extreme values lets the first frame replace them.
            int top = std::numeric_limits<int>::max();
            for (const QRect &frame : frames)
                top = std::min(top, frame.top());
            int bottom = std::numeric_limits<int>::min();
            for (const QRect &frame : rows.at(row - 1))
                bottom = std::max(bottom, frame.bottom());
            // With the row above ending at pixel 29, this row must start at 38: one past the end,
            // plus 8.
            EXPECT_EQ(top, bottom + 1 + 8) << "row " << row;
        }
    }
}

TEST(NamePatternEditor, PaletteStates)
{
    NamePatternEditor editor;
    Caller caller(editor);
    editor.setKinds(kIngestKinds);
    editor.setPattern(NamePattern { {}, QStringLiteral("_") });
    PaletteKindButton *date = editor.paletteButton(Kind::date);
    PaletteKindButton *text = editor.paletteButton(Kind::text);
    ASSERT_TRUE(date && text);
    // The ingest palette has no folder, so there is no button for it and the lookup gives null.
    EXPECT_FALSE(editor.paletteButton(Kind::folder));
    EXPECT_TRUE(date->isEnabled());
    EXPECT_EQ(date->toolTip(), QStringLiteral("Añadir «Fecha» al final"));
    EXPECT_EQ(date->contentOpacity(), 1.0);

    date->click();
    ASSERT_EQ(caller.pattern.tokens.size(), 1);
    EXPECT_EQ(caller.pattern.tokens.first().kind, Kind::date);
    EXPECT_EQ(caller.pattern.tokens.first().format, QStringLiteral("yyyyMMdd"));
    // The date is now in the pattern, and a kind other than text can be added once, so its button
    // goes off until the block is removed.
    EXPECT_FALSE(date->isEnabled());
    EXPECT_EQ(date->toolTip(), QStringLiteral("Ya está en el nombre"));
    EXPECT_EQ(date->contentOpacity(), 0.45);
    QColor faded = NameTokenKinds::color(Kind::date);
    faded.setAlphaF(0.08f);
    EXPECT_EQ(date->fillColor(), faded);
    // A click on a disabled button does nothing, so there is still a single date.
    date->click();
    EXPECT_EQ(caller.pattern.tokens.size(), 1);

    // Text has no such limit: three clicks add three blocks to the date, four in all.
    for (int i = 0; i < 3; ++i) {
        text->click();
        EXPECT_TRUE(text->isEnabled());
        EXPECT_EQ(text->contentOpacity(), 1.0);
    }
    EXPECT_EQ(caller.pattern.tokens.size(), 4);

    // The first block is the date. Taking it out makes its kind available again.
    editor.remove(caller.pattern.tokens.first().id);
    EXPECT_TRUE(date->isEnabled());
    EXPECT_EQ(date->toolTip(), QStringLiteral("Añadir «Fecha» al final"));

    // Monochrome: white, whatever the kind.
    editor.setMonochrome(true);
    EXPECT_EQ(date->fillColor(), QColor::fromRgbF(1, 1, 1, 0.06f));
    EXPECT_EQ(date->outlineColor(), QColor::fromRgbF(1, 1, 1, 0.12f));
    // With the date gone, the first chip is a text block; it too is white, with a slightly
    // stronger fill than the palette's buttons.
    EXPECT_EQ(editor.chipsInOrder().first()->fillColor(), QColor::fromRgbF(1, 1, 1, 0.08f));
}

TEST(NamePatternEditor, CounterControls)
{
    NamePatternEditor editor;
    Caller caller(editor);
    editor.setPattern(patternOf({ Kind::counter }));
    ASSERT_TRUE(editor.areCounterControlsShown());
    QLineEdit *start = editor.startField();
    QSpinBox *digits = editor.digitsStepper();
    EXPECT_EQ(start->width(), 80);
    EXPECT_EQ(digits->prefix(), QStringLiteral("Cifras: "));

    struct Case
    {
        QString typed;
        std::optional<qint64> start;
    };
    // The rows cover zero, a negative number, one that does not fit in 32 bits and both ends of
    // the 64-bit range.
    const Case cases[] = {
        { QStringLiteral("0"), 0 },
        { QStringLiteral("-25"), -25 },
        { QStringLiteral("3000000000"), 3000000000LL },
        { QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max() },
        { QStringLiteral("-9223372036854775808"), std::numeric_limits<qint64>::min() },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.typed.toStdString());
        // Without this the keys would be added to the previous row's number: "0" followed by "-25"
        // would read "0-25".
        start->clear();
        QTest::keyClicks(start, testCase.typed);
        EXPECT_EQ(start->text(), testCase.typed);
        EXPECT_EQ(caller.start, *testCase.start);
    }
    // Past the 64-bit range, and grouping, are refused as typed.
    int at = 0;
    // One more than the largest 64-bit number. validate() takes the text and the cursor position
    // by reference, hence the variables.
    QString tooLarge = QStringLiteral("9223372036854775808");
    EXPECT_EQ(start->validator()->validate(tooLarge, at), QValidator::Invalid);
    QString grouped = QStringLiteral("1.000");
    EXPECT_EQ(start->validator()->validate(grouped, at), QValidator::Invalid);
    QString minus = QStringLiteral("-");
    // A lone minus is not a number yet, but it has to be let through, or "-25" could not be typed
    // key by key.
    EXPECT_EQ(start->validator()->validate(minus, at), QValidator::Intermediate);

    // The caller's value shows without grouping.
    editor.setStartNumber(1234567);
    EXPECT_EQ(start->text(), QStringLiteral("1234567"));

    // The stepper stays in 1..6.
    editor.setDigits(6);
    // The caller's count began at 4, so the 6 expected next must have been reported by the editor,
    // and stepping up from 6 must not go on to 7.
    digits->stepUp();
    EXPECT_EQ(caller.digits, 6);
    editor.setDigits(1);
    digits->stepDown();
    EXPECT_EQ(caller.digits, 1);
    // A value outside the range is brought into it, in the editor and in the stepper alike: 40
    // becomes 6, and one step down reports 5, not 39.
    editor.setDigits(40);
    EXPECT_EQ(editor.digits(), 6);
    EXPECT_EQ(digits->value(), 6);
    digits->stepDown();
    EXPECT_EQ(caller.digits, 5);
    EXPECT_EQ(digits->text(), QStringLiteral("Cifras: 5"));
}

TEST(NamePatternEditor, TypingKeepsTheChipAndItsFocus)
{
    NamePatternEditor editor;
    Caller caller(editor);
    editor.setKinds(kIngestKinds);
    editor.setPattern(patternOf({ Kind::date, Kind::counter }));
    editor.show();
    editor.activateWindow();
    // A field can have the keyboard focus only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // Pointers to the two chips, taken before the click, to recognise the same objects afterwards.
    const QList<TokenChip *> before = editor.chipsInOrder();

    editor.paletteButton(Kind::text)->click();
    ASSERT_EQ(caller.pattern.tokens.size(), 3);
    // A kind clicked in the palette is appended, so the new block is the last one.
    const QUuid id = caller.pattern.tokens.last().id;
    TokenChip *chip = editor.chip(id);
    ASSERT_TRUE(chip && chip->textField());
    // The focus comes on the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chip->textField()->hasFocus(); }));
    EXPECT_EQ(editor.focusedBlock(), std::optional<QUuid>(id));
    // The other chips were kept, not rebuilt.
    EXPECT_EQ(editor.chipsInOrder().mid(0, 2), before);

    const QString typed = QStringLiteral("ñu boda");
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // The key goes to whichever widget has the focus, as it would from the keyboard. If a
        // pattern change rebuilt the chip or took its focus, the next character would be lost.
        typeCharacter(QApplication::focusWidget(), typed.mid(i, 1));
        // Each key reaches the caller at once: after the third one its text is "ñu ", with the
        // space kept.
        EXPECT_EQ(caller.pattern.tokens.last().text, typed.first(i + 1));
        EXPECT_EQ(editor.chip(id), chip);
        EXPECT_TRUE(chip->textField()->hasFocus());
        EXPECT_EQ(chip->textField()->cursorPosition(), i + 1);
    }
    // Typing in the middle keeps the cursor where it was.
    QTest::keyClick(chip->textField(), Qt::Key_Home);
    QTest::keyClicks(chip->textField(), QStringLiteral("X"));
    EXPECT_EQ(caller.pattern.tokens.last().text, QStringLiteral("Xñu boda"));
    // The cursor stays after the inserted X. Writing the whole text back into the field would send
    // it to the end, position 8.
    EXPECT_EQ(chip->textField()->cursorPosition(), 1);
    // Eight characters: 8.5 * 8 + 20 points.
    EXPECT_EQ(chip->textField()->width(), SymbolDrawing::pixels(88));
    // Return runs no action.
    const qsizetype writes = caller.writes.size();
    // The number of writes is compared before and after the key, so even a signal that repeats the
    // same pattern would be noticed.
    QTest::keyClick(chip->textField(), Qt::Key_Return);
    EXPECT_EQ(caller.writes.size(), writes);
}

TEST(NamePatternEditor, DragAndDropReorders)
{
    NamePatternEditor editor;
    Caller caller(editor);
    // Three different kinds, but the checks go by id, in the order a, b, c.
    const NamePattern abc = patternOf({ Kind::date, Kind::session, Kind::counter });
    const QUuid a = abc.tokens.at(0).id;
    const QUuid b = abc.tokens.at(1).id;
    const QUuid c = abc.tokens.at(2).id;
    editor.setPattern(abc);
    const QString dragA = TokenChip::dragText(a);
    // 32 hexadecimal digits and 4 hyphens; with braces there would be 38 characters, a form the
    // drop refuses.
    EXPECT_EQ(dragA.size(), 36);

    EXPECT_TRUE(dropText(editor.chip(c), dragA));
    EXPECT_EQ(idsOf(caller.pattern), (QList<QUuid> { b, c, a }));
    // The chips have to follow the new order, not just the pattern handed to the caller.
    EXPECT_EQ(chipIds(editor), idsOf(caller.pattern));

    // Back to a, b, c, so that each drop is judged from the same start.
    editor.setPattern(abc);
    EXPECT_TRUE(dropText(editor.chip(a), TokenChip::dragText(c).toLower()));
    EXPECT_EQ(idsOf(caller.pattern), (QList<QUuid> { c, a, b }));
    EXPECT_EQ(chipIds(editor), idsOf(caller.pattern));
    // The actions follow the chip's new place: c now comes first and cannot go further left, while
    // b is last and cannot go right.
    EXPECT_FALSE(editor.chipsInOrder().first()->moveLeftAction()->isEnabled());
    EXPECT_TRUE(editor.chipsInOrder().first()->moveRightAction()->isEnabled());
    EXPECT_FALSE(editor.chipsInOrder().last()->moveRightAction()->isEnabled());

    editor.setPattern(abc);
    // Dropped on the box rather than on a chip, the block goes to the end.
    EXPECT_TRUE(dropText(editor.blocksBox(), TokenChip::dragText(a)));
    EXPECT_EQ(idsOf(caller.pattern), (QList<QUuid> { b, c, a }));

    // Refused: no id, a braced id. Nothing changes.
    editor.setPattern(abc);
    const qsizetype writes = caller.writes.size();
    EXPECT_FALSE(dropText(editor.chip(c), QStringLiteral("IMG_0001.CR3")));
    // toString() keeps the braces here, so the id is a real one in a form that is not accepted.
    EXPECT_FALSE(dropText(editor.blocksBox(), a.toString()));
    EXPECT_EQ(caller.writes.size(), writes);
    EXPECT_EQ(editor.pattern(), abc);

    // The context menu moves through the editor too.
    editor.chip(a)->moveRightAction()->trigger();
    // One place to the right from the original order: a changes places with b, and c stays.
    EXPECT_EQ(idsOf(caller.pattern), (QList<QUuid> { b, a, c }));
    editor.chip(a)->removeAction()->trigger();
    EXPECT_EQ(idsOf(caller.pattern), (QList<QUuid> { b, c }));
}

// The first file's name can be selected, to be copied; shortened or not, it is the whole name.
TEST(NamePatternEditor, TheFirstFileNameCanBeSelected)
{
    NamePatternEditor editor;
    const QString name = QStringLiteral("20261006_Boda_Ana_0001.CR3");
    editor.setExample(name);
    QLabel *label = editor.previewName();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), name);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The selection covers the whole length. If the label held a shortened text, the selected text
    // would differ from the name.
    label->setSelection(0, int(name.size()));
    EXPECT_EQ(label->selectedText(), name);
}

TEST(NamePatternEditor, TheThreeCallers)
{
    struct Config
    {
        const char *name;
        QList<Kind> kinds;
        // Without a value the preview is hidden, as in the rename configuration.
        std::optional<QString> example;
        bool monochrome;
        bool showPresets;
        int presets;
    };
    // The counts of templates follow the palettes: seven for the ingest kinds, and five for the
    // export kinds, which have no session. They hold for rename too, although its menu is hidden.
    const Config configs[] = {
        { "ingest", kIngestKinds, QStringLiteral("20261006_Boda_Ana_0001.CR3"), false, true, 7 },
        { "export", kExportKinds, QStringLiteral("20261006_0001.jpg"), false, true, 5 },
        { "rename", kExportKinds, std::nullopt, true, false, 5 },
    };
    // The environment variable chooses where the images go; without it they land in a folder under
    // the system's temporary one.
    const QString folder = qEnvironmentVariableIsSet("KAVLO_SCREENSHOT_DIR")
        ? qEnvironmentVariable("KAVLO_SCREENSHOT_DIR")
        : QDir::temp().filePath(QStringLiteral("kavlo-name-editor"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The screenshots show the application's own look.
    KavloStyle::apply(*qApp);
    for (const Config &config : configs) {
        SCOPED_TRACE(config.name);
        NamePatternEditor editor;
        editor.setKinds(config.kinds);
        editor.setSample(sample());
        editor.setExample(config.example);
        editor.setMonochrome(config.monochrome);
        editor.setShowPresets(config.showPresets);
        // The session is not among the export kinds, so in two of the three configurations this
        // pattern holds a block that the palette cannot add.
        NamePattern pattern = patternOf({ Kind::date, Kind::session, Kind::counter, Kind::text });
        pattern.tokens.last().text = QStringLiteral("boda");
        editor.setPattern(pattern);
        EXPECT_EQ(editor.isPresetsMenuShown(), config.showPresets);
        EXPECT_EQ(editor.isPreviewShown(), config.example.has_value());
        EXPECT_EQ(editor.presetTitles().size(), config.presets);
        // A block of a kind the palette does not offer is shown like the others.
        EXPECT_EQ(editor.chipsInOrder().size(), 4);
        if (config.showPresets) {
            // In both palettes the last template is the one with the original name alone, so a
            // single block is expected.
            const QString title = editor.presetTitles().last();
            EXPECT_TRUE(editor.applyPreset(title));
            EXPECT_EQ(editor.pattern().tokens.size(), 1);
            EXPECT_EQ(editor.pattern().tokens.first().kind, Kind::original);
            // The template replaced the four blocks; they are put back for the checks that follow.
            editor.setPattern(pattern);
        }
        // A title the palette does not offer is refused. This template needs the session, so it
        // applies just where all seven are offered, in the ingest configuration.
        EXPECT_EQ(editor.applyPreset(QStringLiteral("Sesión · Número")), config.presets == 7);
        // Where the template did apply, it replaced the blocks, and the screenshot must show the
        // same four in each configuration.
        editor.setPattern(pattern);

        // heightForWidth() is not positive when the height does not depend on the width; the size
        // hint's height serves then.
        editor.resize(760,
            editor.heightForWidth(760) > 0 ? editor.heightForWidth(760)
                                           : editor.sizeHint().height());
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        // One image for each configuration, such as name-editor-ingest.png; the next run into the
        // same folder writes over it.
        const QString path
            = QDir(folder).filePath(QStringLiteral("name-editor-%1.png").arg(config.name));
        EXPECT_TRUE(editor.grab().save(path)) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).size() > 0);
    }
}

} // namespace
