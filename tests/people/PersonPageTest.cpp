// A person's page in the people window: its header and counts, renaming, the sample badges and
// the face menu, opening a face's photo, and showing the person's photos in the main window.

#include "PeopleWindowSupport.h"

#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "model/Toast.h"
#include "model/ViewMode.h"
#include "people/PeopleState.h"
#include "people/ui/FaceGrid.h"
#include "people/ui/NameField.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>

namespace PeopleTest {
namespace {

// The helpers look their widgets up again on each call, so they show what the page holds at that
// moment. They all go through sheet, so a test calls open() before it uses them.
class PersonPageTest : public PeopleWindowTest
{
protected:
    FaceGrid *grid() const { return sheet->content()->findChild<FaceGrid *>(); }
    QString headerText(const char *name) const
    {
        // The lookup goes by object name and the result is used unchecked, so these strings must
        // stay in step with the names set in the header.
        return sheet->header()->findChild<QLabel *>(QLatin1String(name))->text();
    }
    QPushButton *headerButton(const char *name) const
    {
        return sheet->header()->findChild<QPushButton *>(QLatin1String(name));
    }
    // The point is in the grid's own coordinates, which is what QTest expects when the grid is the
    // widget clicked.
    QPoint tileCentre(int position) const { return grid()->tileRect(position).center(); }
};

TEST_F(PersonPageTest, headerCountsImagesAndSamplesInThePlural)
{
    photosWith({ { facePrint(0) }, { facePrint(20) } });
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    // The name carries markup on purpose: a QLabel left to choose its format would read it as rich
    // text and show a bold Bea. That is why the format is checked below as well as the text.
    const QUuid bea = personWith(QStringLiteral("<b>Bea</b>"), {});
    open();
    row(QStringLiteral("Ana"))->click();
    EXPECT_EQ(headerText("personName"), QStringLiteral("Ana"));
    // One of each takes the singular forms. Only the first of the two photos has Ana's face. Zero,
    // as for Bea below, takes the plural.
    EXPECT_EQ(headerText("personCounts"), QStringLiteral("1 imagen · 1 cara de muestra"));
    EXPECT_TRUE(headerButton("showPhotosButton")->isEnabled());
    EXPECT_TRUE(headerButton("showPhotosButton")->isDefault());
    EXPECT_EQ(grid()->faces().size(), 1);

    // Nobody recognised: the empty text, and nothing to show.
    row(QStringLiteral("<b>Bea</b>"))->click();
    EXPECT_EQ(sheet->selected(), bea);
    EXPECT_EQ(headerText("personName"), QStringLiteral("<b>Bea</b>"));
    EXPECT_EQ(sheet->header()->findChild<QLabel *>(QStringLiteral("personName"))->textFormat(),
        Qt::PlainText);
    EXPECT_EQ(headerText("personCounts"), QStringLiteral("0 imágenes · 0 caras de muestra"));
    EXPECT_FALSE(headerButton("showPhotosButton")->isEnabled());
    EXPECT_TRUE(grid()->faces().isEmpty());
    EXPECT_EQ(sheet->content()->findChild<QLabel *>(QStringLiteral("emptyText"))->text(),
        QStringLiteral("Aún no se ha reconocido a esta persona en estas imágenes. Ve a «Caras sin "
                       "nombre» y asígnale alguna cara."));
    // The text, wrapped, stands 40 points in from the page's edges.
    const QRect ink = inkBounds(sheet->content());
    // This has to stop the test: a null rectangle has its right edge at -1, so the check on the
    // right margin would pass with nothing drawn.
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 40);
    EXPECT_GE(ink.top(), 40);
    // QRect::right() is the last column inside the rectangle, hence the extra 1. On a page 400
    // wide the columns end at 399 and the text may reach 359.
    EXPECT_LE(ink.right(), sheet->content()->width() - 1 - 40);
    (void)ana;
}

TEST_F(PersonPageTest, renameStoresTheTextAsTyped)
{
    photosWith({ { facePrint(0) } });
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    open(Grouping::held);
    row(QStringLiteral("Ana"))->click();
    // Counted after the row press, so that a grouping started by anything below would show in the
    // comparison at the end.
    const size_t groupings = runs.size();

    // The first text has blanks at both ends and the second is nothing but blanks; neither is
    // trimmed or refused. The second pass starts from the name the first one stored, so the field
    // is compared with the library and not with "Ana".
    for (const QString &typed : { QStringLiteral("  Ana María\t"), QStringLiteral("   ") }) {
        sheet->header()->findChild<QToolButton *>(QStringLiteral("renameButton"))->click();
        EXPECT_TRUE(sheet->isRenaming());
        auto *field = sheet->header()->findChild<NameField *>(QStringLiteral("renameField"));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), PeopleLibrary::shared().person(ana)->name);
        // The sidebar's field shares the text.
        EXPECT_EQ(sheet->newPersonField()->text(), field->text());
        // The text goes in through the sheet and the open field has to follow it, which checks the
        // sharing in the other direction.
        sheet->setNewName(typed);
        EXPECT_EQ(field->text(), typed);
        // Return is sent to the field itself and saves the name. A QDialog passes a Return that
        // its field leaves unhandled to the default button, which here would show the photos and
        // close the window.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(PeopleLibrary::shared().person(ana)->name, typed);
        EXPECT_FALSE(sheet->isRenaming());
        EXPECT_TRUE(sheet->newName().isEmpty());
        // Return in the field did not also show the person's images.
        EXPECT_TRUE(dialog->isVisible());
    }
    // A row press closes an open field without saving.
    sheet->header()->findChild<QToolButton *>(QStringLiteral("renameButton"))->click();
    sheet->setNewName(QStringLiteral("Zoe"));
    // The row now carries the three blanks saved by the second pass, so it is found under that
    // text. It is the row of the person already selected, and pressing it still ends the renaming.
    row(QStringLiteral("   "))->click();
    EXPECT_FALSE(sheet->isRenaming());
    EXPECT_EQ(PeopleLibrary::shared().person(ana)->name, QStringLiteral("   "));
    // New names change no face print, so none of the renames may start a grouping.
    EXPECT_EQ(runs.size(), groupings);
}

TEST_F(PersonPageTest, sampleFacesAreBadgedAndTheMenuFollows)
{
    // Both faces are close enough to be taken for Ana, but only the first print was given to her
    // as a sample. One photo with two faces also keeps the image count apart from the face count.
    const AppState::PhotoList photos = photosWith({ { facePrint(0), facePrint(0, 0.2) } });
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    open();
    row(QStringLiteral("Ana"))->click();
    const FaceRef sample { photos[0]->id(), 0 };
    const FaceRef other { photos[0]->id(), 1 };
    ASSERT_EQ(grid()->faces(), (QList<FaceRef> { sample, other }));
    EXPECT_TRUE(grid()->isSample(sample));
    EXPECT_FALSE(grid()->isSample(other));

    // The menu is made without a parent, so the test owns it. Each reset() below deletes the menu
    // before it.
    std::unique_ptr<QMenu> menu(sheet->faceMenu(sample, ana, nullptr));
    EXPECT_EQ(actionTexts(menu.get()),
        (QStringList {
            QStringLiteral("Quitar de las muestras"), QStringLiteral("Ir a esta imagen") }));
    menu.reset(sheet->faceMenu(other, ana, nullptr));
    EXPECT_EQ(actionTexts(menu.get()),
        (QStringList { QStringLiteral("Usar como muestra"), QStringLiteral("Ir a esta imagen") }));
    actionNamed(menu.get(), QStringLiteral("Usar como muestra"))->trigger();
    // The new sample goes after the one already there, and the library has it as soon as the
    // action is triggered.
    EXPECT_EQ(PeopleLibrary::shared().person(ana)->samples,
        (QList<QByteArray> { facePrint(0).archive(), facePrint(0, 0.2).archive() }));
    // The badge and the counts follow later than the library, so they are read only once the
    // window is idle.
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(grid()->isSample(other));
    // Two samples but still one image, as both faces are in the same photo.
    EXPECT_EQ(headerText("personCounts"), QStringLiteral("1 imagen · 2 caras de muestra"));

    // A face whose record is gone: only the photo.
    state.people().setFaceIndex({});
    menu.reset(sheet->faceMenu(other, ana, nullptr));
    EXPECT_EQ(actionTexts(menu.get()), QStringList { QStringLiteral("Ir a esta imagen") });
}

TEST_F(PersonPageTest, goingToAPhotoNeedsItVisible)
{
    const AppState::PhotoList photos = photosWith({ { facePrint(20) }, { facePrint(0) } });
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    open();
    // The photo asked for stays in the folder but drops out of the visible list, as it would under
    // a filter.
    state.setVisible({ photos[0] });
    sheet->goToPhoto(photos[1]->id());
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message,
        QStringLiteral("Esa imagen no está entre las que se ven (quita el filtro)"));
    EXPECT_TRUE(dialog->isVisible());

    state.setVisible(photos);
    // Starting from the other photo makes the index of 1 below proof of a move.
    state.setCurrentIndex(0);
    sheet->goToPhoto(photos[1]->id());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state.currentIndex(), 1);
    EXPECT_EQ(state.selection(), QSet<QUuid> { photos[1]->id() });
    EXPECT_EQ(state.mode(), ViewMode::preview);
    (void)ana;
}

TEST_F(PersonPageTest, aDoubleClickOpensThePhotoWithoutMarking)
{
    // A short interval lets a single click settle soon; the waits below allow up to 3000 ms for
    // it.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(150);
    const AppState::PhotoList photos = photosWith({ { facePrint(20) }, { facePrint(0) } });
    personWith(QStringLiteral("Ana"), { facePrint(0) });
    open();
    row(QStringLiteral("Ana"))->click();
    ASSERT_EQ(grid()->faces().size(), 1);

    // A single click marks the face once no second click came.
    QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, tileCentre(0));
    // Right after the click nothing is marked yet, because a second click could still turn it into
    // a double-click.
    EXPECT_TRUE(sheet->picked().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sheet->picked().isEmpty(); }, 3000));
    // Shift plays no part.
    QTest::mouseClick(grid(), Qt::LeftButton, Qt::ShiftModifier, tileCentre(0));
    // A second single click on the same tile takes the mark off again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return sheet->picked().isEmpty(); }, 3000));

    // Press, release, double-click, release: the photo opens and the mark never changes.
    QTest::mousePress(grid(), Qt::LeftButton, Qt::NoModifier, tileCentre(0));
    QTest::mouseRelease(grid(), Qt::LeftButton, Qt::NoModifier, tileCentre(0));
    QTest::mouseDClick(grid(), Qt::LeftButton, Qt::NoModifier, tileCentre(0));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state.currentIndex(), 1);
    EXPECT_EQ(state.mode(), ViewMode::preview);
    const QList<QTimer *> timers = grid()->findChildren<QTimer *>();
    // A timer left running could still mark the face after these checks. Finding them all stopped
    // shows that no mark is pending, without having to wait for one.
    for (QTimer *timer : timers)
        EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(sheet->picked().isEmpty());
}

TEST_F(PersonPageTest, showingTheirImagesKeepsTheColourFilter)
{
    const AppState::PhotoList photos = photosWith({ { facePrint(0) }, { facePrint(20) } });
    const QUuid ana = personWith(QStringLiteral("Ana"), { facePrint(0) });
    // Both photos get the same colour, so the colour filter alone would keep both, and only the
    // person can narrow the list to one.
    photos[0]->setColorClass(ColorClass::c1);
    photos[1]->setColorClass(ColorClass::c1);
    PhotoFilter red;
    red.colors = { ColorClass::c1 };
    state.applyFilter(red);
    open();
    row(QStringLiteral("Ana"))->click();
    // Return is the default button.
    QPushButton *show = headerButton("showPhotosButton");
    ASSERT_TRUE(show->isVisible());
    ASSERT_TRUE(show->isEnabled());
    ASSERT_TRUE(show->isDefault());
    // The key goes to the dialog and not to the button. QDialog clicks its default button only
    // when that is visible and enabled, hence the three conditions first.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    // The person is added to the filter in force, and a photo has to meet both conditions to stay
    // visible.
    EXPECT_EQ(state.filter().colors, QSet<ColorClass> { ColorClass::c1 });
    EXPECT_EQ(state.filter().person, ana);
    EXPECT_EQ(state.visible(), AppState::PhotoList { photos[0] });
}

} // namespace
} // namespace PeopleTest
