/*
 * Runs tasks one at a time on a thread it owns. async() appends to a queue and debounce() to a
 * list of delayed tasks, both under one mutex, and each wakes the worker. The worker moves due
 * delayed tasks to the end of the queue, runs the front task with the mutex released, and sleeps
 * until it is notified or the next delay ends. The destructor lets the queue drain before it joins
 * the thread.
 */
#include "platform/queue/SerialQueue.h"

#include "platform/queue/ThreadPriority.h"

#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The list holds at most one entry per key, as debounce() removes the earlier one.
struct Delayed
{
    QString key;
    Clock::time_point due;
    SerialQueue::Task task;
};

} // namespace

struct SerialQueue::Private
{
    QString label;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    std::vector<Delayed> delayed;
    bool stopping = false;
    std::thread::id workerId;
    std::thread worker;

    void run();
    // Moves due delayed tasks to the queue; returns the earliest remaining due time.
    std::optional<Clock::time_point> promoteDue(Clock::time_point now);
};

// Call with the mutex held. The sort is stable, so tasks due together keep their order of request.
// With entries due at 10, 20 and 30 ms and now at 20, the first two are queued and 30 is returned.
std::optional<Clock::time_point> SerialQueue::Private::promoteDue(Clock::time_point now)
{
    std::stable_sort(delayed.begin(), delayed.end(),
        [](const Delayed &a, const Delayed &b) { return a.due < b.due; });
    auto it = delayed.begin();
    while (it != delayed.end() && it->due <= now) {
        tasks.push_back(std::move(it->task));
        ++it;
    }
    delayed.erase(delayed.begin(), it);
    if (delayed.empty())
        return std::nullopt;
    return delayed.front().due;
}

void SerialQueue::Private::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        const auto next = promoteDue(Clock::now());
        if (!tasks.empty()) {
            Task task = std::move(tasks.front());
            tasks.pop_front();
            // Released while the task runs, so that the task itself and other threads can add
            // work.
            lock.unlock();
            if (task)
                task();
            lock.lock();
            continue;
        }
        // Reached only with an empty queue, so work queued before the destructor still runs.
        if (stopping)
            return;
        if (next)
            wake.wait_until(lock, *next);
        else
            wake.wait(lock);
    }
}

SerialQueue::SerialQueue(const QString &label, Priority priority)
    : d(std::make_unique<Private>())
{
    d->label = label;
    d->worker = std::thread([this, priority] {
        if (priority == Priority::utility)
            ThreadPriority::lowerToUtility();
        d->run();
    });
    std::lock_guard lock(d->mutex);
    d->workerId = d->worker.get_id();
}

// Must not be called from one of the queue's own tasks: a thread cannot join itself.
SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        d->delayed.clear();
    }
    d->wake.notify_all();
    if (d->worker.joinable())
        d->worker.join();
}

QString SerialQueue::label() const
{
    return d->label;
}

void SerialQueue::async(Task task)
{
    {
        std::lock_guard lock(d->mutex);
        d->tasks.push_back(std::move(task));
    }
    d->wake.notify_all();
}

void SerialQueue::sync()
{
    sync(Task());
}

void SerialQueue::sync(Task task)
{
    // Waiting here would deadlock, since the waiting thread is the one that has to run the task.
    // It runs at once, ahead of work already queued.
    if (isCurrentThread()) {
        if (task)
            task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    // Capturing locals by reference works because this call does not return before done is set.
    async([&] {
        if (task)
            task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCondition.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneCondition.wait(lock, [&] { return done; });
}

// With a delay of 100 ms, requests at 0 and 60 ms under one key run once, at about 160 ms. A task
// already moved to the queue is no longer replaced.
void SerialQueue::debounce(const QString &key, std::chrono::milliseconds delay, Task task)
{
    {
        std::lock_guard lock(d->mutex);
        d->delayed.erase(std::remove_if(d->delayed.begin(), d->delayed.end(),
                             [&](const Delayed &entry) { return entry.key == key; }),
            d->delayed.end());
        d->delayed.push_back(Delayed { key, Clock::now() + delay, std::move(task) });
    }
    d->wake.notify_all();
}

bool SerialQueue::hasPendingDebounce(const QString &key) const
{
    std::lock_guard lock(d->mutex);
    return std::any_of(d->delayed.begin(), d->delayed.end(),
        [&](const Delayed &entry) { return entry.key == key; });
}

// False also when the task has already moved to the queue, where it will still run.
bool SerialQueue::cancelDebounce(const QString &key)
{
    std::lock_guard lock(d->mutex);
    const auto before = d->delayed.size();
    d->delayed.erase(std::remove_if(d->delayed.begin(), d->delayed.end(),
                         [&](const Delayed &entry) { return entry.key == key; }),
        d->delayed.end());
    return d->delayed.size() != before;
}

void SerialQueue::fireDebouncedNow()
{
    {
        std::lock_guard lock(d->mutex);
        std::stable_sort(d->delayed.begin(), d->delayed.end(),
            [](const Delayed &a, const Delayed &b) { return a.due < b.due; });
        for (Delayed &entry : d->delayed)
            d->tasks.push_back(std::move(entry.task));
        d->delayed.clear();
    }
    d->wake.notify_all();
}

bool SerialQueue::isCurrentThread() const
{
    return std::this_thread::get_id() == d->workerId;
}
