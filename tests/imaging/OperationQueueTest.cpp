/*
 * Checks the operation queue with jobs that block on a gate, and the memory cache with small
 * images of known width. A job made by the gate records its name, waits until the test opens the
 * gate, and then returns a small image. While the gate is shut the set of running jobs stands
 * still, so the tests can count, reorder or cancel without racing the workers. They wait for a
 * number of running jobs before they look, and open the gate before they wait for running jobs to
 * finish. The cache tests need no threads and follow eviction by use order, count and cost.
 */
#include "imaging/ImageBox.h"
#include "imaging/ImageOp.h"
#include "imaging/MemoryImageCache.h"
#include "imaging/OperationQueue.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Jobs that wait at a gate, and what they did.
class Gate
{
public:
    // The flag changes under the lock, so a job between its check and its sleep cannot miss it.
    // The notification comes after the unlock, and wakes all waiters because jobs and test threads
    // share the one condition.
    void open()
    {
        {
            std::lock_guard locker(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }

    // A job that records its name when it starts, then waits for the gate.
    std::shared_ptr<ImageOp> job(
        const QString &name, QueuePriority priority = QueuePriority::normal)
    {
        // The closure holds a bare pointer to the gate, so the gate must outlive its jobs. The
        // tests declare it before the queue, which means it is destroyed after it.
        auto op = std::make_shared<ImageOp>([this, name] {
            std::unique_lock locker(m_lock);
            m_started.append(name);
            ++m_running;
            // Counted under the lock, so the peak is the true number of job bodies between start
            // and gate at one moment.
            m_peak = std::max(m_peak, m_running);
            m_changed.notify_all();
            // Waiting gives up the lock, which lets other jobs record their start. The 20 seconds
            // let a failed test end instead of hanging. Once the gate is open the condition
            // already holds and a late job passes without sleeping.
            m_changed.wait_for(locker, std::chrono::seconds(20), [this] { return m_open; });
            --m_running;
            // Any image that is not null will do: it tells a job that ran from a cancelled one,
            // whose result has a null image.
            QImage image(4, 2, QImage::Format_RGB32);
            image.fill(Qt::white);
            return ImageOp::Output { image, 0, {} };
        });
        op->setQueuePriority(priority);
        // Runs for cancelled jobs too, possibly on the thread that cancels. It takes the lock,
        // which is not recursive, so a job must never be cancelled by code that holds it.
        op->setCompletion([this, name] {
            std::lock_guard locker(m_lock);
            m_finished.append(name);
            m_changed.notify_all();
        });
        return op;
    }

    // True once at least this many jobs are held, false after 10 seconds. The count falls again as
    // jobs leave, so call it while the gate is shut.
    bool waitRunning(int count)
    {
        std::unique_lock locker(m_lock);
        return m_changed.wait_for(
            locker, std::chrono::seconds(10), [&] { return m_running >= count; });
    }

    // Counts completions since the gate was made, cancelled jobs included. The list never shrinks,
    // so each later wait must ask for the running total.
    bool waitFinished(int count)
    {
        std::unique_lock locker(m_lock);
        return m_changed.wait_for(
            locker, std::chrono::seconds(10), [&] { return m_finished.size() >= count; });
    }

    QStringList started() const
    {
        std::lock_guard locker(m_lock);
        return m_started;
    }

    QStringList finished() const
    {
        std::lock_guard locker(m_lock);
        return m_finished;
    }

    int peak() const
    {
        std::lock_guard locker(m_lock);
        return m_peak;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    QStringList m_started;
    QStringList m_finished;
    int m_running = 0;
    int m_peak = 0;
};

// The width serves as the mark by which a test recognises an entry it gets back.
std::shared_ptr<ImageBox> box(int width)
{
    QImage image(width, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    return std::make_shared<ImageBox>(image, 0);
}

} // namespace

TEST(OperationQueue, RunsNoMoreJobsAtOnceThanItsWidth)
{
    Gate gate;
    OperationQueue queue(QStringLiteral("test"), 2);
    EXPECT_EQ(queue.label(), QStringLiteral("test"));
    for (int i = 0; i < 8; ++i)
        queue.addOperation(gate.job(QString::number(i)));
    // With the gate shut, two jobs hold both places and six wait. The operation count covers both
    // groups, hence 8.
    ASSERT_TRUE(gate.waitRunning(2));
    EXPECT_EQ(queue.executingCount(), 2);
    EXPECT_EQ(queue.operationCount(), 8);

    // A wider queue starts more at once.
    queue.setMaxConcurrentOperationCount(3);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 3);
    // The gate is still shut and no job has ended, so the third start can come from the wider
    // limit alone.
    ASSERT_TRUE(gate.waitRunning(3));
    gate.open();
    ASSERT_TRUE(gate.waitFinished(8));
    // The gate's count says that the completions ran; the queue is waited for as well before its
    // own count is read as 0.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(gate.peak(), 3);
    EXPECT_EQ(queue.operationCount(), 0);

    // A width of 0 would let nothing run, so it is raised to 1.
    queue.setMaxConcurrentOperationCount(0);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 1);
}

TEST(OperationQueue, WaitingJobsStartByPriorityThenInOrderAndMayBeReordered)
{
    Gate gate;
    OperationQueue queue(QStringLiteral("test"), 1);
    // This job takes the single place, so all the later ones have to wait and their order is
    // decided by the queue.
    queue.addOperation(gate.job(QStringLiteral("first")));
    ASSERT_TRUE(gate.waitRunning(1));
    const std::shared_ptr<ImageOp> low = gate.job(QStringLiteral("low"), QueuePriority::low);
    const std::shared_ptr<ImageOp> normalA = gate.job(QStringLiteral("normalA"));
    const std::shared_ptr<ImageOp> normalB = gate.job(QStringLiteral("normalB"));
    const std::shared_ptr<ImageOp> high = gate.job(QStringLiteral("high"), QueuePriority::high);
    const std::shared_ptr<ImageOp> raised
        = gate.job(QStringLiteral("raised"), QueuePriority::veryLow);
    for (const auto &op : { low, normalA, normalB, high, raised })
        queue.addOperation(op);
    EXPECT_FALSE(raised->isExecuting());
    raised->setQueuePriority(QueuePriority::veryHigh);
    normalA->setQueuePriority(QueuePriority::veryLow);
    EXPECT_EQ(raised->queuePriority(), QueuePriority::veryHigh);

    gate.open();
    ASSERT_TRUE(gate.waitFinished(6));
    // After "first", the new priorities decide: raised (veryHigh), high, normalB (normal), low,
    // and normalA last, since it fell to veryLow. Though added first of the five, "low" starts
    // fourth among them.
    EXPECT_EQ(gate.started(),
        (QStringList { QStringLiteral("first"), QStringLiteral("raised"), QStringLiteral("high"),
            QStringLiteral("normalB"), QStringLiteral("low"), QStringLiteral("normalA") }));
}

TEST(OperationQueue, ACancelledJobFinishesWithoutRunningUnlessItAlreadyRuns)
{
    Gate gate;
    OperationQueue queue(QStringLiteral("test"), 1);
    const std::shared_ptr<ImageOp> running = gate.job(QStringLiteral("running"));
    const std::shared_ptr<ImageOp> waiting = gate.job(QStringLiteral("waiting"));
    EXPECT_FALSE(running->isExecuting());
    queue.addOperation(running);
    ASSERT_TRUE(gate.waitRunning(1));
    EXPECT_TRUE(running->isExecuting());
    queue.addOperation(waiting);
    queue.addOperation(waiting); // a job is queued once
    EXPECT_EQ(queue.operationCount(), 2);

    // The waiting job finishes at once, on this thread, with nothing.
    waiting->cancel();
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_TRUE(waiting->isFinished());
    // Read without any wait: cancel() has already run the completion by the time it returns.
    EXPECT_EQ(gate.finished(), QStringList { QStringLiteral("waiting") });
    EXPECT_TRUE(waiting->result().image.isNull());

    // The running one is marked and still delivers.
    running->cancel();
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(running->isExecuting());
    gate.open();
    ASSERT_TRUE(gate.waitFinished(2));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(running->result().image.isNull());
    EXPECT_TRUE(running->isFinished());
    EXPECT_FALSE(running->isExecuting());
    EXPECT_EQ(gate.started(), QStringList { QStringLiteral("running") });

    // A job cancelled before it is added finishes as it is added.
    const std::shared_ptr<ImageOp> early = gate.job(QStringLiteral("early"));
    early->cancel();
    // Cancelling alone does not finish a job that is in no queue; adding it does, and its body
    // still never starts.
    EXPECT_FALSE(early->isFinished());
    queue.addOperation(early);
    EXPECT_TRUE(early->isFinished());
    EXPECT_EQ(gate.started().size(), 1);
    // Cancelling or reordering a finished job changes nothing.
    early->cancel();
    early->setQueuePriority(QueuePriority::high);
    // The three are waiting, running and early. A completion that ran twice would make it 4.
    EXPECT_EQ(gate.finished().size(), 3);
}

TEST(OperationQueue, CancellingAllFinishesTheWaitingAndMarksTheRunning)
{
    Gate gate;
    std::atomic<int> ran { 0 };
    {
        OperationQueue queue(QStringLiteral("test"), 2);
        QList<std::shared_ptr<ImageOp>> jobs;
        for (int i = 0; i < 6; ++i) {
            jobs.append(gate.job(QString::number(i)));
            queue.addOperation(jobs.last());
        }
        // Two of the six jobs are now held at the gate and four wait, which gives the 4 and the 2
        // expected below.
        ASSERT_TRUE(gate.waitRunning(2));
        queue.cancelAllOperations();
        ASSERT_TRUE(gate.waitFinished(4));
        int cancelledWaiting = 0;
        // The gate is still shut, so the finished jobs can only be the four that were waiting.
        for (const auto &job : std::as_const(jobs)) {
            EXPECT_TRUE(job->isCancelled());
            if (job->isFinished())
                ++cancelledWaiting;
        }
        EXPECT_EQ(cancelledWaiting, 4);
        gate.open();
        ASSERT_TRUE(gate.waitFinished(6));
        for (const auto &job : std::as_const(jobs)) {
            if (!job->result().image.isNull())
                ++ran;
        }
        // More work after a cancel-all runs normally.
        queue.addOperation(gate.job(QStringLiteral("after")));
        // The gate is already open, so "after" runs straight through. The queue is drained and
        // then destroyed before the totals are checked.
        queue.waitUntilAllOperationsAreFinished();
    }
    EXPECT_EQ(ran.load(), 2);
    // Seven completions are the six cancelled jobs plus "after"; the three starts are the two that
    // were held plus "after".
    EXPECT_EQ(gate.finished().size(), 7);
    EXPECT_EQ(gate.started().size(), 3);
}

TEST(MemoryImageCache, DropsTheLeastRecentlyUsedBeyondItsCountOrCost)
{
    // A limit of 0 means no limit: this cache is bound by count alone, and the one built with (0,
    // 100) by cost alone.
    MemoryImageCache byCount(3, 0);
    for (const QString &key : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") })
        byCount.insert(key, box(10), 40);
    ASSERT_TRUE(byCount.object(QStringLiteral("a"))); // now the most recent
    byCount.insert(QStringLiteral("d"), box(10), 40);
    // Keys come most recent first. Reading "a" left "b" as the oldest, so "b" made room for "d".
    EXPECT_EQ(byCount.keys(),
        (QStringList { QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c") }));
    EXPECT_EQ(byCount.totalCost(), 120);
    // A peek does not count as a use.
    EXPECT_TRUE(byCount.peek(QStringLiteral("c")));
    // The order is still d, a, c after the peek, so "c" is the one to go.
    byCount.insert(QStringLiteral("e"), box(10), 40);
    EXPECT_FALSE(byCount.contains(QStringLiteral("c")));
    EXPECT_EQ(byCount.count(), 3);

    MemoryImageCache byCost(0, 100);
    byCost.insert(QStringLiteral("a"), box(10), 40);
    byCost.insert(QStringLiteral("b"), box(10), 40);
    byCost.insert(QStringLiteral("a"), box(20), 50); // replaces, and is the most recent
    // The old cost of "a" is taken off before the new one is added: 40 + 50, not 130.
    EXPECT_EQ(byCost.totalCost(), 90);
    EXPECT_EQ(byCost.object(QStringLiteral("a"))->image().width(), 20);
    byCost.insert(QStringLiteral("c"), box(10), 30);
    // Adding 30 to 90 gives 120, over the limit of 100. Dropping "b", the oldest, brings it to 80.
    EXPECT_EQ(byCost.keys(), (QStringList { QStringLiteral("c"), QStringLiteral("a") }));
    EXPECT_EQ(byCost.totalCost(), 80);
    // An entry larger than the whole budget stays alone rather than not at all.
    byCost.insert(QStringLiteral("huge"), box(10), 500);
    EXPECT_EQ(byCost.keys(), QStringList { QStringLiteral("huge") });
    byCost.setLimits(0, 1000);
    byCost.remove(QStringLiteral("huge"));
    EXPECT_EQ(byCost.count(), 0);
    EXPECT_EQ(byCost.totalCost(), 0);

    // A dropped entry lives on with whoever holds it.
    MemoryImageCache one(1, 0);
    one.insert(QStringLiteral("a"), box(7), 1);
    const std::shared_ptr<ImageBox> held = one.object(QStringLiteral("a"));
    // With room for one entry, "a" is dropped here while the test still holds a shared pointer to
    // its image.
    one.insert(QStringLiteral("b"), box(8), 1);
    EXPECT_FALSE(one.contains(QStringLiteral("a")));
    EXPECT_EQ(held->image().width(), 7);
    one.clear();
    EXPECT_EQ(one.count(), 0);
}
