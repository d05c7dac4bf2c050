// The templates tab of the IPTC window: its operations on the library (add, duplicate, delete,
// the card import's template, field writes by id) with iptc.json read back after each one, and
// the tab itself offscreen: selection, the column's marks and buttons, the name field's
// rewrite per keystroke, stale edits, and applying a template to a real photo (read by exiftool).

#include "iptc/IPTCState.h"
#include "iptc/ui/IPTCTemplatesTab.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "iptc/IPTCJson.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTab.h"
#include "iptc/IPTCTemplateEdits.h"
#include "iptc/ui/IPTCFieldRow.h"
#include "iptc/ui/IPTCCodesTab.h"
#include "iptc/ui/IPTCListRow.h"
#include "iptc/ui/IPTCSheet.h"
#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "support/InkBounds.h"
#include "support/TempDir.h"
#include "support/TextFit.h"
#include "support/Tools.h"
#include "views/common/Accent.h"
#include "views/common/SegmentedPicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace Edits = IPTCTemplateEdits;

// A library of the test's own data folder, emptied of templates. The fixture carries the group's
// name; the widget is ::IPTCTemplatesTab here.
class IPTCTemplatesTab : public ::testing::Test
{
protected:
    // The file goes first, so the library starts without what an earlier test stored. The library
    // is made here and not as a plain member because it has to come after that removal, and
    // setTemplates then clears any templates it starts with.
    void SetUp() override
    {
        QFile::remove(IPTCLibrary::fileURL());
        m_library = std::make_unique<IPTCLibrary>();
        m_library->setTemplates({});
    }

    // Reads the file afresh at each call, so the checks see what was written and not what the
    // library holds in memory. A file that is missing or does not parse gives an empty object.
    static QJsonObject stored()
    {
        QFile file(IPTCLibrary::fileURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The names as stored, in file order, to be set against names(), which gives those in memory.
    static QStringList storedNames()
    {
        QStringList names;
        const QJsonArray templates = stored().value(QLatin1String("templates")).toArray();
        for (const QJsonValue &item : templates)
            names.append(item.toObject().value(QLatin1String("name")).toString());
        return names;
    }

    // Gives an empty text when no import template is stored. The tests that expect none look for
    // the key itself with contains.
    static QString storedIngest()
    {
        return stored().value(QLatin1String("ingestTemplate")).toString();
    }

    // The file's inode: an atomic rewrite renames a new file into place.
    static ino_t inode()
    {
        // The struct keyword is needed because stat is also the name of the function called below.
        // The braces zero the fields.
        struct stat info
        {
        };
        // The path is encoded as the file system expects it. A failed call gives 0, which stands
        // for no file.
        return ::stat(QFile::encodeName(IPTCLibrary::fileURL()).constData(), &info) == 0
            ? info.st_ino
            : 0;
    }

    QStringList names() const
    {
        QStringList result;
        for (const IPTCTemplate &item : m_library->templates())
            result.append(item.name);
        return result;
    }

    // The index must be in range. It follows the current order, so a test takes the id before it
    // adds or deletes templates and keeps using that id.
    QUuid idAt(int index) const { return m_library->templates().at(index).id; }

    // The tab, shown as the window shows it.
    std::unique_ptr<::IPTCTemplatesTab> showTab()
    {
        // The tab works on the fixture's own state and library, so a test can change either behind
        // its back. The callback counts the times the tab asks for its window to be closed.
        auto tab
            = std::make_unique<::IPTCTemplatesTab>(m_state, *m_library, [this] { ++m_dismissed; });
        tab->resize(1120, 700);
        tab->show();
        return tab;
    }

    // A folder of copies of a sample photo, opened in the state.
    void open(int count)
    {
        // File names count from 1 and positions from 0: open(3) makes IMG_1.jpg to IMG_3.jpg, at
        // positions 0 to 2.
        for (int i = 0; i < count; ++i)
            m_dir.copy(fixturePath(QStringLiteral("exiftool/Canon.jpg")),
                QStringLiteral("IMG_%1.jpg").arg(i + 1));
        bool loaded = false;
        QObject::connect(&m_state, &AppState::folderLoaded, &m_state, [&loaded] { loaded = true; });
        m_state.goToFolder(m_dir.path(), false, false);
        // qWaitFor runs the event loop while it waits, which lets the load finish and its signal
        // arrive. It gives up after 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&loaded] { return loaded; }, 30000));
        ASSERT_EQ(m_state.visible().size(), count);
    }

    // The positions are those of the visible photos, so a folder has to be open first. The call
    // replaces the earlier selection.
    void select(const QList<int> &indices)
    {
        QSet<QUuid> ids;
        for (const int i : indices)
            ids.insert(m_state.visible().at(i)->id());
        m_state.setSelection(ids);
    }

    // An empty text stands for no toast.
    QString toast() const { return m_state.toast() ? m_state.toast()->message : QString(); }

    // Members are destroyed in reverse order, so the folder outlives the state that has it open.
    TempDir m_dir;
    AppState m_state;
    int m_dismissed = 0;

    // Templates named so, in order.
    void make(const QStringList &names)
    {
        // Each new template first gets the default name and is then renamed by the id that
        // addTemplate returns, so a repeated name in the list cannot hit the wrong one.
        for (const QString &name : names)
            Edits::setName(*m_library, Edits::addTemplate(*m_library), name);
    }

    std::unique_ptr<IPTCLibrary> m_library;
};

// An id as the library file writes it.
QString text(const QUuid &id)
{
    return IPTCJson::uuidText(id);
}

TEST_F(IPTCTemplatesTab, aNewTemplateIsAppendedEmptyInAddModeAndStored)
{
    // A template with the default name is already there, which shows that a new one takes the same
    // name with no number added.
    make({ QStringLiteral("Plantilla nueva") });
    const QUuid id = Edits::addTemplate(*m_library);
    ASSERT_EQ(m_library->templates().size(), 2);
    const IPTCTemplate &made = m_library->templates().last();
    EXPECT_EQ(made.id, id);
    EXPECT_EQ(made.name, QStringLiteral("Plantilla nueva"));
    EXPECT_TRUE(made.data.text.isEmpty());
    EXPECT_TRUE(made.data.lists.isEmpty());
    EXPECT_EQ(made.listMode, IPTCListMode::add);
    // Adding a template must not make it the one used at card import.
    EXPECT_FALSE(m_library->ingestTemplate().has_value());
    EXPECT_EQ(storedNames(),
        QStringList({ QStringLiteral("Plantilla nueva"), QStringLiteral("Plantilla nueva") }));
    const QJsonObject last = stored().value(QLatin1String("templates")).toArray().last().toObject();
    EXPECT_EQ(last.value(QLatin1String("id")).toString(), text(id));
    EXPECT_EQ(last.value(QLatin1String("listMode")).toString(), QStringLiteral("add"));
}

TEST_F(IPTCTemplatesTab, aDuplicateIsAppendedAtTheEndAndIsNeverTheImportTemplate)
{
    make({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    const QUuid a = idAt(0);
    // The source gets a text, a list, the mode that is not the default and the import mark. The
    // copy has to take the first three and leave the mark with the source.
    Edits::setText(*m_library, a, IPTCKey::city, QStringLiteral("Lugo"));
    Edits::setList(*m_library, a, IPTCKey::keywords, { QStringLiteral("mar") });
    Edits::setListMode(*m_library, a, IPTCListMode::replace);
    Edits::setIngest(*m_library, a, true);

    const std::optional<QUuid> copy = Edits::duplicateTemplate(*m_library, a);
    ASSERT_TRUE(copy.has_value());
    EXPECT_NE(*copy, a);
    EXPECT_EQ(names(),
        QStringList({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
            QStringLiteral("A (copia)") }));
    const IPTCTemplate made = *m_library->templateWithID(*copy);
    const IPTCTemplate source = *m_library->templateWithID(a);
    // The data is compared whole, so a kind of field left out of the copy would show here.
    EXPECT_EQ(made.data, source.data);
    EXPECT_EQ(made.listMode, IPTCListMode::replace);
    EXPECT_EQ(m_library->ingestTemplate(), a);
    EXPECT_EQ(storedIngest(), text(a));

    // The copy of a copy gets the suffix a second time. The new name is built from the source's
    // name, with no search for a free one.
    const std::optional<QUuid> again = Edits::duplicateTemplate(*m_library, copy);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(names().last(), QStringLiteral("A (copia) (copia)"));
    EXPECT_EQ(storedNames().last(), QStringLiteral("A (copia) (copia)"));

    // No selection, or a template gone: nothing.
    const QByteArray before = QJsonDocument(stored()).toJson();
    EXPECT_FALSE(Edits::duplicateTemplate(*m_library, std::nullopt).has_value());
    EXPECT_FALSE(Edits::duplicateTemplate(*m_library, QUuid::createUuid()).has_value());
    // A, B, C and the two copies: the two calls above added nothing.
    EXPECT_EQ(m_library->templates().size(), 5);
    EXPECT_EQ(QJsonDocument(stored()).toJson(), before);
}

TEST_F(IPTCTemplatesTab, deletingSelectsTheFirstTemplateLeftNotANeighbour)
{
    make({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    const QUuid a = idAt(0);
    const QUuid c = idAt(2);
    // The returned id is the one to select next. Deleting B gives A, and deleting C gives A again.
    // Deleting A, the last one left, gives nullopt.
    EXPECT_EQ(Edits::deleteTemplate(*m_library, idAt(1)), a);
    EXPECT_EQ(storedNames(), QStringList({ QStringLiteral("A"), QStringLiteral("C") }));
    EXPECT_EQ(Edits::deleteTemplate(*m_library, c), a);
    EXPECT_EQ(Edits::deleteTemplate(*m_library, a), std::nullopt);
    EXPECT_TRUE(m_library->templates().isEmpty());
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_EQ(Edits::deleteTemplate(*m_library, std::nullopt), std::nullopt);
}

TEST_F(IPTCTemplatesTab, deletingTheImportTemplateLeavesNone)
{
    make({ QStringLiteral("A"), QStringLiteral("B") });
    const QUuid b = idAt(1);
    Edits::setIngest(*m_library, b, true);
    EXPECT_EQ(storedIngest(), text(b));
    Edits::deleteTemplate(*m_library, b);
    EXPECT_FALSE(m_library->ingestTemplate().has_value());
    // The key is left out of the file, not written as an empty text.
    EXPECT_FALSE(stored().contains(QLatin1String("ingestTemplate")));
    // templateWithID takes an optional id, and an empty one finds no template, so a caller can
    // pass the import template without testing it first.
    EXPECT_FALSE(m_library->templateWithID(m_library->ingestTemplate()).has_value());
}

TEST_F(IPTCTemplatesTab, theImportSwitchMovesAndClearsTheMark)
{
    make({ QStringLiteral("A"), QStringLiteral("B") });
    const QUuid a = idAt(0);
    const QUuid b = idAt(1);
    Edits::setIngest(*m_library, a, true);
    // There is one import template at most, so switching B on takes the mark from A without
    // switching A off first.
    Edits::setIngest(*m_library, b, true);
    EXPECT_EQ(m_library->ingestTemplate(), b);
    EXPECT_EQ(storedIngest(), text(b));
    // Switching off a template that is not the import template leaves the import template.
    Edits::setIngest(*m_library, a, false);
    EXPECT_EQ(m_library->ingestTemplate(), b);
    Edits::setIngest(*m_library, b, false);
    EXPECT_FALSE(m_library->ingestTemplate().has_value());
    EXPECT_FALSE(stored().contains(QLatin1String("ingestTemplate")));
    // An id with no template cannot become the import template.
    Edits::setIngest(*m_library, QUuid::createUuid(), true);
    EXPECT_FALSE(m_library->ingestTemplate().has_value());
}

TEST_F(IPTCTemplatesTab, selectionStartsAtTheFirstTemplateOnlyWhenNoneIsSet)
{
    // With an empty library and nothing selected there is nothing to choose. An id that is already
    // selected is returned as it is.
    EXPECT_EQ(Edits::selectFirstIfNone(*m_library, std::nullopt), std::nullopt);
    make({ QStringLiteral("A"), QStringLiteral("B") });
    EXPECT_EQ(Edits::selectFirstIfNone(*m_library, std::nullopt), idAt(0));
    EXPECT_EQ(Edits::selectFirstIfNone(*m_library, idAt(1)), idAt(1));
}

TEST_F(IPTCTemplatesTab, namesAreStoredUntrimmedEmptyAndRepeated)
{
    make({ QStringLiteral("A"), QStringLiteral("B") });
    const struct
    {
        QString typed;
    } cases[] = { { QStringLiteral("  Liga  ") }, { QString() }, { QStringLiteral("A") } };
    // A name is free text: spaces around it, an empty name and one that another template has are
    // each stored as typed. Templates are told apart by id.
    for (const auto &c : cases) {
        Edits::setName(*m_library, idAt(1), c.typed);
        EXPECT_EQ(Edits::name(*m_library, idAt(1)), c.typed);
        EXPECT_EQ(storedNames().at(1), c.typed);
    }
}

TEST_F(IPTCTemplatesTab, fieldWritesGoThroughTheRecordsRules)
{
    make({ QStringLiteral("A") });
    const QUuid a = idAt(0);
    Edits::setText(*m_library, a, IPTCKey::headline, QStringLiteral("G"));
    EXPECT_EQ(stored()
                  .value(QLatin1String("templates"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QLatin1String("data"))
                  .toObject()
                  .value(QLatin1String("text"))
                  .toObject()
                  .value(QLatin1String("headline"))
                  .toString(),
        QStringLiteral("G"));
    // A blank text removes the field from the record. An empty field in a template means it is
    // left alone when applied, so spaces must not count as a value.
    Edits::setText(*m_library, a, IPTCKey::headline, QStringLiteral("   "));
    EXPECT_EQ(Edits::text(*m_library, a, IPTCKey::headline), QString());
    EXPECT_FALSE(m_library->templates().first().data.text.contains(QStringLiteral("headline")));
    // Items are trimmed and compared without regard to case, so " Sol " and "sol" leave one item
    // with the spelling of the first.
    Edits::setList(
        *m_library, a, IPTCKey::keywords, { QStringLiteral(" Sol "), QStringLiteral("sol") });
    EXPECT_EQ(Edits::list(*m_library, a, IPTCKey::keywords), QStringList { QStringLiteral("Sol") });
    Edits::setListMode(*m_library, a, IPTCListMode::replace);
    EXPECT_EQ(stored()
                  .value(QLatin1String("templates"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QLatin1String("listMode"))
                  .toString(),
        QStringLiteral("replace"));
}

TEST_F(IPTCTemplatesTab, aStaleIdReadsEmptyAndNeverWritesElsewhere)
{
    make({ QStringLiteral("A"), QStringLiteral("B") });
    const QUuid b = idAt(1);
    // A template added before B (at the front) moves B down: writes by id still reach B.
    QList<IPTCTemplate> templates = m_library->templates();
    templates.prepend({ QUuid::createUuid(), QStringLiteral("Z"), {}, IPTCListMode::add });
    m_library->setTemplates(templates);
    Edits::setName(*m_library, b, QStringLiteral("B2"));
    EXPECT_EQ(
        names(), QStringList({ QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("B2") }));

    Edits::deleteTemplate(*m_library, b);
    // Both the content and the inode are kept. An equal inode shows that the file was not written
    // again, even with the same content.
    const QByteArray before = QJsonDocument(stored()).toJson();
    const ino_t node = inode();
    Edits::setName(*m_library, b, QStringLiteral("x"));
    Edits::setText(*m_library, b, IPTCKey::city, QStringLiteral("x"));
    Edits::setList(*m_library, b, IPTCKey::keywords, { QStringLiteral("x") });
    Edits::setListMode(*m_library, b, IPTCListMode::replace);
    Edits::setIngest(*m_library, b, true);
    EXPECT_EQ(names(), QStringList({ QStringLiteral("Z"), QStringLiteral("A") }));
    EXPECT_EQ(QJsonDocument(stored()).toJson(), before);
    EXPECT_EQ(inode(), node);
    // Reads with a stale id give empty values instead of failing, so a form still open on a
    // deleted template can ask for its fields.
    EXPECT_EQ(Edits::name(*m_library, b), QString());
    EXPECT_EQ(Edits::text(*m_library, b, IPTCKey::city), QString());
    EXPECT_TRUE(Edits::list(*m_library, b, IPTCKey::keywords).isEmpty());
}

// ---- The tab ---------------------------------------------------------------------------------

TEST_F(IPTCTemplatesTab, anEmptyLibraryShowsTheEmptyStateAndPlusOpensANewTemplate)
{
    const auto tab = showTab();
    EXPECT_TRUE(tab->isShowingEmptyState());
    EXPECT_FALSE(tab->selected().has_value());
    // Duplicate and delete need a selected template, while add has to work in an empty library.
    EXPECT_FALSE(tab->duplicateButton()->isEnabled());
    EXPECT_FALSE(tab->deleteButton()->isEnabled());
    EXPECT_TRUE(tab->addButton()->isEnabled());
    EXPECT_EQ(tab->addButton()->toolTip(), QStringLiteral("Plantilla nueva"));

    tab->addButton()->click();
    ASSERT_FALSE(tab->isShowingEmptyState());
    EXPECT_EQ(tab->selected(), idAt(0));
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("Plantilla nueva"));
    EXPECT_EQ(tab->rowNames(), QStringList { QStringLiteral("Plantilla nueva") });
    EXPECT_EQ(storedNames(), QStringList { QStringLiteral("Plantilla nueva") });
    EXPECT_TRUE(tab->duplicateButton()->isEnabled());
    // All 29 fields empty, the list mode "Añadir a las que tenga", the note.
    int rows = 0;
    // Each key has one row, of the kind its type calls for. The lookup of the other kind is not
    // tried, and the count checks that the list still has 29 keys.
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (IPTCKeys::isList(key)) {
            ASSERT_NE(tab->listRow(key), nullptr);
            EXPECT_TRUE(tab->listRow(key)->items().isEmpty());
        } else {
            ASSERT_NE(tab->fieldRow(key), nullptr);
            EXPECT_TRUE(tab->fieldRow(key)->text().isEmpty());
        }
        ++rows;
    }
    EXPECT_EQ(rows, 29);
    EXPECT_FALSE(tab->listModePicker()->isHidden());
    // The picker holds its values as doubles, so the mode is cast by way of int to be compared.
    EXPECT_EQ(tab->listModePicker()->selected(), double(int(IPTCListMode::add)));
    EXPECT_EQ(tab->closingNote()->text(),
        QStringLiteral("Solo se aplican los campos rellenos: los vacíos no tocan lo que ya "
                       "tenga cada imagen."));

    // A second "Plantilla nueva" goes to the end and is selected.
    tab->addButton()->click();
    EXPECT_EQ(tab->rowNames(),
        QStringList({ QStringLiteral("Plantilla nueva"), QStringLiteral("Plantilla nueva") }));
    EXPECT_EQ(tab->selected(), idAt(1));
    // Exactly one row is selected, so the new row took the selection over from the first instead
    // of joining it.
    EXPECT_EQ(tab->templateList()->selectedItems().size(), 1);
    EXPECT_EQ(tab->templateList()->row(tab->templateList()->selectedItems().first()), 1);
}

TEST_F(IPTCTemplatesTab, aNewTabSelectsTheFirstTemplateWhateverWasSelectedBefore)
{
    make({ QStringLiteral("A"), QStringLiteral("B") });
    {
        // The inner block destroys the first tab before the second is made. The selection lives in
        // the tab and not in the library, so the second starts again at A.
        const auto tab = showTab();
        tab->setSelected(idAt(1));
        EXPECT_EQ(tab->nameField()->text(), QStringLiteral("B"));
    }
    const auto tab = showTab();
    EXPECT_EQ(tab->selected(), idAt(0));
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("A"));
    // A cleared selection shows the empty state although templates exist.
    tab->templateList()->clearSelection();
    EXPECT_FALSE(tab->selected().has_value());
    EXPECT_TRUE(tab->isShowingEmptyState());
}

TEST_F(IPTCTemplatesTab, eachKeystrokeInTheNameRewritesTheFileAtomically)
{
    make({ QStringLiteral("A") });
    const auto tab = showTab();
    QLineEdit *name = tab->nameField();
    name->selectAll();
    // Emptying the name is stored at once as well. The field passes through empty whenever a user
    // replaces the whole name.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(storedNames(), QStringList { QString() });
    EXPECT_EQ(tab->rowNames(), QStringList { QString() });
    const QString typed = QStringLiteral(" Liga B ");
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // Taken before each key. The old file still exists while its replacement is written, so an
        // atomic rewrite ends with a different inode.
        const ino_t before = inode();
        QTest::keyClick(name, typed.at(i).toLatin1());
        // The text typed so far. After the sixth key it is " Liga " with its last space, and the
        // file, the row and the field must each hold exactly that. Trimming at this point would
        // join the words, giving "LigaB".
        const QString prefix = typed.left(i + 1);
        EXPECT_NE(inode(), before) << i;
        EXPECT_EQ(storedNames(), QStringList { prefix });
        EXPECT_EQ(tab->rowNames(), QStringList { prefix });
        EXPECT_EQ(name->text(), prefix);
        EXPECT_EQ(name->cursorPosition(), i + 1);
    }
}

// The name field shows a template's name whole, at the tab's default width and at its least.
TEST_F(IPTCTemplatesTab, theNameFieldShowsEachNameWhole)
{
    const QStringList names { QStringLiteral("Mis datos de autor"),
        QStringLiteral("Boda de Lucía y Tomás") };
    make(names);
    const auto tab = showTab();
    for (const int width : { 1120, tab->minimumSizeHint().width() }) {
        tab->resize(width, 700);
        for (int i = 0; i < names.size(); ++i) {
            tab->setSelected(idAt(i));
            // Lets the layout take in the new width and the new name before the room in the field
            // is measured.
            QApplication::processEvents();
            const QLineEdit *name = tab->nameField();
            ASSERT_EQ(name->text(), names.at(i));
            // The text's width in the field's own font must not exceed the room the field has for
            // it.
            EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), lineEditRoom(*name))
                << width << " " << names.at(i).toStdString();
        }
    }
}

TEST_F(IPTCTemplatesTab, theColumnButtonsDuplicateAndDeleteTheSelection)
{
    make({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    const QUuid a = idAt(0);
    const auto tab = showTab();
    tab->setSelected(idAt(1));
    tab->duplicateButton()->click();
    // The copy goes to the end, fourth after A, B and C, and not next to B, which is why the
    // selected id below is the one at 3.
    EXPECT_EQ(tab->rowNames().last(), QStringLiteral("B (copia)"));
    EXPECT_EQ(tab->selected(), idAt(3));
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("B (copia)"));

    tab->setSelected(idAt(1));
    tab->deleteButton()->click();
    // The selection goes to the first template left, not to C, which moved into the deleted row's
    // place.
    EXPECT_EQ(tab->selected(), a);
    EXPECT_EQ(tab->rowNames(),
        QStringList({ QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B (copia)") }));
    EXPECT_EQ(storedNames(), tab->rowNames());
    // Each delete selects the first template left, so three clicks in a row remove A, C and the
    // copy with no selection made in between.
    for (int i = 0; i < 3; ++i)
        tab->deleteButton()->click();
    EXPECT_TRUE(tab->rowNames().isEmpty());
    EXPECT_TRUE(tab->isShowingEmptyState());
    EXPECT_FALSE(tab->deleteButton()->isEnabled());
    EXPECT_FALSE(tab->duplicateButton()->isEnabled());
}

TEST_F(IPTCTemplatesTab, theImportSwitchMovesTheCardMark)
{
    make({ QStringLiteral("A"), QStringLiteral("B") });
    Edits::setIngest(*m_library, idAt(0), true);
    const auto tab = showTab();
    EXPECT_EQ(tab->markedRow(), 0);
    EXPECT_TRUE(tab->ingestSwitch()->isChecked());
    EXPECT_EQ(tab->ingestSwitch()->text(), QStringLiteral("Aplicar al importar tarjetas"));
    // The switch shows whether the selected template is the import template. Selecting B therefore
    // unchecks it while the mark stays on A's row.
    tab->setSelected(idAt(1));
    EXPECT_FALSE(tab->ingestSwitch()->isChecked());
    tab->ingestSwitch()->click();
    EXPECT_EQ(tab->markedRow(), 1);
    EXPECT_EQ(storedIngest(), text(idAt(1)));
    tab->ingestSwitch()->click();
    // A value of -1 means that no row carries the mark.
    EXPECT_EQ(tab->markedRow(), -1);
    EXPECT_FALSE(stored().contains(QLatin1String("ingestTemplate")));
    // The card import's own window changing it: the tab follows.
    m_library->setIngestTemplate(idAt(0));
    EXPECT_EQ(tab->markedRow(), 0);
}

TEST_F(IPTCTemplatesTab, eachRowsDocumentSymbolShowsOverItsBackground)
{
    make({ QStringLiteral("A"), QStringLiteral("B") });
    const auto tab = showTab();
    // The application's selection is drawn in the accent, the symbol's own colour.
    QPalette palette = tab->palette();
    palette.setColor(QPalette::Highlight, accentColor());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    tab->setPalette(palette);
    tab->setSelected(idAt(1));

    QListWidget *list = tab->templateList();
    struct Case
    {
        int row;
        bool selected;
    };
    // One row is drawn with the plain background and one with the accent behind it, where a symbol
    // in the accent colour would vanish.
    for (const Case &c : { Case { 0, false }, Case { 1, true } }) {
        auto *symbol
            = list->itemWidget(list->item(c.row))->findChild<QLabel *>(QStringLiteral("symbol"));
        ASSERT_NE(symbol, nullptr);
        // The row's widget gets its place and size once the list has been laid out. Before that
        // there would be no area to grab.
        ASSERT_TRUE(
            QTest::qWaitFor([symbol] { return symbol->isVisible() && symbol->width() > 0; }));
        EXPECT_EQ(list->item(c.row)->isSelected(), c.selected);
        // The symbol's place is turned into viewport coordinates because the grab below is made
        // from the viewport.
        const QRect area(symbol->mapTo(list->viewport(), QPoint(0, 0)), symbol->size());
        // Grabbing the viewport and not the label brings in the row's background. A symbol of the
        // same colour as that background would leave no ink to find.
        const QImage drawn = list->viewport()->grab(area).toImage();
        EXPECT_FALSE(inkBounds(drawn).isEmpty()) << "row " << c.row;
    }
}

TEST_F(IPTCTemplatesTab, fieldsWriteStraightIntoTheTemplate)
{
    make({ QStringLiteral("A") });
    const QUuid a = idAt(0);
    const auto tab = showTab();
    QTest::keyClicks(tab->fieldRow(IPTCKey::headline)->lineEdit(), QStringLiteral("G"));
    EXPECT_EQ(Edits::text(*m_library, a, IPTCKey::headline), QStringLiteral("G"));
    const QJsonObject texts = stored()
                                  .value(QLatin1String("templates"))
                                  .toArray()
                                  .first()
                                  .toObject()
                                  .value(QLatin1String("data"))
                                  .toObject()
                                  .value(QLatin1String("text"))
                                  .toObject();
    EXPECT_EQ(texts.value(QLatin1String("headline")).toString(), QStringLiteral("G"));

    // Each space reaches the template as a blank value, which is stored as no value, and the row
    // then shows what was stored. The field is therefore empty again and "city" is not in the
    // record.
    QTest::keyClicks(tab->fieldRow(IPTCKey::city)->lineEdit(), QStringLiteral("  "));
    EXPECT_TRUE(tab->fieldRow(IPTCKey::city)->lineEdit()->text().isEmpty());
    EXPECT_FALSE(m_library->templates().first().data.text.contains(QStringLiteral("city")));

    QLineEdit *entry = tab->listRow(IPTCKey::keywords)->entry();
    // Return turns the typed text into an item. The second "sol" repeats the first without regard
    // to case, so the list and the chips both stay at one.
    QTest::keyClicks(entry, QStringLiteral(" Sol "));
    QTest::keyClick(entry, Qt::Key_Return);
    QTest::keyClicks(entry, QStringLiteral("sol"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(Edits::list(*m_library, a, IPTCKey::keywords), QStringList { QStringLiteral("Sol") });
    EXPECT_EQ(tab->listRow(IPTCKey::keywords)->chipTexts(), QStringList { QStringLiteral("Sol") });

    // The second segment stands for replace, which the stored value confirms.
    tab->listModePicker()->segment(1)->click();
    EXPECT_EQ(stored()
                  .value(QLatin1String("templates"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QLatin1String("listMode"))
                  .toString(),
        QStringLiteral("replace"));
}

TEST_F(IPTCTemplatesTab, anEditAfterTheListChangedStaysInItsTemplate)
{
    make({ QStringLiteral("A"), QStringLiteral("B") });
    const QUuid b = idAt(1);
    const auto tab = showTab();
    tab->setSelected(b);
    QLineEdit *name = tab->nameField();
    // A template lands in front of B from elsewhere: B's position now holds A.
    QList<IPTCTemplate> templates = m_library->templates();
    templates.prepend({ QUuid::createUuid(), QStringLiteral("Z"), {}, IPTCListMode::add });
    m_library->setTemplates(templates);
    // The same widget must still be there. Rebuilding the form when the library changes would take
    // the field away from someone typing in it.
    ASSERT_EQ(tab->nameField(), name);
    // Moves the cursor to the end without selecting, so the key adds to "B" and does not replace
    // it.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("2"));
    QTest::keyClicks(tab->fieldRow(IPTCKey::city)->lineEdit(), QStringLiteral("Lugo"));
    EXPECT_EQ(
        names(), QStringList({ QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("B2") }));
    EXPECT_EQ(Edits::text(*m_library, b, IPTCKey::city), QStringLiteral("Lugo"));
    // Position 1 was B's when the tab selected it and is A's now. A write by position would have
    // put the city here.
    EXPECT_TRUE(m_library->templates().at(1).data.isEmpty());
    // The edited template deleted elsewhere: the tab shows the empty state.
    Edits::deleteTemplate(*m_library, b);
    EXPECT_TRUE(tab->isShowingEmptyState());
    // In the empty state there is no name field, so code that uses it has to allow for null.
    EXPECT_EQ(tab->nameField(), nullptr);
}

TEST_F(IPTCTemplatesTab, theApplyButtonFollowsTheSelectionAndAnyOtherOperation)
{
    make({ QStringLiteral("A") });
    {
        const auto tab = showTab();
        EXPECT_EQ(tab->applyButton()->text(), QStringLiteral("Aplicar a 0 imágenes"));
        EXPECT_FALSE(tab->applyButton()->isEnabled());
        // Called directly, because a disabled button ignores clicks. With no photos the call gives
        // the hint as a toast and leaves the window open.
        tab->applyToSelection(idAt(0));
        EXPECT_EQ(toast(), QStringLiteral("Selecciona antes las imágenes"));
        EXPECT_EQ(m_dismissed, 0);
    }
    open(3);
    const auto tab = showTab();
    // With a current photo and no selection, the template goes to that one photo.
    m_state.setCurrentIndex(0);
    EXPECT_EQ(tab->applyButton()->text(), QStringLiteral("Aplicar a la imagen actual"));
    EXPECT_TRUE(tab->applyButton()->isEnabled());
    select({ 0, 1, 2 });
    EXPECT_EQ(tab->applyButton()->text(), QStringLiteral("Aplicar a 3 imágenes"));
    // Any running operation blocks applying, here one unrelated to templates. The direct call
    // below does nothing either, so the guard is not just in the button.
    m_state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 5 });
    EXPECT_FALSE(tab->applyButton()->isEnabled());
    tab->applyToSelection(idAt(0));
    EXPECT_EQ(m_dismissed, 0);
    m_state.setProgress(std::nullopt);
    EXPECT_TRUE(tab->applyButton()->isEnabled());
}

TEST_F(IPTCTemplatesTab, applyingWritesOnlyTheTemplatesFilledFields)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    open(1);
    const QString path = m_dir.filePath(QStringLiteral("IMG_1.jpg"));
    // The photo gets a headline that the template will not have and keywords that overlap the
    // template's in "b".
    IPTCData before;
    before.setText(IPTCKey::headline, QStringLiteral("Titular"));
    before.setList(IPTCKey::keywords, { QStringLiteral("b"), QStringLiteral("c") });
    // The save runs on a worker thread, and result() blocks until it is done, so the photo has its
    // values before the template is applied to it.
    const QStringList failures = QtConcurrent::run([before, path] {
        return before.save({ IPTCKey::headline, IPTCKey::keywords }, IPTCTarget { { path }, path });
    }).result();
    ASSERT_TRUE(failures.isEmpty());

    make({ QStringLiteral("Liga") });
    const QUuid id = idAt(0);
    const auto tab = showTab();
    QTest::keyClicks(tab->fieldRow(IPTCKey::city)->lineEdit(), QStringLiteral("Lugo"));
    QLineEdit *entry = tab->listRow(IPTCKey::keywords)->entry();
    // A comma ends an item, so the last one is needed to turn "b" into an item too.
    QTest::keyClicks(entry, QStringLiteral("a,b,"));
    ASSERT_EQ(Edits::list(*m_library, id, IPTCKey::keywords),
        QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
    m_state.setCurrentIndex(0);
    tab->applyButton()->click();
    // The window is dismissed by the click itself. The writing goes on afterwards and is waited
    // for below.
    EXPECT_EQ(m_dismissed, 1);
    // Both conditions count: the progress has to be gone and the toast shown, which marks the end
    // of the operation and not the moment before it starts.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_state.progress() && m_state.toast(); }, 30000));

    // The tags are read with exiftool itself and not with the program's own reader, so an error
    // shared by its writing and reading would still show.
    const ToolResult read = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-XMP-photoshop:City"),
            QStringLiteral("-XMP-dc:Subject"), QStringLiteral("-XMP-photoshop:Headline"), path });
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    const QJsonObject tags = QJsonDocument::fromJson(read.out).array().first().toObject();
    EXPECT_EQ(tags.value(QLatin1String("City")).toString(), QStringLiteral("Lugo"));
    // A new template is in add mode: the photo's "b" and "c" stay first, the template's "a" is
    // added after them, and its "b" is already there.
    EXPECT_EQ(tags.value(QLatin1String("Subject")).toArray(),
        QJsonArray({ QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a") }));
    // The template has no headline, so the photo's own is left as it was.
    EXPECT_EQ(tags.value(QLatin1String("Headline")).toString(), QStringLiteral("Titular"));
}

TEST_F(IPTCTemplatesTab, theWindowHostsTheTwoLibraryTabs)
{
    // Declared before the sheet, so the dialog is still alive when the sheet is destroyed.
    QDialog dialog;
    m_state.iptc().setIptcTab(IPTCTab::templates);
    IPTCSheet sheet(m_state, dialog);
    EXPECT_NE(qobject_cast<::IPTCTemplatesTab *>(sheet.content()), nullptr);
    m_state.iptc().setIptcTab(IPTCTab::codes);
    EXPECT_NE(qobject_cast<::IPTCCodesTab *>(sheet.content()), nullptr);
}

TEST_F(IPTCTemplatesTab, aLongTemplateNameIsShortenedAndKeepsTheCardMarkInTheColumn)
{
    const QString longName = QStringLiteral(
        "Liga Nacional de Baloncesto, jornada de clasificación en el pabellón municipal");
    make({ longName, QStringLiteral("B") });
    Edits::setIngest(*m_library, idAt(0), true);
    const auto tab = showTab();
    QListWidget *column = tab->templateList();
    ASSERT_EQ(tab->markedRow(), 0);
    QWidget *row = column->itemWidget(column->item(0));
    auto *mark = row->findChild<QLabel *>(QStringLiteral("mark"));
    ASSERT_TRUE(QTest::qWaitFor([mark] { return mark->isVisible(); }));
    // The mark's place in the viewport's coordinates, so it can be compared with the part of the
    // column that is in view.
    const QRect drawn(mark->mapTo(column->viewport(), QPoint(0, 0)), mark->size());
    EXPECT_TRUE(column->viewport()->rect().contains(drawn));
    // The mark keeps at least its natural width. The long name has to give way, not the mark.
    EXPECT_GE(mark->width(), mark->sizeHint().width());
    // Just the drawing is shortened: the row still reports the whole name.
    EXPECT_EQ(tab->rowNames(), QStringList({ longName, QStringLiteral("B") }));
    const QStringList problems = textFitProblems(*column);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
