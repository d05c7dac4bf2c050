// The people window's frame: the list of people and its counts, the new-person field, the
// likeness slider, when the window recognises and groups again, the order in which overlapping
// groupings land, and deleting one person or everything.

#include "PeopleWindowSupport.h"

#include "model/AppState.h"
#include "people/PeopleState.h"
#include "people/ui/NameField.h"
#include "views/common/Divider.h"
#include "views/common/EqualDigits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>

namespace PeopleTest {
namespace {

TEST_F(PeopleWindowTest, rowsCountImagesNotFaces)
{
    // Ana in three images with seven faces; two faces of nobody.
    const AppState::PhotoList photos
        = photosWith({ { facePrint(0), facePrint(0, 0.1), facePrint(0, 0.2) },
            { facePrint(0, 0.05), facePrint(0, 0.15) }, { facePrint(0, 0.1), facePrint(0, 0.25) },
            { facePrint(20) }, { facePrint(40) } });
    // The single sample lies on axis 0. The seven faces are turned at most 0.25 from it, within
    // the 0.45 threshold set by SetUp, while axes 20 and 40 are at right angles to it and far
    // outside.
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    // Without samples Bea can own no face, but she still gets a row, with a count of 0.
    personWith(QStringLiteral("Bea"), {});
    open();

    ASSERT_EQ(sheet->rows().size(), 3);
    EXPECT_EQ(sheet->rows().at(0)->title(), QStringLiteral("Caras sin nombre"));
    // The row of unnamed faces comes first, stands for no person and is the one chosen when the
    // window opens.
    EXPECT_FALSE(sheet->rows().at(0)->person());
    EXPECT_TRUE(sheet->rows().at(0)->isChosen());
    // This row counts faces, here one in each of two images. A person's row counts images, so
    // Ana's seven faces give 3.
    EXPECT_EQ(sheet->rows().at(0)->count(), 2);
    EXPECT_EQ(row(QStringLiteral("Ana"))->count(), 3);
    EXPECT_EQ(row(QStringLiteral("Bea"))->count(), 0);
    EXPECT_EQ(sheet->personFaces(ana).size(), 7);
    // The nearest face first.
    EXPECT_EQ(sheet->personFaces(ana).first(), (FaceRef { photos[0]->id(), 0 }));

    row(QStringLiteral("Ana"))->click();
    EXPECT_EQ(sheet->selected(), ana);
    EXPECT_TRUE(row(QStringLiteral("Ana"))->isChosen());
    EXPECT_FALSE(sheet->rows().at(0)->isChosen());
    sheet->rows().at(0)->click();
    // With the unnamed faces chosen, selected() is empty rather than some special id.
    EXPECT_FALSE(sheet->selected());
}

TEST_F(PeopleWindowTest, rowCountsAreDrawnInDigitsOfOneWidth)
{
    photosWith({ { facePrint(0) }, { facePrint(40) } });
    personWith(QStringLiteral("Ana"), { facePrint(0) });
    open();

    ASSERT_EQ(sheet->rows().size(), 2);
    for (PeopleRow *shown : sheet->rows()) {
        SCOPED_TRACE(shown->title().toStdString());
        const QFont digits = shown->countFont();
        // QFontInfo gives the family really used for drawing. A QFont only holds the one asked
        // for, so comparing those could miss a substituted font.
        EXPECT_EQ(QFontInfo(digits).family().toStdString(),
            QFontInfo(QApplication::font()).family().toStdString());
        EXPECT_EQ(digits.pointSizeF(), 10);
        EXPECT_EQ(digits.weight(), QApplication::font().weight());
        EXPECT_TRUE(EqualDigits::holds(digits));
    }
}

// The lines between the sidebar and the column, under the header, above the bottom bar and
// above the new-person field are the windows' faint divider: drawn as one made by faintDivider
// in the same place.
TEST_F(PeopleWindowTest, theDividersAreTheWindowsFaintLine)
{
    open();
    QList<QFrame *> lines;
    for (QFrame *frame : sheet->findChildren<QFrame *>()) {
        // The dividers are recognised by shape and by parent. Lines nested deeper, inside other
        // widgets of the window, are left out, so the count of four covers the window's own lines
        // only.
        const bool line
            = frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine;
        const QWidget *parent = frame->parentWidget();
        if (line && (parent == sheet || parent->objectName() == QLatin1String("peopleSidebar")))
            lines.append(frame);
    }
    ASSERT_EQ(lines.size(), 4);
    for (QFrame *line : std::as_const(lines)) {
        SCOPED_TRACE(line->geometry().y());
        // Grabbing an empty widget gives a null image, and two null images compare equal, so a
        // collapsed line would pass unnoticed.
        ASSERT_FALSE(line->size().isEmpty());
        // The reference gets the same parent, shape and geometry as the line, so that any
        // difference between the two images comes from the style alone.
        QFrame *reference = faintDivider(line->parentWidget());
        reference->setFrameShape(line->frameShape());
        reference->setGeometry(line->geometry());
        EXPECT_EQ(line->grab().toImage(), reference->grab().toImage());
        // Removed at once, or the window would keep an extra line on top of each real one.
        delete reference;
    }
}

TEST_F(PeopleWindowTest, theSliderLabelsAndItsNoteAreCaptions)
{
    open();
    const QString note = QStringLiteral(
        "Si salen caras de otras personas, mueve hacia «Más»; si faltan, hacia «Menos».");
    // Labels are looked up by their full text, so a changed wording fails as a label not found,
    // before its font is looked at.
    for (const QString &text : { QStringLiteral("Más"), QStringLiteral("Menos"), note }) {
        SCOPED_TRACE(text.toStdString());
        const QLabel *found = nullptr;
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            if (label->text() == text)
                found = label;
        ASSERT_TRUE(found);
        EXPECT_EQ(found->font().pointSizeF(), 10);
        EXPECT_EQ(found->font().weight(), QApplication::font().weight());
    }
}

TEST_F(PeopleWindowTest, countsFollowThePhotosOfTheFolder)
{
    // Ana in three images; one of them leaves the folder while the window is open.
    const AppState::PhotoList photos = photosWith(
        { { facePrint(0) }, { facePrint(0, 0.05) }, { facePrint(0, 0.1) }, { facePrint(40) } });
    // The first three faces lie within 0.1 of the sample and are hers. The fourth, on axis 40,
    // stays unnamed.
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    open();
    row(QStringLiteral("Ana"))->click();
    ASSERT_EQ(row(QStringLiteral("Ana"))->count(), 3);

    // Only the list of photos shrinks. The face index still holds the face of photos[1], so the
    // counts have to leave out faces whose photo is no longer in the folder. No events are
    // processed before the checks: the window updates within this call.
    state.setPhotos({ photos[0], photos[2], photos[3] });

    EXPECT_EQ(row(QStringLiteral("Ana"))->count(), 2);
    EXPECT_EQ(sheet->personPhotoCount(ana), 2);
    const auto *counts = sheet->header()->findChild<QLabel *>(QStringLiteral("personCounts"));
    ASSERT_TRUE(counts);
    // Each noun follows its own number: plural for two images, singular for one sample.
    EXPECT_EQ(counts->text(), QStringLiteral("2 imágenes · 1 cara de muestra"));
}

TEST_F(PeopleWindowTest, newPersonNamesAreTrimmedOfSpacesAndTabsOnly)
{
    photosWith({ { facePrint(0) } });
    // Held groupings never finish by themselves, so the number of runs moves only when the window
    // asks for another.
    open(Grouping::held);
    const size_t groupings = runs.size();
    NameField *field = sheet->newPersonField();
    EXPECT_FALSE(sheet->plusButton()->isEnabled());

    // Blank: the button stays off and Return does nothing.
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_EQ(sheet->newName(), QStringLiteral("   "));
    // Set through the window because key clicks cannot enter these characters as text. The em
    // space counts as blank just like a space or a tab.
    sheet->setNewName(QStringLiteral(" \t\u2003"));
    EXPECT_EQ(field->text(), QStringLiteral(" \t\u2003"));
    EXPECT_FALSE(sheet->plusButton()->isEnabled());
    // Return must be refused as well as the button: no person is created and the text stays in the
    // field for further editing.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(PeopleLibrary::shared().persons().isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral(" \t\u2003"));
    sheet->setNewName(QString());
    EXPECT_TRUE(field->text().isEmpty());

    struct Case
    {
        QString typed;
        QString stored;
    };
    // Spaces of any width and tabs go from both ends, but a line break is not trimmed. In the
    // third case the breaks are the outermost characters, so the space before the last one stays
    // too.
    const Case cases[] = {
        { QStringLiteral("  Ana "), QStringLiteral("Ana") },
        { QStringLiteral("\u00a0\u2003Bea\t"), QStringLiteral("Bea") },
        { QStringLiteral("\nCarla \n"), QStringLiteral("\nCarla \n") },
        { QStringLiteral("R&D"), QStringLiteral("R&D") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Typed where the keyboard can, else put in the shared text.
        if (c.typed.front().isLetter() || c.typed.front() == QLatin1Char(' '))
            QTest::keyClicks(field, c.typed);
        else
            sheet->setNewName(c.typed);
        EXPECT_EQ(sheet->newName(), c.typed);
        EXPECT_EQ(field->text(), c.typed);
        EXPECT_TRUE(sheet->plusButton()->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        // A created person becomes the selected one, which is how the test finds the new id.
        ASSERT_TRUE(sheet->selected());
        const Person *made = PeopleLibrary::shared().person(*sheet->selected());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name, c.stored);
        EXPECT_TRUE(made->samples.isEmpty());
        // Creating empties both the field and the shared text, which also gives the next case a
        // blank start.
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_TRUE(sheet->newName().isEmpty());
        EXPECT_FALSE(sheet->plusButton()->isEnabled());
    }
    // The button does the same.
    QTest::keyClicks(field, QStringLiteral(" Dora"));
    sheet->plusButton()->click();
    ASSERT_TRUE(sheet->selected());
    EXPECT_EQ(PeopleLibrary::shared().person(*sheet->selected())->name, QStringLiteral("Dora"));
    // Creating people groups nothing again.
    EXPECT_EQ(runs.size(), groupings);
}

TEST_F(PeopleWindowTest, theSliderStoresDuringAPassAndRegroupsAfterIt)
{
    photosWith({ { facePrint(0) }, { facePrint(0, 0.1) } });
    // A total other than zero means that a recognition pass is running. It is set before the
    // window opens, so opening starts no grouping.
    state.people().setFacesTotal(240);
    state.people().setFacesDone(48);
    open(Grouping::held);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(sheet->middleText(), QStringLiteral("Buscando caras… 48 de 240 imágenes"));
    state.people().setFacesDone(64);
    EXPECT_EQ(sheet->middleText(), QStringLiteral("Buscando caras… 64 de 240 imágenes"));
    // The noun follows the total, not the number done: "0 de 1" already takes the singular.
    EXPECT_EQ(PeopleSheet::progressText(0, 1), QStringLiteral("Buscando caras… 0 de 1 imagen"));
    EXPECT_EQ(PeopleSheet::progressText(1, 1), QStringLiteral("Buscando caras… 1 de 1 imagen"));

    // Slider steps are hundredths, so 60 is stored as 0.60. A value of 10 lies below the lowest
    // accepted one and leaves 0.25 in place.
    sheet->slider()->setValue(60);
    EXPECT_DOUBLE_EQ(PeopleLibrary::shared().threshold(), 0.60);
    sheet->slider()->setValue(25);
    EXPECT_DOUBLE_EQ(PeopleLibrary::shared().threshold(), 0.25);
    sheet->slider()->setValue(10);
    EXPECT_DOUBLE_EQ(PeopleLibrary::shared().threshold(), 0.25);
    sheet->slider()->setValue(75);
    EXPECT_DOUBLE_EQ(PeopleLibrary::shared().threshold(), 0.75);
    // Every step was stored at once, yet none started a grouping, because the faces are still
    // being collected.
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(sheet->isBusy());

    // The pass ends: one grouping at the stored threshold.
    state.people().setFacesTotal(0);
    // Several slider changes during the pass lead to a single grouping, which uses the last value
    // stored.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FLOAT_EQ(runs[0]->threshold, 0.75f);
    // There are no people yet, so both faces are unnamed and both go to the grouping.
    EXPECT_EQ(runs[0]->prints.size(), 2);
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_EQ(sheet->middleText(), QStringLiteral("Agrupando caras…"));
    // The numbers are positions in the prints handed to the run, so this result puts both faces in
    // one group.
    finish(0, { { 0, 1 } });
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_EQ(sheet->clusters().size(), 1);
}

TEST_F(PeopleWindowTest, refreshRunsOnItsTriggersOnly)
{
    const AppState::PhotoList photos = photosWith({ { facePrint(0), facePrint(20) } });
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    // Built but not shown, to separate the two: the grouping starts when the window appears, not
    // when it is constructed.
    open(Grouping::held, false);
    EXPECT_TRUE(runs.empty());
    dialog->show();
    settle();
    ASSERT_EQ(runs.size(), 1u) << "shown with no pass running";
    // Ana's face is hers: only the other one is grouped.
    EXPECT_EQ(runs[0]->prints, QList<QByteArray> { facePrint(20).archive() });

    // One action on the window or its state, and how many new groupings it must start.
    struct Step
    {
        const char *what;
        std::function<void()> act;
        size_t more;
    };
    // The steps share one window and build on each other, so their order matters. The slider moves
    // to 50 and then 51 so that both are real changes, the face is added as a sample before it is
    // removed, and the deletion looks for the name given by the renaming.
    const Step steps[] = {
        { "a pass starts", [&] { state.people().setFacesTotal(3); }, 0 },
        { "the pass goes on", [&] { state.people().setFacesTotal(2); }, 0 },
        { "a slider step during the pass", [&] { sheet->slider()->setValue(50); }, 0 },
        { "the pass ends", [&] { state.people().setFacesTotal(0); }, 1 },
        { "a slider step", [&] { sheet->slider()->setValue(51); }, 1 },
        { "a person is created",
            [&] {
                sheet->setNewName(QStringLiteral("Bea"));
                sheet->createPerson();
            },
            0 },
        { "a row is chosen", [&] { row(QStringLiteral("Ana"))->click(); }, 0 },
        { "the person is renamed",
            [&] {
                sheet->setNewName(QStringLiteral("Ana M"));
                sheet->renamePerson(ana);
            },
            0 },
        { "the owners change",
            [&] { state.people().setPeopleVersion(state.people().peopleVersion() + 7); }, 0 },
        { "a face becomes a sample",
            [&] {
                // This is the face on axis 20, which belonged to nobody. A new sample can change
                // who owns which faces, so the unnamed ones must be grouped again.
                sheet->addSample(ana, { photos[0]->id(), 1 });
            },
            1 },
        { "a sample goes",
            [&] {
                sheet->removeSample(ana, { photos[0]->id(), 1 });
            },
            1 },
        { "faces are given",
            [&] {
                sheet->assignFaces({ { photos[0]->id(), 1 } }, ana);
            },
            1 },
        { "a person is deleted",
            [&] {
                // The menu action deletes right away, with no question to answer, so the grouping
                // it causes can be counted in the same step.
                QMenu *menu = sheet->personMenu(ana, sheet);
                actionNamed(menu, QStringLiteral("Eliminar «Ana M»"))->trigger();
                delete menu;
            },
            1 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Counted afresh for each step. No run is ever finished here, so the window also has to
        // start new groupings while older ones are pending.
        const size_t before = runs.size();
        step.act();
        // Queued work gets a chance to run before counting. Without it, an unwanted grouping
        // started a little later would escape the steps that expect none.
        settle();
        EXPECT_EQ(runs.size(), before + step.more);
    }
}

TEST_F(PeopleWindowTest, onlyTheLatestGroupingLands)
{
    const AppState::PhotoList photos
        = photosWith({ { facePrint(0), facePrint(20), facePrint(40) } });
    const FaceRef a { photos[0]->id(), 0 };
    const FaceRef b { photos[0]->id(), 1 };
    const FaceRef c { photos[0]->id(), 2 };
    open(Grouping::held);
    ASSERT_EQ(runs.size(), 1u);
    sheet->slider()->setValue(30);
    sheet->slider()->setValue(70);
    // Run 0 comes from opening and one more from each slider step. A new grouping does not wait
    // for the pending ones, which is why they can end in any order.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(sheet->isBusy());

    // The first two end while the last still runs: nothing lands, the window still groups.
    finish(1, { { 0 }, { 1 }, { 2 } });
    finish(0, { { 0, 1, 2 } });
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_TRUE(sheet->clusters().isEmpty());
    EXPECT_EQ(sheet->middleText(), QStringLiteral("Agrupando caras…"));

    // The latest lands.
    finish(2, { { 2, 0 }, { 1 } });
    EXPECT_FALSE(sheet->isBusy());
    // Positions 2, 0 and 1 turn into c, a and b. The order of the groups and of the faces within
    // them is taken over from the result.
    EXPECT_EQ(sheet->clusters(), (QList<QList<FaceRef>> { { c, a }, { b } }));
    // Three faces in a single image count as three in the unnamed row.
    EXPECT_EQ(sheet->rows().at(0)->count(), 3);

    // A naming field open on the second group stays on it when an older grouping ends late.
    sheet->setNamingCluster(1);
    // These two steps start runs 3 and 4. The newer one is finished first, so run 3 is the late
    // one.
    sheet->slider()->setValue(40);
    sheet->slider()->setValue(41);
    ASSERT_EQ(runs.size(), 5u);
    finish(4, { { 1 }, { 0, 2 } });
    finish(3, { { 0, 1, 2 } });
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_EQ(sheet->clusters(), (QList<QList<FaceRef>> { { b }, { a, c } }));
    sheet->setNewName(QStringLiteral("Ana"));
    // Index 1 now means a and c. Had run 3 landed, there would be one group of all three faces and
    // the index would point past the end.
    sheet->createPersonForFaces(sheet->clusters().at(*sheet->namingCluster()));
    ASSERT_EQ(PeopleLibrary::shared().persons().size(), 1);
    // The new person gets the prints of both faces as samples, in the order of the group.
    EXPECT_EQ(PeopleLibrary::shared().persons().first().samples,
        (QList<QByteArray> { facePrint(0).archive(), facePrint(40).archive() }));
}

TEST_F(PeopleWindowTest, deletingAPersonReturnsToTheUnnamedFaces)
{
    photosWith({ { facePrint(0), facePrint(20) } });
    const QUuid ana = personWith(QStringLiteral("A&na"), { facePrint(0) });
    const QUuid bea = personWith(QStringLiteral("Bea"), { facePrint(20) });
    open();
    row(QStringLiteral("Bea"))->click();
    ASSERT_EQ(sheet->selected(), bea);

    // The menu belongs to Ana while Bea is selected. Deleting someone other than the selected
    // person also takes the window back to the unnamed faces.
    QMenu *menu = sheet->personMenu(ana, sheet);
    EXPECT_EQ(actionTexts(menu),
        (QStringList { QStringLiteral("Ver sus imágenes"), QStringLiteral("Eliminar «A&&na»") }));
    actionNamed(menu, QStringLiteral("Eliminar «A&&na»"))->trigger();
    delete menu;
    EXPECT_FALSE(PeopleLibrary::shared().person(ana));
    EXPECT_TRUE(PeopleLibrary::shared().person(bea));
    EXPECT_FALSE(sheet->selected());
    // The deletion starts a new grouping, and the counts below are checked once it has landed.
    ASSERT_TRUE(waitIdle());
    // Ana's face is unnamed again.
    EXPECT_EQ(sheet->rows().at(0)->count(), 1);
    // The unnamed faces and Bea, who keeps her own face on axis 20.
    EXPECT_EQ(sheet->rows().size(), 2);
}

// A person's name shows in the menu as written: "&" is no mnemonic, and a tab is a space rather
// than the start of a key column.
TEST_F(PeopleWindowTest, personMenuShowsTheNameAsWritten)
{
    struct Case
    {
        QString name;
        QString item;
    };
    // Qt takes a single "&" in an action's text as a mnemonic and draws a doubled one as "&". The
    // last case needs both changes in one name.
    const QList<Case> cases {
        { QStringLiteral("A&na"), QStringLiteral("Eliminar «A&&na»") },
        { QStringLiteral("Ana\tMaría"), QStringLiteral("Eliminar «Ana María»") },
        { QStringLiteral("R&D\tequipo"), QStringLiteral("Eliminar «R&&D equipo»") },
    };
    // Kept in the order of the cases, because the library sorts its people by name and its
    // positions need not match.
    QList<QUuid> ids;
    for (const Case &c : cases)
        ids.append(personWith(c.name, {}));
    open();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        std::unique_ptr<QMenu> menu(sheet->personMenu(ids.at(i), sheet));
        EXPECT_EQ(actionTexts(menu.get()),
            (QStringList { QStringLiteral("Ver sus imágenes"), cases.at(i).item }))
            << cases.at(i).name.toStdString();
    }
}

TEST_F(PeopleWindowTest, deleteAllAsksFirst)
{
    const AppState::PhotoList photos = photosWith({ { facePrint(0), facePrint(20) } });
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    open();
    row(QStringLiteral("Ana"))->click();
    // A picked face and a selected person give the cancelled round something to preserve and the
    // confirmed one something to clear.
    sheet->togglePicked({ photos[0]->id(), 0 });
    const QString file = PeopleLibrary::shared().filePath();
    // Makes sure there is a file to lose, so that its absence after deleting means something.
    ASSERT_TRUE(QFile::exists(file));

    // Cancelling comes first because it must leave everything as it was. The confirmed round then
    // starts from the same people, selection and picked face.
    for (const bool erase : { false, true }) {
        SCOPED_TRACE(erase ? "Borrar" : "Cancelar");
        const size_t before = runs.size();
        sheet->findChild<QPushButton *>(QStringLiteral("deleteAllButton"))->click();
        // The click returns while the alert is still open, so the test can read it and press its
        // buttons. A blocking dialog would stop the test on the line above.
        QMessageBox *alert = sheet->deleteAllAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->icon(), QMessageBox::Warning);
        EXPECT_EQ(alert->text(), QStringLiteral("¿Borrar todos los datos de caras?"));
        EXPECT_EQ(alert->informativeText(),
            QStringLiteral("Se borran de este ordenador las personas, sus muestras y las caras "
                           "detectadas en todas las imágenes. Las imágenes no se tocan (los "
                           "nombres ya escritos en el IPTC se quedan). No se puede deshacer."));
        const QList<QAbstractButton *> buttons = alert->buttons();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons.at(0)->text(), QStringLiteral("Borrar"));
        EXPECT_EQ(buttons.at(1)->text(), QStringLiteral("Cancelar"));
        // Return therefore confirms the deletion.
        EXPECT_EQ(alert->defaultButton(), buttons.at(0));
        buttons.at(erase ? 0 : 1)->click();
        // The answer is handled through the event loop, so the alert is looked for again only
        // after events have run.
        settle();
        EXPECT_FALSE(sheet->deleteAllAlert());
        if (!erase) {
            EXPECT_EQ(runs.size(), before);
            EXPECT_EQ(sheet->selected(), ana);
            EXPECT_EQ(sheet->picked().size(), 1);
            EXPECT_EQ(PeopleLibrary::shared().persons().size(), 1);
            EXPECT_TRUE(QFile::exists(file));
            continue;
        }
        // Deleting everything asks for exactly one grouping, not one for each thing cleared.
        EXPECT_EQ(runs.size(), before + 1);
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(PeopleLibrary::shared().persons().isEmpty());
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_FALSE(sheet->selected());
        EXPECT_TRUE(sheet->picked().isEmpty());
        // The folder's faces come back as unnamed groups.
        EXPECT_EQ(sheet->rows().size(), 1);
        // Both faces of the one image are unnamed now, including the one that was Ana's.
        EXPECT_EQ(sheet->rows().at(0)->count(), 2);
    }
}

TEST_F(PeopleWindowTest, closeAndEscapeCloseTheWindow)
{
    photosWith({ { facePrint(0) } });
    open();
    EXPECT_EQ(sheet->size(), QSize(1000, 700));
    sheet->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    EXPECT_FALSE(dialog->isVisible());
    // Closing counts as a rejection, the same result a dialog gives for Escape.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The same dialog is shown again, so Escape is tried on a window that is really open.
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
} // namespace PeopleTest
