// The files pane offscreen: what it shows with nothing stored (and that it writes nothing then),
// the key and value each control writes, the recent destinations and their button, removing the
// added favourites, and forgetting the import history, including a history that cannot be
// deleted.

#include "fileops/FileOpsState.h"
#include "support/TempDir.h"

#include "ingest/ImportHistory.h"
#include "model/AppState.h"
#include "navigation/Navigator.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"
#include "settings/ui/FileSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// This is only an upper limit: a wait ends as soon as the signal arrives, so the full 20 seconds
// are spent only when no answer comes.
constexpr int kWaitMs = 20000;

// Each of these three strings is both the object name of a control and the settings key it writes,
// so one constant serves child() and the check on the store.
const QString kConflictPolicy = QStringLiteral("conflictPolicy");
const QString kOfferIngest = QStringLiteral("offerIngest");
const QString kConfirmTrash = QStringLiteral("confirmTrash");

// Gives each test its own settings file and state, with helpers that reach the controls through
// their object names.
class FilesPane : public ::testing::Test
{
protected:
    // The settings file lies in a temporary folder of its own, but the application support folder
    // is the same for each test. It is emptied before as well as after, so that what an
    // interrupted run left cannot change a result.
    void SetUp() override { QDir(AppPaths::appSupportDir()).removeRecursively(); }
    void TearDown() override { QDir(AppPaths::appSupportDir()).removeRecursively(); }

    // Finds a control by object name and type. The check is an EXPECT because ASSERT cannot be
    // used in a function that returns a value; a missing name is therefore reported here, before
    // the caller uses the pointer.
    template<typename T> static T *child(const FileSettings &pane, const QString &name)
    {
        T *widget = pane.findChild<T *>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }

    static QPushButton *historyButton(const FileSettings &pane)
    {
        return child<QPushButton>(pane, QStringLiteral("forgetHistory"));
    }

    // Presses the history button and waits for the outcome.
    static std::optional<bool> forget(FileSettings &pane)
    {
        // The spy has to exist before the click. wait() counts only signals that arrive while it
        // is running, so this relies on the outcome being sent from the event loop after click()
        // has returned.
        QSignalSpy done(&pane, &FileSettings::importHistoryForgotten);
        historyButton(pane)->click();
        // No answer is kept apart from a reported failure: comparing the result with false fails
        // on a timeout too, since an empty optional equals neither true nor false.
        if (!done.wait(kWaitMs))
            return std::nullopt;
        return done.first().first().toBool();
    }

    // The order of these members matters: the preferences need the folder's path and the state
    // needs the preferences. They are destroyed in reverse, so the folder outlives both.
    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("settings.json")) };
    AppState m_state { m_preferences };
};

} // namespace

TEST_F(FilesPane, ShowsTheDefaultsAndWritesNothingUntouched)
{
    // Taken after the state is built, so that keys it may have written itself are not held against
    // the pane.
    const QStringList before = m_preferences.keys();
    FileSettings pane(m_state);
    EXPECT_EQ(child<QComboBox>(pane, kConflictPolicy)->currentText(), QStringLiteral("Preguntar"));
    EXPECT_TRUE(child<QCheckBox>(pane, kOfferIngest)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(pane, kConfirmTrash)->isChecked());
    EXPECT_EQ(child<QLabel>(pane, QStringLiteral("destinationCount"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(child<QPushButton>(pane, QStringLiteral("clearDestinations"))->isEnabled());
    EXPECT_TRUE(child<QPushButton>(pane, QStringLiteral("removeFavorites"))->isEnabled());
    EXPECT_EQ(historyButton(pane)->text(), QStringLiteral("Olvidar las imágenes ya importadas"));
    EXPECT_TRUE(historyButton(pane)->isEnabled());
    EXPECT_FALSE(pane.historyCleared());
    // The pane is never shown, so isVisible() would be false for any child. isVisibleTo() tells
    // whether the label would appear if the pane did.
    EXPECT_FALSE(child<QLabel>(pane, QStringLiteral("historyError"))->isVisibleTo(&pane));
    EXPECT_EQ(m_preferences.keys(), before);
}

TEST_F(FilesPane, EachControlWritesItsKeyAtOnce)
{
    // The box is ticked by default, so a stored false set before the pane is built proves that the
    // pane reads the store.
    m_preferences.setValue(kConfirmTrash, false);
    FileSettings pane(m_state);
    auto *policy = child<QComboBox>(pane, kConflictPolicy);
    // The rows depend on their order. From the first entry, three presses of Down reach the
    // fourth, and Home goes back to the first, which stores "ask" explicitly although it is also
    // what an empty store shows.
    const struct
    {
        Qt::Key key;
        QString text;
        QString stored;
    } choices[] = {
        { Qt::Key_Down, QStringLiteral("Mantener ambas (añade -1, -2…)"), "keepBoth" },
        { Qt::Key_Down, QStringLiteral("Omitir"), "skip" },
        { Qt::Key_Down, QStringLiteral("Reemplazar (la anterior va a la Papelera)"), "replace" },
        { Qt::Key_Home, QStringLiteral("Preguntar"), "ask" },
    };
    for (const auto &choice : choices) {
        SCOPED_TRACE(choice.stored.toStdString());
        // A key press takes the user's path through the combo box, so it covers a choice being
        // activated and not just an index set from code.
        QTest::keyClick(policy, choice.key);
        EXPECT_EQ(policy->currentText(), choice.text);
        EXPECT_EQ(m_preferences.string(kConflictPolicy), choice.stored);
    }

    // A stored false shows; each click stores the new state.
    auto *trash = child<QCheckBox>(pane, kConfirmTrash);
    EXPECT_FALSE(trash->isChecked());
    trash->click();
    EXPECT_EQ(m_preferences.boolValue(kConfirmTrash), true);
    auto *offer = child<QCheckBox>(pane, kOfferIngest);
    offer->click();
    EXPECT_EQ(m_preferences.boolValue(kOfferIngest), false);
    offer->click();
    EXPECT_EQ(m_preferences.boolValue(kOfferIngest), true);

    // The controls follow the store.
    m_preferences.setValue(kConflictPolicy, QStringLiteral("skip"));
    // The store was changed directly, without touching the control, and the pane that is already
    // open must show it with no wait.
    EXPECT_EQ(policy->currentText(), QStringLiteral("Omitir"));
}

TEST_F(FilesPane, TheRecentDestinationsAreCountedAndCleared)
{
    FileSettings pane(m_state);
    auto *count = child<QLabel>(pane, QStringLiteral("destinationCount"));
    auto *clear = child<QPushButton>(pane, QStringLiteral("clearDestinations"));
    // A copy to a new folder while the pane is open.
    m_state.fileOps().rememberDestination(m_dir.mkdir(QStringLiteral("a")));
    EXPECT_EQ(count->text(), QStringLiteral("1"));
    EXPECT_TRUE(clear->isEnabled());
    m_state.fileOps().rememberDestination(m_dir.mkdir(QStringLiteral("b")));
    EXPECT_EQ(count->text(), QStringLiteral("2"));

    // One click must change three things together: the list in the state, the count on the label
    // and the button, which has nothing left to clear.
    clear->click();
    EXPECT_TRUE(m_state.fileOps().recentDestinations().isEmpty());
    EXPECT_EQ(count->text(), QStringLiteral("0"));
    EXPECT_FALSE(clear->isEnabled());
    // The key stays, holding an empty array.
    ASSERT_TRUE(m_preferences.contains(QStringLiteral("recentDestinations")));
    // An absent key would not compare equal to an empty list here, because stringList() returns an
    // optional.
    EXPECT_EQ(m_preferences.stringList(QStringLiteral("recentDestinations")), QStringList());
}

TEST_F(FilesPane, RemovingTheFavouritesEmptiesTheKeyAndRebuildsTheColumn)
{
    const QString added = m_dir.mkdir(QStringLiteral("Sesiones"));
    m_state.navigator().addFavorite(added);
    ASSERT_TRUE(m_state.navigator().isFavorite(added));
    // The number of folders listed without the one just added. With 6 in the column now, 5 must
    // remain after the removal, whatever the built-in ones are.
    const qsizetype standard = m_state.navigator().favorites().size() - 1;
    FileSettings pane(m_state);
    auto *remove = child<QPushButton>(pane, QStringLiteral("removeFavorites"));
    for (int round = 0; round < 2; ++round) {
        // The second round has nothing to remove: the key is written and the column rebuilt all
        // the same.
        SCOPED_TRACE(round);
        // A new spy for each round counts that round's signals alone. Exactly one is expected, and
        // it is read without waiting, so the signal must be sent during the click.
        QSignalSpy rebuilt(&m_state.navigator(), &Navigator::favoritesChanged);
        remove->click();
        EXPECT_EQ(rebuilt.count(), 1);
        EXPECT_EQ(m_preferences.stringList(QStringLiteral("favoriteFolders")), QStringList());
        EXPECT_FALSE(m_state.navigator().isFavorite(added));
        EXPECT_EQ(m_state.navigator().favorites().size(), standard);
        EXPECT_TRUE(remove->isEnabled());
    }
}

TEST_F(FilesPane, ForgettingTheHistoryDeletesItUntilThePaneIsBuiltAgain)
{
    // Something has to be stored first: the check that follows proves the file exists, without
    // which its later absence would show nothing.
    ImportHistory::add({ QStringLiteral("IMG_0001.CR3|25000000|1714557600") });
    ASSERT_TRUE(QFileInfo::exists(ImportHistory::location()));
    {
        // The block ends this pane's life before the next one is built. The cleared state belongs
        // to the pane, so only a new pane offers the button again.
        FileSettings pane(m_state);
        EXPECT_EQ(forget(pane), true);
        EXPECT_FALSE(QFileInfo::exists(ImportHistory::location()));
        EXPECT_TRUE(ImportHistory::load().isEmpty());
        EXPECT_TRUE(pane.historyCleared());
        EXPECT_EQ(historyButton(pane)->text(), QStringLiteral("Historial borrado"));
        EXPECT_FALSE(historyButton(pane)->isEnabled());
        EXPECT_FALSE(child<QLabel>(pane, QStringLiteral("historyError"))->isVisibleTo(&pane));
    }
    // Built again, the pane offers the button again; with no history left, forgetting it
    // succeeds all the same.
    FileSettings pane(m_state);
    EXPECT_TRUE(historyButton(pane)->isEnabled());
    EXPECT_EQ(historyButton(pane)->text(), QStringLiteral("Olvidar las imágenes ya importadas"));
    EXPECT_EQ(forget(pane), true);
    EXPECT_EQ(historyButton(pane)->text(), QStringLiteral("Historial borrado"));
}

TEST_F(FilesPane, AHistoryThatCannotBeDeletedIsSaidSoAndCanBeTriedAgain)
{
    // A folder where the history file should be: it cannot be removed as a file.
    const QString location = ImportHistory::location();
    // Creating a folder inside makes the location a folder that is not empty, which neither a file
    // removal nor a plain folder removal can delete. Unlike taking write permission away, this
    // also holds when the tests run as root.
    ASSERT_TRUE(QDir().mkpath(location + QStringLiteral("/inside")));
    FileSettings pane(m_state);
    // The result must be an explicit false; a missing answer would not pass.
    EXPECT_EQ(forget(pane), false);
    EXPECT_TRUE(QFileInfo(location).isDir());
    EXPECT_FALSE(pane.historyCleared());
    EXPECT_EQ(historyButton(pane)->text(), QStringLiteral("Olvidar las imágenes ya importadas"));
    EXPECT_TRUE(historyButton(pane)->isEnabled());
    auto *error = child<QLabel>(pane, QStringLiteral("historyError"));
    // As the pane is not shown, visibility is asked relative to it. The same label is checked
    // again after the retry, so the pane must hide it and not merely change its text.
    EXPECT_TRUE(error->isVisibleTo(&pane));
    EXPECT_EQ(error->text(), QStringLiteral("No se pudo borrar el historial"));

    // Once the obstacle is gone, the next try succeeds and the message goes.
    ASSERT_TRUE(QDir(location).removeRecursively());
    // The retry uses the same pane, which shows that a failure leaves the button working and that
    // success takes back the message.
    EXPECT_EQ(forget(pane), true);
    EXPECT_FALSE(error->isVisibleTo(&pane));
    EXPECT_EQ(historyButton(pane)->text(), QStringLiteral("Historial borrado"));
    EXPECT_FALSE(historyButton(pane)->isEnabled());
}
