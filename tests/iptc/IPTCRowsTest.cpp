// The rows of the IPTC form as the user types into them: codes replaced at the keystroke that
// ends them (never by a paste or a deletion), the cursor kept, the names handed over; the list
// entry committed at a comma or Return, suggestions, chips; the cards and thumbnails.

#include "IPTCTestSupport.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/ui/IPTCCard.h"
#include "iptc/ui/IPTCFieldRow.h"
#include "iptc/ui/IPTCListRow.h"
#include "iptc/ui/IPTCThumb.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using IPTCTest::ana;

// A new library in the test's data folder.
std::unique_ptr<IPTCLibrary> freshLibrary()
{
    // Removed before the constructor runs, so nothing an earlier test left at this path can reach
    // the new library.
    QFile::remove(IPTCLibrary::fileURL());
    // The caller owns the library. The rows take it by reference, so each test declares it before
    // its rows, and locals are destroyed in reverse order.
    return std::make_unique<IPTCLibrary>();
}

// Code 7 for Ana.
void addCode(IPTCLibrary &library)
{
    // One list with one entry: with it, "#7" typed into a row that takes codes turns into ana.
    library.setCodeLists({ { QUuid::createUuid(), QStringLiteral("Club"), true,
        { { QUuid::createUuid(), QStringLiteral("7"), ana } } } });
}

// Reads the widget itself, not the row's own text(), so a test can tell what the user sees from
// what the row reports. A null lineEdit() means the row is a multiline one.
QString shownText(const IPTCFieldRow &row)
{
    return row.lineEdit() ? row.lineEdit()->text() : row.textEdit()->toPlainText();
}

// Counts characters from the start of the text in both kinds of editor, so one expected number
// serves for either.
int cursorOf(const IPTCFieldRow &row)
{
    return row.lineEdit() ? row.lineEdit()->cursorPosition()
                          : row.textEdit()->textCursor().position();
}

// The cast gives the conditional a common type: the two editor classes don't convert to each
// other, but both convert to QWidget.
QWidget *control(const IPTCFieldRow &row)
{
    return row.lineEdit() ? static_cast<QWidget *>(row.lineEdit()) : row.textEdit();
}

// A row that behaves as the form wires it: what it writes comes back as its value.
void bindToItself(IPTCFieldRow &row)
{
    // The answer arrives while the row is still emitting, so a row bound this way is also tested
    // for taking its own text back without moving the cursor or emitting again. The row is the
    // context object too, which ends the connection with it.
    QObject::connect(
        &row, &IPTCFieldRow::textEdited, &row, [&row](const QString &text) { row.setText(text); });
}

// Runs the same three keystrokes, "#", "7" and a space, through a single-line field, a multiline
// one, one with the handing over of names turned off and one that takes no codes.
TEST(IPTCFieldRow, typingASpaceAfterACodeReplacesItOnceAndHandsOverTheName)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    addCode(library);
    struct Case
    {
        IPTCKey key;
        bool addPersons;
        QString text;
        // How many times personsFound must be emitted over the whole case.
        int personCalls;
    };
    // With addPersons off the text is still replaced, but no name is handed over. The email field
    // leaves "#7 " as typed, so it has no name to give even with addPersons on.
    const QList<Case> cases {
        { IPTCKey::headline, true, ana + QLatin1Char(' '), 1 },
        { IPTCKey::caption, true, ana + QLatin1Char(' '), 1 },
        { IPTCKey::headline, false, ana + QLatin1Char(' '), 0 },
        { IPTCKey::email, true, QStringLiteral("#7 "), 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(IPTCKeys::rawValue(c.key).toStdString() + (c.addPersons ? " on" : " off"));
        library.setAddPersons(c.addPersons);
        IPTCFieldRow row(c.key, library);
        bindToItself(row);
        QSignalSpy edits(&row, &IPTCFieldRow::textEdited);
        QSignalSpy persons(&row, &IPTCFieldRow::personsFound);
        QTest::keyClicks(control(row), QStringLiteral("#7"));
        // The digit doesn't end the code, since a longer one could still follow; the replacement
        // waits for the space.
        EXPECT_EQ(shownText(row), QStringLiteral("#7"));
        QTest::keyClick(control(row), Qt::Key_Space);
        EXPECT_EQ(shownText(row), c.text);
        EXPECT_EQ(row.text(), c.text);
        // One signal for each key: "#", "#7", and then the finished text. The replacement isn't
        // announced as a fourth edit, and the raw "#7 " isn't sent before it.
        EXPECT_EQ(edits.size(), 3);
        EXPECT_EQ(edits.last().first().toString(), c.text);
        // The cursor ends after the typed space, although the text around it changed length.
        EXPECT_EQ(cursorOf(row), c.text.size());
        // An ASSERT, because the next lines read the first emission and there must be one.
        ASSERT_EQ(persons.size(), c.personCalls);
        if (c.personCalls) {
            EXPECT_EQ(persons.first().first().toStringList(), QStringList { "Ana Pérez" });
        }
    }
}

// A code is replaced because of the key just typed, not because the text happens to contain a
// finished code. The steps reach the text "#7 " in two other ways, then type a real trigger.
TEST(IPTCFieldRow, aPasteOrADeletionReplacesNothingUntilTheNextTrigger)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    addCode(library);
    for (const IPTCKey key : { IPTCKey::headline, IPTCKey::caption }) {
        SCOPED_TRACE(IPTCKeys::rawValue(key).toStdString());
        IPTCFieldRow row(key, library);
        bindToItself(row);
        QSignalSpy persons(&row, &IPTCFieldRow::personsFound);
        // The pasted text already ends in the space that would set off the replacement if it were
        // typed.
        QApplication::clipboard()->setText(QStringLiteral("#7 "));
        if (row.lineEdit())
            row.lineEdit()->paste();
        else
            row.textEdit()->paste();
        EXPECT_EQ(shownText(row), QStringLiteral("#7 "));
        // A letter right after the space is no trigger. Deleting it brings back "#7 " with the
        // cursor just after the space, the same state as after typing it, yet nothing may be
        // replaced.
        QTest::keyClick(control(row), Qt::Key_X);
        QTest::keyClick(control(row), Qt::Key_Backspace);
        EXPECT_EQ(shownText(row), QStringLiteral("#7 "));
        EXPECT_TRUE(persons.isEmpty());
        QTest::keyClick(control(row), Qt::Key_Space);
        // The second space sets off the replacement of the code before it, and both spaces stay:
        // "#7" plus two spaces becomes ana plus two spaces.
        EXPECT_EQ(shownText(row), ana + QStringLiteral("  "));
        // The name is handed over once, at the replacement, and not for the paste as well.
        EXPECT_EQ(persons.size(), 1);
    }
}

// Types in the middle of the text, where a plain QLineEdit::setText would send the cursor to the
// end. One single-line and one multiline field are tried.
TEST(IPTCFieldRow, theCursorStaysWhereTheUserTypes)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    addCode(library);
    for (const IPTCKey key : { IPTCKey::headline, IPTCKey::instructions }) {
        SCOPED_TRACE(IPTCKeys::rawValue(key).toStdString());
        IPTCFieldRow row(key, library);
        bindToItself(row);
        // Shown by the caller: no keystroke, nothing replaced.
        row.setText(QStringLiteral("#7,"));
        // The comma after the code could end it, but setText is not typing, so the code stays.
        EXPECT_EQ(shownText(row), QStringLiteral("#7,"));
        if (row.lineEdit()) {
            row.lineEdit()->setCursorPosition(2);
        } else {
            // textCursor() returns a copy, so the moved cursor has to be set back on the editor to
            // take effect.
            QTextCursor cursor = row.textEdit()->textCursor();
            cursor.setPosition(2);
            row.textEdit()->setTextCursor(cursor);
        }
        // The space goes between "#7" and the comma, giving "#7 ,", and is what ends the code.
        QTest::keyClick(control(row), Qt::Key_Space);
        EXPECT_EQ(shownText(row), ana + QStringLiteral(" ,"));
        // The cursor moves with the replacement: from position 3, after "#7 ", to just after ana
        // and its space, still before the comma.
        EXPECT_EQ(cursorOf(row), ana.size() + 1);
    }
}

// No addCode here, so "#7" is ordinary text. The first half checks that setText shows a value
// without emitting textEdited, which keeps a form that answers the signal with setText from going
// round in circles.
TEST(IPTCFieldRow, withoutCodesNothingIsReplacedAndTheCallersValueWritesNothing)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    IPTCFieldRow row(IPTCKey::headline, library);
    bindToItself(row);
    QSignalSpy edits(&row, &IPTCFieldRow::textEdited);
    QSignalSpy persons(&row, &IPTCFieldRow::personsFound);
    row.setText(QStringLiteral("Hola"));
    EXPECT_TRUE(edits.isEmpty());
    // Emptied so that the typed text starts from nothing and doesn't follow "Hola".
    row.setText(QString());
    QTest::keyClicks(control(row), QStringLiteral("#7 "));
    EXPECT_EQ(shownText(row), QStringLiteral("#7 "));
    EXPECT_TRUE(persons.isEmpty());
}

// Which editor a row makes depends on its key. The mixed text covers the key's own placeholder
// only while it is set, and isDirty() starts out false.
TEST(IPTCFieldRow, placeholdersMarksAndEditorHeights)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    struct Case
    {
        IPTCKey key;
        bool multiline;
        // Fixed height of the multiline editor; the 0 of the single-line case is not compared.
        int height;
    };
    const QList<Case> cases { { IPTCKey::headline, false, 0 }, { IPTCKey::caption, true, 110 },
        { IPTCKey::usageTerms, true, 54 }, { IPTCKey::instructions, true, 54 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(IPTCKeys::rawValue(c.key).toStdString());
        IPTCFieldRow row(c.key, library);
        EXPECT_EQ(row.textEdit() != nullptr, c.multiline);
        if (c.multiline) {
            EXPECT_EQ(row.textEdit()->height(), c.height);
        }
        EXPECT_EQ(row.placeholder(), IPTCKeys::placeholder(c.key));
        row.setMixed(true);
        // Tells the user that the selected photos differ and that leaving the field alone keeps
        // their values.
        EXPECT_EQ(row.placeholder(), QStringLiteral("Varios valores (se conservan)"));
        row.setMixed(false);
        EXPECT_EQ(row.placeholder(), IPTCKeys::placeholder(c.key));
        EXPECT_FALSE(row.isDirty());
        row.setDirty(true);
        EXPECT_TRUE(row.isDirty());
    }
}

// People type a space after a comma. The entry must be empty by then, or the space would be added
// to a word already committed.
TEST(IPTCListRow, aCommaCommitsTheWordAndEmptiesTheEntryBeforeTheSpace)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    IPTCListRow row(IPTCKey::keywords, library);
    QSignalSpy edits(&row, &IPTCListRow::itemsEdited);
    QTest::keyClicks(row.entry(), QStringLiteral("Playa,"));
    // The five letters emit nothing; the comma alone commits, and it is not part of the keyword.
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().first().toStringList(), QStringList { "Playa" });
    EXPECT_TRUE(row.entry()->text().isEmpty());
    QTest::keyClick(row.entry(), Qt::Key_Space);
    // The space stays in the entry as typed and commits nothing.
    EXPECT_EQ(row.entry()->text(), QStringLiteral(" "));
    EXPECT_EQ(edits.size(), 1);
    // Nothing is connected to write the items back here, so the row itself put the new chip in
    // place.
    EXPECT_EQ(row.chipTexts(), QStringList { "Playa" });
}

// Goes through the ways into the list in turn on one row, so the later counts build on the earlier
// steps.
TEST(IPTCListRow, pastesReturnAndRepeatsAsTheRulesSay)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    addCode(library);
    IPTCListRow row(IPTCKey::keywords, library);
    row.setItems({ QStringLiteral("Madrid") });
    QSignalSpy edits(&row, &IPTCListRow::itemsEdited);

    // Both separators, with spaces on either side of them, in one text. The last piece has no
    // separator after it and must go in as well.
    QApplication::clipboard()->setText(QStringLiteral("uno; dos ,tres"));
    row.entry()->paste();
    // The three words go in as one edit, not three.
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(row.items(),
        (QStringList { QStringLiteral("Madrid"), QStringLiteral("uno"), QStringLiteral("dos"),
            QStringLiteral("tres") }));

    // Only blanks: Return empties the entry but adds no item and emits nothing.
    row.entry()->setText(QStringLiteral("  \t"));
    QTest::keyClick(row.entry(), Qt::Key_Return);
    EXPECT_EQ(edits.size(), 1);
    EXPECT_TRUE(row.entry()->text().isEmpty());

    // Compared without regard to case, "madrid" is already in the list, so the first spelling
    // stays and the count remains Madrid plus the three pasted words.
    QTest::keyClicks(row.entry(), QStringLiteral("madrid"));
    QTest::keyClick(row.entry(), Qt::Key_Return);
    EXPECT_EQ(row.items().first(), QStringLiteral("Madrid"));
    EXPECT_EQ(row.items().size(), 4);

    // Return ends a code just as a space does in a field, so the item added is ana and not "#7".
    QTest::keyClicks(row.entry(), QStringLiteral("#7"));
    QTest::keyClick(row.entry(), Qt::Key_Return);
    EXPECT_EQ(row.items().last(), ana);
}

// Suggestions depend on three things: the text in the entry, the items already in the list, and a
// limit on how many are shown.
TEST(IPTCListRow, suggestionsFollowTheEntryAndAPickGoesInAsItIs)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    IPTCListRow row(IPTCKey::keywords, library);
    row.setSuggestions({ QStringLiteral("Barca"), QStringLiteral("Bote"), QStringLiteral("barco"),
        QStringLiteral("Barbas & co") });
    // One letter is too little to suggest anything; the second one brings the list up.
    QTest::keyClicks(row.entry(), QStringLiteral("b"));
    EXPECT_TRUE(row.shownSuggestions().isEmpty());
    QTest::keyClicks(row.entry(), QStringLiteral("a"));
    // Matched from the start without regard to case and kept in the order given; "Bote" doesn't
    // begin with "ba".
    EXPECT_EQ(row.shownSuggestions(),
        (QStringList {
            QStringLiteral("Barca"), QStringLiteral("barco"), QStringLiteral("Barbas & co") }));
    // A new list filters the suggestions at once, without a keystroke: "BARCO" takes "barco" away
    // despite the different case.
    row.setItems({ QStringLiteral("BARCO") });
    EXPECT_EQ(row.shownSuggestions(),
        (QStringList { QStringLiteral("Barca"), QStringLiteral("Barbas & co") }));

    QSignalSpy edits(&row, &IPTCListRow::itemsEdited);
    ASSERT_TRUE(row.suggestionButton(QStringLiteral("Barbas & co")));
    row.suggestionButton(QStringLiteral("Barbas & co"))->click();
    ASSERT_EQ(edits.size(), 1);
    // The signal carries the whole new list, not just the item picked.
    EXPECT_EQ(edits.first().first().toStringList(),
        (QStringList { QStringLiteral("BARCO"), QStringLiteral("Barbas & co") }));
    // The pick replaces the "ba" that led to it, so no half-typed word is left to be committed
    // later.
    EXPECT_TRUE(row.entry()->text().isEmpty());
    EXPECT_TRUE(row.shownSuggestions().isEmpty());

    QStringList many;
    for (int i = 0; i < 10; ++i)
        many.append(QStringLiteral("mar %1").arg(i));
    row.setSuggestions(many);
    QTest::keyClicks(row.entry(), QStringLiteral("ma"));
    // All ten match, but the first six, "mar 0" to "mar 5", are shown.
    EXPECT_EQ(row.shownSuggestions(), many.mid(0, 6));
}

// A suggestion has three forms: the text itself, which is what a pick adds; the button's text,
// escaped for Qt; and what the user reads there.
TEST(IPTCListRow, aSuggestionButtonShowsItsTextPlainlyAndAPickKeepsIt)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    IPTCListRow row(IPTCKey::keywords, library);
    struct Case
    {
        QString suggestion;
        QString buttonText;
        QString read;
    };
    // In a Qt button "&" marks the next letter as a mnemonic and "&&" draws a single one, so each
    // "&" is doubled: two become four. A tab is shown as a space.
    const QList<Case> cases {
        { QStringLiteral("Mar & cielo"), QStringLiteral("Mar && cielo"),
            QStringLiteral("Mar & cielo") },
        { QStringLiteral("Mar\tabierto"), QStringLiteral("Mar abierto"),
            QStringLiteral("Mar abierto") },
        { QStringLiteral("Mar\t&&"), QStringLiteral("Mar &&&&"), QStringLiteral("Mar &&") },
    };
    QStringList suggestions;
    for (const Case &c : cases)
        suggestions.append(c.suggestion);
    row.setSuggestions(suggestions);
    QTest::keyClicks(row.entry(), QStringLiteral("ma"));
    QStringList read;
    for (const Case &c : cases)
        read.append(c.read);
    // shownSuggestions() gives the text as read on the button, with the "&" single again and the
    // tab as a space.
    EXPECT_EQ(row.shownSuggestions(), read);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.suggestion.toStdString());
        // Looked up by the original suggestion, tab included, not by what the button shows.
        QPushButton *button = row.suggestionButton(c.suggestion);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), c.buttonText);
        // No mnemonic: the button answers no Alt key.
        EXPECT_TRUE(button->shortcut().isEmpty());
    }

    QSignalSpy edits(&row, &IPTCListRow::itemsEdited);
    row.suggestionButton(cases.at(1).suggestion)->click();
    ASSERT_EQ(edits.size(), 1);
    // The item keeps its tab: the space was for display and must not find its way into the photo's
    // data.
    EXPECT_EQ(edits.first().first().toStringList(), QStringList { cases.at(1).suggestion });
}

TEST(IPTCListRow, aChipsButtonRemovesExactlyItsTextAndCommitsNothing)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    IPTCListRow row(IPTCKey::persons, library);
    row.setItems({ QStringLiteral("Ana"), QStringLiteral("Berta"), QStringLiteral("Carla") });
    EXPECT_EQ(row.chipTexts(), row.items());
    // Left uncommitted on purpose, to see that clicking a chip's button neither adds it nor clears
    // it.
    QTest::keyClicks(row.entry(), QStringLiteral("Dora"));
    QSignalSpy edits(&row, &IPTCListRow::itemsEdited);
    row.removeButton(QStringLiteral("Berta"))->click();
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().first().toStringList(),
        (QStringList { QStringLiteral("Ana"), QStringLiteral("Carla") }));
    EXPECT_EQ(row.entry()->text(), QStringLiteral("Dora"));
    // No event loop is running, so objects waiting on deleteLater() would linger; this delivers
    // their deletion before the chips are looked up again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row.chipTexts(), (QStringList { QStringLiteral("Ana"), QStringLiteral("Carla") }));
    EXPECT_FALSE(row.removeButton(QStringLiteral("Berta")));
}

// A removal must refresh the suggestions too, since the list is one of the things that filter
// them, and the word in the entry hasn't changed to set that off.
TEST(IPTCListRow, removingAChipOffersItsSuggestionAgain)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    IPTCListRow row(IPTCKey::keywords, library);
    // As the form wires it: what the row writes comes back as its items.
    QObject::connect(&row, &IPTCListRow::itemsEdited, &row,
        [&row](const QStringList &items) { row.setItems(items); });
    row.setItems({ QStringLiteral("BARCO"), QStringLiteral("Puerto") });
    row.setSuggestions({ QStringLiteral("Barca"), QStringLiteral("barco") });
    // A child widget counts as visible only when its parents are shown, and the last check needs
    // that.
    row.show();
    QTest::keyClicks(row.entry(), QStringLiteral("ba"));
    // "barco" is held back by the item "BARCO".
    EXPECT_EQ(row.shownSuggestions(), (QStringList { QStringLiteral("Barca") }));
    row.removeButton(QStringLiteral("BARCO"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row.items(), (QStringList { QStringLiteral("Puerto") }));
    EXPECT_EQ(row.entry()->text(), QStringLiteral("ba"));
    // It returns to its place in the given order, with "ba" still in the entry.
    EXPECT_EQ(
        row.shownSuggestions(), (QStringList { QStringLiteral("Barca"), QStringLiteral("barco") }));
    ASSERT_TRUE(row.suggestionButton(QStringLiteral("barco")));
    QPushButton *barco = row.suggestionButton(QStringLiteral("barco"));
    // Being in the list is not enough: a button made after its parent was shown stays hidden until
    // it is shown itself, possibly by a later event.
    EXPECT_TRUE(QTest::qWaitFor([barco] { return barco->isVisible(); }, 5000));
}

// The order of the segments matters, as the position chosen is read as an IPTCListMode.
TEST(IPTCListRow, mixedPlaceholderAndTheListModeSegments)
{
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    IPTCListRow row(IPTCKey::keywords, library);
    EXPECT_EQ(row.entry()->placeholderText(), IPTCKeys::placeholder(IPTCKey::keywords));
    row.setMixed(true);
    EXPECT_EQ(row.entry()->placeholderText(),
        QStringLiteral("Cada imagen tiene las suyas: lo que escribas se añade o sustituye"));

    SegmentedPicker picker(IPTCListRow::listModeSegments());
    ASSERT_EQ(picker.count(), 2);
    EXPECT_EQ(picker.segment(0)->text(), QStringLiteral("Añadir a las que tenga"));
    EXPECT_EQ(picker.segment(1)->text(), QStringLiteral("Sustituir las que tenga"));
    QSignalSpy chosen(&picker, &SegmentedPicker::chosen);
    picker.segment(1)->click();
    ASSERT_EQ(chosen.size(), 1);
    // The signal carries the choice as a number, converted here through int to the enum; the
    // second segment has to give replace.
    EXPECT_EQ(IPTCListMode(int(chosen.first().first().toDouble())), IPTCListMode::replace);
}

TEST(IPTCCard, spansItsColumnAndKeepsNarrowContentAtTheLeft)
{
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new IPTCCard(QStringLiteral("Lugar"), QStringLiteral("mappin.and.ellipse"));
    auto *label = new QLabel(QStringLiteral("corto"));
    card->content()->addWidget(label);
    layout->addWidget(card);
    // The layout has no margins, so the card's width should be the full 500. Sizes are settled
    // once the column is shown and its events are processed.
    column.resize(500, 300);
    column.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->title(), QStringLiteral("Lugar"));
    EXPECT_EQ(card->width(), 500);
    // The content starts 16 pixels from the card's left edge; a label stretched or centred in the
    // card would fail this or the next check.
    EXPECT_EQ(label->mapTo(card, QPoint(0, 0)).x(), 16);
    EXPECT_LT(label->width(), 200);
}

// The heading's symbol stands at the 13 points of its title: on the screen that is more pixels
// than points.
TEST(IPTCCard, theHeadingSymbolStandsAtTheTitlesPointSize)
{
    const IPTCCard card(QStringLiteral("Lugar"), QStringLiteral("mappin.and.ellipse"));
    const auto *symbol = card.findChild<QLabel *>(QStringLiteral("cardSymbol"));
    ASSERT_NE(symbol, nullptr);
    const int side = SymbolDrawing::pixels(13);
    // Compared in device-independent pixels, since on a dense screen the pixmap itself holds more.
    EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
}

// The form's two columns of real cards: side by side while both fit, one under the other (the
// first column's cards first) in a narrower pane, and back; never narrower than one card.
TEST(IPTCFormColumns, goesToOneColumnWhenTwoWouldCutACardAndBack)
{
    // Declared before the scroll area, so that it outlives the rows that refer to it.
    const std::unique_ptr<IPTCLibrary> owned = freshLibrary();
    IPTCLibrary &library = *owned;
    const IPTCFormFrame frame = makeIPTCFormFrame(nullptr);
    std::unique_ptr<QScrollArea> scroll(frame.scroll);
    QList<IPTCCard *> cards;
    int column = 0;
    for (const QList<IPTCCardPlan> &plans : iptcFormColumns()) {
        for (const IPTCCardPlan &plan : plans) {
            auto *card = new IPTCCard(
                QString::fromUtf8(plan.title), QString::fromUtf8(plan.icon), frame.content);
            for (const IPTCKey key : plan.keys) {
                // List keys get no row here; the field rows are enough to give the cards real
                // widths.
                if (!IPTCKeys::isList(key))
                    card->content()->addWidget(new IPTCFieldRow(key, library, card));
            }
            frame.content->addCard(card, column);
            cards.append(card);
        }
        ++column;
    }
    // The scroll area takes ownership of the content, so the cards and rows are deleted with it.
    scroll->setWidget(frame.content);
    // The narrowest the content can be, which is one column; the widths below are built on it.
    const int oneCard = frame.content->minimumSizeHint().width();
    // Several rounds of events, because going to another number of columns can itself ask for a
    // new layout.
    const auto settle = [&](int width) {
        scroll->resize(width, 600);
        scroll->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // "Descripción" leads the first column, "Autor y derechos" the second.
    IPTCCard *first = cards.first();
    // The cards were added column by column, so the size of the first column is the index of the
    // second column's first card.
    IPTCCard *second = cards.at(iptcFormColumns().first().size());

    // Room for two cards and 60 pixels over for what lies around them. If one card needed 400,
    // this would be 860 and the narrower pane below 600.
    settle(2 * oneCard + 60);
    EXPECT_EQ(frame.content->columnCount(), 2);
    EXPECT_EQ(second->y(), first->y());
    EXPECT_GT(second->x(), first->x() + first->width() - 1);

    settle(oneCard + 200);
    EXPECT_EQ(frame.content->columnCount(), 1);
    EXPECT_EQ(second->x(), first->x());
    // It comes below the last card of the first column, not merely below the first one.
    EXPECT_GT(second->y(), cards.at(iptcFormColumns().first().size() - 1)->y());
    for (const IPTCCard *card : cards)
        EXPECT_GE(card->width(), card->minimumSizeHint().width()) << card->title().toStdString();
    // The mail field shows its example whole.
    for (const IPTCFieldRow *row : frame.content->findChildren<IPTCFieldRow *>()) {
        if (row->key() == IPTCKey::email) {
            // The width is measured in the field's own font, so the check holds on machines with
            // other fonts.
            EXPECT_GE(row->lineEdit()->width(),
                row->lineEdit()->fontMetrics().horizontalAdvance(
                    QStringLiteral("nombre@ejemplo.com")));
        }
    }

    // The same width as at the start must give two columns again, so the change doesn't depend on
    // which layout came before.
    settle(2 * oneCard + 60);
    EXPECT_EQ(frame.content->columnCount(), 2);
}

// Built from a path alone, with no scan and no file behind it. The preview path is also the key
// the thumbnail is cached under.
std::shared_ptr<Photo> photoWithPreview(const QString &path)
{
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.files = { path };
    return Photo::make(item);
}

// The same thumb is drawn on a miss, after the cache is filled, and after the photo is turned. It
// isn't told of either change, so picture() has to look at the cache and the rotation each time.
TEST(IPTCThumb, showsTheCachedThumbnailTurnedAndAFaintSquareOnAMiss)
{
    // No such file exists, so a picture can come from nowhere but the cache.
    const QString path = QStringLiteral("/nowhere/IPTC_THUMB_1.jpg");
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The unnamed painter is destroyed at the end of the statement, which finishes the painting
    // before the image is used.
    QPainter(&image).fillRect(0, 0, 30, 40, Qt::blue);
    // The cache is shared by the whole process, so the entry is removed before the test and again
    // at its end.
    MemoryImageCache &cache = ImagePipeline::shared().thumbCache();
    cache.remove(path);

    const std::shared_ptr<Photo> photo = photoWithPreview(path);
    IPTCThumb thumb(photo);
    // Drawn over black, so that the faint square shows as a dark grey.
    QPalette palette = thumb.palette();
    palette.setColor(QPalette::Window, Qt::black);
    thumb.setPalette(palette);
    EXPECT_EQ(thumb.size(), QSize(46, 46));
    EXPECT_TRUE(thumb.picture().isNull());
    const QImage missed = thumb.grab().toImage();
    const QColor faint = missed.pixelColor(23, 23);
    // Lighter than the black behind it but still dark, and with red equal to blue, so it is no
    // trace of the picture's colours.
    EXPECT_GT(faint.red(), 10);
    EXPECT_LT(faint.red(), 40);
    EXPECT_EQ(faint.red(), faint.blue());
    // Drawing a miss must leave the cache as it was.
    EXPECT_FALSE(cache.contains(path));

    cache.insert(path, std::make_shared<ImageBox>(image, 0), image.sizeInBytes());
    EXPECT_EQ(thumb.picture(), image);
    // Scaled to fill: the middle of a wide picture, blue on the left, red on the right.
    const QImage shown = thumb.grab().toImage();
    // To fill 46 by 46, the 60 by 40 picture is scaled by 1.15 to 69 by 46 and cut evenly at both
    // sides. The border between the colours falls at x = 23, so 12 and 34 lie well inside each
    // half.
    EXPECT_EQ(shown.pixelColor(12, 23), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(34, 23), QColor(Qt::red));

    photo->setRotation(1);
    // One quarter turn swaps the sides of the picture; the cached image is the same as before.
    EXPECT_EQ(thumb.picture().size(), QSize(40, 60));
    const QImage turned = thumb.grab().toImage();
    // A clockwise quarter turn puts the blue left half on top.
    EXPECT_EQ(turned.pixelColor(23, 12), QColor(Qt::blue));
    // Now 46 by 69 with the top and bottom cut, so the border lies at y = 23 and the red right
    // half is below it.
    EXPECT_EQ(turned.pixelColor(23, 34), QColor(Qt::red));
    cache.remove(path);
}

} // namespace
