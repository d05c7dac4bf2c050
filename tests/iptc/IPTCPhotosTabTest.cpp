// The photos tab of the IPTC window over a real folder of sample photos: the header, mixed and
// touched fields for one, two and seven photos, the © button, the menus, a save that writes only
// the touched fields (read back by exiftool), the steps to the neighbouring photos, and the save
// bar while another long operation runs.

#include "iptc/IPTCState.h"
#include "iptc/ui/IPTCPhotosTab.h"

#include "IPTCTestSupport.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "iptc/IPTCEditor.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTab.h"
#include "iptc/ui/IPTCFieldRow.h"
#include "iptc/ui/IPTCListRow.h"
#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/Photo.h"
#include "support/TempDir.h"
#include "support/Tools.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SmallControl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

namespace {

// Drives the photos tab over real image files. open() copies samples, writes their records and
// loads the folder into an AppState; select() or setCurrentIndex() then picks the photos, and
// showTab() builds the tab and waits for its read to finish. That order matters, because the tab
// takes its photos from the state. Reads and writes end asynchronously, so tests spin the event
// loop with qWaitFor before judging their outcome. The seven names here are also the largest count
// open() accepts.
const QStringList samples { QStringLiteral("Canon.jpg"), QStringLiteral("Nikon.jpg"),
    QStringLiteral("FujiFilm.jpg"), QStringLiteral("Olympus.jpg"), QStringLiteral("Pentax.jpg"),
    QStringLiteral("Panasonic.jpg"), QStringLiteral("NikonD70.jpg") };

// The fixture carries the group's name; the widget is ::IPTCPhotosTab here.
// A folder of `count` sample photos (IMG_1.jpg...), each given the IPTC values of `records`
// (the last one repeated), opened in a real state; the tab over a library of the test's data
// folder.
class IPTCPhotosTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This has to come before the library is built, since the constructor reads the file. The
        // library then starts with its default template, which tests that count templates clear
        // first.
        QFile::remove(IPTCLibrary::fileURL());
        m_library = std::make_unique<IPTCLibrary>();
    }

    // Records are matched to photos by position. With a count of 7 and two records, the first
    // photo gets the first record and the other six get the second. With no records the samples
    // keep whatever they hold.
    void open(int count, const QList<IPTCData> &records = {})
    {
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("IMG_%1.jpg").arg(i + 1);
            const QString path
                = m_dir.copy(fixturePath(QStringLiteral("exiftool/") + samples.at(i)), name);
            if (records.isEmpty())
                continue;
            // value() returns a copy, which the const reference keeps alive for this pass. The
            // fallback calls last(), which needs a list that is not empty; the check above ensures
            // that.
            const IPTCData &record = records.value(i, records.last());
            // Only the keys that have a value are handed to save(), so the sample's other fields
            // are not asked to change.
            const QList<IPTCKey> filled = record.filledKeys();
            const QSet<IPTCKey> keys(filled.cbegin(), filled.cend());
            // Files are written off the main thread, as the application writes them.
            const QStringList failures = QtConcurrent::run([record, keys, path] {
                // result() blocks until this has finished, so the files are complete before the
                // folder is opened.
                return record.save(keys, IPTCTarget { { path }, path });
            }).result();
            ASSERT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
        }
        bool loaded = false;
        // Connected before goToFolder(), so the signal is caught even if it comes during that
        // call.
        QObject::connect(&m_state, &AppState::folderLoaded, &m_state, [&loaded] { loaded = true; });
        m_state.goToFolder(m_dir.path(), false, false);
        ASSERT_TRUE(QTest::qWaitFor([&loaded] { return loaded; }, 30000));
        ASSERT_EQ(m_state.visible().size(), count);
    }

    // Turns positions in the visible list into photo ids and replaces the selection with them. It
    // can only run after open(), once the list is filled.
    void select(const QList<int> &indices)
    {
        QSet<QUuid> ids;
        for (const int i : indices)
            ids.insert(m_state.visible().at(i)->id());
        m_state.setSelection(ids);
    }

    // The tab shown and its photos read.
    std::unique_ptr<::IPTCPhotosTab> showTab()
    {
        auto tab
            = std::make_unique<::IPTCPhotosTab>(m_state, *m_library, [this] { ++m_dismissed; });
        tab->resize(1120, 700);
        tab->show();
        // EXPECT is used because an ASSERT can only leave a function that returns void. After a
        // timeout the caller still gets the tab, with the failure recorded.
        EXPECT_TRUE(QTest::qWaitFor([&tab] { return !tab->editor().loading(); }, 30000));
        return tab;
    }

    // Empty when no toast is up, so a comparison with an expected message fails cleanly.
    QString toast() const { return m_state.toast() ? m_state.toast()->message : QString(); }

    // Members are destroyed in reverse order: the library goes first, then the state, and the
    // folder last, when nothing in the fixture uses its files any more. The tabs are locals of the
    // tests, so they are gone before all of these.
    TempDir m_dir;
    AppState m_state;
    std::unique_ptr<IPTCLibrary> m_library;
    // A count and not a flag, so that closing twice can be told from closing once.
    int m_dismissed = 0;
};

using IPTCTest::record;

// Sends real key presses, so the row reacts as it does to a user. The text goes in at the cursor
// and does not replace what is there unless that is selected first.
void type(IPTCFieldRow *row, const QString &text)
{
    QTest::keyClicks(row->lineEdit(), text);
}

TEST_F(IPTCPhotosTab, beforeTheLoadNothingIsShownAndSaveIsOff)
{
    open(2);
    ::IPTCPhotosTab tab(m_state, *m_library, [] {});
    // The tab has not been shown and the event loop has not run since it was built, so these
    // checks see the state before the photos' values arrive.
    EXPECT_TRUE(tab.editor().loading());
    EXPECT_TRUE(tab.isShowingLoading());
    EXPECT_TRUE(tab.title().isEmpty());
    EXPECT_EQ(tab.hint(),
        QStringLiteral("JPG: dentro del archivo, sin tocar la imagen · RAW: en su .xmp"));
    // Two photos are in the folder but none is selected, so only the current one is edited and the
    // label carries no count.
    EXPECT_EQ(tab.saveButton()->text(), QStringLiteral("Guardar"));
    EXPECT_FALSE(tab.saveButton()->isEnabled());
    EXPECT_EQ(tab.thumbnailCount(), 0);
}

TEST_F(IPTCPhotosTab, onePhotoShowsItsNameListsAndNoTouchedMarks)
{
    open(3,
        { record({ { QStringLiteral("headline"), QStringLiteral("Final") } },
            { { QStringLiteral("keywords"),
                { QStringLiteral("mar"), QStringLiteral("sol") } } }) });
    // Nothing is selected, so the tab edits the photo at this index.
    m_state.setCurrentIndex(1);
    const auto tab = showTab();
    EXPECT_FALSE(tab->isShowingLoading());
    EXPECT_EQ(tab->title(), m_state.visible().at(1)->name());
    EXPECT_EQ(tab->thumbnailCount(), 1);
    EXPECT_EQ(tab->saveButton()->text(), QStringLiteral("Guardar"));
    EXPECT_EQ(tab->listRow(IPTCKey::keywords)->chipTexts(),
        (QStringList { QStringLiteral("mar"), QStringLiteral("sol") }));
    EXPECT_EQ(tab->fieldRow(IPTCKey::headline)->lineEdit()->text(), QStringLiteral("Final"));
    // For a single photo the lists on screen are the photo's own, so a save replaces them and the
    // choice between adding and replacing stays hidden.
    EXPECT_EQ(tab->editor().listMode(), IPTCListMode::replace);
    EXPECT_FALSE(tab->isListModeShown());
    EXPECT_TRUE(tab->areStepsShown());

    EXPECT_FALSE(tab->saveButton()->isEnabled());
    type(tab->fieldRow(IPTCKey::city), QStringLiteral("Lugo"));
    EXPECT_TRUE(tab->editor().dirty().contains(IPTCKey::city));
    // The editor counts the field as touched, which is what turns saving on, but the row shows no
    // mark: marks only help when several photos are edited together.
    EXPECT_FALSE(tab->fieldRow(IPTCKey::city)->isDirty());
    EXPECT_TRUE(tab->saveButton()->isEnabled());
}

TEST_F(IPTCPhotosTab, twoPhotosShowMixedFieldsUntilTouched)
{
    open(2,
        { record({ { QStringLiteral("headline"), QStringLiteral("Uno") },
              { QStringLiteral("city"), QStringLiteral("Lugo") } }),
            record({ { QStringLiteral("headline"), QStringLiteral("Dos") },
                { QStringLiteral("city"), QStringLiteral("Lugo") } }) });
    select({ 0, 1 });
    const auto tab = showTab();
    EXPECT_EQ(tab->title(), QStringLiteral("2 imágenes"));
    EXPECT_EQ(tab->hint(),
        QStringLiteral("Solo se cambian los campos que toques (marcados con ●). El resto conserva "
                       "lo de cada imagen."));
    EXPECT_EQ(tab->saveButton()->text(), QStringLiteral("Guardar en 2 imágenes"));
    EXPECT_FALSE(tab->areStepsShown());
    EXPECT_TRUE(tab->isListModeShown());
    // With several photos the lists start in add mode, so the photos keep the words they do not
    // share.
    EXPECT_EQ(tab->editor().listMode(), IPTCListMode::add);
    EXPECT_TRUE(tab->listModePicker()->segment(0)->isChecked());

    IPTCFieldRow *headline = tab->fieldRow(IPTCKey::headline);
    // Three situations side by side: headlines that differ are mixed and shown empty, equal cities
    // are shown as their common value, and titles that neither photo has count as agreement, not
    // as mixed.
    EXPECT_TRUE(headline->isMixed());
    EXPECT_TRUE(headline->lineEdit()->text().isEmpty());
    EXPECT_EQ(headline->placeholder(), QStringLiteral("Varios valores (se conservan)"));
    EXPECT_FALSE(tab->fieldRow(IPTCKey::city)->isMixed());
    EXPECT_EQ(tab->fieldRow(IPTCKey::city)->lineEdit()->text(), QStringLiteral("Lugo"));
    EXPECT_FALSE(tab->fieldRow(IPTCKey::title)->isMixed());
    EXPECT_FALSE(tab->fieldRow(IPTCKey::title)->isDirty());

    type(headline, QStringLiteral("Tres"));
    // Typing settles the disagreement: the field now has one value for both photos and is marked
    // as touched.
    EXPECT_FALSE(headline->isMixed());
    EXPECT_TRUE(headline->isDirty());
    // A space alone is no value, yet the field is touched.
    type(tab->fieldRow(IPTCKey::title), QStringLiteral(" "));
    EXPECT_TRUE(tab->fieldRow(IPTCKey::title)->lineEdit()->text().isEmpty());
    EXPECT_TRUE(tab->fieldRow(IPTCKey::title)->isDirty());

    // Segment 0 stands for adding and segment 1 for replacing.
    tab->listModePicker()->segment(1)->click();
    EXPECT_EQ(tab->editor().listMode(), IPTCListMode::replace);
}

TEST_F(IPTCPhotosTab, sevenPhotosShowFiveThumbnailsTheFirstOnTop)
{
    open(7,
        { record({ { QStringLiteral("headline"), QStringLiteral("Uno") } }),
            record({ { QStringLiteral("headline"), QStringLiteral("Dos") } }) });
    select({ 0, 1, 2, 3, 4, 5, 6 });
    const auto tab = showTab();
    EXPECT_EQ(tab->title(), QStringLiteral("7 imágenes"));
    const QList<QWidget *> thumbs = tab->thumbnails();
    // The title counts the seven photos, but the stack stops at five thumbnails.
    ASSERT_EQ(thumbs.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(thumbs.at(i));
        // Neighbours are 32 pixels apart, so the fifth one starts at 128.
        EXPECT_EQ(thumbs.at(i)->x(), i * 32);
    }
    // Later siblings are drawn over earlier ones.
    const QObjectList order = thumbs.first()->parent()->children();
    // The first thumbnail has to be the last child to lie on top, and the fifth comes before the
    // fourth for the same reason.
    EXPECT_EQ(order.indexOf(thumbs.at(0)), order.size() - 1);
    EXPECT_LT(order.indexOf(thumbs.at(4)), order.indexOf(thumbs.at(3)));

    IPTCFieldRow *headline = tab->fieldRow(IPTCKey::headline);
    EXPECT_TRUE(headline->isMixed());
    EXPECT_TRUE(tab->isListModeShown());
    EXPECT_EQ(tab->saveButton()->text(), QStringLiteral("Guardar en 7 imágenes"));
    type(headline, QStringLiteral("Siete"));
    EXPECT_FALSE(headline->isMixed());
    EXPECT_TRUE(headline->isDirty());
}

TEST_F(IPTCPhotosTab, theCardsHoldTheirRowsInOrder)
{
    open(1);
    const auto tab = showTab();
    EXPECT_EQ(tab->cardColumns(),
        (QList<QStringList> {
            { QStringLiteral("Descripción"), QStringLiteral("Palabras clave y personas"),
                QStringLiteral("Lugar") },
            { QStringLiteral("Autor y derechos"), QStringLiteral("Contacto del autor"),
                QStringLiteral("Trabajo") } }));
    EXPECT_EQ(tab->cardKeys(QStringLiteral("Contacto del autor")),
        (QList<IPTCKey> { IPTCKey::email, IPTCKey::phone, IPTCKey::url, IPTCKey::address,
            IPTCKey::contactCity, IPTCKey::postalCode, IPTCKey::contactRegion,
            IPTCKey::contactCountry }));
    // Adds up the keys of the cards in both columns. A field lost from a card, or added to one,
    // changes the sum even where the card's keys are not spelled out above.
    int rows = 0;
    for (const QStringList &column : tab->cardColumns()) {
        for (const QString &card : column)
            rows += int(tab->cardKeys(card).size());
    }
    EXPECT_EQ(rows, 29);
}

TEST_F(IPTCPhotosTab, theCopyrightButtonWritesYearAndAuthor)
{
    open(2);
    select({ 0, 1 });
    const auto tab = showTab();
    struct Case
    {
        QString creator;
        QString copyright;
    };
    // Without a creator the {autor} token stays in the text. With one, the name is put in exactly
    // as typed, spaces included: " Ana Gil " gives two spaces after {año} and one at the end.
    const QList<Case> cases { { QString(), QStringLiteral("© {año} {autor}") },
        { QStringLiteral(" Ana Gil "), QStringLiteral("© {año}  Ana Gil ") } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.creator.toStdString());
        // Set through the editor, not typed, so that the second case overwrites the first creator
        // instead of adding to it.
        tab->editor().setText(IPTCKey::creator, c.creator);
        tab->copyrightButton()->click();
        EXPECT_EQ(tab->editor().values().textValue(IPTCKey::copyright), c.copyright);
        EXPECT_EQ(tab->fieldRow(IPTCKey::copyright)->lineEdit()->text(), c.copyright);
        EXPECT_TRUE(tab->fieldRow(IPTCKey::copyright)->isDirty());
        // A second click writes the same text again; it neither appends to the field nor clears
        // it.
        tab->copyrightButton()->click();
        EXPECT_EQ(tab->editor().values().textValue(IPTCKey::copyright), c.copyright);
    }
}

TEST_F(IPTCPhotosTab, theCopyrightButtonIsASmallControl)
{
    open(1);
    select({ 0 });
    const auto tab = showTab();
    QPushButton *button = tab->copyrightButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("© año autor"));
    EXPECT_EQ(button->font().family(), QApplication::font().family());
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), SmallControl::fontPoints());
    EXPECT_EQ(button->height(), SmallControl::height);
}

TEST_F(IPTCPhotosTab, personCodesAddTheirNamesToPersons)
{
    // The person is stored in lower case and without the club, to show below that the name from
    // the code is still recognised as the same one.
    open(1, { record({}, { { QStringLiteral("persons"), { QStringLiteral("ana pérez") } } }) });
    m_library->setCodeLists({ { QUuid::createUuid(), QStringLiteral("Club"), true,
        { { QUuid::createUuid(), QStringLiteral("7"), QStringLiteral("Ana Pérez (CD Lugo)") },
            { QUuid::createUuid(), QStringLiteral("8"), QStringLiteral("Berta Gil") } } } });
    const auto tab = showTab();
    EXPECT_EQ(tab->codesLine(),
        QStringLiteral("Códigos activos: 2 · escribe #7 o \\7\\ y se cambia por el nombre"));
    // A space follows each code, the last one too, and the spaces remain in the expanded text.
    type(tab->fieldRow(IPTCKey::headline), QStringLiteral("#7 y #8 "));
    EXPECT_EQ(tab->editor().values().textValue(IPTCKey::headline),
        QStringLiteral("Ana Pérez (CD Lugo) y Berta Gil "));
    // Ana Pérez (CD Lugo) is compared without the part in brackets and without regard to case, so
    // the existing entry stays as it was and only Berta Gil is added.
    EXPECT_EQ(tab->editor().values().listValue(IPTCKey::persons),
        (QStringList { QStringLiteral("ana pérez"), QStringLiteral("Berta Gil") }));
    // Only the headline was typed in, yet persons counts as touched as well. Otherwise a save
    // would leave the added name out.
    EXPECT_TRUE(tab->editor().dirty().contains(IPTCKey::persons));
}

TEST_F(IPTCPhotosTab, theMenusApplyStoreAndCopy)
{
    // Removes the default template that a library makes when it has no document, so the menu
    // starts without entries of its own.
    m_library->setTemplates({});
    open(1,
        { record({},
            { { QStringLiteral("keywords"), { QStringLiteral("a"), QStringLiteral("b") } } }) });
    const auto tab = showTab();
    EXPECT_EQ(tab->codesLine(),
        QStringLiteral("Sin códigos de personas: créalos en la pestaña «Códigos de personas»"));

    // An empty library: the heading, the divider and the two commands.
    Q_EMIT tab->templateMenu()->aboutToShow();
    QList<QAction *> actions = tab->templateMenu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions.at(0)->text(), QStringLiteral("Aplicar plantilla"));
    // The heading may be a disabled item or a section, which Qt makes as a separator. The check
    // fails only for an item that could be chosen.
    EXPECT_FALSE(actions.at(0)->isEnabled() && !actions.at(0)->isSeparator());
    EXPECT_TRUE(actions.at(1)->isSeparator());
    EXPECT_EQ(actions.at(2)->text(), QStringLiteral("Guardar estos datos como plantilla nueva"));
    EXPECT_EQ(actions.at(3)->text(), QStringLiteral("Gestionar plantillas…"));

    IPTCTemplate sea { QUuid::createUuid(), QStringLiteral("Mar & sol"), {}, IPTCListMode::add };
    sea.data.setList(IPTCKey::keywords, { QStringLiteral("b"), QStringLiteral("c") });
    // The same template three times is enough here: the menu lists entries without merging them.
    // The heading is at 0, the templates at 1 to 3, the divider at 4, storing at 5 and managing at
    // 6.
    m_library->setTemplates({ sea, sea, sea });
    Q_EMIT tab->templateMenu()->aboutToShow();
    actions = tab->templateMenu()->actions();
    ASSERT_EQ(actions.size(), 7);
    // Qt reads a single & in an action's text as the mark of a shortcut letter, so it has to be
    // doubled to be shown.
    EXPECT_EQ(actions.at(1)->text(), QStringLiteral("Mar && sol"));
    actions.at(1)->trigger();
    // The template is in add mode: b and c join a and b, and the b they share appears once.
    EXPECT_EQ(tab->listRow(IPTCKey::keywords)->chipTexts(),
        (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));

    // Stored as "Plantilla 4", whatever names exist, with the form's values.
    actions.at(5)->trigger();
    ASSERT_EQ(m_library->templates().size(), 4);
    EXPECT_EQ(m_library->templates().last().name, QStringLiteral("Plantilla 4"));
    EXPECT_EQ(m_library->templates().last().listMode, IPTCListMode::add);
    EXPECT_EQ(toast(), QStringLiteral("Plantilla guardada. Ponle nombre en la pestaña Plantillas"));
    // The file is read apart from the library, which shows that the new template was saved and is
    // not merely held in memory.
    QFile file(IPTCLibrary::fileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray stored = QJsonDocument::fromJson(file.readAll())
                                  .object()
                                  .value(QLatin1String("templates"))
                                  .toArray();
    ASSERT_EQ(stored.size(), 4);
    const QJsonObject last = stored.last().toObject();
    EXPECT_EQ(last.value(QLatin1String("name")).toString(), QStringLiteral("Plantilla 4"));
    EXPECT_EQ(last.value(QLatin1String("data"))
                  .toObject()
                  .value(QLatin1String("lists"))
                  .toObject()
                  .value(QLatin1String("keywords"))
                  .toArray(),
        (QJsonArray { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));

    // The sixth variable: exactly its token on the clipboard.
    const QList<QAction *> variables = tab->variablesMenu()->actions();
    ASSERT_EQ(variables.size(), 16);
    EXPECT_EQ(variables.at(0)->text(), QStringLiteral("{fecha}  ·  Fecha de disparo · 04/10/2026"));
    EXPECT_EQ(
        variables.at(7)->text(), QStringLiteral("{archivo}  ·  Nombre del archivo · DSC_4821.NEF"));
    EXPECT_EQ(
        variables.at(8)->text(), QStringLiteral("{nombre}  ·  Nombre sin extensión · DSC_4821"));
    // The entry at 5 is {año}. What is copied is the token alone, without the description shown
    // beside it in the menu.
    variables.at(5)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("{año}"));
    EXPECT_EQ(toast(), QStringLiteral("{año} copiada: pégala en el campo que quieras"));

    // "Gestionar plantillas…" switches the window's tab once the menu is done.
    m_state.iptc().setIptcTab(IPTCTab::photos);
    actions.at(6)->trigger();
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return m_state.iptc().iptcTab() == IPTCTab::templates; }, 30000));
}

TEST_F(IPTCPhotosTab, aSaveWritesOnlyTheTouchedFieldsThenCloses)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    open(2,
        { record({ { QStringLiteral("headline"), QStringLiteral("Uno") },
              { QStringLiteral("city"), QStringLiteral("Lugo") } }),
            record({ { QStringLiteral("headline"), QStringLiteral("Dos") },
                { QStringLiteral("city"), QStringLiteral("Lugo") } }) });
    select({ 0, 1 });
    const auto tab = showTab();
    IPTCFieldRow *city = tab->fieldRow(IPTCKey::city);
    // The field already holds Lugo. Selecting it makes the typed text replace that value instead
    // of running into it.
    city->lineEdit()->selectAll();
    type(city, QStringLiteral("Ourense"));
    tab->saveButton()->click();
    // The click only starts the write. Until it ends, saving is held and the tab stays open; the
    // dismissal that the next wait looks for comes afterwards.
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    EXPECT_EQ(m_dismissed, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_dismissed == 1; }, 30000));
    EXPECT_EQ(toast(), QStringLiteral("Datos IPTC guardados en 2 imágenes"));

    // The headlines differ and were not touched, so each file must keep its own, while the city
    // changes in both.
    const QStringList expected { QStringLiteral("Uno"), QStringLiteral("Dos") };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // With -j exiftool prints a JSON array with one object per file, and the XMP group in the
        // tag names keeps values from other metadata blocks out of the answer.
        const ToolResult read = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-j"), QStringLiteral("-XMP-photoshop:City"),
                QStringLiteral("-XMP-photoshop:Headline"),
                m_dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1)) });
        ASSERT_EQ(read.exitCode, 0) << read.err.constData();
        const QJsonObject tags = QJsonDocument::fromJson(read.out).array().first().toObject();
        EXPECT_EQ(tags.value(QLatin1String("City")).toString(), QStringLiteral("Ourense"));
        EXPECT_EQ(tags.value(QLatin1String("Headline")).toString(), expected.at(i));
    }
}

TEST_F(IPTCPhotosTab, stepsWrapAroundClearTheSelectionAndLoadTheNewPhoto)
{
    open(3);
    struct Case
    {
        int from;
        int step;
        int to;
    };
    // With three photos, one step past index 2 comes back to 0 and one step before 0 goes to 2.
    // The last case is a plain step with no wrap.
    const QList<Case> cases { { 2, 1, 0 }, { 0, -1, 2 }, { 1, 1, 2 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.from).arg(c.step).toStdString());
        m_state.setCurrentIndex(c.from);
        // One selected photo still counts as single editing, so the steps are offered. The step
        // must then clear the selection, or the tab would stay on the selected photo instead of
        // following the current index.
        select({ c.from });
        const auto tab = showTab();
        ASSERT_TRUE(tab->areStepsShown());
        (c.step > 0 ? tab->nextButton() : tab->previousButton())->click();
        EXPECT_EQ(m_state.currentIndex(), c.to);
        EXPECT_TRUE(m_state.selection().isEmpty());
        // The step starts a new read, so the editor's photos and the title are judged only after
        // it has ended.
        ASSERT_TRUE(QTest::qWaitFor([&tab] { return !tab->editor().loading(); }, 30000));
        ASSERT_EQ(tab->editor().photos().size(), 1);
        EXPECT_EQ(tab->editor().photos().first(), m_state.visible().at(c.to));
        EXPECT_EQ(tab->title(), m_state.visible().at(c.to)->name());
        EXPECT_EQ(m_dismissed, 0);
    }
}

TEST_F(IPTCPhotosTab, aStepWithTouchedFieldsMovesOnceAfterItsWrite)
{
    open(3);
    m_state.setCurrentIndex(0);
    const auto tab = showTab();
    type(tab->fieldRow(IPTCKey::city), QStringLiteral("Lugo"));
    tab->nextButton()->click();
    // The write runs: nothing moved yet, and a second step cannot skip a photo.
    ASSERT_TRUE(m_state.progress().has_value());
    EXPECT_EQ(m_state.currentIndex(), 0);
    EXPECT_FALSE(tab->nextButton()->isEnabled());
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    // click() does nothing on a disabled button. If this second click got through, the index would
    // end at 2 and not at 1.
    tab->nextButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_state.progress(); }, 30000));
    EXPECT_EQ(m_state.currentIndex(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&tab] { return !tab->editor().loading(); }, 30000));
    EXPECT_EQ(tab->editor().photos().first(), m_state.visible().at(1));
    // The touched marks belong to the photo just written. Left in place, they would carry its city
    // over to the next photo on the following save.
    EXPECT_TRUE(tab->editor().dirty().isEmpty());
    const QString first = m_state.visible().at(0)->url();
    // The file is read again off the main thread, independently of the tab, to show that the step
    // really wrote the first photo.
    const IPTCData written = QtConcurrent::run([first] {
        return IPTCData::load(IPTCTarget { { first }, first });
    }).result();
    EXPECT_EQ(written.textValue(IPTCKey::city), QStringLiteral("Lugo"));
    EXPECT_EQ(m_dismissed, 0);
}

TEST_F(IPTCPhotosTab, theKeysComeFromTheKeyTable)
{
    open(2);
    const auto tab = showTab();
    // Ctrl+Alt with an arrow belongs to the desktop: the table's substitute is shown.
    EXPECT_EQ(
        tab->previousButton()->toolTip(), QStringLiteral("Guardar y anterior (Ctrl+Izquierda)"));
    EXPECT_EQ(tab->nextButton()->toolTip(), QStringLiteral("Guardar y siguiente (Ctrl+Derecha)"));
    EXPECT_EQ(tab->saveButton()->toolTip(), QStringLiteral("Ctrl+Intro"));
}

TEST_F(IPTCPhotosTab, theStepKeysActOnlyWhileTheStepButtonsShow)
{
    open(3);
    struct Case
    {
        QList<int> selected;
        bool stepsShown;
    };
    const QList<Case> cases { { { 0 }, true }, { { 0, 1, 2 }, false } };
    // The same conversion from the key table's notation is used here, so the test presses whatever
    // the table yields on this desktop and names no fixed key.
    const QKeySequence next = CullingKeys::menuSequence(QStringLiteral("⌥⌘→"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected.size());
        m_state.setCurrentIndex(0);
        select(c.selected);
        const auto tab = showTab();
        ASSERT_EQ(tab->areStepsShown(), c.stepsShown);
        tab->activateWindow();
        // Qt gives shortcuts only to the active window, so the keys would be lost if they were
        // sent earlier.
        ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
        // Away from the text fields, which keep the arrows for moving by words.
        tab->cancelButton()->setFocus();
        QTest::keySequence(tab.get(), next);
        // A pressed step button lets go once it has acted.
        ASSERT_TRUE(QTest::qWaitFor([&tab] { return !tab->nextButton()->isDown(); }, 30000));
        // With a single photo the move can take a moment, hence the wait. With three selected the
        // step buttons are hidden, their key must have no effect, and the checks after the loop's
        // continue apply.
        if (c.stepsShown) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return m_state.currentIndex() == 1; }, 30000));
            continue;
        }
        // The photos being edited together stay, and nothing moved.
        EXPECT_EQ(m_state.currentIndex(), 0);
        EXPECT_EQ(tab->editor().photos().size(), 3);
        EXPECT_EQ(m_state.selection().size(), 3);
    }
}

TEST_F(IPTCPhotosTab, noTemplateReachesTheFormWhileThePhotosAreRead)
{
    open(2,
        { record({ { QStringLiteral("headline"), QStringLiteral("Uno") } }),
            record({ { QStringLiteral("headline"), QStringLiteral("Dos") } }) });
    select({ 0, 1 });
    // Its headline is one the photos do not share, so the form would visibly change if the
    // template got through too early.
    IPTCTemplate used { QUuid::createUuid(), QStringLiteral("Final"), {}, IPTCListMode::add };
    used.data.setText(IPTCKey::headline, QStringLiteral("Final"));
    m_library->setTemplates({ used });

    ::IPTCPhotosTab tab(m_state, *m_library, [] {});
    tab.resize(1120, 700);
    tab.show();
    // The tab is shown but not waited for, unlike in showTab(), because the test needs the time
    // before the read ends.
    ASSERT_TRUE(tab.editor().loading());
    Q_EMIT tab.templateMenu()->aboutToShow();
    QAction *item = tab.templateMenu()->actions().at(1);
    ASSERT_EQ(item->text(), QStringLiteral("Final"));
    EXPECT_FALSE(item->isEnabled());
    // Asked anyway, the form takes nothing: the read would replace the text under a touched
    // mark, and a save would then empty the headline the photos disagree on.
    tab.applyTemplate(used);
    EXPECT_TRUE(tab.editor().dirty().isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&tab] { return !tab.editor().loading(); }, 30000));
    EXPECT_TRUE(tab.editor().dirty().isEmpty());
    // The read found two different headlines and still reports them as mixed, so nothing from the
    // refused template was left behind.
    EXPECT_TRUE(tab.editor().mixed().contains(IPTCKey::headline));
    EXPECT_FALSE(tab.saveButton()->isEnabled());
    // The menu is brought up to date when it is about to open, so the signal has to be sent again
    // before the entry's state is read.
    Q_EMIT tab.templateMenu()->aboutToShow();
    EXPECT_TRUE(tab.templateMenu()->actions().at(1)->isEnabled());
    tab.templateMenu()->actions().at(1)->trigger();
    EXPECT_EQ(tab.editor().values().textValue(IPTCKey::headline), QStringLiteral("Final"));
    // Applying a template touches the fields it fills and no others, so a save would write the
    // headline alone.
    EXPECT_EQ(tab.editor().dirty(), QSet<IPTCKey> { IPTCKey::headline });
}

TEST_F(IPTCPhotosTab, anotherLongOperationHoldsSaveAndTheSteps)
{
    open(3);
    m_state.setCurrentIndex(0);
    const auto tab = showTab();
    type(tab->fieldRow(IPTCKey::city), QStringLiteral("Lugo"));
    ASSERT_TRUE(tab->saveButton()->isEnabled());
    // Only the progress value is set and no copying runs. The tab has to react to the state's
    // progress, whoever set it.
    m_state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 4 });
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    EXPECT_FALSE(tab->nextButton()->isEnabled());
    EXPECT_FALSE(tab->previousButton()->isEnabled());
    // Even when asked directly, nothing closes, moves or is written.
    tab->saveAndClose();
    tab->saveAndMove(1);
    EXPECT_EQ(m_dismissed, 0);
    EXPECT_EQ(m_state.currentIndex(), 0);
    // The refused save keeps the typed city as touched, so it can still be saved once the other
    // operation ends.
    EXPECT_TRUE(tab->editor().dirty().contains(IPTCKey::city));
    // Clearing the progress is enough to bring the buttons back; the user need not touch a field
    // again.
    m_state.setProgress(std::nullopt);
    EXPECT_TRUE(tab->saveButton()->isEnabled());
    EXPECT_TRUE(tab->nextButton()->isEnabled());
}

TEST_F(IPTCPhotosTab, cancelClosesWithoutWriting)
{
    open(1);
    const auto tab = showTab();
    // The bytes are taken before typing, so a write caused by the typing itself would show up as
    // well.
    const QByteArray before = m_dir.read(QStringLiteral("IMG_1.jpg"));
    type(tab->fieldRow(IPTCKey::city), QStringLiteral("Lugo"));
    tab->cancelButton()->click();
    // Cancelling has no write to wait for, so the dismissal is counted as soon as click() returns.
    EXPECT_EQ(m_dismissed, 1);
    EXPECT_EQ(m_dir.read(QStringLiteral("IMG_1.jpg")), before);
}

} // namespace
