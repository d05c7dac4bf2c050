// The chip of one pattern block: the text field's width by grapheme, the format menu and its
// checkmark, the context menu's states and actions, and the capsule's colours.

#include "IngestTestSupport.h"

#include "naming/ui/TokenChip.h"
#include "support/SymbolGlyphs.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Kind = NameToken::Kind;

// A chip over a block held by the test, as the editor holds its pattern.
struct ChipHarness
{
    // The chip holds no block of its own here: it asks the first callback for the current one and
    // hands changes to the second. Both callbacks capture this, so a harness must stay where it
    // was built and must not be copied or moved.
    explicit ChipHarness(NameToken token)
        : block(std::move(token))
        , chip(
              block.id, [this] { return block; },
              [this](const NameToken &written) {
                  block = written;
                  ++writes;
              })
    { }

    // Declared before the chip because members are built in this order: the chip's constructor is
    // given block.id and a callback that reads the block. The chip is also destroyed first, while
    // the block still exists.
    NameToken block;
    // Counts the calls of the writing callback, so a test can tell one write from several, and
    // from none.
    int writes = 0;
    TokenChip chip;
};

// The checkmark is an icon on the action, not Qt's own checked state, so an entry counts as
// checked when its icon is not null.
QStringList checkedEntries(QMenu *menu)
{
    QStringList checked;
    for (QAction *action : menu->actions()) {
        if (!action->icon().isNull())
            checked.append(action->text());
    }
    return checked;
}

TEST(TokenChip, EverySymbolOfTheEditorIsDrawnByTheIconFont)
{
    // QFontInfo tells which font was really found. The QFont itself would still name the family
    // asked for, even where another one stands in for it.
    if (QFontInfo(Symbol::font(24)).family() != QLatin1String("Material Icons"))
        GTEST_SKIP() << "the Material Icons font is not installed";
    QStringList symbols { QStringLiteral("chevron.down"), QStringLiteral("checkmark"),
        QStringLiteral("xmark.circle.fill"), QStringLiteral("square.grid.2x2"),
        QStringLiteral("trash"), QStringLiteral("plus"), QStringLiteral("arrow.turn.down.right"),
        QStringLiteral("exclamationmark.triangle.fill") };
    for (const Kind kind : NameTokenKinds::allCases())
        symbols.append(NameTokenKinds::icon(kind));
    for (const QString &symbol : std::as_const(symbols)) {
        SCOPED_TRACE(symbol.toStdString());
        const QString ligature = Symbol::glyph(symbol);
        ASSERT_FALSE(ligature.isEmpty());
        // The icon is written as a word that the font joins into one glyph. A word the font does
        // not know would be drawn letter by letter and count more than one.
        EXPECT_EQ(symbolGlyphCount(ligature), 1) << ligature.toStdString();
    }
}

TEST(TokenChip, TextFieldWidthCountsGraphemes)
{
    // Each of these is one character to the reader, though in UTF-16 the accented letter takes two
    // units, the flag four and the family eight.
    const QString decomposedE = QStringLiteral("e\u0301");
    const QString flag = QStringLiteral("\U0001F1EA\U0001F1F8");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The rule is in points; the field gets the pixels of those points.
    struct Case
    {
        QString text;
        double points;
    };
    // The expected values fit 8.5 points a character plus 20, held between 70 and 260. Six
    // characters give 71, ten give 105 and 28 give 258; 29 would give 266.5 and are cut to 260,
    // while the empty text would give 20 and is raised to 70. Counting UTF-16 units instead would
    // make the six flags 224 points wide.
    const Case cases[] = {
        { QString(), 70 },
        { QStringLiteral("abcdef"), 71 },
        { QStringLiteral("a").repeated(28), 258 },
        { QStringLiteral("a").repeated(29), 260 },
        { QStringLiteral("a").repeated(400), 260 },
        // Six flags are 24 UTF-16 units and 48 UTF-8 bytes, but six characters.
        { flag.repeated(6), 71 },
        { decomposedE.repeated(10), 105 },
        { family.repeated(10), 105 },
        { QStringLiteral("ñandú").repeated(2), 105 },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(TokenChip::textFieldWidth(testCase.text), SymbolDrawing::pixels(testCase.points));
    }

    ChipHarness harness(NameToken::make(Kind::text, flag.repeated(6)));
    // The arguments are the example text, whether the block can move left and right, and whether
    // the chip is drawn in monochrome.
    harness.chip.refresh(QString(), false, false, false);
    ASSERT_TRUE(harness.chip.textField());
    // The static rule is checked above; this makes sure the field of a real chip follows it.
    EXPECT_EQ(harness.chip.textField()->width(), SymbolDrawing::pixels(71));
    EXPECT_EQ(harness.chip.textField()->placeholderText(), QStringLiteral("escribe…"));
    EXPECT_FALSE(harness.chip.formatMenu());
}

// QLineEdit scrolls a text that does not fit and hides its start: a typed text must fit in
// the field's room, so the field shows the same whether the cursor is at its start or end.
TEST(TokenChip, TypedTextIsShownWhole)
{
    // By the width rule these 8, 18 and 28 characters get 88, 173 and 258 points. The last one is
    // just below the limit of 260, from where on a longer text may scroll.
    const QString texts[] = {
        QStringLiteral("boda_ana"),
        QStringLiteral("Sesión Playa Norte"),
        QStringLiteral("boda_ana_y_carlos_en_sevilla"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        ChipHarness harness(NameToken::make(Kind::text, QString()));
        harness.chip.refresh(QString(), false, false, false);
        QLineEdit *field = harness.chip.textField();
        ASSERT_TRUE(field);
        // Typing goes one UTF-16 unit at a time, which is enough because none of these texts holds
        // a surrogate pair. The chip is not refreshed in between, so the field has to grow from
        // the typing alone.
        for (qsizetype i = 0; i < text.size(); ++i)
            typeCharacter(field, text.mid(i, 1));
        // Shows that the typed characters went through the writing callback into the block; the
        // width check below would mean little otherwise.
        ASSERT_EQ(harness.block.text, text);
        EXPECT_EQ(field->width(), TokenChip::textFieldWidth(text));

        // Asks the style for the area it leaves to the text, with the line widths at zero, so that
        // the room is that of a field without a frame. The amount the style takes off differs from
        // style to style, which is why it is asked and not assumed.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = 0;
        option.midLineWidth = 0;
        const QRect contents
            = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // QLineEdit keeps 2 px on each side of its text.
        const int room = contents.marginsRemoved(field->textMargins()).width() - 4;
        EXPECT_LE(field->fontMetrics().horizontalAdvance(text), room);

        // The two pictures compare what is really painted, so they also catch a scroll that the
        // computed room does not predict.
        field->setCursorPosition(0);
        const QImage atStart = field->grab().toImage();
        field->setCursorPosition(int(text.size()));
        EXPECT_TRUE(field->grab().toImage() == atStart) << "the text scrolls in its field";
    }
}

TEST(TokenChip, FormatMenuChecksTheBlocksFormat)
{
    struct Case
    {
        Kind kind;
        QString format;
        QStringList entries;
        QStringList checked;
    };
    // The entries show a sample moment, 6 October 2026 at 14:30:05, in each format. Their order
    // matters: the test below picks the entry at index 2, which is 261006 for dates and 1430 for
    // times.
    const QStringList dates { QStringLiteral("20261006"), QStringLiteral("2026-10-06"),
        QStringLiteral("261006"), QStringLiteral("06102026"), QStringLiteral("06-10-2026") };
    const QStringList times { QStringLiteral("143005"), QStringLiteral("14-30-05"),
        QStringLiteral("1430") };
    // An empty format and one that is not on offer, such as dd.MM.yy, must leave all entries
    // unchecked. In the last case the entry chosen below is already the current one, and choosing
    // it still counts as one write.
    const Case cases[] = {
        { Kind::date, QStringLiteral("yyyy-MM-dd"), dates, { QStringLiteral("2026-10-06") } },
        { Kind::date, QString(), dates, {} },
        { Kind::date, QStringLiteral("dd.MM.yy"), dates, {} },
        { Kind::time, QStringLiteral("HHmm"), times, { QStringLiteral("1430") } },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.format.toStdString());
        // Built by hand because the case needs a format of its own, also one that the menu does
        // not offer.
        ChipHarness harness(
            NameToken { QUuid::createUuid(), testCase.kind, testCase.format, QString() });
        harness.chip.refresh(QStringLiteral("x"), true, true, false);
        QMenu *menu = harness.chip.formatMenu();
        ASSERT_TRUE(menu);
        QStringList entries;
        for (QAction *action : menu->actions())
            entries.append(action->text());
        EXPECT_EQ(entries, testCase.entries);
        EXPECT_EQ(checkedEntries(menu), testCase.checked);

        // Choosing an entry writes the format; shown again, that entry carries the checkmark.
        menu->actions().at(2)->trigger();
        EXPECT_EQ(harness.writes, 1);
        // The menu and the list of formats run in parallel, so the same index finds the entry and
        // the format it stands for.
        EXPECT_EQ(harness.block.format, NameTokenKinds::formats(testCase.kind).at(2).format);
        // The block changed through the callback, so the chip is refreshed and its menu asked for
        // again; the pointer taken before is not used any more.
        harness.chip.refresh(QStringLiteral("x"), true, true, false);
        EXPECT_EQ(checkedEntries(harness.chip.formatMenu()), QStringList { entries.at(2) });
    }

    // Other kinds have no menu.
    for (const Kind kind :
        { Kind::session, Kind::counter, Kind::camera, Kind::original, Kind::folder, Kind::text }) {
        ChipHarness harness(NameToken::make(kind));
        EXPECT_FALSE(harness.chip.formatMenu());
    }
}

TEST(TokenChip, ContextMenuStatesAndActions)
{
    struct Case
    {
        bool canLeft;
        bool canRight;
    };
    // All four combinations, so that an action tied to the wrong flag, or to both, shows up.
    // Removing stays possible in each of them.
    for (const Case &testCase : { Case { false, true }, Case { true, false }, Case { false, false },
             Case { true, true } }) {
        ChipHarness harness(NameToken::make(Kind::session));
        harness.chip.refresh(QString(), testCase.canLeft, testCase.canRight, false);
        EXPECT_EQ(harness.chip.moveLeftAction()->isEnabled(), testCase.canLeft);
        EXPECT_EQ(harness.chip.moveRightAction()->isEnabled(), testCase.canRight);
        EXPECT_TRUE(harness.chip.removeAction()->isEnabled());
        EXPECT_EQ(harness.chip.moveLeftAction()->text(), QStringLiteral("Mover a la izquierda"));
        EXPECT_EQ(harness.chip.moveRightAction()->text(), QStringLiteral("Mover a la derecha"));
        EXPECT_EQ(harness.chip.removeAction()->text(), QStringLiteral("Quitar"));
    }

    ChipHarness harness(NameToken::make(Kind::counter));
    harness.chip.refresh(QString(), true, true, false);
    // A block that gives no text still shows something, so that it can be told from one that
    // failed to draw.
    EXPECT_EQ(harness.chip.exampleText(), QStringLiteral("(vacío)"));
    harness.chip.refresh(QStringLiteral("0001"), true, true, false);
    EXPECT_EQ(harness.chip.exampleText(), QStringLiteral("0001"));

    QSignalSpy moves(&harness.chip, &TokenChip::moveRequested);
    QSignalSpy removals(&harness.chip, &TokenChip::removeRequested);
    harness.chip.moveLeftAction()->trigger();
    harness.chip.moveRightAction()->trigger();
    ASSERT_EQ(moves.size(), 2);
    // The signal carries a step and not a position: -1 is one place to the left and 1 one place to
    // the right.
    EXPECT_EQ(moves.at(0).at(0).toInt(), -1);
    EXPECT_EQ(moves.at(1).at(0).toInt(), 1);
    harness.chip.removeAction()->trigger();
    EXPECT_EQ(removals.size(), 1);
    // The menu's action and the button on the chip raise the same signal, so whoever listens needs
    // a single handler.
    harness.chip.removeButton()->click();
    EXPECT_EQ(removals.size(), 2);
    EXPECT_EQ(harness.chip.removeButton()->toolTip(), QStringLiteral("Quitar este bloque"));
    // Moving and removing are requests only: the chip leaves the block alone, and the change is up
    // to the receiver.
    EXPECT_EQ(harness.writes, 0);
}

TEST(TokenChip, CapsuleColoursFollowKindHoverAndMonochrome)
{
    ChipHarness harness(NameToken::make(Kind::date));
    TokenChip &chip = harness.chip;
    const QColor date = NameTokenKinds::color(Kind::date);
    // Takes the colour by value, so the kind's own colour stays as it was for the next comparison.
    const auto withAlpha = [](QColor color, float alpha) {
        color.setAlphaF(alpha);
        return color;
    };
    chip.refresh(QString(), false, false, false);
    EXPECT_FALSE(chip.isHovered());
    EXPECT_EQ(chip.fillColor(), withAlpha(date, 0.22f));
    EXPECT_EQ(chip.outlineColor(), withAlpha(date, 0.6f));
    // The event is sent straight to the chip, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&chip, &enter);
    EXPECT_TRUE(chip.isHovered());
    EXPECT_EQ(chip.fillColor(), withAlpha(date, 0.32f));
    EXPECT_EQ(chip.outlineColor(), withAlpha(date, 0.6f));

    // Refreshed while the pointer is still inside: the hover has to survive it, which gives the
    // fill of 0.12. After the leave event it drops to 0.08.
    chip.refresh(QString(), false, false, true);
    EXPECT_EQ(chip.fillColor(), QColor::fromRgbF(1, 1, 1, 0.12f));
    EXPECT_EQ(chip.outlineColor(), QColor::fromRgbF(1, 1, 1, 0.16f));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chip, &leave);
    EXPECT_FALSE(chip.isHovered());
    EXPECT_EQ(chip.fillColor(), QColor::fromRgbF(1, 1, 1, 0.08f));
    EXPECT_EQ(chip.height(), 42);
}

// The chip's symbols are as many points tall as the texts beside them: the kind's 13, the
// format chevron's 10 and the remove button's 15, each at the screen's pixels for its points.
TEST(TokenChip, SymbolsAreSizedInPoints)
{
    struct Case
    {
        Kind kind;
        bool formatMenu;
    };
    const Case cases[] = { { Kind::date, true }, { Kind::time, true }, { Kind::text, false },
        { Kind::counter, false } };
    // Turns points into pixels the same way the chip is expected to, so the sizes hold at any
    // screen resolution.
    const auto square = [](double points) {
        const int side = SymbolDrawing::pixels(points);
        return QSize(side, side);
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(NameTokenKinds::label(testCase.kind).toStdString());
        ChipHarness harness(NameToken::make(testCase.kind));
        TokenChip &chip = harness.chip;
        chip.refresh(QStringLiteral("x"), true, true, false);
        const QLabel *symbol = nullptr;
        // The chip has no accessor for this label, so it is found by what it shows: labels with
        // text have a null pixmap.
        for (const QLabel *label : chip.findChildren<QLabel *>()) {
            if (!label->pixmap().isNull())
                symbol = label;
        }
        ASSERT_TRUE(symbol);
        // On a dense screen the pixmap holds more pixels than it covers; the device-independent
        // size undoes that before the comparison.
        EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(), square(13));
        EXPECT_EQ(chip.removeButton()->iconSize(), square(15));
        EXPECT_EQ(chip.removeButton()->size(), square(15));
        const QToolButton *chevron = nullptr;
        // Found by elimination: a tool button other than the remove button has to be the chevron.
        // Kinds without a format menu must therefore have no second button at all, which the next
        // check relies on.
        for (const QToolButton *button : chip.findChildren<QToolButton *>()) {
            if (button != chip.removeButton())
                chevron = button;
        }
        ASSERT_EQ(chevron != nullptr, testCase.formatMenu);
        if (chevron) {
            EXPECT_EQ(chevron->iconSize(), square(10));
            EXPECT_EQ(chevron->size(), square(10));
        }
    }
}

} // namespace
