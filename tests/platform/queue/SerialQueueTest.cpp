/*
 * Checks the order a task queue with a thread of its own promises: tasks run one by one as given,
 * sync waits behind earlier work, and debounced tasks wait under a key until their delay ends.
 * Tasks write to the test's locals by reference. Plain variables are read only after a sync, which
 * puts the task's write before the read; where no sync is made, a mutex or an atomic does that.
 */
#include "platform/queue/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(SerialQueue, RunsTasksOneAtATimeInOrder)
{
    SerialQueue queue(QStringLiteral("com.morvek.kavlo.test"));
    std::vector<int> order;
    std::atomic<int> running { 0 };
    std::atomic<bool> overlapped { false };
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            // fetch_add returns the earlier count, so anything but 0 means another task is still
            // inside.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            // Tasks 0, 50, 100 and 150 are slow, giving later ones the chance to overtake.
            if (i % 50 == 0)
                std::this_thread::sleep_for(1ms);
            order.push_back(i); // only the queue's thread touches it
            running.fetch_sub(1);
        });
    }
    queue.sync();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, SyncWaitsForEarlierWorkFromManyThreads)
{
    SerialQueue queue(QStringLiteral("com.morvek.kavlo.test"));
    std::atomic<int> done { 0 };
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                queue.async([&] {
                    std::this_thread::sleep_for(100us);
                    done.fetch_add(1);
                });
            }
            queue.sync();
        });
    }
    for (std::thread &producer : producers)
        producer.join();
    queue.sync();
    // Four producers with 25 tasks each.
    EXPECT_EQ(done.load(), 100);

    int value = 0;
    queue.sync([&] { value = 42; });
    EXPECT_EQ(value, 42);
}

TEST(SerialQueue, SyncFromInsideTheQueueDoesNotDeadlock)
{
    SerialQueue queue(QStringLiteral("com.morvek.kavlo.test"));
    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrentThread());
        // Queueing this and waiting would block the thread that has to run it.
        queue.sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue.isCurrentThread());
}

TEST(SerialQueue, ANewerDebounceReplacesTheWaitingOne)
{
    SerialQueue queue(QStringLiteral("com.morvek.kavlo.test"));
    std::mutex mutex;
    std::vector<int> ran;
    for (int i = 0; i < 10; ++i) {
        // Ten tasks share one key, each replacing the one before, so only i = 9 runs.
        queue.debounce(QStringLiteral("save"), 60ms, [&, i] {
            std::lock_guard lock(mutex);
            ran.push_back(i);
        });
    }
    // Another key waits separately and does not displace "save".
    queue.debounce(QStringLiteral("other"), 60ms, [&] {
        std::lock_guard lock(mutex);
        ran.push_back(100);
    });
    EXPECT_TRUE(queue.hasPendingDebounce(QStringLiteral("save")));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (ran.size() >= 2 || std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(5ms);
    }
    // Longer than the 60 ms delay, so a replaced task that survived would show up.
    std::this_thread::sleep_for(100ms); // anything else would have run by now
    std::lock_guard lock(mutex);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], 9);
    EXPECT_EQ(ran[1], 100);
}

TEST(SerialQueue, FireNowRunsDelayedWorkBeforeALaterSyncAndCancelDropsIt)
{
    SerialQueue queue(QStringLiteral("com.morvek.kavlo.test"));
    std::vector<QString> ran;
    // Registered before "early" but due after it: firing follows the due time, not the order of
    // registration.
    queue.debounce(QStringLiteral("late"), 10s, [&] { ran.push_back(QStringLiteral("late")); });
    queue.debounce(QStringLiteral("early"), 5s, [&] { ran.push_back(QStringLiteral("early")); });
    queue.debounce(
        QStringLiteral("dropped"), 1s, [&] { ran.push_back(QStringLiteral("dropped")); });
    EXPECT_TRUE(queue.cancelDebounce(QStringLiteral("dropped")));
    // Nothing is left to cancel the second time.
    EXPECT_FALSE(queue.cancelDebounce(QStringLiteral("dropped")));
    queue.fireDebouncedNow();
    queue.sync();
    EXPECT_EQ(ran, (std::vector<QString> { QStringLiteral("early"), QStringLiteral("late") }));
    EXPECT_FALSE(queue.hasPendingDebounce(QStringLiteral("late")));
}

TEST(SerialQueue, DestructionRunsQueuedWork)
{
    std::atomic<int> done { 0 };
    {
        SerialQueue queue(QStringLiteral("com.morvek.kavlo.test"));
        for (int i = 0; i < 10; ++i)
            queue.async([&] { done.fetch_add(1); });
        // Were this to run on destruction, the total would be 1010 instead of 10.
        queue.debounce(QStringLiteral("never"), 10s, [&] { done.fetch_add(1000); });
    }
    EXPECT_EQ(done.load(), 10);
}
