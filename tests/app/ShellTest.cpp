// The application shell without a window: the one-time migration from the former product, the
// hand-over of files and folders around start-up, the single-instance socket, and opening a
// dropped location.

#include "fileops/FileOpsState.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "app/AppDelegate.h"
#include "app/KavloApp.h"
#include "app/SingleInstance.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

// Tests the shell's parts directly, each against a temporary folder. The migration tests copy a
// made-up former settings file and history into fresh preferences. The hand-over tests pass lists
// of paths to an AppDelegate, which opens them through AppState at once or keeps them until
// start(), and watch the state's signals. The socket tests let one SingleInstance listen while
// others connect to the same path. Loading and socket answers need this thread's event loop, so
// the tests wait on signal spies instead of checking straight after a call.
QString writeJson(const TempDir &dir, const QString &name, const QJsonObject &object)
{
    return dir.write(name, QJsonDocument(object).toJson());
}

} // namespace

// ---- Migration ---------------------------------------------------------------------------

class Migration : public ::testing::Test
{
protected:
    // The former settings mix plain values, keys with the system prefixes "NS" and "Apple", and
    // "nsTheme", which differs from the first in case alone. The support folder is just a path
    // here and is not created, because the history is copied only when that folder is missing.
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("kavlo/prefs.json")));
        m_former = writeJson(m_dir, QStringLiteral("tavik/preferences.json"),
            QJsonObject { { QStringLiteral("cellSize"), 220 },
                { QStringLiteral("thumbLine1"), QStringLiteral("name") },
                { QStringLiteral("autoAdvance"), true },
                { QStringLiteral("NSWindow Frame main"), QStringLiteral("0 0 1 1") },
                { QStringLiteral("AppleLanguages"), QJsonArray { QStringLiteral("es") } },
                { QStringLiteral("nsTheme"), QStringLiteral("kept") },
                { QStringLiteral("labelNames"),
                    QJsonObject { { QStringLiteral("1"), QStringLiteral("Rojo") } } } });
        m_formerHistory = m_dir.write(QStringLiteral("data/tavik/importadas.json"), "[\"former\"]");
        m_support = m_dir.filePath(QStringLiteral("data/kavlo"));
    }

    // Uses the members as they are at the time of the call, so a test can point them elsewhere
    // first.
    void migrate() { KavloApp::migrateFromTavik(*m_prefs, m_former, m_formerHistory, m_support); }

    // Declared first so that it is destroyed last: m_prefs keeps its file inside this folder.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    QString m_former;
    QString m_formerHistory;
    QString m_support;
};

TEST_F(Migration, CopiesTheFormerSettingsThatAreNotTheSystemsOrAlreadyStored)
{
    // Stored before the migration with a value other than the former 220, so the result tells
    // which of the two won.
    m_prefs->setValue(QStringLiteral("cellSize"), 150.0);
    migrate();

    struct Case
    {
        const char *key;
        QJsonValue expected; // Undefined: the key is absent
    };
    const Case cases[] = {
        { "cellSize", 150.0 }, // Kavlo's own value wins
        { "thumbLine1", QStringLiteral("name") }, // copied
        { "autoAdvance", true }, // copied with its kind
        { "NSWindow Frame main", QJsonValue::Undefined },
        { "AppleLanguages", QJsonValue::Undefined },
        { "nsTheme", QStringLiteral("kept") }, // the prefix test is case-sensitive
        { "labelNames", QJsonObject { { QStringLiteral("1"), QStringLiteral("Rojo") } } },
        { "migratedFromTavik", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Comparing JSON values also compares their kinds: true copied as the number 1 or as a
        // string would fail.
        EXPECT_EQ(m_prefs->jsonValue(QString::fromLatin1(c.key)), c.expected);
    }
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("autoAdvance")), true);
}

TEST_F(Migration, RunsOnceEvenWhenTheFormerSettingsChangeLater)
{
    migrate();
    // The rewritten file offers a key the preferences do not have, so a second copy would show up
    // as "later".
    writeJson(m_dir, QStringLiteral("tavik/preferences.json"),
        QJsonObject { { QStringLiteral("later"), 1 } });
    // Removing a copied setting must last: the user's change is not undone at the next start.
    m_prefs->remove(QStringLiteral("thumbLine1"));
    migrate();
    EXPECT_FALSE(m_prefs->contains(QStringLiteral("later")));
    EXPECT_FALSE(m_prefs->contains(QStringLiteral("thumbLine1")));
}

TEST_F(Migration, WithoutTheFormerProductTheFlagIsStillSet)
{
    m_former = m_dir.filePath(QStringLiteral("nothing/preferences.json"));
    m_formerHistory = m_dir.filePath(QStringLiteral("nothing/importadas.json"));
    migrate();
    // The whole key list is compared, so the flag must be the one thing stored.
    EXPECT_EQ(m_prefs->keys(), QStringList { QStringLiteral("migratedFromTavik") });
    EXPECT_FALSE(QFileInfo::exists(m_support));
}

TEST_F(Migration, ADamagedFormerFileCopiesNothingAndIsLeftAlone)
{
    // Cut off in the middle of the object; a reader that kept what it had parsed so far would
    // store cellSize as 2.
    const QByteArray damaged = "{\"cellSize\": 2";
    m_dir.write(QStringLiteral("tavik/preferences.json"), damaged);
    migrate();
    EXPECT_FALSE(m_prefs->contains(QStringLiteral("cellSize")));
    // The flag is set after a failed read too, so the damaged file is not tried again at each
    // start.
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("migratedFromTavik")), true);
    EXPECT_EQ(m_dir.read(QStringLiteral("tavik/preferences.json")), damaged);
}

TEST_F(Migration, TheIngestHistoryIsCopiedIntoAMissingSupportFolderButNeverOverAnExistingOne)
{
    migrate();
    EXPECT_EQ(m_dir.read(QStringLiteral("data/kavlo/importadas.json")), QByteArray("[\"former\"]"));

    // New preferences without the flag make the migration run in full again, so it is the existing
    // support folder that protects the history and not the run-once rule.
    Preferences fresh(m_dir.filePath(QStringLiteral("other/prefs.json")));
    m_dir.write(QStringLiteral("data/kavlo/importadas.json"), "[\"mine\"]");
    KavloApp::migrateFromTavik(fresh, m_former, m_formerHistory, m_support);
    EXPECT_EQ(m_dir.read(QStringLiteral("data/kavlo/importadas.json")), QByteArray("[\"mine\"]"));
    EXPECT_EQ(fresh.boolValue(QStringLiteral("migratedFromTavik")), true);
}

// ---- Hand-over around start-up ---------------------------------------------------------------

class HandOver : public ::testing::Test
{
protected:
    // With reopening off, start() opens no folder by itself, and a folder that appears in a test
    // comes from what was handed over.
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_prefs->setValue(QStringLiteral("reopenLastFolder"), false);
    }
    // Runs after the test's own AppState is gone but before m_dir is removed, so pending marks are
    // written while their folder still exists. The image pipeline is shared by the whole process
    // and is emptied and stopped so that no work on these photos goes on into the next test.
    void TearDown() override
    {
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    // Returns the new folder's path. The photos are checked with EXPECT_TRUE because the ASSERT
    // macros return without a value and do not compile in a function that returns one.
    QString folder(const QString &name, const QStringList &photos) const
    {
        const QString path = m_dir.mkdir(name);
        for (const QString &photo : photos)
            EXPECT_TRUE(FixtureMaker::writeJpeg(path + QLatin1Char('/') + photo, {}));
        return path;
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
};

TEST_F(HandOver, BeforeStartTheLastListIsKeptAndOpenedByStart)
{
    const QString a = folder(QStringLiteral("a"), { QStringLiteral("1.jpg") });
    const QString b
        = folder(QStringLiteral("b"), { QStringLiteral("1.jpg"), QStringLiteral("2.jpg") });
    // Gives start() a competing choice: without a kept list it could reopen folder a.
    m_prefs->setValue(QStringLiteral("reopenLastFolder"), true);
    m_prefs->setValue(QStringLiteral("lastFolder"), a);
    AppState state(*m_prefs);
    AppDelegate delegate(state);

    delegate.handleOpen({ a });
    // Replaces the list kept by the call before it, so b/2.jpg is what start() opens.
    delegate.handleOpen({ b + QStringLiteral("/2.jpg") });
    delegate.handleOpen({}); // ignored: the kept list stays
    EXPECT_FALSE(state.folder());

    // Both spies exist before start(), so a folder opened briefly during it would be counted too.
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    QSignalSpy folders(&state, &AppState::folderChanged);
    state.start();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(state.folder(), b);
    EXPECT_EQ(folders.count(), 1); // neither the first list nor the last folder was opened
    ASSERT_TRUE(state.current());
    // The item was a file, so its folder opens with that photo current instead of 1.jpg, the first
    // one.
    EXPECT_EQ(QFileInfo(state.current()->url()).fileName(), QStringLiteral("2.jpg"));
}

TEST_F(HandOver, AfterStartTheFirstItemOpensAtOnceAndAnEmptyListDoesNothing)
{
    const QString a = folder(QStringLiteral("a"), { QStringLiteral("1.jpg") });
    const QString b = folder(QStringLiteral("b"), { QStringLiteral("1.jpg") });
    AppState state(*m_prefs);
    AppDelegate delegate(state);
    state.start();
    QSignalSpy loaded(&state, &AppState::folderLoaded);

    // Two folders in one list: a opens and b is passed over.
    delegate.handleOpen({ a, b });
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(state.folder(), a);

    delegate.handleOpen({});
    // Lets queued work run first, so a late reaction to the empty list would be seen by the check
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(state.folder(), a);
}

TEST_F(HandOver, TheMainWindowsComeBackAsTheyWereBeforeTheyWereMinimised)
{
    const QString a = folder(QStringLiteral("a"), { QStringLiteral("1.jpg") });
    AppState state(*m_prefs);
    AppDelegate delegate(state);
    state.start();

    struct Case
    {
        const char *identifier;
        const char *title;
        Qt::WindowStates before; // the state it was minimised from
        bool main;
    };
    // A window counts as main when its identifier begins with "main", whatever its title, or when
    // it has no identifier and its title is exactly "Kavlo". So "main-2" titled "Otra" comes back,
    // while "Kavlo 2" without an identifier stays minimised.
    const Case cases[] = {
        { "main", "Kavlo", Qt::WindowNoState, true },
        { "main", "Kavlo", Qt::WindowMaximized, true },
        { "main-2", "Otra", Qt::WindowMaximized, true }, // an identifier beginning with "main"
        { "", "Kavlo", Qt::WindowMaximized, true }, // no identifier: the title alone
        { "", "Kavlo 2", Qt::WindowNoState, false },
        { "settings", "Ajustes", Qt::WindowNoState, false },
    };
    // Holds all the windows open at once, in the order of the cases, so one hand-over meets them
    // together and index i finds the matching case.
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const Case &c : cases) {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(QString::fromLatin1(c.identifier));
        window->setWindowTitle(QString::fromUtf8(c.title));
        window->resize(400, 300);
        window->setWindowState(c.before);
        window->show();
        // Adds the minimised flag to the earlier state instead of replacing it, so a maximised
        // window still carries the flag it must come back with.
        window->setWindowState(c.before | Qt::WindowMinimized);
        QWidget *shown = window.get();
        // The window system may apply the state later, so the test waits until the window really
        // is minimised.
        ASSERT_TRUE(QTest::qWaitFor([shown] { return shown->isMinimized(); }, 5000));
        windows.push_back(std::move(window));
    }

    QSignalSpy loaded(&state, &AppState::folderLoaded);
    delegate.handleOpen({ a });
    ASSERT_TRUE(loaded.wait(30000));
    for (size_t i = 0; i < windows.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << "\"" << c.identifier << "\" \"" << c.title << "\"");
        EXPECT_EQ(windows[i]->isMinimized(), !c.main);
        if (c.main) {
            // Which window is active depends on the window system, so that flag is masked out
            // before comparing.
            EXPECT_EQ(windows[i]->windowState() & ~Qt::WindowActive, c.before);
        }
    }
}

// Started again with nothing to open, Kavlo's minimised window comes back, and nothing is
// opened; before its start the running one has no window to bring.
TEST_F(HandOver, AStartWithNothingToOpenBringsTheWindowBack)
{
    const QString a = folder(QStringLiteral("a"), { QStringLiteral("1.jpg") });
    AppState state(*m_prefs);
    AppDelegate delegate(state);
    QWidget window;
    window.setObjectName(QStringLiteral("main"));
    window.resize(400, 300);
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isMinimized(); }, 5000));

    // An empty list before start() must leave the window alone; the events are processed so that a
    // delayed change would show.
    delegate.handleOpen({});
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isMinimized());

    state.start();
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    // Opens a folder first, so there is something the empty list could disturb. This hand-over
    // brings the window back as well, which is why it is minimised again below.
    delegate.handleOpen({ a });
    ASSERT_TRUE(loaded.wait(30000));
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isMinimized(); }, 5000));
    // Created after folder a has opened, so it counts only changes caused by the empty list.
    QSignalSpy folders(&state, &AppState::folderChanged);
    delegate.handleOpen({});
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isMinimized(); }, 5000));
    EXPECT_EQ(state.folder(), a);
    EXPECT_EQ(folders.count(), 0);
}

TEST_F(HandOver, ADroppedLocationOpensAFolderOrTheFolderOfAnythingElse)
{
    const QString a = folder(QStringLiteral("a"), { QStringLiteral("1.jpg") });
    const QString b = folder(QStringLiteral("b"), { QStringLiteral("1.jpg") });
    AppState state(*m_prefs);
    // An empty drop is refused with false and leaves the state without a folder.
    EXPECT_FALSE(state.fileOps().openLocation({}));
    EXPECT_FALSE(state.folder());

    struct Case
    {
        QStringList dropped;
        QString opened;
    };
    // The cases share one state and run in order, opening b, a and b again, so each drop changes
    // the folder and a load can be awaited every time.
    const Case cases[] = {
        { { b, a }, b }, // only the first counts
        { { a + QStringLiteral("/1.jpg") }, a }, // a file opens its folder
        { { b + QStringLiteral("/gone.jpg") }, b }, // so does a missing item
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dropped.join(QLatin1Char(' ')).toStdString());
        QSignalSpy loaded(&state, &AppState::folderLoaded);
        EXPECT_TRUE(state.fileOps().openLocation(c.dropped));
        ASSERT_TRUE(loaded.wait(30000));
        EXPECT_EQ(state.folder(), c.opened);
    }
}

// ---- Single instance -------------------------------------------------------------------------

TEST(SingleInstanceSocket, ALaterStartHandsItsItemsToTheRunningOne)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));
    SingleInstance running(path);
    // The same object may try to hand over before it listens, as a start does: it looks for a
    // running instance first and takes the socket when there is none.
    EXPECT_FALSE(running.handToRunning({ QStringLiteral("/x") }, 500)); // nobody listens yet
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::itemsHandedOver);

    // The later start blocks on its socket: it runs on another thread while this one answers.
    const QStringList items { QStringLiteral("/photos/boda"), QStringLiteral("/photos/a b/c.jpg") };
    QFuture<bool> handed = QtConcurrent::run([path, items] {
        // Created inside the worker, so its socket belongs to the thread that blocks on it.
        SingleInstance later(path);
        return later.handToRunning(items);
    });
    // This wait runs the event loop in which the running instance reads the message.
    // waitForFinished() runs none, so calling it first would leave the later start without an
    // answer.
    ASSERT_TRUE(received.wait(30000));
    handed.waitForFinished();
    EXPECT_TRUE(handed.result());
    // First emission, first argument: both paths arrive in order, and the one with a space stays
    // whole.
    EXPECT_EQ(received.at(0).at(0).toStringList(), items);

    // An empty list is passed on as it is; the delegate ignores it.
    handed = QtConcurrent::run([path] { return SingleInstance(path).handToRunning({}); });
    ASSERT_TRUE(received.wait(30000));
    handed.waitForFinished();
    EXPECT_TRUE(handed.result());
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST(SingleInstanceSocket, MessagesThatAreNotAListOfAbsolutePathsAreRefused)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::itemsHandedOver);

    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Valid JSON, but an object where an array of paths is expected, so the whole message is
    // refused.
    socket.write("{\"open\": \"/etc\"}\n");
    socket.flush();
    // The peer is dropped without an answer and nothing is handed over.
    QSignalSpy gone(&socket, &QLocalSocket::disconnected);
    EXPECT_TRUE(gone.wait(30000));
    EXPECT_TRUE(received.isEmpty());

    QLocalSocket relative;
    relative.connectToServer(path);
    ASSERT_TRUE(relative.waitForConnected(2000));
    // In an array each path is judged by itself: the relative one is dropped, and "/abs/../abs/ok"
    // is cleaned to "/abs/ok" and handed over.
    relative.write("[\"relative/path\", \"/abs/../abs/ok\"]\n");
    relative.flush();
    ASSERT_TRUE(received.wait(30000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList { QStringLiteral("/abs/ok") });
}

TEST(SingleInstanceSocket, ASocketLeftByAnEndedRunIsReplacedAndTheFolderIsPrivate)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));
    // A plain file stands where the socket belongs. Nobody can answer on it, so handing over
    // fails, and listen() has to clear it before it can bind the path.
    dir.write(QStringLiteral("instance"), "stale");
    SingleInstance running(path);
    EXPECT_FALSE(running.handToRunning({}, 500));
    EXPECT_TRUE(running.listen());

    const QString standard = SingleInstance::defaultSocketPath();
    const QFileInfo folder(QFileInfo(standard).absolutePath());
    EXPECT_TRUE(folder.isDir());
    // Masks out all but the group's and others' rights; none may remain, which leaves the folder
    // to its owner.
    EXPECT_EQ(folder.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
        QFileDevice::Permissions());
}

TEST(SingleInstanceSocket, AnInstanceThatDoesNotAnswerIsPassedOverAndItsSocketTakenOver)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));
    // A hung instance: its socket takes connections, but nobody reads or answers them (this
    // thread, which would, waits in handToRunning).
    QLocalServer hung;
    hung.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(hung.listen(path));

    SingleInstance later(path);
    // Connecting succeeds here, so it is the missing answer that makes this return false once the
    // limit of 1000 ms has run out.
    EXPECT_FALSE(later.handToRunning({ QStringLiteral("/photos/boda") }, 1000));
    // Succeeds although the hung server still exists and was listening on the same path.
    ASSERT_TRUE(later.listen());

    // The socket is the later start's now: a third start hands its items to it.
    QSignalSpy received(&later, &SingleInstance::itemsHandedOver);
    // On another thread again, because the later instance needs this thread's event loop to
    // answer.
    QFuture<bool> handed = QtConcurrent::run([path] {
        return SingleInstance(path).handToRunning({ QStringLiteral("/photos/preboda") });
    });
    ASSERT_TRUE(received.wait(30000));
    handed.waitForFinished();
    EXPECT_TRUE(handed.result());
    EXPECT_EQ(
        received.at(0).at(0).toStringList(), QStringList { QStringLiteral("/photos/preboda") });
}

TEST(SingleInstanceSocket, AnInstanceThatQuitsTakesNothingMore)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::itemsHandedOver);

    running.close();
    // Closing removes the socket file too, so a later start finds nothing to connect to.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(SingleInstance(path).handToRunning({ QStringLiteral("/photos/boda") }, 1000));
    // Gives a connection that had slipped through the chance to be delivered before the spy is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
    // A later start listens in its place.
    SingleInstance later(path);
    // The closed instance is still alive as an object, yet its path is free to be taken.
    EXPECT_TRUE(later.listen());
}
