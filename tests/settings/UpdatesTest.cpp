// The user's update check: the probe's states, its time-out, its settling and the hand-over to
// the updater's standard check, on a fake updater and a clock the test turns.

#include "settings/Updates.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// An updater that records what it is asked; busy while `busyPolls` is above zero, each question
// counting down by one (a negative count: busy for ever).
class FakeUpdater final : public Updater
{
public:
    void start() override { ++starts; }
    bool canCheckForUpdates() const override
    {
        // Counted before the answer, so refused questions count too. With busyPolls at 1 the first
        // question gets false and leaves 0, and the second gets true; a negative count is left as
        // it is and keeps giving false.
        ++polls;
        if (busyPolls == 0)
            return true;
        if (busyPolls > 0)
            --busyPolls;
        return false;
    }
    void checkForUpdateInformation() override { ++silentChecks; }
    void checkForUpdates() override { ++standardChecks; }

    int starts = 0;
    int silentChecks = 0;
    int standardChecks = 0;
    mutable int polls = 0;
    mutable int busyPolls = 0;
};

// A delay that Updates asked for, kept with its action in place of a timer, so that a test decides
// when and in what order the delays run out.
struct Pending
{
    std::chrono::milliseconds delay;
    std::function<void()> action;
};

// Each test makes its Updates as a local object, which goes before the fixture's m_ui that it is
// given. Actions left in m_pending can outlast the object they belong to, so a test that makes
// several clears the list before each.
class UpdatesTest : public ::testing::Test
{
protected:
    std::unique_ptr<Updates> make(const QString &key = QStringLiteral("a2V5"))
    {
        Updates::Environment environment;
        environment.appPublicKey = key;
        environment.makeController = [this](bool startNow, UpdaterDelegate &) {
            auto updater = std::make_unique<FakeUpdater>();
            // The returned pointer carries the ownership away; this plain one stays good only as
            // long as the new owner keeps the updater.
            m_updater = updater.get();
            if (startNow)
                updater->start();
            return std::unique_ptr<Updater>(std::move(updater));
        };
        environment.delay = [this](std::chrono::milliseconds delay, std::function<void()> action) {
            m_pending.append({ delay, std::move(action) });
        };
        environment.ui = &m_ui;
        return std::make_unique<Updates>(std::move(environment));
    }

    // Runs the delegate's work queued for the main thread.
    static void deliver() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    // Runs the first pending delay of that length; false when there is none.
    bool elapse(std::chrono::milliseconds delay)
    {
        // Delays are matched by length alone and taken in the order they were asked for, so of two
        // equal ones the earlier runs first.
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).delay != delay)
                continue;
            // Taken out before it runs, because the action may append a delay of its own, as a
            // hand-over poll does, and must not be found a second time.
            const std::function<void()> action = m_pending.takeAt(i).action;
            action();
            return true;
        }
        return false;
    }
    qsizetype pendingOf(std::chrono::milliseconds delay) const
    {
        return std::count_if(m_pending.cbegin(), m_pending.cend(),
            [delay](const Pending &pending) { return pending.delay == delay; });
    }

    FakeUpdater &updater() const { return *m_updater; }

    UpdatesUI m_ui;
    FakeUpdater *m_updater = nullptr;
    QList<Pending> m_pending;
};

TEST_F(UpdatesTest, AnEmptyKeyMakesTheUpdaterButChecksNothing)
{
    const auto updates = make(QString());
    EXPECT_FALSE(updates->isEnabled());
    EXPECT_EQ(updater().starts, 0);
    updates->checkForUpdates();
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_EQ(updates->probeID(), 0);
    // The updater is not even asked whether it is free: without a key the check ends before it
    // gets that far.
    EXPECT_EQ(updater().polls, 0);
    EXPECT_EQ(updater().silentChecks + updater().standardChecks, 0);
    EXPECT_TRUE(m_pending.isEmpty());
}

TEST_F(UpdatesTest, AKeyStartsTheUpdaterAtOnce)
{
    const auto updates = make();
    EXPECT_TRUE(updates->isEnabled());
    EXPECT_EQ(updater().starts, 1);
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
}

TEST_F(UpdatesTest, ASecondChoiceWhileTheProbeRunsDoesNothing)
{
    const auto updates = make();
    updates->checkForUpdates();
    updates->checkForUpdates();
    EXPECT_EQ(updates->probe(), Updates::Probe::running);
    // The number goes up by one for a started probe, so 1 shows that the second choice started
    // none.
    EXPECT_EQ(updates->probeID(), 1);
    EXPECT_EQ(updater().silentChecks, 1);
    EXPECT_EQ(updater().standardChecks, 0);
    EXPECT_EQ(pendingOf(Updates::kProbeTimeout), 1);

    // Nor while the answer is being settled.
    updates->noUpdateFound();
    deliver();
    // An answer only changes the state; the probe still counts as under way until a settling
    // brings it back to idle, and till then a new choice is turned away.
    EXPECT_EQ(updates->probe(), Updates::Probe::none);
    updates->checkForUpdates();
    EXPECT_EQ(updater().silentChecks, 1);
    EXPECT_EQ(updates->probeID(), 1);
}

TEST_F(UpdatesTest, NoUpdateShowsTheSheetWhenTheCycleEnds)
{
    const auto updates = make();
    const QSignalSpy changes(&m_ui, &UpdatesUI::showUpToDateChanged);
    updates->checkForUpdates();
    updates->noUpdateFound();
    // Once delivered, the two reports leave two delays pending: kResultSettle for the answer and
    // kCycleSettle for the cycle's end. Whichever runs first settles the probe.
    updates->cycleFinished(UpdateCheckKind::information, std::nullopt);
    deliver();
    EXPECT_EQ(updates->probe(), Updates::Probe::none);
    EXPECT_FALSE(m_ui.showUpToDate());

    ASSERT_TRUE(elapse(Updates::kCycleSettle));
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_TRUE(m_ui.showUpToDate());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(updater().standardChecks, 0);

    // The settling a second after the answer finds the probe settled.
    ASSERT_TRUE(elapse(Updates::kResultSettle));
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_EQ(updater().standardChecks, 0);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(UpdatesTest, WithoutTheCycleTheSettlingAfterTheAnswerActs)
{
    const auto updates = make();
    updates->checkForUpdates();
    updates->noUpdateFound();
    deliver();
    ASSERT_TRUE(elapse(Updates::kResultSettle));
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_TRUE(m_ui.showUpToDate());
}

TEST_F(UpdatesTest, ANewerVersionOrAFailureHandsOverToTheStandardCheck)
{
    struct Case
    {
        const char *name;
        std::function<void(Updates &)> answer;
        Updates::Probe state;
    };
    const Case cases[] = {
        { "found",
            [](Updates &u) {
                u.updateFound(UpdateCheckResult::found(
                    QStringLiteral("2.0"), QUrl(QStringLiteral("https://k"))));
            },
            Updates::Probe::found },
        { "aborted", [](Updates &u) { u.abortedWithError(UpdateCheckError::badSignature); },
            Updates::Probe::failed },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the last round left, such as its probe's time-out, since those actions belong
        // to an Updates that no longer exists.
        m_pending.clear();
        const auto updates = make();
        updates->checkForUpdates();
        c.answer(*updates);
        deliver();
        EXPECT_EQ(updates->probe(), c.state);
        updates->cycleFinished(UpdateCheckKind::information, std::nullopt);
        deliver();
        ASSERT_TRUE(elapse(Updates::kCycleSettle));
        EXPECT_EQ(updates->probe(), Updates::Probe::idle);
        EXPECT_EQ(updater().standardChecks, 1);
        EXPECT_FALSE(m_ui.showUpToDate());
        // The answer's own settling is still queued after the cycle's; it finds the probe idle and
        // must not hand over again.
        ASSERT_TRUE(elapse(Updates::kResultSettle));
        EXPECT_EQ(updater().standardChecks, 1);
    }
}

TEST_F(UpdatesTest, ACycleThatEndsWithoutAnAnswerFails)
{
    const auto updates = make();
    updates->checkForUpdates();
    // An error that comes with the end of the cycle is no answer, so the state stays running; the
    // settling then treats the silence as a failure and hands over.
    updates->cycleFinished(UpdateCheckKind::information, UpdateCheckError::network);
    deliver();
    // Still running until the cycle's settling.
    EXPECT_EQ(updates->probe(), Updates::Probe::running);
    ASSERT_TRUE(elapse(Updates::kCycleSettle));
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_EQ(updater().standardChecks, 1);
}

TEST_F(UpdatesTest, NoAnswerWithinTheTimeOutFailsAndALateAnswerChangesNothing)
{
    const auto updates = make();
    updates->checkForUpdates();
    ASSERT_TRUE(elapse(Updates::kProbeTimeout));
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_EQ(updater().standardChecks, 1);

    updates->noUpdateFound();
    updates->cycleFinished(UpdateCheckKind::information, std::nullopt);
    deliver();
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    // The end of a cycle starts its settling even with no probe under way, whereas the late answer
    // starts none, as the last line checks.
    ASSERT_TRUE(elapse(Updates::kCycleSettle));
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_FALSE(m_ui.showUpToDate());
    EXPECT_EQ(updater().standardChecks, 1);
    EXPECT_EQ(pendingOf(Updates::kResultSettle), 0);
}

TEST_F(UpdatesTest, AnEarlierProbesTimeOutLeavesALaterOneAlone)
{
    const auto updates = make();
    updates->checkForUpdates();
    updates->noUpdateFound();
    deliver();
    ASSERT_TRUE(elapse(Updates::kResultSettle));
    ASSERT_EQ(updates->probe(), Updates::Probe::idle);

    updates->checkForUpdates();
    EXPECT_EQ(updates->probeID(), 2);
    // Settling the first probe does not cancel its time-out, so both are pending. When the older
    // one runs out, the state is running again because of probe 2, so the state alone could not
    // show that it is out of date.
    EXPECT_EQ(pendingOf(Updates::kProbeTimeout), 2);
    // The first probe's time-out comes first.
    ASSERT_TRUE(elapse(Updates::kProbeTimeout));
    EXPECT_EQ(updates->probe(), Updates::Probe::running);
    EXPECT_EQ(updater().standardChecks, 0);
    // The second one's acts.
    ASSERT_TRUE(elapse(Updates::kProbeTimeout));
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_EQ(updater().standardChecks, 1);
}

TEST_F(UpdatesTest, ABusyUpdaterGetsTheStandardCheckAtOnce)
{
    const auto updates = make();
    // One refusal is enough: the question asked before a probe uses it up, and the standard check
    // follows with no probe numbered and no delay asked for.
    updater().busyPolls = 1;
    updates->checkForUpdates();
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_EQ(updates->probeID(), 0);
    EXPECT_EQ(updater().silentChecks, 0);
    EXPECT_EQ(updater().standardChecks, 1);
    EXPECT_TRUE(m_pending.isEmpty());
}

TEST_F(UpdatesTest, TheHandOverWaitsForTheUpdaterAtMostSixtyTimes)
{
    struct Case
    {
        int busyPolls;
        int waits;
    };
    // Free after 10 questions; busy for ever: 60 waits, then the standard check anyway.
    for (const Case c : { Case { 10, 10 }, Case { -1, 60 } }) {
        SCOPED_TRACE(c.busyPolls);
        m_pending.clear();
        const auto updates = make();
        updates->checkForUpdates();
        updates->abortedWithError(UpdateCheckError::network);
        deliver();
        // Set only now, since an updater busy at checkForUpdates() would have skipped the probe.
        // From here ten questions are refused, each followed by one wait, and the eleventh is
        // granted: 10 waits. With -1 no question is granted, and the limit of 60 ends the waiting.
        updater().busyPolls = c.busyPolls;
        ASSERT_TRUE(elapse(Updates::kResultSettle));
        int waits = 0;
        while (pendingOf(Updates::kHandOverPoll) > 0) {
            // No standard check while the updater is still waited for.
            EXPECT_EQ(updater().standardChecks, 0);
            ASSERT_TRUE(elapse(Updates::kHandOverPoll));
            ++waits;
        }
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(updater().standardChecks, 1);
        EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    }
}

TEST_F(UpdatesTest, TwoSettlingsOfOneProbeActOnce)
{
    const auto updates = make();
    updates->checkForUpdates();
    updates->abortedWithError(UpdateCheckError::timedOut);
    updates->cycleFinished(UpdateCheckKind::information, UpdateCheckError::timedOut);
    deliver();
    // The answer's settling runs first here and hands over; the cycle's then finds the probe idle,
    // so the count stays at 1.
    ASSERT_TRUE(elapse(Updates::kResultSettle));
    ASSERT_TRUE(elapse(Updates::kCycleSettle));
    EXPECT_EQ(updater().standardChecks, 1);
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
}

TEST_F(UpdatesTest, ABackgroundReportChangesNothingUnlessAProbeRuns)
{
    const auto updates = make();
    updates->noUpdateFound();
    updates->cycleFinished(UpdateCheckKind::background, std::nullopt);
    deliver();
    EXPECT_EQ(pendingOf(Updates::kResultSettle), 0);
    ASSERT_TRUE(elapse(Updates::kCycleSettle));
    EXPECT_EQ(updates->probe(), Updates::Probe::idle);
    EXPECT_FALSE(m_ui.showUpToDate());
    EXPECT_EQ(updater().standardChecks, 0);

    // While a probe runs, the background check's answer decides it.
    updates->checkForUpdates();
    updates->updateFound(UpdateCheckResult::found(QStringLiteral("3"), QUrl()));
    deliver();
    EXPECT_EQ(updates->probe(), Updates::Probe::found);
}

TEST_F(UpdatesTest, ASettledNoneWhileTheSheetIsOpenDoesNotNotifyAgain)
{
    const auto updates = make();
    m_ui.setShowUpToDate(true);
    // The spy is made after the sheet is opened, so it counts only signals from the settling,
    // which sets true over true.
    const QSignalSpy changes(&m_ui, &UpdatesUI::showUpToDateChanged);
    updates->checkForUpdates();
    updates->noUpdateFound();
    deliver();
    ASSERT_TRUE(elapse(Updates::kResultSettle));
    EXPECT_TRUE(m_ui.showUpToDate());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(UpdatesTest, ReportsFromAnotherThreadChangeTheStateOnlyOnTheMainThread)
{
    const auto updates = make();
    updates->checkForUpdates();
    std::unique_ptr<QThread> thread(QThread::create([&updates] {
        updates->noUpdateFound();
        updates->cycleFinished(UpdateCheckKind::information, std::nullopt);
    }));
    thread->start();
    // Waiting ends the thread's use of `updates` before the state is read here. It also shows that
    // the reports return without the main thread, which is blocked meanwhile.
    ASSERT_TRUE(thread->wait(10000));
    EXPECT_EQ(updates->probe(), Updates::Probe::running);
    // The queued calls run on the thread that calls deliver(), here the main one; until then the
    // probe is still running though both reports were made.
    deliver();
    EXPECT_EQ(updates->probe(), Updates::Probe::none);
    ASSERT_TRUE(elapse(Updates::kCycleSettle));
    EXPECT_TRUE(m_ui.showUpToDate());
}

TEST(UpdatesUI, SignalsOnlyOnChange)
{
    UpdatesUI ui;
    const QSignalSpy changes(&ui, &UpdatesUI::showUpToDateChanged);
    // The flag starts out false, so this first call and the repeated true are silent. The two
    // signals left carry the new value, true and then false.
    ui.setShowUpToDate(false);
    ui.setShowUpToDate(true);
    ui.setShowUpToDate(true);
    ui.setShowUpToDate(false);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());
}

} // namespace
