// The preselection window offscreen: its defaults, disabled states, the stepper's label, the
// label names of the colour pickers and which photos the run takes.

#include "PreselectTestSupport.h"

#include "model/Appearance.h"
#include "model/Toast.h"
#include "preselect/Preselection.h"
#include "preselect/ui/PreselectSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <mutex>

using PreselectTest::at;
using PreselectTest::shot;

namespace {

// The order of the members matters: state refers into fixture, and sheet comes last so that it is
// destroyed first, while the dialog and the state it was built on still exist.
struct PreselectSheetFixture
{
    PreselectTest::StateFixture fixture;
    AppState &state = fixture.state;
    QDialog dialog;
    std::unique_ptr<PreselectSheet> sheet;

    // Shows count photos named p0.jpg, p1.jpg and so on, taken a minute apart, and returns them so
    // that a test can select them by id.
    AppState::PhotoList photos(int count)
    {
        AppState::PhotoList list;
        for (int i = 0; i < count; ++i)
            list.append(shot(QStringLiteral("p%1.jpg").arg(i), at(i * 60)));
        fixture.show(list);
        return list;
    }

    // Can be called again for a second opening over the same state. The new sheet is built before
    // the old one is destroyed, and widgets found in the old one must not be used afterwards.
    PreselectSheet &open()
    {
        sheet = std::make_unique<PreselectSheet>(state, dialog);
        dialog.show();
        sheet->show();
        return *sheet;
    }

    // Null when the sheet has no child of that type and name; most callers dereference the result
    // at once, so a renamed widget crashes the test.
    template<typename T> T *find(const QString &name) const { return sheet->findChild<T *>(name); }
};

} // namespace

TEST(PreselectSheet, DefaultsWithNoStoredSettings)
{
    PreselectSheetFixture t;
    t.photos(3);
    t.open();
    EXPECT_EQ(t.sheet->size(), QSize(620, 680));
    EXPECT_EQ(t.find<QComboBox>("pre.sensitivity")->currentText(),
        QStringLiteral("Normal: mismo encuadre, hasta 8 s"));
    EXPECT_EQ(t.find<QSpinBox>("pre.perGroup")->value(), 1);
    EXPECT_EQ(
        t.find<QLabel>("perGroupLabel")->text(), QStringLiteral("Elegir la mejor de cada grupo"));
    for (const char *key :
        { "pre.dropBlurry", "pre.dropEyes", "pre.alwaysOne", "pre.keepExisting", "pre.showChosen" })
        EXPECT_TRUE(t.find<QCheckBox>(key)->isChecked()) << key;
    // The item's data is the label number that gets stored, whereas the text also carries the
    // label's name, which the user can change.
    EXPECT_EQ(t.find<QComboBox>("pre.chosenColor")->currentData().toInt(), 3);
    EXPECT_EQ(t.find<QComboBox>("pre.restColor")->currentText(), QStringLiteral("No marcar"));
    EXPECT_EQ(t.find<QComboBox>("pre.rejectColor")->currentText(), QStringLiteral("No marcar"));
    EXPECT_TRUE(t.find<QCheckBox>("pre.showChosen")->isEnabled());
    // Nothing is written by merely opening.
    EXPECT_TRUE(t.fixture.preferences.keys().filter(QStringLiteral("pre.")).isEmpty());
}

// The header's help button stands centred beside the titles, and each text has the point size
// of its text style: the title 17 (title 2), the subtitle 12 (callout), the footer's note 10
// (caption).
TEST(PreselectSheet, HeaderAndFooterTexts)
{
    PreselectSheetFixture t;
    t.photos(3);
    t.open();
    const int offCentre = PreselectTest::helpButtonOffCentre(*t.sheet);
    // The helper answers -1 when there is no button or the header was not laid out, so the lower
    // bound matters as much as the upper. One pixel is allowed because QRect::center() works in
    // whole pixels.
    EXPECT_GE(offCentre, 0);
    EXPECT_LE(offCentre, 1);

    const struct
    {
        const char *start;
        qreal points;
    } texts[] = {
        { "Preselección automática", 17 },
        { "Agrupa las repetidas", 12 },
        { "Usa la nitidez ya medida", 10 },
    };
    for (const auto &text : texts) {
        // The literals hold accented letters as UTF-8 bytes, so they are decoded before the
        // comparison.
        const QString start = QString::fromUtf8(text.start);
        QLabel *found = nullptr;
        for (QLabel *label : t.sheet->findChildren<QLabel *>()) {
            if (label->text().startsWith(start))
                found = label;
        }
        ASSERT_NE(found, nullptr) << text.start;
        EXPECT_EQ(found->font().pointSizeF(), text.points) << text.start;
    }
}

TEST(PreselectSheet, StoredValuesAndTheirWrites)
{
    PreselectSheetFixture t;
    t.photos(3);
    // Stored before open(), since the point is what the sheet shows from existing settings.
    t.fixture.preferences.setValue(QStringLiteral("pre.perGroup"), 2);
    t.fixture.preferences.setValue(QStringLiteral("pre.sensitivity"), 0);
    t.open();
    EXPECT_EQ(t.find<QLabel>("perGroupLabel")->text(),
        QStringLiteral("Elegir las 2 mejores de cada grupo"));
    EXPECT_EQ(t.find<QComboBox>("pre.sensitivity")->currentData().toInt(), 0);
    auto *stepper = t.find<QSpinBox>("pre.perGroup");
    stepper->stepUp();
    EXPECT_EQ(t.find<QLabel>("perGroupLabel")->text(),
        QStringLiteral("Elegir las 3 mejores de cada grupo"));
    EXPECT_EQ(t.fixture.preferences.integer(QStringLiteral("pre.perGroup")), 3);
    // The stepper ends at 3: from the stored 2, the first step reaches 3 and this second one
    // changes nothing.
    stepper->stepUp();
    EXPECT_EQ(stepper->value(), 3);
    t.find<QCheckBox>("pre.dropEyes")->click();
    EXPECT_EQ(t.fixture.preferences.boolValue(QStringLiteral("pre.dropEyes")), false);

    // "No marcar" for the chosen photos disables the last toggle but keeps its value.
    auto *chosen = t.find<QComboBox>("pre.chosenColor");
    chosen->setCurrentIndex(0);
    // Qt sends activated only when the user picks an item, not for setCurrentIndex(), so the test
    // emits it by hand to set off the write.
    Q_EMIT chosen->activated(0);
    EXPECT_EQ(t.fixture.preferences.integer(QStringLiteral("pre.chosenColor")), 0);
    EXPECT_FALSE(t.find<QCheckBox>("pre.showChosen")->isEnabled());
    EXPECT_TRUE(t.find<QCheckBox>("pre.showChosen")->isChecked());
    EXPECT_EQ(PreselectSheet::perGroupLabel(1), QStringLiteral("Elegir la mejor de cada grupo"));
}

TEST(PreselectSheet, ImagesChoiceCountsAndDisabledStates)
{
    PreselectSheetFixture t;
    const AppState::PhotoList photos = t.photos(3);
    t.state.setSelection({ photos[0]->id() });
    t.open();
    auto *visible = t.find<QRadioButton>("visibleChoice");
    auto *selection = t.find<QRadioButton>("selectionChoice");
    EXPECT_EQ(visible->text(), QStringLiteral("Las que se ven (3)"));
    EXPECT_EQ(selection->text(), QStringLiteral("La selección (1)"));
    // One selected photo is not enough to choose among repeats, so only the visible photos remain
    // as an option and the whole choice is disabled, not just this button.
    EXPECT_FALSE(selection->isEnabled());
    EXPECT_FALSE(visible->isEnabled());
    // The picker's label dims with it.
    auto *label = t.find<QLabel>("imagesLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Preseleccionar"));
    EXPECT_FALSE(label->isEnabled());
    EXPECT_FALSE(t.sheet->onlySelection());

    // The counts and states follow the state while the window is open.
    t.state.setSelection({ photos[0]->id(), photos[1]->id() });
    EXPECT_EQ(selection->text(), QStringLiteral("La selección (2)"));
    EXPECT_TRUE(selection->isEnabled());
    EXPECT_TRUE(label->isEnabled());
    // With no photo showing there is nothing to run on, so the start button goes off, but the
    // window can still be cancelled.
    t.fixture.show({});
    EXPECT_EQ(visible->text(), QStringLiteral("Las que se ven (0)"));
    EXPECT_FALSE(t.find<QPushButton>("start")->isEnabled());
    EXPECT_TRUE(t.find<QPushButton>("cancel")->isEnabled());
}

TEST(PreselectSheet, ProposesTheSelectionWhenTwoOrMoreAreSelected)
{
    PreselectSheetFixture t;
    const AppState::PhotoList photos = t.photos(3);
    t.state.setSelection({ photos[0]->id(), photos[2]->id() });
    t.open();
    EXPECT_TRUE(t.sheet->onlySelection());
    t.find<QRadioButton>("visibleChoice")->click();
    EXPECT_FALSE(t.sheet->onlySelection());
    // Not remembered: the next opening proposes the selection again.
    t.open();
    EXPECT_TRUE(t.sheet->onlySelection());
}

TEST(PreselectSheet, TheRunTakesTheSelectionOnlyWhileTwoOrMoreAreSelected)
{
    // The environment is shared by the whole process, so a copy is kept and put back at the end.
    const Preselection::Environment saved = Preselection::environment();
    std::mutex mutex;
    QStringList measured;
    Preselection::environment().measure = [&](const QString &path, bool) {
        // The run calls measure from its worker threads, so the list needs the lock. Only the file
        // names are recorded; the empty result stands for a photo that could not be measured.
        const std::lock_guard lock(mutex);
        measured.append(QFileInfo(path).fileName());
        return std::optional<SharpResult>();
    };
    // The photos are not on disk, so the prints are replaced as well as the measuring.
    Preselection::environment().print
        = [](const QString &, bool) { return std::optional<FeaturePrint>(); };
    struct Case
    {
        const char *title;
        int selectedAtStart; // of p0, p1, p2
        int selectedAtPress; // still selected when "Preseleccionar" is pressed
        int expected;
    };
    // In the middle case p0 and p1 are selected when the window opens and only p0 when start is
    // pressed. The run then falls back to the three visible photos, so the count at the press
    // decides, not the one at opening.
    for (const Case c : { Case { "two selected", 2, 2, 2 }, Case { "fell to one", 2, 1, 3 },
             Case { "one selected", 1, 1, 3 } }) {
        SCOPED_TRACE(c.title);
        measured.clear();
        PreselectSheetFixture t;
        const AppState::PhotoList photos = t.photos(3);
        QSet<QUuid> ids;
        for (int i = 0; i < c.selectedAtStart; ++i)
            ids.insert(photos[i]->id());
        t.state.setSelection(ids);
        t.state.setActiveSheet(SheetKind::preselect);
        t.open();
        ids.clear();
        for (int i = 0; i < c.selectedAtPress; ++i)
            ids.insert(photos[i]->id());
        t.state.setSelection(ids);
        ASSERT_TRUE(PreselectTest::runUntilDone([&](auto done) {
            // The toast marks the end of the run. The connection is made before the click so that
            // an early toast is not missed, and it fires once because done refers to locals of
            // runUntilDone.
            QObject::connect(
                &t.state, &AppState::toastChanged, &t.state, done, Qt::SingleShotConnection);
            t.find<QPushButton>("start")->click();
            // The sheet goes away during the click itself, without waiting for the run to end.
            EXPECT_EQ(t.state.activeSheet(), std::nullopt);
        }));
        EXPECT_EQ(measured.size(), c.expected);
    }
    Preselection::environment() = saved;
}

TEST(PreselectSheet, ColourPickersShowTheUsersLabelNames)
{
    PreselectSheetFixture t;
    t.photos(1);
    // The label names are shared by the whole process, so they are kept here and restored at the
    // end for the tests that follow.
    const QStringList before = Appearance::shared().names();
    t.open();
    auto *chosen = t.find<QComboBox>("pre.chosenColor");
    // "No marcar" comes first and labels 1 to 8 follow, so an item's index equals its label
    // number.
    EXPECT_EQ(chosen->count(), 9);
    EXPECT_EQ(chosen->itemText(3), QStringLiteral("3 · ") + Appearance::shared().labelName(3));
    // The open pickers take the new name at once, with the spaces around it trimmed.
    Appearance::shared().setName(3, QStringLiteral("  Favoritas "));
    for (const char *key : { "pre.chosenColor", "pre.restColor", "pre.rejectColor" })
        EXPECT_EQ(t.find<QComboBox>(key)->itemText(3), QStringLiteral("3 · Favoritas")) << key;
    // Renaming the items must not lose the choice made in the picker.
    EXPECT_EQ(chosen->currentData().toInt(), 3);
    Appearance::shared().setNames(before);
}

// A stored count outside the stepper's range shows as the nearest count the stepper offers, and
// the label names that count rather than the stored one; opening writes nothing back.
TEST(PreselectSheet, StepperLabelFollowsTheShownCount)
{
    const struct
    {
        qint64 stored;
        int shown;
        const char *label;
    } cases[] = {
        { 0, 1, "Elegir la mejor de cada grupo" },
        { -2, 1, "Elegir la mejor de cada grupo" },
        { 2, 2, "Elegir las 2 mejores de cada grupo" },
        { 7, 3, "Elegir las 3 mejores de cada grupo" },
    };
    for (const auto &c : cases) {
        // A new fixture for each case brings its own settings file, so no stored count carries
        // over.
        PreselectSheetFixture t;
        t.photos(3);
        t.fixture.preferences.setValue(QStringLiteral("pre.perGroup"), c.stored);
        t.open();
        EXPECT_EQ(t.find<QSpinBox>("pre.perGroup")->value(), c.shown) << c.stored;
        EXPECT_EQ(t.find<QLabel>("perGroupLabel")->text(), QString::fromUtf8(c.label)) << c.stored;
        EXPECT_EQ(t.fixture.preferences.integer(QStringLiteral("pre.perGroup")), c.stored);
    }
}
