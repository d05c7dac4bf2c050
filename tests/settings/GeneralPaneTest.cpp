// The general pane of the settings window: its defaults, the key each control writes, the
// toggles that depend on folder watching, the sort pickers and the two sharpness actions.

#include "focus/BurstTestSupport.h"
#include "focus/FocusState.h"
#include "focus/SharpnessCache.h"
#include "model/AppState.h"
#include "model/SortKey.h"
#include "model/Toast.h"
#include "PaneTestSupport.h"
#include "platform/prefs/Preferences.h"
#include "settings/ui/GeneralSettings.h"
#include "views/common/Hint.h"
#include "views/common/SegmentedPicker.h"

#include "support/TempDir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Joins the texts of the hints at any depth in the pane. The line break between them keeps a
// searched phrase from matching across the end of one hint and the start of the next.
QString hintsText(const QWidget &pane)
{
    QStringList texts;
    for (const Hint *hint : pane.findChildren<Hint *>())
        texts.append(hint->text());
    return texts.join(QLatin1Char('\n'));
}

} // namespace

TEST(GeneralPane, ShowsTheDefaultsWithAnEmptyStoreAndWritesNothing)
{
    PaneFixture fixture;
    // The keys are noted after the fixture has built its state and before the pane exists, so the
    // comparison at the end concerns the pane alone.
    const QStringList before = fixture.preferences.keys();
    GeneralSettings pane(fixture.state);
    pane.show();

    EXPECT_TRUE(pane.reopenLastFolderSwitch()->isChecked());
    EXPECT_TRUE(pane.toggleSameKeySwitch()->isChecked());
    EXPECT_TRUE(pane.watchFolderSwitch()->isChecked());
    EXPECT_TRUE(pane.notifyNewSwitch()->isChecked());
    EXPECT_FALSE(pane.followNewSwitch()->isChecked());
    // Both boxes can be used because watching is on by default; the second one is enabled though
    // it is not ticked.
    EXPECT_TRUE(pane.notifyNewSwitch()->isEnabled());
    EXPECT_TRUE(pane.followNewSwitch()->isEnabled());
    EXPECT_EQ(
        pane.dragFilesPicker()->currentText(), QStringLiteral("Todos sus archivos (RAW y JPG)"));
    EXPECT_EQ(pane.burstGapPicker()->currentText(), QStringLiteral("1 s"));
    EXPECT_EQ(pane.burstMinStepper()->value(), 3);
    EXPECT_EQ(
        pane.burstMinLabel()->text(), QStringLiteral("Mínimo de imágenes para ser ráfaga: 3"));
    EXPECT_TRUE(pane.analyzeSharpnessSwitch()->isChecked());
    EXPECT_EQ(pane.sharpSensitivityPicker()->currentText(), QStringLiteral("Normal"));

    // The application state's own values, with no default of the pane's.
    EXPECT_EQ(pane.showSidebarSwitch()->isChecked(), fixture.state.showSidebar());
    EXPECT_EQ(pane.showInfoSwitch()->isChecked(), fixture.state.showInfo());
    EXPECT_EQ(pane.autoAdvanceSwitch()->isChecked(), fixture.state.autoAdvance());
    EXPECT_EQ(pane.sortKeyPicker()->currentText(), SortKeys::title(fixture.state.sortKey()));
    // The direction picker holds numbers: 1.0 stands for ascending and 0.0 for descending.
    EXPECT_EQ(pane.sortDirectionPicker()->selected(), fixture.state.sortAscending() ? 1.0 : 0.0);

    EXPECT_EQ(fixture.preferences.keys(), before);
}

TEST(GeneralPane, ShowsTheStoredValues)
{
    PaneFixture fixture;
    // Each value stored here differs from the default that the test above expects, so a pane that
    // ignored the store would fail on every line.
    fixture.preferences.setValue(QStringLiteral("reopenLastFolder"), false);
    fixture.preferences.setValue(QStringLiteral("followNew"), true);
    fixture.preferences.setValue(QStringLiteral("dragFiles"), QStringLiteral("jpg"));
    // Stored as an integer on purpose, since the pane itself writes this key as a real number,
    // such as 0.5 or 3.0.
    fixture.preferences.setValue(QStringLiteral("burstGap"), qint64(2));
    fixture.preferences.setValue(QStringLiteral("burstMin"), qint64(50));
    fixture.preferences.setValue(QStringLiteral("sharpSensitivity"), QStringLiteral("loose"));
    GeneralSettings pane(fixture.state);

    EXPECT_FALSE(pane.reopenLastFolderSwitch()->isChecked());
    EXPECT_TRUE(pane.followNewSwitch()->isChecked());
    EXPECT_EQ(pane.dragFilesPicker()->currentText(), QStringLiteral("Solo el JPG (si lo hay)"));
    // An integer under the real key reads as that many seconds.
    EXPECT_EQ(pane.burstGapPicker()->currentText(), QStringLiteral("2 s"));
    // A value beyond the stepper's range is shown as stored; the stepper stops at its end.
    EXPECT_EQ(
        pane.burstMinLabel()->text(), QStringLiteral("Mínimo de imágenes para ser ráfaga: 50"));
    // A spin box limits what it is given to its range, so 50 becomes 10. The label therefore has
    // to take its number from the store and not from the stepper.
    EXPECT_EQ(pane.burstMinStepper()->value(), 10);
    EXPECT_EQ(pane.sharpSensitivityPicker()->currentText(),
        QStringLiteral("Solo si está muy desenfocada"));

    // A value no entry has selects none.
    fixture.preferences.setValue(QStringLiteral("sharpSensitivity"), QStringLiteral("Strict"));
    // Neither value is on offer: "Strict" differs from "strict" in its capital, so the comparison
    // respects case, and 1.5 lies between entries. Both are written while the pane is open, so the
    // pickers must also drop the selection they had.
    fixture.preferences.setValue(QStringLiteral("burstGap"), 1.5);
    EXPECT_EQ(pane.sharpSensitivityPicker()->currentIndex(), -1);
    EXPECT_EQ(pane.burstGapPicker()->currentIndex(), -1);
}

TEST(GeneralPane, EachControlWritesItsKeyAtOnce)
{
    // One row of the table: an action on a new pane, the key it must write and the value that must
    // be found there.
    struct Case
    {
        const char *title;
        std::function<void(GeneralSettings &)> change;
        QString key;
        QVariant stored;
    };
    // The expected values follow from the defaults: the switches that start ticked store false,
    // while the one for following new images starts unticked and stores true. The minimum starts
    // at 3, so one step up stores 4 and one step down stores 2.
    const std::vector<Case> cases = {
        { "reopen", [](GeneralSettings &p) { p.reopenLastFolderSwitch()->click(); },
            QStringLiteral("reopenLastFolder"), false },
        { "same key", [](GeneralSettings &p) { p.toggleSameKeySwitch()->click(); },
            QStringLiteral("toggleSameKey"), false },
        { "watch", [](GeneralSettings &p) { p.watchFolderSwitch()->click(); },
            QStringLiteral("watchFolder"), false },
        { "announce", [](GeneralSettings &p) { p.notifyNewSwitch()->click(); },
            QStringLiteral("notifyNew"), false },
        { "follow", [](GeneralSettings &p) { p.followNewSwitch()->click(); },
            QStringLiteral("followNew"), true },
        { "drag jpg",
            [](GeneralSettings &p) {
                choose(p.dragFilesPicker(), QStringLiteral("Solo el JPG (si lo hay)"));
            },
            QStringLiteral("dragFiles"), QStringLiteral("jpg") },
        { "drag all (the default chosen again)",
            [](GeneralSettings &p) {
                // This entry is already the current one over an empty store, so the index does not
                // change. The key must be written all the same, which means the pane has to react
                // to the choice itself and not to a change of index.
                choose(p.dragFilesPicker(), QStringLiteral("Todos sus archivos (RAW y JPG)"));
            },
            QStringLiteral("dragFiles"), QStringLiteral("all") },
        { "gap 0,5",
            [](GeneralSettings &p) { choose(p.burstGapPicker(), QStringLiteral("0,5 s")); },
            QStringLiteral("burstGap"), 0.5 },
        { "gap 3", [](GeneralSettings &p) { choose(p.burstGapPicker(), QStringLiteral("3 s")); },
            QStringLiteral("burstGap"), 3.0 },
        { "minimum up", [](GeneralSettings &p) { p.burstMinStepper()->stepUp(); },
            QStringLiteral("burstMin"), qint64(4) },
        { "minimum down", [](GeneralSettings &p) { p.burstMinStepper()->stepDown(); },
            QStringLiteral("burstMin"), qint64(2) },
        { "measure", [](GeneralSettings &p) { p.analyzeSharpnessSwitch()->click(); },
            QStringLiteral("analyzeSharpness"), false },
        { "strict",
            [](GeneralSettings &p) {
                choose(
                    p.sharpSensitivityPicker(), QStringLiteral("Con poco desenfoque (estricto)"));
            },
            QStringLiteral("sharpSensitivity"), QStringLiteral("strict") },
        { "loose",
            [](GeneralSettings &p) {
                choose(p.sharpSensitivityPicker(), QStringLiteral("Solo si está muy desenfocada"));
            },
            QStringLiteral("sharpSensitivity"), QStringLiteral("loose") },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title);
        // A new fixture for each row, so that no key written by an earlier row can hide a missing
        // write or count as an extra one.
        PaneFixture fixture;
        const QStringList before = fixture.preferences.keys();
        GeneralSettings pane(fixture.state);
        test.change(pane);
        EXPECT_EQ(fixture.preferences.value(test.key), test.stored);
        QStringList written = fixture.preferences.keys();
        // Taking away the keys that were there before leaves the new ones. The list must then hold
        // exactly the row's key, so the check fails both when nothing was written and when a
        // second key came along.
        for (const QString &key : before)
            written.removeOne(key);
        EXPECT_EQ(written, QStringList { test.key });
    }
}

TEST(GeneralPane, TheStateTogglesSetTheApplicationState)
{
    // Each row names its accessors as pointers to members, so a single loop body can test three
    // switches with the same behaviour. A new state toggle needs one more row and no new code.
    struct Case
    {
        const char *title;
        QCheckBox *(GeneralSettings::*toggle)() const;
        bool (AppState::*value)() const;
        void (AppState::*set)(bool);
        QString key;
    };
    const std::vector<Case> cases = {
        { "folder column", &GeneralSettings::showSidebarSwitch, &AppState::showSidebar,
            &AppState::setShowSidebar, QStringLiteral("showSidebar") },
        { "information panel", &GeneralSettings::showInfoSwitch, &AppState::showInfo,
            &AppState::setShowInfo, QStringLiteral("showInfo") },
        { "auto-advance", &GeneralSettings::autoAdvanceSwitch, &AppState::autoAdvance,
            &AppState::setAutoAdvance, QStringLiteral("autoAdvance") },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title);
        PaneFixture fixture;
        GeneralSettings pane(fixture.state);
        // The brackets around the member access are required, because a call binds more tightly
        // than the pointer-to-member operator.
        QCheckBox *toggle = (pane.*test.toggle)();
        // The starting value is read and not assumed, so the row holds whichever default the state
        // has.
        const bool was = (fixture.state.*test.value)();
        EXPECT_EQ(toggle->isChecked(), was);
        toggle->click();
        // The click has to reach the state and the stored key together; checking one of them would
        // miss a switch that writes past the state.
        EXPECT_EQ((fixture.state.*test.value)(), !was);
        EXPECT_EQ(fixture.preferences.boolValue(test.key), !was);
        // A change made elsewhere (the View menu) shows at once.
        (fixture.state.*test.set)(was);
        // The setter was called on the state and not on the box, so this checks the other
        // direction: the pane listens to the state after it has been built.
        EXPECT_EQ(toggle->isChecked(), was);
    }
}

TEST(GeneralPane, AnnouncementsAreDisabledWhileTheFolderIsNotWatched)
{
    PaneFixture fixture;
    // Both values are the opposite of their defaults, which are true for this key and false for
    // the next. If switching the watching off or on put a default back, the ticks below would show
    // it.
    fixture.preferences.setValue(QStringLiteral("notifyNew"), false);
    fixture.preferences.setValue(QStringLiteral("followNew"), true);
    fixture.preferences.setValue(QStringLiteral("watchFolder"), false);
    GeneralSettings pane(fixture.state);

    // Disabled is not the same as unticked: the boxes stop accepting input but go on showing what
    // is stored.
    EXPECT_FALSE(pane.notifyNewSwitch()->isEnabled());
    EXPECT_FALSE(pane.followNewSwitch()->isEnabled());
    EXPECT_FALSE(pane.notifyNewSwitch()->isChecked());
    EXPECT_TRUE(pane.followNewSwitch()->isChecked());

    // Watching starts off, so the first click turns it on and the boxes become usable without the
    // pane being built again.
    pane.watchFolderSwitch()->click();
    EXPECT_EQ(fixture.preferences.boolValue(QStringLiteral("watchFolder")), true);
    EXPECT_TRUE(pane.notifyNewSwitch()->isEnabled());
    EXPECT_TRUE(pane.followNewSwitch()->isEnabled());
    EXPECT_FALSE(pane.notifyNewSwitch()->isChecked());
    EXPECT_TRUE(pane.followNewSwitch()->isChecked());

    // The second click tests the way back, from watched to not watched, which the initial state
    // alone does not cover.
    pane.watchFolderSwitch()->click();
    EXPECT_FALSE(pane.notifyNewSwitch()->isEnabled());
    EXPECT_FALSE(pane.followNewSwitch()->isEnabled());
    // Their stored values are kept.
    EXPECT_EQ(fixture.preferences.boolValue(QStringLiteral("notifyNew")), false);
    EXPECT_EQ(fixture.preferences.boolValue(QStringLiteral("followNew")), true);
}

TEST(GeneralPane, SortPickersKeepTheOtherHalfOfTheOrder)
{
    PaneFixture fixture;
    // Descending is set first, so that choosing another key below has a direction to preserve.
    fixture.state.setSort(SortKey::name, false);
    GeneralSettings pane(fixture.state);
    EXPECT_EQ(pane.sortKeyPicker()->currentText(), QStringLiteral("Nombre de archivo"));
    EXPECT_EQ(pane.sortDirectionPicker()->selected(), 0.0);

    // The entries, in the order of the keys.
    QStringList entries;
    for (int i = 0; i < pane.sortKeyPicker()->count(); ++i)
        entries.append(pane.sortKeyPicker()->itemText(i));
    // The whole list is compared, so adding, renaming or moving an entry has to be repeated here.
    EXPECT_EQ(entries,
        QStringList({ QStringLiteral("Nombre de archivo"), QStringLiteral("Fecha de disparo"),
            QStringLiteral("Fecha de creación del archivo"),
            QStringLiteral("Fecha de modificación"), QStringLiteral("Tamaño de archivo"),
            QStringLiteral("Dimensiones (píxeles)"), QStringLiteral("Tipo de archivo"),
            QStringLiteral("Mi gusto (puntuación)") }));

    // The key picker knows only the key, while setSort() takes both halves. The current direction
    // has to be passed along, so name descending becomes capture date descending.
    choose(pane.sortKeyPicker(), QStringLiteral("Fecha de disparo"));
    EXPECT_EQ(fixture.state.sortKey(), SortKey::captureDate);
    EXPECT_FALSE(fixture.state.sortAscending());
    EXPECT_EQ(fixture.preferences.string(QStringLiteral("sortKey")), QStringLiteral("captureDate"));
    EXPECT_EQ(fixture.preferences.boolValue(QStringLiteral("sortAscending")), false);
    EXPECT_EQ(pane.sortDirectionPicker()->selected(), 0.0);

    // Position and value run in opposite ways: segment 0 is ascending, whose value is 1.0, and
    // segment 1 is descending, whose value is 0.0. The sort key must stay at the capture date
    // through both clicks.
    pane.sortDirectionPicker()->segment(0)->click(); // "Ascendente"
    EXPECT_EQ(pane.sortDirectionPicker()->segment(0)->text(), QStringLiteral("Ascendente"));
    EXPECT_EQ(fixture.state.sortKey(), SortKey::captureDate);
    EXPECT_TRUE(fixture.state.sortAscending());
    EXPECT_EQ(fixture.preferences.string(QStringLiteral("sortKey")), QStringLiteral("captureDate"));
    EXPECT_EQ(fixture.preferences.boolValue(QStringLiteral("sortAscending")), true);

    pane.sortDirectionPicker()->segment(1)->click(); // "Descendente"
    EXPECT_FALSE(fixture.state.sortAscending());
    EXPECT_EQ(fixture.state.sortKey(), SortKey::captureDate);

    // A sort chosen elsewhere (the sort menu) shows at once.
    fixture.state.setSort(SortKey::taste, true);
    // One setSort() call changed both halves, and each picker must follow its own.
    EXPECT_EQ(pane.sortKeyPicker()->currentText(), QStringLiteral("Mi gusto (puntuación)"));
    EXPECT_EQ(pane.sortDirectionPicker()->selected(), 1.0);
}

TEST(GeneralPane, TheStepperStopsAtTwoAndTen)
{
    PaneFixture fixture;
    GeneralSettings pane(fixture.state);
    QSpinBox *stepper = pane.burstMinStepper();
    // From the default of 3, seven steps reach 10 and the other three must do nothing. Without a
    // limit the result would be 13, and a stepper that wrapped round would end at 4.
    for (int i = 0; i < 10; ++i)
        stepper->stepUp();
    EXPECT_EQ(fixture.preferences.integer(QStringLiteral("burstMin")), 10);
    EXPECT_EQ(
        pane.burstMinLabel()->text(), QStringLiteral("Mínimo de imágenes para ser ráfaga: 10"));
    // From 10, eight steps reach 2 and four more are spent at the end of the range. The label is
    // checked as well because it is set apart from the stepper.
    for (int i = 0; i < 12; ++i)
        stepper->stepDown();
    EXPECT_EQ(fixture.preferences.integer(QStringLiteral("burstMin")), 2);
    EXPECT_EQ(
        pane.burstMinLabel()->text(), QStringLiteral("Mínimo de imágenes para ser ráfaga: 2"));
}

TEST(GeneralPane, RegroupsBurstsOnlyWhenAsked)
{
    // The frames are 1.5 seconds apart. That is more than the default gap of 1 second, so the
    // first detection finds no burst, and less than the 2 seconds chosen later, which joins them.
    BurstTest::StateFixture fixture;
    const AppState::PhotoList photos
        = { BurstTest::frame(QStringLiteral("a.jpg"), BurstTest::at(0)),
              BurstTest::frame(QStringLiteral("b.jpg"), BurstTest::at(1.5)),
              BurstTest::frame(QStringLiteral("c.jpg"), BurstTest::at(3.0)) };
    fixture.show(photos);
    fixture.state.focus().detectBursts();
    // A condition for the rest of the test: if the frames were already grouped, the button would
    // have nothing to prove.
    ASSERT_FALSE(photos.at(0)->burstID().has_value());

    GeneralSettings pane(fixture.state);
    choose(pane.burstGapPicker(), QStringLiteral("2 s"));
    // Changing the gap does not regroup the open folder.
    EXPECT_FALSE(photos.at(0)->burstID().has_value());

    // The button applies the gap chosen above. First and last frame are 3 seconds apart, more than
    // the gap, yet all three belong together, so the gap is measured between neighbours. Three
    // frames also just meet the default minimum.
    pane.detectBurstsButton()->click();
    for (const std::shared_ptr<Photo> &photo : photos) {
        EXPECT_EQ(photo->burstID(), 1) << photo->name().toStdString();
        EXPECT_EQ(photo->burstCount(), 3);
    }
    // Positions within a burst count from 1, so the last of three is 3.
    EXPECT_EQ(photos.at(2)->burstIndex(), 3);
    EXPECT_FALSE(fixture.state.toast().has_value());
}

TEST(GeneralPane, EmptiesTheSharpnessCacheAndDeletesItsFile)
{
    PaneFixture fixture;
    // This cache is shared by the whole process and does not belong to the fixture, so the test
    // puts in an entry of its own and does not count on what other tests left.
    SharpnessCache &cache = SharpnessCache::shared();
    SharpResult result;
    result.best = 120;
    cache.store(QStringLiteral("0123456789abcdef01234567"), result);
    // Storing and saving are separate steps. The check that follows makes sure there really is a
    // file for the button to delete.
    cache.save();
    ASSERT_TRUE(QFile::exists(cache.filePath()));

    GeneralSettings pane(fixture.state);
    // Connected before the click so the signal cannot be missed. The clearing is reported after
    // click() has returned, hence the waits of up to 10 seconds.
    QSignalSpy cleared(&pane, &GeneralSettings::sharpnessCacheCleared);
    pane.clearSharpnessCacheButton()->click();
    ASSERT_TRUE(cleared.wait(10000));
    // Memory and disk are checked separately: entries left in memory could be written out again by
    // a later save.
    EXPECT_EQ(cache.count(), 0);
    EXPECT_FALSE(QFile::exists(cache.filePath()));

    // With no cache file left it reports nothing.
    pane.clearSharpnessCacheButton()->click();
    // The same spy serves again, because wait() looks for a further signal and not for the one
    // already recorded. The pane must therefore report completion even when there was nothing to
    // delete.
    ASSERT_TRUE(cleared.wait(10000));
    EXPECT_FALSE(QFile::exists(cache.filePath()));
    EXPECT_FALSE(fixture.state.toast().has_value());
}

TEST(GeneralPane, HintsNameTheLinuxKeysAndTools)
{
    PaneFixture fixture;
    GeneralSettings pane(fixture.state);
    const QString hints = hintsText(pane);
    // Searched as part of the joined hints, so the sentence may stand anywhere in the pane, but
    // its wording, including the en dash, has to match exactly.
    EXPECT_TRUE(hints.contains(
        QStringLiteral("Por ejemplo: 1 pone rojo; si ya estaba en rojo, lo quita. Igual con las "
                       "estrellas (Ctrl+1–5).")))
        << hints.toStdString();
    EXPECT_TRUE(hints.contains(QStringLiteral("o las copias desde el gestor de archivos.")));
    EXPECT_TRUE(hints.contains(QStringLiteral("envía las imágenes al ordenador durante")));
    EXPECT_TRUE(hints.contains(
        QStringLiteral("Arrastra imágenes a una carpeta del gestor de archivos, a WhatsApp o el "
                       "correo: siempre se copian, nunca se mueven. Si las arrastras con Alt "
                       "pulsada, se hace lo contrario de lo elegido aquí.")))
        << hints.toStdString();
    // None of these may occur in any hint. The search respects case but not word limits, so a new
    // hint with a word such as "Macro" would fail too. The conversion from UTF-8 is needed for the
    // key symbol, which is not ASCII.
    for (const char *word : { "Finder", "Mac", "⌥", "Mail" })
        EXPECT_FALSE(hints.contains(QString::fromUtf8(word))) << word;
}
