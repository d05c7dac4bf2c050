/*
 * Checks the contact sheet window through its behaviour: the tests open a ContactSheetView over a
 * temporary Sheet, find its controls by object name, act on them and compare options, label texts
 * and saved templates. Options stored for a test go into the preferences before the view opens;
 * later changes come through the controls, the view's own methods or the state. Previews and the
 * logo's file panel finish in the event loop, so those tests wait for a signal or for the panel's
 * deletion. Texts are compared in Spanish, as the user reads them.
 */
#include "contactsheet/ui/ContactSheetView.h"

#include "contactsheet/ContactSheet.h"
#include "contactsheet/ContactSheetViewSupport.h"
#include "model/ThumbField.h"
#include "views/common/BusySpinner.h"
#include "views/common/EqualDigits.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SymbolDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

namespace {

// Reads a label by its object name. A label that does not exist gives a marker text, so the
// comparison fails with a readable message and no null pointer is followed.
QString labelText(const ContactSheetView *view, const char *name)
{
    const auto *label = view->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Lists one level of a menu in order. A submenu appears only as the text of its own entry, so its
// content needs a second call with that submenu.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        // A separator with a text is a section heading and keeps that text; only a bare one
        // becomes a dash.
        if (action->isSeparator() && action->text().isEmpty())
            texts.append(QStringLiteral("—"));
        else
            texts.append(action->text());
    }
    return texts;
}

} // namespace

// The page count is the photos divided by columns times rows, rounded up and never below one: 100
// photos at 5 × 6 = 30 per page give 4 pages, and 0 photos still give 1.
TEST(ContactSheetView, SummaryFollowsPhotosAndPaper)
{
    struct Case
    {
        int photos;
        QString summary;
    };
    const QList<Case> cases {
        { 100, QStringLiteral("100 imágenes · 4 páginas · 5 × 6 por página") },
        { 1, QStringLiteral("1 imagen · 1 página · 5 × 6 por página") },
        { 0, QStringLiteral("0 imágenes · 1 página · 5 × 6 por página") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.photos);
        Sheet sheet(c.photos);
        ContactSheetView *view = sheet.open();
        EXPECT_EQ(labelText(view, "contactSummary"), c.summary);
        // An empty sheet still counts one page in its summary, so the page count cannot decide
        // whether there is something to create; the number of photos does.
        EXPECT_EQ(view->findChild<QAbstractButton *>(QStringLiteral("contactCreate"))->isEnabled(),
            c.photos > 0);
    }
    Sheet sheet(100);
    ContactSheetView *view = sheet.open();
    // Index 1 is A3, where a seventh row fits at the same 5 columns: 35 per page, so 100 photos
    // take 3 pages and not 4.
    view->findChild<QComboBox *>(QStringLiteral("contactPaper"))->setCurrentIndex(1);
    EXPECT_EQ(view->options().paper, ContactPaper::a3);
    EXPECT_EQ(labelText(view, "contactSummary"),
        QStringLiteral("100 imágenes · 3 páginas · 5 × 7 por página"));
}

// "Orientación" and "Fondo" are segmented controls: every choice in sight, one click to change.
TEST(ContactSheetView, OrientationAndBackgroundAreSegmented)
{
    ContactOptions stored;
    // Gray is the middle segment, so a picker that ignored the stored value and stayed on its
    // first segment would fail below.
    stored.background = ContactBackground::gray;
    Sheet sheet(100, stored);
    ContactSheetView *view = sheet.open();
    auto *orientation = view->findChild<SegmentedPicker *>(QStringLiteral("contactOrientation"));
    auto *background = view->findChild<SegmentedPicker *>(QStringLiteral("contactBackground"));
    ASSERT_TRUE(orientation && background);
    const QStringList orientations { QStringLiteral("Vertical"), QStringLiteral("Horizontal") };
    const QStringList backgrounds { QStringLiteral("Blanco"), QStringLiteral("Gris"),
        QStringLiteral("Negro") };
    ASSERT_EQ(orientation->count(), orientations.size());
    ASSERT_EQ(background->count(), backgrounds.size());
    for (int i = 0; i < orientations.size(); ++i)
        EXPECT_EQ(orientation->segment(i)->text(), orientations.at(i));
    for (int i = 0; i < backgrounds.size(); ++i)
        EXPECT_EQ(background->segment(i)->text(), backgrounds.at(i));
    // The orientation comes from the default options and the background from the stored ones,
    // which tests both sources at opening.
    EXPECT_EQ(orientation->selected(), 0.0);
    EXPECT_EQ(background->selected(), 1.0);

    // A click has to change the option and move the picker's mark. Both are checked, because
    // either could happen without the other.
    orientation->segment(1)->click();
    EXPECT_TRUE(view->options().landscape);
    EXPECT_EQ(orientation->selected(), 1.0);
    background->segment(2)->click();
    EXPECT_EQ(view->options().background, ContactBackground::black);
    EXPECT_EQ(background->selected(), 2.0);
}

// With 3 photos selected the window starts on the selection. With 1 or 0 that choice is disabled
// and the visible photos are used, though its label still gives the true count, as in "La
// selección (1)".
TEST(ContactSheetView, ScopeFollowsTheSelection)
{
    struct Case
    {
        int selected;
        // Scope expected at opening: true for the selection, false for the visible photos.
        bool only;
        bool enabled;
    };
    for (const Case &c :
        { Case { 3, true, true }, Case { 1, false, false }, Case { 0, false, false } }) {
        SCOPED_TRACE(c.selected);
        Sheet sheet(10);
        // The selection is made before opening, since this part tests the scope the view starts
        // with; the part after the loop selects with the view already open.
        sheet.select(c.selected);
        ContactSheetView *view = sheet.open();
        auto *visible = view->findChild<QRadioButton *>(QStringLiteral("contactScopeVisible"));
        auto *selection = view->findChild<QRadioButton *>(QStringLiteral("contactScopeSelection"));
        EXPECT_EQ(view->onlySelection(), c.only);
        EXPECT_EQ(visible->text(), QStringLiteral("Las que se ven (10)"));
        EXPECT_EQ(selection->text(), QStringLiteral("La selección (%1)").arg(c.selected));
        EXPECT_EQ(selection->isChecked(), c.only);
        EXPECT_EQ(selection->isEnabled(), c.enabled);
        // The photo list has to agree with the scope: 3 of the 10 in the first case, all 10 in the
        // other two.
        EXPECT_EQ(view->photos().size(), c.only ? c.selected : 10);
    }
    // The counts follow the state while the window is open.
    Sheet sheet(10);
    ContactSheetView *view = sheet.open();
    sheet.select(4);
    auto *selection = view->findChild<QRadioButton *>(QStringLiteral("contactScopeSelection"));
    EXPECT_EQ(selection->text(), QStringLiteral("La selección (4)"));
    EXPECT_TRUE(selection->isEnabled());
    view->setPage(1);
    selection->click();
    EXPECT_TRUE(view->onlySelection());
    EXPECT_EQ(view->page(), 0);
}

// The folder's name replaces a stored title, while other stored options, here the 7 columns, are
// kept. Without a folder the title is empty and does not fall back to the stored one.
TEST(ContactSheetView, TitleComesFromTheFolder)
{
    ContactOptions stored;
    stored.title = QStringLiteral("Otra cosa");
    stored.columns = 7;
    {
        Sheet sheet(2, stored);
        ContactSheetView *view = sheet.open();
        EXPECT_EQ(view->options().title, QStringLiteral("Boda Ana"));
        EXPECT_EQ(view->options().columns, 7);
        EXPECT_EQ(view->findChild<QLineEdit *>(QStringLiteral("contactTitle"))->text(),
            QStringLiteral("Boda Ana"));
    }
    Sheet sheet(2, stored);
    // Sheet sets a folder in its constructor, so the case without one has to clear it before the
    // view opens.
    sheet.state.setFolder(std::nullopt);
    EXPECT_TRUE(sheet.open()->options().title.isEmpty());
}

// The default texts come first, then cases that change one option and leave the rest at their
// defaults. Zero has its own wording: 0 rows means as many as fit, and a border of 0 means none.
TEST(ContactSheetView, LabelsOfTheOptions)
{
    Sheet fresh(1);
    ContactSheetView *view = fresh.open();
    EXPECT_EQ(labelText(view, "contactColumnsLabel"), QStringLiteral("5 columnas"));
    EXPECT_EQ(labelText(view, "contactRowsLabel"), QStringLiteral("Filas: las que quepan"));
    EXPECT_EQ(labelText(view, "contactSpacingLabel"), QStringLiteral("Separación: 4 mm"));
    EXPECT_EQ(labelText(view, "contactBorderLabel"), QStringLiteral("Sin borde"));
    EXPECT_EQ(
        labelText(view, "contactCaptionSizeLabel"), QStringLiteral("Tamaño del texto: 7,5 pt"));
    EXPECT_EQ(labelText(view, "contactOpacityLabel"), QStringLiteral("35 %"));
    EXPECT_EQ(labelText(view, "contactMarginLabel"), QStringLiteral("Márgenes: 12 mm"));
    EXPECT_EQ(view->findChild<QComboBox *>(QStringLiteral("contactLine1"))->currentText(),
        QStringLiteral("Número"));
    EXPECT_EQ(view->findChild<QComboBox *>(QStringLiteral("contactLine2"))->currentText(),
        ThumbFields::title(ThumbField::fileName));
    const auto *logo = view->findChild<QWidget *>(QStringLiteral("contactWatermarkLogo"));
    EXPECT_EQ(logo->findChild<QLabel *>()->accessibleName(), QStringLiteral("Ninguno"));

    struct Case
    {
        std::function<void(ContactOptions &)> change;
        const char *label;
        QString text;
    };
    // Millimetres and the opacity's percentage are cut, not rounded: 12.7 mm shows as 12, and
    // 0.289999 is 28.9999 %, shown as 28 %. Point sizes keep one decimal, even when it is zero.
    const QList<Case> cases {
        { [](ContactOptions &o) { o.spacingMM = 2.5; }, "contactSpacingLabel",
            QStringLiteral("Separación: 2 mm") },
        { [](ContactOptions &o) { o.marginMM = 12.7; }, "contactMarginLabel",
            QStringLiteral("Márgenes: 12 mm") },
        { [](ContactOptions &o) { o.border = 4; }, "contactBorderLabel",
            QStringLiteral("Borde de 4,0 pt") },
        { [](ContactOptions &o) { o.border = 0.5; }, "contactBorderLabel",
            QStringLiteral("Borde de 0,5 pt") },
        { [](ContactOptions &o) { o.rows = 1; }, "contactRowsLabel", QStringLiteral("1 filas") },
        { [](ContactOptions &o) { o.captionSize = 12; }, "contactCaptionSizeLabel",
            QStringLiteral("Tamaño del texto: 12,0 pt") },
        // One decimal as printf writes it: an exact half of a tenth rounds to even.
        { [](ContactOptions &o) { o.captionSize = 7.25; }, "contactCaptionSizeLabel",
            QStringLiteral("Tamaño del texto: 7,2 pt") },
        { [](ContactOptions &o) { o.border = 0.25; }, "contactBorderLabel",
            QStringLiteral("Borde de 0,2 pt") },
        { [](ContactOptions &o) { o.wmOpacity = 0.289999; }, "contactOpacityLabel",
            QStringLiteral("28 %") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ContactOptions stored;
        c.change(stored);
        // A new Sheet for each case has its own preferences, so an option changed by one case
        // cannot reach the next.
        Sheet sheet(1, stored);
        EXPECT_EQ(labelText(sheet.open(), c.label), c.text);
    }
}

// A spacing in tenths of a millimetre, as a template may hold it, steps from its own value:
// 2.5 mm goes to 3.5 and 1.5, not to a whole number.
TEST(ContactSheetView, ASpacingInTenthsStepsFromItsOwnValue)
{
    // Each direction starts on a new Sheet, so the step down also begins at 2.5 and not at the 3.5
    // left by the step up.
    for (const int steps : { 1, -1 }) {
        SCOPED_TRACE(steps);
        ContactOptions stored;
        stored.spacingMM = 2.5;
        Sheet sheet(1, stored);
        ContactSheetView *view = sheet.open();
        // A stepper's object name is its label's name with "Stepper" added; renaming a label means
        // renaming both.
        auto *spin
            = view->findChild<QDoubleSpinBox *>(QStringLiteral("contactSpacingLabelStepper"));
        ASSERT_TRUE(spin);
        // The label would show 2 mm for this value, so the option itself is read: opening the
        // window must not have rounded it.
        EXPECT_DOUBLE_EQ(view->options().spacingMM, 2.5);
        spin->stepBy(steps);
        EXPECT_DOUBLE_EQ(view->options().spacingMM, 2.5 + steps);
    }
}

// Each stepper stops at its ends, and its label follows the value it stops at.
TEST(ContactSheetView, SteppersStopAtTheirEnds)
{
    struct Case
    {
        // Object name of the label, from which the stepper's name is built as well.
        const char *label;
        // Stores a starting value close to the end under test, so that a few steps are enough to
        // reach it.
        std::function<void(ContactOptions &)> start;
        // Signed number of single steps: -3 means three steps down.
        int steps;
        // Reads the option under test as a double, so that whole and decimal options share one
        // comparison.
        std::function<double(const ContactOptions &)> field;
        double value;
        QString text;
    };
    const auto columns = [](const ContactOptions &o) { return double(o.columns); };
    const auto rows = [](const ContactOptions &o) { return double(o.rows); };
    const auto border = [](const ContactOptions &o) { return o.border; };
    const auto captionSize = [](const ContactOptions &o) { return o.captionSize; };
    // The ends tested are 1 and 12 columns, 0 and 15 rows, 0 and 4 pt of border, 5 and 12 pt of
    // caption text. Where the lower end is 0 the label turns to words, so the text is checked
    // together with the value.
    const QList<Case> cases {
        { "contactColumnsLabel", [](ContactOptions &o) { o.columns = 2; }, -3, columns, 1,
            QStringLiteral("1 columnas") },
        { "contactColumnsLabel", [](ContactOptions &o) { o.columns = 11; }, 3, columns, 12,
            QStringLiteral("12 columnas") },
        { "contactRowsLabel", [](ContactOptions &o) { o.rows = 1; }, -1, rows, 0,
            QStringLiteral("Filas: las que quepan") },
        { "contactRowsLabel", [](ContactOptions &o) { o.rows = 1; }, -3, rows, 0,
            QStringLiteral("Filas: las que quepan") },
        { "contactRowsLabel", [](ContactOptions &o) { o.rows = 14; }, 3, rows, 15,
            QStringLiteral("15 filas") },
        { "contactBorderLabel", [](ContactOptions &o) { o.border = 0.5; }, -3, border, 0,
            QStringLiteral("Sin borde") },
        { "contactBorderLabel", [](ContactOptions &o) { o.border = 3; }, 5, border, 4,
            QStringLiteral("Borde de 4,0 pt") },
        { "contactCaptionSizeLabel", [](ContactOptions &o) { o.captionSize = 5.5; }, -3,
            captionSize, 5, QStringLiteral("Tamaño del texto: 5,0 pt") },
        { "contactCaptionSizeLabel", [](ContactOptions &o) { o.captionSize = 11; }, 4, captionSize,
            12, QStringLiteral("Tamaño del texto: 12,0 pt") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ContactOptions stored;
        c.start(stored);
        Sheet sheet(1, stored);
        ContactSheetView *view = sheet.open();
        auto *spin = view->findChild<QDoubleSpinBox *>(
            QString::fromLatin1(c.label) + QStringLiteral("Stepper"));
        ASSERT_TRUE(spin);
        const int direction = c.steps > 0 ? 1 : -1;
        // Comparing with != lets one loop count both ways: for -3, i takes 0, -1 and -2. Steps
        // beyond an end must have no effect, so from 2 columns three steps down still finish at 1.
        for (int i = 0; i != c.steps; i += direction)
            spin->stepBy(direction);
        EXPECT_DOUBLE_EQ(c.field(view->options()), c.value);
        EXPECT_EQ(labelText(view, c.label), c.text);
    }
}

// The caption lines offer "Nada", "Número" and then every thumbnail field under its group's
// title, which cannot be chosen; the watermark places come in their case order with their labels.
TEST(ContactSheetView, ThePickersOfferTheirChoicesInOrder)
{
    using Choice = ContactSheetView::CaptionChoice;
    // The two fixed choices belong to no group, so their section is empty. The fields that follow
    // keep the order of the groups and of the fields within them.
    QList<Choice> expected { { {}, QStringLiteral("Nada"), QStringLiteral("none") },
        { {}, QStringLiteral("Número"), QStringLiteral("number") } };
    for (const ThumbFields::Group &group : ThumbFields::groups()) {
        for (const ThumbField field : group.fields)
            expected.append(
                { group.title, ThumbFields::title(field), ThumbFields::rawValue(field) });
    }
    const QList<Choice> choices = ContactSheetView::captionFieldChoices();
    EXPECT_EQ(choices, expected);
    // The value "none" must occur once: a thumbnail field with the same raw value could not be
    // told from "Nada" when a choice is looked up by its value.
    EXPECT_EQ(std::count_if(choices.begin(), choices.end(),
                  [](const Choice &choice) { return choice.value == QLatin1String("none"); }),
        1);
    // Index 2 is the first thumbnail field, just after the two fixed choices, so its section is
    // the first group's title.
    EXPECT_EQ(choices.at(2).section, QStringLiteral("Combinaciones"));

    Sheet sheet(1);
    ContactSheetView *view = sheet.open();
    for (const char *name : { "contactLine1", "contactLine2" }) {
        SCOPED_TRACE(name);
        auto *picker = view->findChild<QComboBox *>(QString::fromLatin1(name));
        ASSERT_TRUE(picker);
        // Whether an entry can be chosen is a flag of its model item, so the box's model is needed
        // as a QStandardItemModel.
        const auto *items = qobject_cast<const QStandardItemModel *>(picker->model());
        ASSERT_TRUE(items);
        QList<Choice> offered;
        QStringList headings;
        // Rebuilds the list of choices from what the box shows: a separator is skipped, a disabled
        // entry starts a section, and an enabled entry joins the latest heading.
        for (int i = 0; i < picker->count(); ++i) {
            const QStandardItem *item = items->item(i);
            // QComboBox marks its separators with this description. The test has to come before
            // the next one, because a separator is disabled too and would be taken for a heading.
            if (picker->itemData(i, Qt::AccessibleDescriptionRole) == QLatin1String("separator"))
                continue;
            if (!item->isEnabled()) {
                headings.append(item->text());
                continue;
            }
            // Before the first heading the index is -1, for which value() returns an empty string:
            // the same empty section that the two fixed choices have in the expected list.
            offered.append({ headings.value(headings.size() - 1), picker->itemText(i),
                picker->itemData(i).toString() });
        }
        EXPECT_EQ(offered, expected);
        QStringList titles;
        for (const ThumbFields::Group &group : ThumbFields::groups())
            titles.append(group.title);
        // A heading with no fields under it would leave no trace in the offered choices, so the
        // titles are compared on their own.
        EXPECT_EQ(headings, titles);
    }

    const QList<std::pair<ContactWMPlace, QString>> places {
        { ContactWMPlace::diagonal, QStringLiteral("En diagonal sobre cada imagen") },
        { ContactWMPlace::center, QStringLiteral("Centrada en cada imagen") },
        { ContactWMPlace::bottomRight, QStringLiteral("Abajo a la derecha de cada imagen") },
        { ContactWMPlace::page, QStringLiteral("Una grande por página") },
    };
    auto *where = view->findChild<QComboBox *>(QStringLiteral("contactWatermarkPlace"));
    ASSERT_TRUE(where);
    // The sizes must agree before the loop, which reads the box and the enum list at the positions
    // of the expected places.
    ASSERT_EQ(where->count(), places.size());
    ASSERT_EQ(ContactEnums::wmPlaces().size(), places.size());
    for (int i = 0; i < int(places.size()); ++i) {
        EXPECT_EQ(ContactEnums::wmPlaces().at(i), places.at(i).first);
        EXPECT_EQ(ContactSheetView::watermarkPlaceLabel(places.at(i).first), places.at(i).second);
        EXPECT_EQ(where->itemText(i), places.at(i).second);
    }
    // The first place, the diagonal, is the default. Choosing index 3 then has to reach the
    // options as the place with one mark per page.
    EXPECT_EQ(where->currentText(), places.first().second);
    where->setCurrentIndex(3);
    EXPECT_EQ(view->options().wmPlace, ContactWMPlace::page);
}

// The logo row shows "Ninguno" or the chosen file's name; its panel offers PNG, JPEG and TIFF
// files in either letter case, a cancelled panel changes nothing, and the clear button empties
// the path.
TEST(ContactSheetView, TheLogoRowChoosesAnImageFileAndClearsIt)
{
    Sheet sheet(1);
    ContactSheetView *view = sheet.open();
    auto *row = view->findChild<QWidget *>(QStringLiteral("contactWatermarkLogo"));
    ASSERT_TRUE(row);
    // The row's parts are found by type, not by name. A second label, push button or tool button
    // inside the row could be returned instead of the one meant.
    auto *name = row->findChild<QLabel *>();
    auto *choose = row->findChild<QPushButton *>();
    auto *clear = row->findChild<QToolButton *>();
    ASSERT_TRUE(name && choose && clear);
    EXPECT_EQ(choose->text(), QStringLiteral("Elegir…"));
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Ninguno"));
    // isVisibleTo() tells whether the button would show if the row did. The dialog is not shown in
    // this test, so isVisible() would be false in either state.
    EXPECT_FALSE(clear->isVisibleTo(row));

    // Opens the panel and hands it to `answer`; returns once the panel is gone.
    auto usePanel = [&](const std::function<void(QFileDialog &)> &answer) {
        // The click returns while the panel is still open, which is what lets the test find it
        // among the view's children and answer it.
        choose->click();
        QPointer<QFileDialog> panel = view->findChild<QFileDialog *>();
        // An ASSERT returns from its enclosing function without a value, so this lambda and the
        // answers given to it must return void.
        ASSERT_TRUE(panel);
        answer(*panel);
        // QPointer becomes null when the panel is deleted. Waiting for that, at most 10 seconds,
        // keeps the next call from finding the old panel among the view's children.
        ASSERT_TRUE(QTest::qWaitFor([&panel] { return panel.isNull(); }, 10000));
    };

    usePanel([](QFileDialog &panel) {
        ASSERT_EQ(panel.nameFilters().size(), 1);
        const QString filter = panel.nameFilters().first();
        // A name filter is a label followed by its patterns in parentheses, separated by spaces.
        // The text between the opening and the last closing parenthesis is split into those
        // patterns.
        const qsizetype open = filter.indexOf(QLatin1Char('('));
        const QStringList patterns
            = filter.mid(open + 1, filter.lastIndexOf(QLatin1Char(')')) - open - 1)
                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A chooser that matches the patterns with the letter case as written.
        auto offered = [&patterns](const QString &file) {
            // The converted pattern must match the whole name and minds the letter case, so
            // LOGO.PNG is offered only if some pattern covers capitals itself.
            return std::any_of(patterns.begin(), patterns.end(), [&file](const QString &pattern) {
                return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                    .match(file)
                    .hasMatch();
            });
        };
        for (const QString &file : { QStringLiteral("logo.png"), QStringLiteral("LOGO.PNG"),
                 QStringLiteral("foto.jpg"), QStringLiteral("FOTO.JPG"),
                 QStringLiteral("foto.jpeg"), QStringLiteral("FOTO.JPEG"),
                 QStringLiteral("escaneo.tif"), QStringLiteral("ESCANEO.TIF"),
                 QStringLiteral("escaneo.tiff"), QStringLiteral("ESCANEO.TIFF") })
            EXPECT_TRUE(offered(file)) << qPrintable(file);
        // Two other formats have to be left out; a pattern that lets everything through would pass
        // the loop above but fail here.
        for (const QString &file : { QStringLiteral("hoja.pdf"), QStringLiteral("logo.svg") })
            EXPECT_FALSE(offered(file)) << qPrintable(file);
        EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFile);
        panel.reject();
    });
    EXPECT_TRUE(view->options().wmLogoPath.isEmpty());
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Ninguno"));

    // The content is no image, yet the path is accepted as chosen. The capitals in the suffix also
    // have to survive into the name shown.
    const QString logo = sheet.dir.write(QStringLiteral("Marca del estudio.PNG"), "x");
    usePanel([&logo](QFileDialog &panel) {
        panel.selectFile(logo);
        // The file dialog's own accept, reached through the dialog's public one.
        static_cast<QDialog &>(panel).accept();
    });
    EXPECT_EQ(view->options().wmLogoPath, logo);
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Marca del estudio.PNG"));
    EXPECT_TRUE(clear->isVisibleTo(row));

    clear->click();
    EXPECT_TRUE(view->options().wmLogoPath.isEmpty());
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Ninguno"));
    EXPECT_FALSE(clear->isVisibleTo(row));
}

TEST(ContactSheetView, TemplatesMenuAndNaming)
{
    Sheet sheet(3);
    ContactSheetView *view = sheet.open();
    const QStringList builtIn { QStringLiteral("Plantillas de Kavlo"),
        QStringLiteral("Para el cliente · 5 columnas"),
        QStringLiteral("Prensa · con pie de imagen"),
        QStringLiteral("Revisión rápida · 8 columnas"),
        QStringLiteral("Pruebas grandes · 3 columnas") };
    // With nothing saved, the menu ends with a dash and the save command. The user's own section
    // and the submenu for deleting are expected only once a template exists.
    const QStringList expected = builtIn
        + QStringList { QStringLiteral("—"), QStringLiteral("Guardar la configuración actual…") };
    EXPECT_EQ(menuTexts(view->templatesMenu()), expected);

    // Applying keeps the title and subtitle typed in the window.
    ContactOptions typed = view->options();
    typed.subtitle = QStringLiteral("Ana y Luis");
    view->setOptions(typed);
    // Index 2 is the template with 8 columns, the fourth line of the menu, because the heading
    // takes the first line.
    view->applyTemplate(ContactPreset::builtIns().at(2));
    EXPECT_EQ(view->options().columns, 8);
    EXPECT_EQ(view->options().title, QStringLiteral("Boda Ana"));
    EXPECT_EQ(view->options().subtitle, QStringLiteral("Ana y Luis"));

    view->startNaming();
    EXPECT_TRUE(view->isNaming());
    // A name made only of blanks is refused: naming stays open and no template is added.
    view->nameField()->setText(QStringLiteral("   "));
    view->saveTemplate();
    EXPECT_TRUE(view->isNaming());
    EXPECT_TRUE(view->presets().isEmpty());

    view->nameField()->setText(QStringLiteral(" \tRápida\t "));
    // Return in the name field saves the template and starts no PDF.
    sheet.dialog.show();
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    EXPECT_FALSE(view->isNaming());
    // Creating a PDF would show here as a file dialog, so finding none means that Return did not
    // go on to the dialog's create button.
    EXPECT_EQ(view->findChild<QFileDialog *>(), nullptr);
    ASSERT_EQ(view->presets().size(), 1);
    EXPECT_EQ(view->presets().first().name, QStringLiteral("Rápida"));
    // Reads the templates back from the preferences, which proves that saving stored them and did
    // not just change the view's own list.
    EXPECT_EQ(ContactPreset::loadAll(sheet.preferences), view->presets());

    view->startNaming();
    // Each naming starts with an empty field, without the name that was saved last.
    EXPECT_TRUE(view->nameField()->text().isEmpty());
    view->nameField()->setText(QStringLiteral("Otra"));
    view->saveTemplate();
    const QUuid firstId = view->presets().first().id;
    view->startNaming();
    // Names are compared without regard to letter case, so this replaces "Rápida". The new
    // template goes to the end with a new id: the list becomes "Otra", "RÁPIDA" and keeps its size
    // of two.
    view->nameField()->setText(QStringLiteral("RÁPIDA"));
    view->saveTemplate();
    ASSERT_EQ(view->presets().size(), 2);
    EXPECT_EQ(view->presets().at(0).name, QStringLiteral("Otra"));
    EXPECT_EQ(view->presets().at(1).name, QStringLiteral("RÁPIDA"));
    EXPECT_NE(view->presets().at(1).id, firstId);

    const QStringList texts = menuTexts(view->templatesMenu());
    EXPECT_TRUE(texts.contains(QStringLiteral("Mis plantillas")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Eliminar una plantilla")));
    // Index 0 is deleted twice because the second template moves to the front after the first
    // deletion. With the last one gone, its menu section must go too.
    view->deleteTemplate(view->presets().at(0));
    view->deleteTemplate(view->presets().at(0));
    EXPECT_TRUE(ContactPreset::loadAll(sheet.preferences).isEmpty());
    EXPECT_FALSE(menuTexts(view->templatesMenu()).contains(QStringLiteral("Mis plantillas")));
}

// A template's name shows in both menus as written: "&" is no mnemonic, and a tab is a space
// rather than the start of a key column.
TEST(ContactSheetView, TemplatesMenuShowsNamesAsWritten)
{
    struct Case
    {
        QString name;
        // Expected action text. Qt shows a double ampersand as a single one and takes a lone one
        // as a mnemonic mark, so R&D has to be given as R&&D.
        QString item;
    };
    const QList<Case> cases {
        { QStringLiteral("Bodas\t& bautizos"), QStringLiteral("Bodas && bautizos") },
        { QStringLiteral("R&D"), QStringLiteral("R&&D") },
        { QStringLiteral("Prensa\t8 columnas"), QStringLiteral("Prensa 8 columnas") },
    };
    Sheet sheet(1);
    QList<ContactPreset> stored;
    QStringList items;
    for (const Case &c : cases) {
        stored.append(ContactPreset { QUuid::createUuid(), c.name, ContactOptions() });
        items.append(c.item);
    }
    // The templates are stored directly, so that the tabs arrive without passing through the name
    // field.
    ContactPreset::saveAll(stored, sheet.preferences);
    ContactSheetView *view = sheet.open();
    ASSERT_EQ(view->presets(), stored);

    const QStringList texts = menuTexts(view->templatesMenu());
    const qsizetype mine = texts.indexOf(QStringLiteral("Mis plantillas"));
    // A heading that is absent gives -1. Without this stop, mid() would start at 0 and compare the
    // built-in entries with the stored names.
    ASSERT_GE(mine, 0);
    EXPECT_EQ(texts.mid(mine + 1, items.size()), items);
    QMenu *remove = nullptr;
    // The submenu for deleting is reached through its entry's action. It lists the same names and
    // has to write them in the same way.
    for (QAction *action : view->templatesMenu()->actions()) {
        if (action->text() == QStringLiteral("Eliminar una plantilla"))
            remove = action->menu();
    }
    ASSERT_TRUE(remove);
    EXPECT_EQ(menuTexts(remove), items);
}

// Trimming covers Unicode blanks as well as the space and the tab: the cases use the no-break, em,
// ideographic and narrow no-break spaces. A blank inside a name stays, as in "Bodas web".
TEST(ContactSheetView, TemplateNameLosesBlanksOfEveryKindAtItsEnds)
{
    struct Case
    {
        QString typed;
        QString saved;
    };
    const QList<Case> cases {
        { QStringLiteral(" \tRápida\t "), QStringLiteral("Rápida") },
        { QStringLiteral("\u00A0Bodas web\u00A0"), QStringLiteral("Bodas web") },
        { QStringLiteral("\u2003Prensa\u3000\u202F"), QStringLiteral("Prensa") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Sheet sheet(1);
        ContactSheetView *view = sheet.open();
        view->startNaming();
        view->nameField()->setText(c.typed);
        view->saveTemplate();
        EXPECT_FALSE(view->isNaming());
        ASSERT_EQ(view->presets().size(), 1);
        EXPECT_EQ(view->presets().first().name, c.saved);
    }
}

TEST(ContactSheetView, ThreeQuickChangesMakeOnePreview)
{
    Sheet sheet(3);
    ContactSheetView *view = sheet.open();
    // The spy is attached before the changes, so that no preview signal can pass unseen.
    QSignalSpy shown(view, &ContactSheetView::previewShown);
    // The three changes follow each other without a return to the event loop, so the drawing can
    // wait for the last of them, 2 columns.
    for (int columns : { 4, 3, 2 }) {
        ContactOptions o = view->options();
        o.columns = columns;
        view->setOptions(o);
    }
    ASSERT_TRUE(shown.wait(20000));
    // Opening the view asks for a preview too, so a count of 1 means that the opening and the
    // three changes share one drawing.
    EXPECT_EQ(view->renderCount(), 1);
    EXPECT_EQ(view->previewCount(), 1);
    // The height is about 1.414 times the width, the proportion of an upright ISO A sheet.
    EXPECT_EQ(view->preview().width(), 1400);
    EXPECT_EQ(view->preview().height(), 1979);
    EXPECT_EQ(view->options().columns, 2);
}

// Until the first page image is drawn, the preview region shows a spinner; then the page.
TEST(ContactSheetView, ASpinnerShowsUntilTheFirstPreview)
{
    Sheet sheet(3);
    ContactSheetView *view = sheet.open();
    QSignalSpy shown(view, &ContactSheetView::previewShown);
    auto *spinner = view->findChild<BusySpinner *>();
    ASSERT_NE(spinner, nullptr);
    // This has to be read before wait(), which runs the event loop and lets the finished preview
    // arrive.
    EXPECT_TRUE(spinner->isVisibleTo(view));
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_FALSE(view->preview().isNull());
    EXPECT_FALSE(spinner->isVisibleTo(view));
}

TEST(ContactSheetView, PagerClampsAndResets)
{
    ContactOptions stored;
    // Four fixed rows at the default 5 columns make 20 photos a page, so 100 photos fill 5 pages.
    stored.rows = 4;
    Sheet sheet(100, stored);
    ContactSheetView *view = sheet.open();
    auto *previous = view->findChild<QToolButton *>(QStringLiteral("contactPreviousPage"));
    auto *next = view->findChild<QToolButton *>(QStringLiteral("contactNextPage"));
    EXPECT_EQ(labelText(view, "contactPageText"), QStringLiteral("Página 1 de 5"));
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    // Four moves are possible and six are tried: click() does nothing on a disabled button. The
    // page index counts from 0 and the label from 1, so index 4 reads "Página 5 de 5".
    for (int i = 0; i < 6; ++i)
        next->click();
    EXPECT_EQ(view->page(), 4);
    EXPECT_EQ(labelText(view, "contactPageText"), QStringLiteral("Página 5 de 5"));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());

    // Fewer pages than the one shown: back to the first.
    ContactOptions o = view->options();
    // With 0 rows as many as fit are used, and at 8 columns two pages are enough. Index 4 is then
    // out of range and goes back to 0, not to the last valid page, 1.
    o.rows = 0;
    o.columns = 8;
    view->setOptions(o);
    EXPECT_EQ(view->page(), 0);
    EXPECT_EQ(labelText(view, "contactPageText"), QStringLiteral("Página 1 de 2"));
    // A page still in range is kept.
    next->click();
    // The other options in o stay as they were, so there is still a second page and index 1
    // remains valid.
    o.showStars = false;
    view->setOptions(o);
    EXPECT_EQ(view->page(), 1);

    // Without photos there is still one page, which is the first and the last at once, so both
    // buttons are off.
    Sheet empty(0);
    ContactSheetView *emptyView = empty.open();
    EXPECT_EQ(labelText(emptyView, "contactPageText"), QStringLiteral("Página 1 de 1"));
    EXPECT_FALSE(
        emptyView->findChild<QToolButton *>(QStringLiteral("contactPreviousPage"))->isEnabled());
    EXPECT_FALSE(
        emptyView->findChild<QToolButton *>(QStringLiteral("contactNextPage"))->isEnabled());
}

// The page count and the watermark's opacity stand in the UI font, whose digits are of one
// width: a changing number does not move the text beside it.
TEST(ContactSheetView, NumbersAreInTheUIFontWithDigitsOfEqualWidth)
{
    Sheet sheet(30);
    ContactSheetView *view = sheet.open();
    // QFontInfo describes the font actually in use after matching, while QFont holds only what was
    // requested.
    const QFontInfo ui(QApplication::font());
    for (const char *name : { "contactPageText", "contactOpacityLabel" }) {
        SCOPED_TRACE(name);
        const auto *label = view->findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_TRUE(label);
        EXPECT_EQ(QFontInfo(label->font()).family(), ui.family());
        // The equal widths must come from the UI font's own digits; a monospaced font would give
        // them too, but fails here.
        EXPECT_FALSE(QFontInfo(label->font()).fixedPitch());
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), QApplication::font().pointSizeF());
        EXPECT_EQ(label->font().weight(), QApplication::font().weight());
        EXPECT_TRUE(EqualDigits::holds(label->font()));
    }
}

// The header's symbol stands at the 22 points the design gives it, not at 22 pixels.
TEST(ContactSheetView, TheHeaderSymbolIsDrawnAt22Points)
{
    Sheet sheet(3);
    ContactSheetView *view = sheet.open();
    const auto *symbol = view->findChild<QLabel *>(QStringLiteral("contactHeaderSymbol"));
    ASSERT_TRUE(symbol);
    // The expected side is 22 points converted to pixels. The pixmap is measured in
    // device-independent units, so the screen's scale factor does not affect the comparison.
    const int side = SymbolDrawing::pixels(22);
    EXPECT_EQ(symbol->pixmap().deviceIndependentSize(), QSizeF(side, side));
}

// The fields write their decimals and counts in Spanish also when the process runs in another
// locale: a decimal comma, thousands grouped by full stops.
TEST(ContactSheetView, NumbersAreSpanishWhateverTheProcessLocale)
{
    // Makes US English the process default for this test. The destructor puts the earlier locale
    // back, also when an ASSERT leaves the test early, so later tests are not affected.
    struct DefaultLocale
    {
        // A default-constructed QLocale takes the current default. As a member it is built before
        // the constructor's body replaces that default.
        QLocale before;
        DefaultLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
        ~DefaultLocale() { QLocale::setDefault(before); }
    } english;
    struct Case
    {
        const char *field;
        QString text;
    };
    // Spacing and border come from the stored options, margin and caption size from the defaults.
    // Each field shows one decimal, also for a whole number such as 12.
    const QList<Case> cases {
        { "contactMarginLabelStepper", QStringLiteral("12,0") },
        { "contactSpacingLabelStepper", QStringLiteral("2,5") },
        { "contactBorderLabelStepper", QStringLiteral("1,5") },
        { "contactCaptionSizeLabelStepper", QStringLiteral("7,5") },
    };
    ContactOptions stored;
    stored.spacingMM = 2.5;
    stored.border = 1.5;
    {
        // This many photos bring a thousands separator into the summary. At 30 per page they fill
        // 48 pages and leave 10 for another, so 49 in all.
        Sheet sheet(1450, stored);
        ContactSheetView *view = sheet.open();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.field);
            const auto *spin = view->findChild<QDoubleSpinBox *>(QString::fromLatin1(c.field));
            ASSERT_TRUE(spin);
            EXPECT_EQ(spin->text(), c.text);
        }
        EXPECT_EQ(labelText(view, "contactBorderLabel"), QStringLiteral("Borde de 1,5 pt"));
        EXPECT_EQ(labelText(view, "contactSummary"),
            QStringLiteral("1.450 imágenes · 49 páginas · 5 × 6 por página"));
        // A value typed with a comma is read as Spanish.
        const auto *margin
            = view->findChild<QDoubleSpinBox *>(QStringLiteral("contactMarginLabelStepper"));
        ASSERT_TRUE(margin);
        // Under the process's US English rules the comma would not be a decimal mark, so 14.5
        // shows that the field reads with its own locale.
        EXPECT_DOUBLE_EQ(margin->valueFromText(QStringLiteral("14,5")), 14.5);
    }
    // The count text is also checked by a direct call with no window open; the US English default
    // still holds until the test ends.
    EXPECT_EQ(ContactSheet::countText(1450), QStringLiteral("1.450 imágenes"));
}
