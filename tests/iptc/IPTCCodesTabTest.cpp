// The person-codes tab of the IPTC window: its operations on the library (lists, the active
// switch, entry edits, merges, import with its decoding and renaming, paste) with iptc.json read
// back after each one, and the tab itself offscreen: selection, the lists column, the entry rows,
// search, the test line, and edits that arrive after the lists changed.

#include "iptc/ui/IPTCCodesTab.h"

#include "iptc/IPTCCodeEdits.h"
#include "iptc/IPTCLibrary.h"
#include "support/TempDir.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace {

namespace CodeEdits = IPTCCodeEdits;

// Hands every event of the application to `look` while it lives.
class EventWatch final : public QObject
{
public:
    // The filter is installed on the application object, so events for any widget pass through
    // `look` before they reach their receiver. An application must already exist, and Qt drops the
    // filter by itself once this object is destroyed.
    explicit EventWatch(std::function<void(QObject *, QEvent *)> look)
        : m_look(std::move(look))
    {
        qApp->installEventFilter(this);
    }

protected:
    // False lets the event go on to its receiver. Returning true would swallow it, and a dialog
    // being watched would never finish showing.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_look(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_look;
};

// A library of the test's own data folder, without code lists. The fixture carries the group's
// name; the widget is ::IPTCCodesTab here.
class IPTCCodesTab : public ::testing::Test
{
protected:
    // The file goes first, so the library built next finds nothing left by an earlier test. The
    // lists are then set to none because the tests count rows and positions from zero.
    void SetUp() override
    {
        QFile::remove(IPTCLibrary::fileURL());
        m_library = std::make_unique<IPTCLibrary>();
        m_library->setCodeLists({});
    }

    // Reads the file anew at each call, so it shows what was saved and not what the library holds
    // in memory. A file that is absent or not valid JSON gives an empty object, the same as one
    // without keys.
    static QJsonObject stored()
    {
        QFile file(IPTCLibrary::fileURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // A missing key gives an empty array here, so checks that expect lists compare sizes or
    // contents as well.
    static QJsonArray storedLists() { return stored().value(QLatin1String("codeLists")).toArray(); }

    // The stored entries of list `index` as "code=text".
    static QStringList storedEntries(int index)
    {
        // An index past the last list yields an undefined value, which turns into an empty object
        // and so an empty result, without a crash.
        QStringList result;
        const QJsonArray entries
            = storedLists().at(index).toObject().value(QLatin1String("entries")).toArray();
        for (const QJsonValue &item : entries) {
            const QJsonObject entry = item.toObject();
            result.append(entry.value(QLatin1String("code")).toString() + QLatin1Char('=')
                + entry.value(QLatin1String("text")).toString());
        }
        return result;
    }

    // Evidence of whether a call saved: the tests take the number before and after, and equal
    // numbers count as no save. This relies on a save putting a new file in place of the old one;
    // writing into the same file would keep the number and go unnoticed. Zero stands for a file
    // that cannot be examined.
    static ino_t inode()
    {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(IPTCLibrary::fileURL()).constData(), &info) == 0
            ? info.st_ino
            : 0;
    }

    // A list named so, with "code=text" entries.
    QUuid makeList(const QString &name, const QStringList &entries, bool enabled = true)
    {
        // Built through the same edits the tests check, so every step passes their filters: number
        // signs and spaces in the code part of a line would be lost.
        const QUuid id = CodeEdits::addList(*m_library);
        CodeEdits::setName(*m_library, id, name);
        CodeEdits::setEnabled(*m_library, id, enabled);
        for (const QString &line : entries) {
            // addEntry gives nothing for an unknown list; the list was made just above, so the
            // value can be taken unchecked.
            const QUuid entry = *CodeEdits::addEntry(*m_library, id);
            // The line is cut at its first "=": "7=Ana (A)" gives code "7" and text "Ana (A)", and
            // "=Nadie" gives an empty code. Any further "=" stays in the text.
            CodeEdits::setEntryCode(*m_library, id, entry, line.section(QLatin1Char('='), 0, 0));
            CodeEdits::setEntryText(*m_library, id, entry, line.section(QLatin1Char('='), 1));
        }
        return id;
    }

    QList<IPTCCodeEntry> entries(const QUuid &list) const
    {
        // The list must exist, since the result is not checked. The entries are returned by value,
        // so a caller can keep them as a snapshot and compare it with the state after an edit.
        return CodeEdits::list(*m_library, list)->entries;
    }

    // The same form as storedEntries, but taken from memory. Comparing both with one expected list
    // shows that the library and its file agree.
    QStringList entryTexts(const QUuid &list) const
    {
        QStringList result;
        for (const IPTCCodeEntry &entry : entries(list))
            result.append(entry.code + QLatin1Char('=') + entry.text);
        return result;
    }

    // The tab, shown as the window shows it.
    std::unique_ptr<::IPTCCodesTab> showTab()
    {
        // The leading colons are needed because the fixture hides the widget's name inside these
        // tests. The tab is given the library itself, so it has to be destroyed before m_library;
        // as a local of the test body it is.
        auto tab = std::make_unique<::IPTCCodesTab>(*m_library);
        tab->resize(1120, 700);
        tab->show();
        return tab;
    }

    // Made again in SetUp for each test, as googletest builds a new fixture object every time.
    std::unique_ptr<IPTCLibrary> m_library;
    TempDir m_dir;
};

// deleteList returns the list to select next. From a, b, c: deleting b gives a, deleting a gives
// c, and deleting c leaves nothing to select. Without a selection it does nothing.
TEST_F(IPTCCodesTab, listsAreAppendedAndDeletingSelectsTheFirstLeft)
{
    EXPECT_EQ(CodeEdits::selectFirstIfNone(*m_library, std::nullopt), std::nullopt);
    const QUuid a = CodeEdits::addList(*m_library);
    const QUuid b = CodeEdits::addList(*m_library);
    const QUuid c = CodeEdits::addList(*m_library);
    ASSERT_EQ(storedLists().size(), 3);
    const QJsonObject made = storedLists().at(2).toObject();
    EXPECT_EQ(made.value(QLatin1String("name")).toString(), QStringLiteral("Lista nueva"));
    EXPECT_TRUE(made.value(QLatin1String("enabled")).toBool());
    EXPECT_TRUE(made.value(QLatin1String("entries")).toArray().isEmpty());
    // An empty selection is filled with the first list, while an existing one such as c is kept
    // even though it is not first.
    EXPECT_EQ(CodeEdits::selectFirstIfNone(*m_library, std::nullopt), a);
    EXPECT_EQ(CodeEdits::selectFirstIfNone(*m_library, c), c);

    EXPECT_EQ(CodeEdits::deleteList(*m_library, b), a);
    EXPECT_EQ(storedLists().size(), 2);
    EXPECT_EQ(CodeEdits::deleteList(*m_library, a), c);
    EXPECT_EQ(CodeEdits::deleteList(*m_library, c), std::nullopt);
    EXPECT_TRUE(storedLists().isEmpty());
    EXPECT_EQ(CodeEdits::deleteList(*m_library, std::nullopt), std::nullopt);
}

// Both lists define code 7, so the expansion tells which one was used: A while it is on, then B.
// With both off the code is unknown and the text stays "#7" as written.
TEST_F(IPTCCodesTab, theHigherEnabledListWinsAndSwitchedOffListsGiveNothing)
{
    const QUuid a = makeList(QStringLiteral("A"), { QStringLiteral("7=Ana (A)") });
    const QUuid b = makeList(QStringLiteral("B"), { QStringLiteral("7=Bea (B)") });
    const QString hash7 = QStringLiteral("#7");
    EXPECT_EQ(expandPersonCodes(hash7, m_library->codes()).text, QStringLiteral("Ana (A)"));
    CodeEdits::setEnabled(*m_library, a, false);
    EXPECT_FALSE(storedLists().at(0).toObject().value(QLatin1String("enabled")).toBool());
    EXPECT_EQ(expandPersonCodes(hash7, m_library->codes()).text, QStringLiteral("Bea (B)"));
    CodeEdits::setEnabled(*m_library, b, false);
    EXPECT_EQ(expandPersonCodes(hash7, m_library->codes()).text, hash7);
    // A list gone: its switch changes nothing.
    CodeEdits::deleteList(*m_library, b);
    // Taken after the deletion, which saves on its own, so the comparison covers the switch call
    // alone.
    const ino_t node = inode();
    CodeEdits::setEnabled(*m_library, b, true);
    EXPECT_EQ(inode(), node);
}

// Number signs and spaces go wherever they stand, so "7 #b" becomes "7b". Tabs and backslashes are
// kept.
TEST_F(IPTCCodesTab, aTypedCodeLosesNumberSignsAndSpacesOnly)
{
    const struct
    {
        QString typed;
        QString code;
    } cases[] = {
        { QStringLiteral("# 7"), QStringLiteral("7") },
        { QStringLiteral("#L7"), QStringLiteral("L7") },
        { QStringLiteral("7 #b"), QStringLiteral("7b") },
        { QStringLiteral("\t7"), QStringLiteral("\t7") },
        { QStringLiteral("\\7\\"), QStringLiteral("\\7\\") },
        { QStringLiteral("##"), QString() },
    };
    // The one entry is reused for all cases and starts with a text, which shows that changing a
    // code leaves the text alone. After "##" the entry still exists, stored as "=Texto".
    const QUuid list = makeList(QStringLiteral("A"), { QStringLiteral("x=Texto") });
    const QUuid entry = entries(list).first().id;
    for (const auto &c : cases) {
        EXPECT_EQ(CodeEdits::typedCode(c.typed), c.code) << c.typed.toStdString();
        CodeEdits::setEntryCode(*m_library, list, entry, c.typed);
        EXPECT_EQ(storedEntries(0), QStringList { c.code + QStringLiteral("=Texto") });
    }
    // Texts are kept exactly as typed.
    CodeEdits::setEntryText(*m_library, list, entry, QStringLiteral("  Ana #7 "));
    EXPECT_EQ(entries(list).first().text, QStringLiteral("  Ana #7 "));
}

// Codes are compared without regard to letter case and the first entry wins, so "L7" and "l7" make
// one table row with "Luis". The entry with a blank code makes none, which leaves three entries
// stored and a table of one.
TEST_F(IPTCCodesTab, blankCodesCountButAddNothingToTheTable)
{
    const QUuid list = makeList(QStringLiteral("A"),
        { QStringLiteral("L7=Luis"), QStringLiteral("l7=Otro"), QStringLiteral("=Nadie") });
    EXPECT_EQ(storedEntries(0).size(), 3);
    EXPECT_EQ(m_library->codes().size(), 1);
    EXPECT_EQ(expandPersonCodes(QStringLiteral("#l7 #L7"), m_library->codes()).text,
        QStringLiteral("Luis Luis"));
    // Adding an entry appends an empty one at the end.
    const std::optional<QUuid> added = CodeEdits::addEntry(*m_library, list);
    // Stops the test here if nothing was added, because the next line reads the value.
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(entries(list).last().id, *added);
    EXPECT_EQ(storedEntries(0).last(), QStringLiteral("="));
    // A random id belongs to no list, so there is nowhere to add and no id comes back.
    EXPECT_FALSE(CodeEdits::addEntry(*m_library, QUuid::createUuid()).has_value());
}

// The typed search goes through searchQuery before matches sees it. Blank input shows every entry,
// letter case is ignored for accented letters too ("PÉREZ"), and a line break is not trimmed, so
// "\nl7" finds nothing.
TEST_F(IPTCCodesTab, searchTrimsSpacesAndTabsAndMatchesCodeOrTextAnywhere)
{
    const IPTCCodeEntry entry { QUuid::createUuid(), QStringLiteral("L7"),
        QStringLiteral("José Pérez (CD Sur)") };
    const struct
    {
        QString search;
        bool shown;
    } cases[] = {
        { QString(), true },
        { QStringLiteral(" \t "), true },
        { QStringLiteral("  l7\t"), true },
        { QStringLiteral("PÉREZ"), true },
        { QStringLiteral("cd sur"), true },
        { QStringLiteral("7"), true },
        { QStringLiteral("L8"), false },
        { QStringLiteral("\nl7"), false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CodeEdits::matches(entry, CodeEdits::searchQuery(c.search)), c.shown)
            << c.search.toStdString();
    }
}

TEST_F(IPTCCodesTab, deletingAnEntryByIdRemovesOnlyThatOne)
{
    const QUuid list = makeList(QStringLiteral("A"),
        { QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c") });
    // Kept past the deletion on purpose: below it serves as the id of an entry that no longer
    // exists.
    const QUuid middle = entries(list).at(1).id;
    CodeEdits::deleteEntry(*m_library, list, middle);
    EXPECT_EQ(storedEntries(0), QStringList({ QStringLiteral("1=a"), QStringLiteral("3=c") }));
    // The same id again, or an entry edit through it: nothing changes and nothing is saved.
    const ino_t node = inode();
    // All three edits must look the id up before saving. One that saved regardless would leave the
    // same entries but change the inode.
    CodeEdits::deleteEntry(*m_library, list, middle);
    CodeEdits::setEntryCode(*m_library, list, middle, QStringLiteral("9"));
    CodeEdits::setEntryText(*m_library, list, middle, QStringLiteral("z"));
    EXPECT_EQ(inode(), node);
    EXPECT_EQ(entryTexts(list), QStringList({ QStringLiteral("1=a"), QStringLiteral("3=c") }));
    EXPECT_FALSE(CodeEdits::entry(*m_library, list, middle).has_value());
}

// An edit names a list and an entry, and the entry is looked up inside that list alone. Both lists
// use code 1, so a lookup that went by code would show up here.
TEST_F(IPTCCodesTab, anEntryIdOfAnotherListNeverWritesThere)
{
    const QUuid a = makeList(QStringLiteral("A"), { QStringLiteral("1=a") });
    const QUuid b = makeList(QStringLiteral("B"), { QStringLiteral("1=b") });
    const QUuid entryOfA = entries(a).first().id;
    CodeEdits::setEntryText(*m_library, b, entryOfA, QStringLiteral("z"));
    CodeEdits::deleteEntry(*m_library, b, entryOfA);
    EXPECT_EQ(entryTexts(a), QStringList { QStringLiteral("1=a") });
    EXPECT_EQ(entryTexts(b), QStringList { QStringLiteral("1=b") });
}

// The pasted lines use a tab, a semicolon, an equals sign and a comma as separators. "l7" finds
// the first entry, "L7", ignoring case, and changes its text but not its id or the spelling of its
// code. The third entry has an equal code too and must stay untouched.
TEST_F(IPTCCodesTab, mergingReplacesTheFirstEqualCodeKeepingItsIdentity)
{
    const QUuid list = makeList(QStringLiteral("A"),
        { QStringLiteral("L7=Luis"), QStringLiteral("8=Eva"), QStringLiteral("l7=Segundo") });
    // A snapshot from before the paste; the ids in it are what the checks on identity compare
    // with.
    const QList<IPTCCodeEntry> before = entries(list);
    CodeEdits::pasteText(*m_library, list,
        QStringLiteral("l7\tLucas\n9;Nuevo\n9=Nuevo bis\n// nota\n\n8,Eva, la de siempre"));
    const QList<IPTCCodeEntry> after = entries(list);
    // Three old entries and one new. The second line for 9 meets the entry the first one has just
    // added and replaces its text, so 9 appears once with "Nuevo bis". The blank line and the "//"
    // line add nothing.
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.at(0).id, before.at(0).id);
    EXPECT_EQ(after.at(0).code, QStringLiteral("L7"));
    EXPECT_EQ(after.at(0).text, QStringLiteral("Lucas"));
    EXPECT_EQ(after.at(1).id, before.at(1).id);
    // Only the first separator splits a line, so the second comma stays in the text.
    EXPECT_EQ(after.at(1).text, QStringLiteral("Eva, la de siempre"));
    EXPECT_EQ(after.at(2), before.at(2));
    EXPECT_EQ(after.at(3).code, QStringLiteral("9"));
    EXPECT_EQ(after.at(3).text, QStringLiteral("Nuevo bis"));
    EXPECT_EQ(storedEntries(0),
        QStringList({ QStringLiteral("L7=Lucas"), QStringLiteral("8=Eva, la de siempre"),
            QStringLiteral("l7=Segundo"), QStringLiteral("9=Nuevo bis") }));
}

// An empty text, a text of blank and "//" lines, and an empty merge all end without a save.
TEST_F(IPTCCodesTab, pastingNothingUsableChangesAndSavesNothing)
{
    const QUuid list = makeList(QStringLiteral("A"), { QStringLiteral("1=a") });
    const ino_t node = inode();
    CodeEdits::pasteText(*m_library, list, QString());
    CodeEdits::pasteText(*m_library, list, QStringLiteral("\n// solo\n   \n"));
    CodeEdits::mergeEntries(*m_library, list, {});
    EXPECT_EQ(inode(), node);
    EXPECT_EQ(entryTexts(list), QStringList { QStringLiteral("1=a") });
    // Pasting never renames.
    const QUuid fresh = CodeEdits::addList(*m_library);
    // The list still has the default name, which is the state in which an import would rename it.
    // The line also shows a space working as separator.
    CodeEdits::pasteText(*m_library, fresh, QStringLiteral("5 Ana"));
    EXPECT_EQ(CodeEdits::list(*m_library, fresh)->name, QStringLiteral("Lista nueva"));
}

// The choice is made for the whole file. In the third case the byte E9 is followed by a space,
// which is not valid UTF-8, so all of it is read as Latin-1. A leading byte order mark is dropped
// and must not end up in the first code.
TEST_F(IPTCCodesTab, codeFilesAreStrictUtf8ElseLatin1)
{
    // The byte order mark and "7;Ana" are separate literals because a hex escape takes every hex
    // digit after it: joined, the 7 would be read as part of the last escape.
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        { QByteArray("7;Jos\xc3\xa9"), QStringLiteral("7;José") },
        { QByteArray("\xef\xbb\xbf"
                     "7;Ana"),
            QStringLiteral("7;Ana") },
        { QByteArray("7;Jos\xe9 P\xe9rez"), QStringLiteral("7;José Pérez") },
        // A valid UTF-8 start and one stray byte later: the whole file is Latin-1.
        { QByteArray("\xc3\xa9;\xff"), QStringLiteral("Ã©;ÿ") },
        { QByteArray(), QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodeEdits::decodeCodeFile(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

// A list takes the file's name only while its own is exactly "Lista nueva"; another letter case or
// a trailing space counts as a name already given. Just the last extension is removed, so "Club
// Sur.2026.csv" gives "Club Sur.2026". A file without entries, or one that does not exist, still
// renames the list.
TEST_F(IPTCCodesTab, importingNamesANewListAfterTheFileOnly)
{
    // Written in Latin-1, so decoding is covered along with naming. The last line has CSV quotes,
    // which are not interpreted: they stay in both the code and the text.
    const QString latin1 = m_dir.write(QStringLiteral("Club Sur.2026.csv"),
        QByteArray("7;Jos\xe9 P\xe9rez (CD Sur)\n8;Ana\n\"9\",\"Quoted\"\n"));
    const QString empty = m_dir.write(QStringLiteral("vacia.txt"), QByteArray("// nada\n"));
    const QString hidden = m_dir.write(QStringLiteral(".codigos"), QByteArray("5;Eva\n"));
    const QString hiddenCsv = m_dir.write(QStringLiteral(".codigos.csv"), QByteArray("5;Eva\n"));
    const QString bare = m_dir.write(QStringLiteral("codigos"), QByteArray("5;Eva\n"));
    const struct
    {
        QString listName;
        QString path;
        QString nameAfter;
        int entries;
    } cases[] = {
        { QStringLiteral("Lista nueva"), latin1, QStringLiteral("Club Sur.2026"), 3 },
        { QStringLiteral("lista nueva"), latin1, QStringLiteral("lista nueva"), 3 },
        { QStringLiteral("Lista nueva "), latin1, QStringLiteral("Lista nueva "), 3 },
        { QStringLiteral("Lista nueva"), empty, QStringLiteral("vacia"), 0 },
        { QStringLiteral("Lista nueva"), m_dir.filePath(QStringLiteral("falta.csv")),
            QStringLiteral("falta"), 0 },
        // A leading dot is part of the name, not an extension.
        { QStringLiteral("Lista nueva"), hidden, QStringLiteral(".codigos"), 1 },
        { QStringLiteral("Lista nueva"), hiddenCsv, QStringLiteral(".codigos"), 1 },
        { QStringLiteral("Lista nueva"), bare, QStringLiteral("codigos"), 1 },
    };
    // Each case appends one list and none is removed, so the number of the case is also the
    // position of its list in the file.
    int index = 0;
    for (const auto &c : cases) {
        const QUuid list = makeList(c.listName, {});
        CodeEdits::importFile(*m_library, list, c.path);
        const QJsonObject stored = storedLists().at(index).toObject();
        EXPECT_EQ(stored.value(QLatin1String("name")).toString(), c.nameAfter);
        EXPECT_EQ(storedEntries(index).size(), c.entries);
        ++index;
    }
    // List 0 belongs to the first case, the one with the Latin-1 file.
    EXPECT_EQ(storedEntries(0),
        QStringList({ QStringLiteral("7=José Pérez (CD Sur)"), QStringLiteral("8=Ana"),
            QStringLiteral("\"9\"=\"Quoted\"") }));
}

// ---- The tab ---------------------------------------------------------------------------------

TEST_F(IPTCCodesTab, anEmptyLibraryShowsTheEmptyStateAndItsButtonMakesTheFirstList)
{
    // The library has no lists at this point, so the tab opens with nothing selected and nothing
    // that could be deleted.
    const auto tab = showTab();
    EXPECT_TRUE(tab->isShowingEmptyState());
    EXPECT_FALSE(tab->deleteButton()->isEnabled());
    tab->firstListButton()->click();
    ASSERT_FALSE(tab->isShowingEmptyState());
    EXPECT_EQ(tab->rowNames(), QStringList { QStringLiteral("Lista nueva") });
    EXPECT_EQ(tab->rowCount(0), QStringLiteral("0"));
    EXPECT_TRUE(tab->rowSwitch(0)->isChecked());
    EXPECT_EQ(tab->rowSwitch(0)->toolTip(), QStringLiteral("Activa"));
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("Lista nueva"));
    EXPECT_TRUE(tab->deleteButton()->isEnabled());

    // Equal names are allowed, so the names cannot tell which list is selected; the id shows that
    // it is the new one.
    tab->addButton()->click();
    EXPECT_EQ(tab->rowNames(),
        QStringList({ QStringLiteral("Lista nueva"), QStringLiteral("Lista nueva") }));
    EXPECT_EQ(tab->selected(), m_library->codeLists().at(1).id);
}

TEST_F(IPTCCodesTab, deletingSelectsTheFirstListAndANewTabStartsThere)
{
    const QUuid a = makeList(QStringLiteral("A"), {});
    const QUuid b = makeList(QStringLiteral("B"), {});
    makeList(QStringLiteral("C"), {});
    {
        // This tab lives in its own block and is gone before the next one is built, so the second
        // starts from the library alone.
        const auto tab = showTab();
        EXPECT_EQ(tab->selected(), a);
        tab->setSelected(b);
        tab->deleteButton()->click();
        EXPECT_EQ(tab->selected(), a);
        EXPECT_EQ(tab->rowNames(), QStringList({ QStringLiteral("A"), QStringLiteral("C") }));
        // After B is deleted, index 1 is C. Leaving C selected makes the next check meaningful:
        // the new tab opens on A, so the selection is not carried over.
        tab->setSelected(m_library->codeLists().at(1).id);
    }
    const auto tab = showTab();
    EXPECT_EQ(tab->selected(), a);
    // The first click deletes A and selects C, so the second has a list to delete and leaves the
    // library empty.
    tab->deleteButton()->click();
    tab->deleteButton()->click();
    EXPECT_TRUE(storedLists().isEmpty());
    EXPECT_TRUE(tab->isShowingEmptyState());
    EXPECT_FALSE(tab->deleteButton()->isEnabled());
}

// Checks the file after typing without leaving the field, so nothing here depends on the focus
// moving away or on Enter.
TEST_F(IPTCCodesTab, typingInTheRowsStoresEachKeystroke)
{
    makeList(QStringLiteral("A"), {});
    const auto tab = showTab();
    tab->addEntryButton()->click();
    ASSERT_EQ(tab->entryRowCount(), 1);
    EXPECT_EQ(tab->rowCount(0), QStringLiteral("1"));
    QLineEdit *code = tab->codeField(0);
    // Both characters are filtered out of a code, and the field is set back to the filtered text,
    // so it still looks empty after two keystrokes.
    QTest::keyClicks(code, QStringLiteral("# "));
    EXPECT_EQ(code->text(), QString());
    // The same field object goes on being used after earlier edits: a stored keystroke must not
    // rebuild the row under the cursor.
    QTest::keyClicks(code, QStringLiteral("7"));
    EXPECT_EQ(code->text(), QStringLiteral("7"));
    EXPECT_EQ(storedEntries(0), QStringList { QStringLiteral("7=") });
    QTest::keyClicks(tab->textField(0), QStringLiteral("Ana (A)"));
    EXPECT_EQ(storedEntries(0), QStringList { QStringLiteral("7=Ana (A)") });
    // Cleared, the code stays an entry: counted, not in the table.
    code->selectAll();
    QTest::keyClick(code, Qt::Key_Backspace);
    EXPECT_EQ(storedEntries(0), QStringList { QStringLiteral("=Ana (A)") });
    EXPECT_EQ(tab->entryRowCount(), 1);
    EXPECT_EQ(tab->rowCount(0), QStringLiteral("1"));
    EXPECT_TRUE(m_library->codes().isEmpty());

    // The list's name, every keystroke, no trimming.
    QLineEdit *name = tab->nameField();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    // The column on the left follows the name at once, and an empty name is accepted and stored as
    // it is.
    EXPECT_EQ(tab->rowNames(), QStringList { QString() });
    EXPECT_EQ(storedLists().at(0).toObject().value(QLatin1String("name")).toString(), QString());
}

TEST_F(IPTCCodesTab, theSearchFieldAndTheFieldsOfAnEntryRowAreAtThirteenPoints)
{
    makeList(QStringLiteral("A"), { QStringLiteral("7=Ana (A)") });
    const auto tab = showTab();
    ASSERT_EQ(tab->entryRowCount(), 1);
    struct Case
    {
        const char *field;
        QLineEdit *edit;
        bool monospaced;
    };
    for (const Case &c :
        { Case { "search", tab->searchField(), false }, Case { "code", tab->codeField(0), true },
            Case { "text", tab->textField(0), false } }) {
        // A font sized in pixels would report -1 here, so this also requires the size to be set in
        // points.
        EXPECT_EQ(c.edit->font().pointSizeF(), 13.0) << c.field;
        if (c.monospaced) {
            // QFontInfo describes the font really in use, not the one asked for, so a fallback to
            // a proportional font fails the check.
            EXPECT_TRUE(QFontInfo(c.edit->font()).fixedPitch()) << c.field;
        }
    }
}

// Row numbers count the rows shown, while rowCount tells how many entries the list has, whatever
// the search.
TEST_F(IPTCCodesTab, theSearchFiltersTheRowsNotTheCountsAndSurvivesAChangeOfList)
{
    const QUuid a = makeList(QStringLiteral("A"),
        { QStringLiteral("L7=Luis Gil"), QStringLiteral("8=Eva"),
            QStringLiteral("9=Ana (L7 club)") });
    const QUuid b
        = makeList(QStringLiteral("B"), { QStringLiteral("l7=Otro"), QStringLiteral("1=x") });
    const auto tab = showTab();
    // Trimmed to "e", this matches just "Eva" among the three entries, so the one row left is that
    // of code 8.
    QTest::keyClicks(tab->searchField(), QStringLiteral(" E"));
    EXPECT_EQ(tab->entryRowCount(), 1);
    EXPECT_EQ(tab->codeField(0)->text(), QStringLiteral("8"));
    // Typed: a tab would move the focus.
    tab->setSearch(QStringLiteral(" l7\t"));
    EXPECT_EQ(tab->searchField()->text(), QStringLiteral(" l7\t"));
    EXPECT_EQ(tab->entryRowCount(), 2);
    EXPECT_EQ(tab->codeField(0)->text(), QStringLiteral("L7"));
    // Row 1 is the third entry of the list: it matches through its text, and "8=Eva" between them
    // is hidden.
    EXPECT_EQ(tab->textField(1)->text(), QStringLiteral("Ana (L7 club)"));
    EXPECT_EQ(tab->rowCount(0), QStringLiteral("3"));
    // "Añadir código" adds to the list, and the empty entry does not show.
    tab->addEntryButton()->click();
    EXPECT_EQ(entries(a).size(), 4);
    EXPECT_EQ(tab->rowCount(0), QStringLiteral("4"));
    // The count went from 3 to 4 but the rows stay at two, as an empty code and text cannot
    // contain "l7".
    EXPECT_EQ(tab->entryRowCount(), 2);

    // The search is applied to the new list straight away: of B's two entries, "l7=Otro" alone is
    // shown until the search is cleared.
    tab->setSelected(b);
    EXPECT_EQ(tab->searchField()->text(), QStringLiteral(" l7\t"));
    EXPECT_EQ(tab->entryRowCount(), 1);
    EXPECT_EQ(tab->textField(0)->text(), QStringLiteral("Otro"));
    tab->setSearch(QString());
    EXPECT_EQ(tab->entryRowCount(), 2);
}

TEST_F(IPTCCodesTab, deletingTheMiddleRowLeavesTheFirstAndTheThird)
{
    makeList(QStringLiteral("A"),
        { QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c") });
    const auto tab = showTab();
    // Row 1 holds code 2. Checking both the rows and the file shows that the row clicked and the
    // entry removed are the same.
    tab->entryDeleteButton(1)->click();
    ASSERT_EQ(tab->entryRowCount(), 2);
    EXPECT_EQ(tab->codeField(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(tab->codeField(1)->text(), QStringLiteral("3"));
    EXPECT_EQ(storedEntries(0), QStringList({ QStringLiteral("1=a"), QStringLiteral("3=c") }));
}

TEST_F(IPTCCodesTab, aRowKeepsWritingItsOwnEntryAfterTheOnesAboveChange)
{
    const QUuid list = makeList(QStringLiteral("A"),
        { QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c") });
    const auto tab = showTab();
    // Held across the deletion below, to find out whether the row is kept or replaced.
    QLineEdit *third = tab->textField(2);
    // The first entry goes from elsewhere: the row of the third one now stands second.
    CodeEdits::deleteEntry(*m_library, list, entries(list).first().id);
    ASSERT_EQ(tab->entryRowCount(), 2);
    // The widget is the same one, moved from row 2 to row 1. A row that remembered its position
    // would now write to the wrong entry, so it has to go by the entry's id.
    ASSERT_EQ(tab->textField(1), third);
    // Puts the cursor at the end with nothing selected, so the "x" is added to "c" instead of
    // replacing it.
    third->end(false);
    QTest::keyClicks(third, QStringLiteral("x"));
    EXPECT_EQ(entryTexts(list), QStringList({ QStringLiteral("2=b"), QStringLiteral("3=cx") }));

    // A list moved under its row's switch: the switch still acts on its own list.
    const QUuid other = makeList(QStringLiteral("B"), {});
    // The order changes from A, B to B, A through the library, without telling the tab. Row 0 must
    // then belong to B: the click turns B off and leaves A on.
    QList<IPTCCodeList> lists = m_library->codeLists();
    std::swap(lists[0], lists[1]);
    m_library->setCodeLists(lists);
    QCheckBox *otherSwitch = tab->rowSwitch(0);
    otherSwitch->click();
    EXPECT_FALSE(CodeEdits::list(*m_library, other)->enabled);
    EXPECT_TRUE(CodeEdits::list(*m_library, list)->enabled);
}

// A code is read as a whole, so "#7b" is not code 7 followed by a "b". The backslash form needs
// its closing backslash: "\7\" expands and "\7" stays. Codes that no active list has are left as
// typed.
TEST_F(IPTCCodesTab, theTestLineExpandsWithTheActiveCodesOfEveryList)
{
    const QUuid a = makeList(QStringLiteral("A"), { QStringLiteral("7=Ana (A)") });
    makeList(QStringLiteral("B"), { QStringLiteral("7=Bea (B)"), QStringLiteral("8=Eva") });
    const auto tab = showTab();
    const struct
    {
        QString test;
        QString result;
    } cases[] = {
        { QStringLiteral("Mate de #7 ante #8"), QStringLiteral("Mate de Ana (A) ante Eva") },
        { QStringLiteral("\\7\\ y \\7"), QStringLiteral("Ana (A) y \\7") },
        { QStringLiteral("#7b #9"), QStringLiteral("#7b #9") },
    };
    for (const auto &c : cases) {
        tab->testField()->clear();
        QTest::keyClicks(tab->testField(), c.test);
        EXPECT_EQ(tab->testResult(), c.result) << c.test.toStdString();
        EXPECT_EQ(tab->testLine()->text(), c.result);
    }
    tab->setTest(QStringLiteral("#7"));
    // Turning A off lets B answer for 7, and turning B off as well leaves the text unchanged. The
    // result is worked out again at each switch, with no typing in the test field.
    tab->rowSwitch(0)->click();
    EXPECT_EQ(tab->testResult(), QStringLiteral("Bea (B)"));
    tab->rowSwitch(1)->click();
    EXPECT_EQ(tab->testResult(), QStringLiteral("#7"));
    // Another list selected: the test text and its result stay.
    tab->rowSwitch(0)->click();
    tab->setSelected(m_library->codeLists().at(1).id);
    EXPECT_EQ(tab->testField()->text(), QStringLiteral("#7"));
    EXPECT_EQ(tab->testResult(), QStringLiteral("Ana (A)"));
    EXPECT_EQ(CodeEdits::list(*m_library, a)->enabled, true);
    // A long result is cut to one line of the frame's width.
    tab->setTest(QString(200, QLatin1Char('x')));
    // testResult keeps all 200 characters; just the text given to the label is shortened, to at
    // most 300 pixels in the label's own font.
    EXPECT_EQ(tab->testResult(), QString(200, QLatin1Char('x')));
    EXPECT_LE(tab->testLine()->fontMetrics().horizontalAdvance(tab->testLine()->text()), 300);
}

TEST_F(IPTCCodesTab, pasteTakesTheClipboardsTextAndImportTheChosenFile)
{
    const QUuid list = makeList(QStringLiteral("Lista nueva"), { QStringLiteral("7=Ana") });
    const QUuid seven = entries(list).first().id;
    const auto tab = showTab();
    QString clipboard;
    // The function is called at each click, so the test can change the variable between clicks and
    // leave the system clipboard alone.
    tab->setClipboardText([&clipboard] { return clipboard; });
    const ino_t node = inode();
    // The clipboard is still empty, so the click must not save.
    tab->pasteButton()->click();
    EXPECT_EQ(inode(), node);
    // Code 7 exists, so its text is replaced and its id kept. In the second line the first of the
    // two spaces is the separator and the other belongs to the text, which gives "8= Eva".
    clipboard = QStringLiteral("7\tOtro\n8  Eva");
    tab->pasteButton()->click();
    ASSERT_EQ(entries(list).size(), 2);
    EXPECT_EQ(entries(list).first().id, seven);
    EXPECT_EQ(
        entryTexts(list), QStringList({ QStringLiteral("7=Otro"), QStringLiteral("8= Eva") }));
    EXPECT_EQ(tab->rowNames(), QStringList { QStringLiteral("Lista nueva") });
    EXPECT_EQ(tab->entryRowCount(), 2);

    QString chosen;
    tab->setFileChooser([&chosen](QWidget *) { return chosen; });
    // An empty path is what the chooser returns when no file is picked; the import then stops
    // without a save or a new name.
    const ino_t before = inode();
    tab->importButton()->click();
    EXPECT_EQ(inode(), before);
    // The paste left the default name in place, so this import renames the list to "Sur". Its
    // entry joins 7 and 8, which makes a count of 3.
    chosen = m_dir.write(QStringLiteral("Sur.csv"), QByteArray("9;Jos\xe9 P\xe9rez (CD Sur)\n"));
    tab->importButton()->click();
    EXPECT_EQ(tab->rowNames(), QStringList { QStringLiteral("Sur") });
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("Sur"));
    EXPECT_EQ(storedEntries(0).last(), QStringLiteral("9=José Pérez (CD Sur)"));
    EXPECT_EQ(tab->rowCount(0), QStringLiteral("3"));
}

// The import dialog itself (no stand-in chooser): it opens on one filter, shown by its name, that
// takes a plain text, a CSV, a tab-separated and any other text file alike, in either letter case
// (the dialog tells names apart by case, as the file system does), and the file picked in it is
// imported.
TEST_F(IPTCCodesTab, theImportDialogOpensShowingTextCsvAndTabSeparatedFiles)
{
    const QUuid list = makeList(QStringLiteral("Lista nueva"), {});
    const auto tab = showTab();
    ASSERT_EQ(tab->editorID(), list);
    const QString picked = m_dir.write(QStringLiteral("Norte.csv"), QByteArray("5;Eva Ruiz\n"));

    // Looked at once the dialog shows, then answered with the CSV file.
    QString openingFilter;
    QString shownFilter;
    int filterCount = 0;
    QString acceptLabel;
    // Installed before the click because the click does not return until the dialog has been
    // answered. The variables it fills are locals of the test and outlive the dialog.
    EventWatch watch([&](QObject *object, QEvent *event) {
        auto *dialog = qobject_cast<QFileDialog *>(object);
        if (!dialog || event->type() != QEvent::Show)
            return;
        // The filter sees the show event before the dialog does. Queuing the work lets the dialog
        // finish opening and runs it from the event loop; with the dialog as context, the call is
        // dropped if the dialog goes away first.
        QMetaObject::invokeMethod(
            dialog,
            [&, dialog] {
                // value(0) gives an empty string if there are no filters, so the checks below fail
                // instead of the test crashing.
                openingFilter = dialog->nameFilters().value(0);
                // The name of the combo box inside Qt's own file dialog. A native dialog has no
                // such child, and the filter name and count would then stay empty and 0.
                if (const auto *kinds
                    = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
                    shownFilter = kinds->currentText();
                    filterCount = kinds->count();
                }
                acceptLabel = dialog->labelText(QFileDialog::Accept);
                dialog->selectFile(picked);
                // accept is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog *>(dialog)->accept();
            },
            Qt::QueuedConnection);
    });
    tab->importButton()->click();

    EXPECT_EQ(acceptLabel, QStringLiteral("Importar"));
    EXPECT_EQ(shownFilter, QStringLiteral("Archivos de texto"));
    EXPECT_EQ(filterCount, 1);
    // Takes the patterns out of the last pair of parentheses: "X (*.a *.b)" becomes "*.a" and
    // "*.b". A filter without parentheses is read as patterns from start to end.
    const qsizetype open = openingFilter.lastIndexOf(QLatin1Char('('));
    const QStringList patterns = (open < 0 ? openingFilter : openingFilter.mid(open + 1).chopped(1))
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Matched with letter case, as the dialog's file list matches on Linux.
    const auto shown = [&patterns](const QString &name) {
        // One matching pattern is enough. The expression made from a wildcard covers the whole
        // name, so "*.txt" does not accept "a.txt.jpg".
        return std::any_of(patterns.cbegin(), patterns.cend(), [&name](const QString &pattern) {
            return QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive)
                .match(name)
                .hasMatch();
        });
    };
    const struct
    {
        const char *name;
        bool shown;
    } files[] = {
        { "equipo.txt", true },
        { "Norte.csv", true },
        { "cadetes.tsv", true },
        { "EQUIPO.TXT", true },
        { "NORTE.CSV", true },
        { "socios.md", true },
        { "lista.html", true },
        { "foto.jpg", false },
        { "FOTO.JPG", false },
    };
    for (const auto &file : files) {
        // The filter is cut to 200 characters in the message, as a list of many patterns would
        // bury the file name.
        EXPECT_EQ(shown(QString::fromLatin1(file.name)), file.shown)
            << file.name << " under " << openingFilter.left(200).toStdString();
    }
    // The picked file is a real import: its entry is in the list, and the default name has given
    // way to "Norte".
    EXPECT_EQ(entryTexts(list), QStringList { QStringLiteral("5=Eva Ruiz") });
    EXPECT_EQ(tab->rowNames(), QStringList { QStringLiteral("Norte") });
}

TEST_F(IPTCCodesTab, theAddPersonsSwitchIsStoredAtOnce)
{
    const auto tab = showTab();
    ASSERT_TRUE(m_library->addPersons());
    EXPECT_TRUE(tab->addPersonsSwitch()->isChecked());
    tab->addPersonsSwitch()->click();
    EXPECT_FALSE(m_library->addPersons());
    // The fallback is the opposite of what is expected, so a missing key or file fails the check.
    // The same holds for the false passed below.
    EXPECT_FALSE(stored().value(QLatin1String("addPersons")).toBool(true));
    tab->addPersonsSwitch()->click();
    EXPECT_TRUE(stored().value(QLatin1String("addPersons")).toBool(false));
}

// The name is far longer than the column is wide; the second list has a short one for comparison.
TEST_F(IPTCCodesTab, aLongListNameIsShortenedAndItsRowKeepsItsCount)
{
    const QString longName = QStringLiteral(
        "Club Deportivo Universitario de Santiago de Compostela, equipo juvenil femenino");
    makeList(
        longName, { QStringLiteral("7=Ana"), QStringLiteral("8=Eva"), QStringLiteral("9=Luz") });
    makeList(QStringLiteral("B"), { QStringLiteral("1=Iria") });
    const auto tab = showTab();
    QListWidget *column = tab->listColumn();
    struct Case
    {
        int row;
        QString count;
    };
    for (const Case &c : { Case { 0, QStringLiteral("3") }, Case { 1, QStringLiteral("1") } }) {
        QWidget *row = column->itemWidget(column->item(c.row));
        auto *count = row->findChild<QLabel *>(QStringLiteral("count"));
        // Waits until the row's label is really visible, since its position and size mean nothing
        // before that.
        ASSERT_TRUE(QTest::qWaitFor([count] { return count->isVisible(); }));
        EXPECT_EQ(count->text(), c.count);
        // Wholly inside the column, at its full width.
        const QRect drawn(count->mapTo(column->viewport(), QPoint(0, 0)), count->size());
        EXPECT_TRUE(column->viewport()->rect().contains(drawn)) << "row " << c.row;
        EXPECT_GE(count->width(), count->sizeHint().width()) << "row " << c.row;
    }
    // The row still reports the full name; shortening affects the drawing alone.
    EXPECT_EQ(tab->rowNames(), QStringList({ longName, QStringLiteral("B") }));
    // Each problem found in the column is one line of text, and all of them are printed if the
    // check fails.
    const QStringList problems = textFitProblems(*column);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
