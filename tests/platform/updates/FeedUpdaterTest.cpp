// The updater over the feed check: its reports to the delegate, its standard check's windows,
// one check at a time, and the daily background check.

#include "UpdateTestServer.h"

#include "platform/prefs/Preferences.h"
#include "platform/updates/FeedUpdater.h"
#include "platform/updates/UpdateWindows.h"
#include "settings/Updates.h"
#include "support/TempDir.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Writes down every report; `cycleEnded` runs at the end of each cycle.
class RecordingDelegate final : public UpdaterDelegate
{
public:
    // Keeps the version in the text, so a test can tell which release of the feed was picked.
    void updateFound(const UpdateCheckResult &result) override
    {
        reports.append(QStringLiteral("found ") + result.version);
    }
    void noUpdateFound() override { reports.append(QStringLiteral("none")); }
    void abortedWithError(UpdateCheckError error) override
    {
        reports.append(QStringLiteral("aborted ") + UpdateCheckResult::rawValue(error));
    }
    // The kind goes into a list of its own, so tests that care about silent, standard or
    // background checks can compare it apart from the reports. The error becomes "cycle failed"
    // without its name, because abortedWithError has already written that name down.
    void cycleFinished(UpdateCheckKind kind, std::optional<UpdateCheckError> error) override
    {
        kinds.append(kind);
        reports.append(error ? QStringLiteral("cycle failed") : QStringLiteral("cycle"));
        // The callback is set just while waitForCycle() runs. Calling an empty std::function would
        // throw, so a cycle that ends outside the wait has to skip it.
        if (cycleEnded)
            cycleEnded();
    }

    QStringList reports;
    QList<UpdateCheckKind> kinds;
    std::function<void()> cycleEnded;
};

class UpdatesFeedUpdater : public ::testing::Test
{
protected:
    // Runs once after the suite's last test, so the tests share one set of keys, certificates and
    // server processes. A later call of shared() would build a new set.
    static void TearDownTestSuite() { UpdateTestServer::shutDown(); }

    // Puts recorders in place of the real windows, so a test can read what would have been shown,
    // and in which order, from m_windows. A failed assertion here keeps the test body from
    // running, so the bodies use m_server without a check.
    void SetUp() override
    {
        QString error;
        m_server = UpdateTestServer::shared(&error);
        ASSERT_NE(m_server, nullptr) << error.toStdString();
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        UpdateWindows::install({ [this] { m_windows.append(QStringLiteral("checking")); },
            [this](const UpdateCheckResult &result) {
                // A dash stands for each outcome that is not a found release. A bad signature thus
                // gives "outcome -", while release 2.1.0 gives "outcome 2.1.0".
                m_windows.append(QStringLiteral("outcome ")
                    + (result.outcome == UpdateCheckResult::Outcome::found ? result.version
                                                                           : QStringLiteral("-")));
            } });
    }
    // The installed recorders capture the fixture, so they have to be taken out before it is
    // destroyed.
    void TearDown() override { UpdateWindows::install({}); }

    // Makes an updater for one file of the test server. It works with the fixture's preferences
    // and delegate by pointer and reference, so it must not outlive the test. The tests hold it in
    // a local variable, which goes before the fixture does.
    std::unique_ptr<FeedUpdater> make(const QString &file)
    {
        FeedUpdater::Settings settings;
        settings.request.feed = m_server->url(file);
        settings.request.publicKey = m_server->publicKey();
        settings.request.currentVersion = QString::fromLatin1(UpdateTestServer::kOurVersion);
        // The server's certificate is signed by an authority made for this run, which no system
        // store knows. Without this the connection would fail before any feed is read.
        settings.request.extraAuthorities = m_server->authority();
        settings.preferences = m_preferences.get();
        // Without a delay, the background check that follows start() falls within the thirty
        // seconds that waitForCycle() allows.
        settings.firstBackgroundCheck = std::chrono::milliseconds(0);
        return std::make_unique<FeedUpdater>(std::move(settings), m_delegate);
    }

    // Waits for the end of the next check's cycle.
    bool waitForCycle()
    {
        // The nested loop lets network replies and timers run while the test stands still. Start
        // the check first and call this right after: a cycle that ended before the callback was
        // set would be missed, and the wait would run to its time-out.
        QEventLoop loop;
        bool ended = false;
        // Captures locals by reference, so it is removed again before the function returns.
        m_delegate.cycleEnded = [&] {
            ended = true;
            loop.quit();
        };
        // Gives up after 30 seconds. The flag stays false then, which tells a time-out from a
        // finished cycle. With the loop as its context, the timer is dropped when the loop goes
        // out of scope.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        m_delegate.cycleEnded = nullptr;
        return ended;
    }

    UpdateTestServer *m_server = nullptr;
    // Declared before the preferences, so the directory that holds their file is destroyed after
    // them.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_preferences;
    RecordingDelegate m_delegate;
    QStringList m_windows;
};

TEST_F(UpdatesFeedUpdater, ASilentCheckReportsOnlyToTheDelegate)
{
    const auto updater = make(QStringLiteral("none.xml"));
    EXPECT_TRUE(updater->canCheckForUpdates());
    updater->checkForUpdateInformation();
    // Read before the event loop has run, so the check must count as running from within the call
    // itself.
    EXPECT_FALSE(updater->canCheckForUpdates());
    // One check at a time.
    updater->checkForUpdateInformation();
    ASSERT_TRUE(waitForCycle());
    // Two calls were made but there is a single "none" and a single "cycle": the second call was
    // dropped, not queued.
    EXPECT_EQ(m_delegate.reports, (QStringList { "none", "cycle" }));
    EXPECT_EQ(m_delegate.kinds, (QList<UpdateCheckKind> { UpdateCheckKind::information }));
    EXPECT_TRUE(m_windows.isEmpty());
    EXPECT_TRUE(updater->canCheckForUpdates());
    // A silent check also stores its time, which is what the daily background check goes by.
    EXPECT_TRUE(m_preferences->date(FeedUpdater::kLastCheckKey).has_value());
}

TEST_F(UpdatesFeedUpdater, TheStandardCheckShowsItsOutcome)
{
    struct Case
    {
        const char *file;
        QStringList reports;
        QStringList windows;
    };
    // The tampered feed is found.xml with a changed version beside the old signature. The delegate
    // gets the exact error, while the window gets an outcome without a release.
    const Case cases[] = {
        { "found.xml", { "found 2.1.0", "cycle" }, { "checking", "outcome 2.1.0" } },
        { "tampered.xml", { "aborted badSignature", "cycle failed" }, { "checking", "outcome -" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The cases share the fixture's delegate and window list, so the first case's entries
        // would otherwise show up in the second.
        m_delegate.reports.clear();
        m_windows.clear();
        const auto updater = make(QString::fromLatin1(c.file));
        updater->checkForUpdates();
        ASSERT_TRUE(waitForCycle());
        EXPECT_EQ(m_delegate.reports, c.reports);
        EXPECT_EQ(m_windows, c.windows);
    }
}

TEST_F(UpdatesFeedUpdater, AStandardCheckDuringASilentOneShowsThatOnesOutcome)
{
    const auto updater = make(QStringLiteral("found.xml"));
    updater->checkForUpdateInformation();
    // The user's call joins the silent check under way instead of starting another. One "found"
    // and one "cycle" are reported, yet both windows appear as if the check had been a standard
    // one from the start.
    updater->checkForUpdates();
    ASSERT_TRUE(waitForCycle());
    EXPECT_EQ(m_delegate.reports, (QStringList { "found 2.1.0", "cycle" }));
    EXPECT_EQ(m_windows, (QStringList { "checking", "outcome 2.1.0" }));
    // The next silent check shows nothing.
    m_windows.clear();
    updater->checkForUpdateInformation();
    ASSERT_TRUE(waitForCycle());
    EXPECT_TRUE(m_windows.isEmpty());
}

TEST_F(UpdatesFeedUpdater, ChecksInTheBackgroundAtMostOnceADay)
{
    // Taken before any check runs, so a time stored later can be compared with it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto updater = make(QStringLiteral("none.xml"));

    // Checked an hour ago: not due.
    m_preferences->setValue(FeedUpdater::kLastCheckKey, now.addSecs(-3600));
    updater->checkIfDue();
    // A started check would make this false at once, as the first test shows, so no waiting is
    // needed to see that nothing began.
    EXPECT_TRUE(updater->canCheckForUpdates());

    // A day ago: due, once started.
    m_preferences->setValue(FeedUpdater::kLastCheckKey, now.addDays(-1));
    EXPECT_FALSE(updater->isStarted());
    updater->start();
    ASSERT_TRUE(waitForCycle());
    EXPECT_EQ(m_delegate.kinds, (QList<UpdateCheckKind> { UpdateCheckKind::background }));
    const std::optional<QDateTime> last = m_preferences->date(FeedUpdater::kLastCheckKey);
    ASSERT_TRUE(last.has_value());
    // The second of slack allows for a stored time that is slightly coarser than now. The old
    // value, a whole day back, would still fail.
    EXPECT_GE(*last, now.addSecs(-1));
    // And now no longer due.
    updater->checkIfDue();
    EXPECT_TRUE(updater->canCheckForUpdates());

    // A last check in the future does not hold checks off.
    m_preferences->setValue(FeedUpdater::kLastCheckKey, now.addDays(30));
    updater->checkIfDue();
    EXPECT_FALSE(updater->canCheckForUpdates());
    // Lets the running check finish before the updater is destroyed.
    ASSERT_TRUE(waitForCycle());
}

// The user's check from end to end over the real updater, with the settling delays run at once
// and the time-out left out.
TEST_F(UpdatesFeedUpdater, TheUsersCheckEndsInTheSheetOrInTheStandardCheck)
{
    for (const char *file : { "none.xml", "found.xml" }) {
        SCOPED_TRACE(file);
        m_windows.clear();
        UpdatesUI ui;
        Updates::Environment environment;
        environment.appPublicKey = m_server->publicKey();
        // Stands in for the factory that builds the updater. It repeats the settings of make()
        // because the delegate here is the one handed in by Updates, not the fixture's.
        environment.makeController = [this, file](bool startNow, UpdaterDelegate &delegate) {
            FeedUpdater::Settings settings;
            settings.request.feed = m_server->url(QString::fromLatin1(file));
            settings.request.publicKey = m_server->publicKey();
            settings.request.currentVersion = QString::fromLatin1(UpdateTestServer::kOurVersion);
            settings.request.extraAuthorities = m_server->authority();
            settings.preferences = m_preferences.get();
            EXPECT_TRUE(startNow);
            // Not started: no background check gets in the way.
            return std::unique_ptr<Updater>(
                std::make_unique<FeedUpdater>(std::move(settings), delegate));
        };
        // Queues the action for the next turn of the event loop instead of calling it inside the
        // caller. The probe's time-out is dropped: run at once, it would end the probe before the
        // server could answer.
        environment.delay = [](std::chrono::milliseconds delay, std::function<void()> action) {
            if (delay != Updates::kProbeTimeout)
                QTimer::singleShot(0, std::move(action));
        };
        environment.ui = &ui;
        Updates updates(std::move(environment));

        QEventLoop loop;
        // The loop ends with whichever comes first: the up-to-date sheet or the outcome window.
        // Each file should lead to just one of them.
        QObject::connect(&ui, &UpdatesUI::showUpToDateChanged, &loop, &QEventLoop::quit);
        // Replaces the fixture's recorders for this run, because here the outcome also has to stop
        // the loop.
        UpdateWindows::install({ [this] { m_windows.append(QStringLiteral("checking")); },
            [this, &loop](const UpdateCheckResult &result) {
                m_windows.append(QStringLiteral("outcome ") + result.version);
                loop.quit();
            } });
        // If neither end is reached, the loop stops after 30 seconds and the expectations below
        // fail instead of the test hanging.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        updates.checkForUpdates();
        loop.exec();

        if (QLatin1String(file) == QLatin1String("none.xml")) {
            EXPECT_TRUE(ui.showUpToDate());
            EXPECT_TRUE(m_windows.isEmpty());
        } else {
            EXPECT_FALSE(ui.showUpToDate());
            // The standard check runs the feed again and shows the release.
            EXPECT_EQ(m_windows, (QStringList { "checking", "outcome 2.1.0" }));
        }
        // Whichever way the check ended, the probe must be over, or it would still count as
        // running for the next check.
        EXPECT_EQ(updates.probe(), Updates::Probe::idle);
    }
}

} // namespace
