#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// A labelled serial work queue: tasks run one at a time, in the order they were given, on one
// thread of the queue's own. `sync` waits for everything given before it. A delayed task under a
// key is replaced by a newer request under the same key (debounce). The destructor runs what is
// queued, drops delayed tasks that are not due, and stops the thread.
class SerialQueue final
{
public:
    using Task = std::function<void()>;

    // How the queue's thread is scheduled beside the others: `utility` work (writing caches and
    // other work nobody waits for) yields the processors to the threads of normal priority.
    enum class Priority { normal, utility };

    explicit SerialQueue(const QString &label, Priority priority = Priority::normal);
    ~SerialQueue();

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString label() const;

    void async(Task task);

    // Waits until every task given before this call has run. Called from the queue's own thread
    // it returns at once (the caller is that earlier work).
    void sync();
    // Runs the task after all earlier work and waits for it.
    void sync(Task task);

    // Runs the task after the delay, unless another request under the same key comes first: then
    // the earlier one is dropped and the delay starts again.
    void debounce(const QString &key, std::chrono::milliseconds delay, Task task);
    bool hasPendingDebounce(const QString &key) const;
    bool cancelDebounce(const QString &key);
    // Queues every delayed task now, in the order their delays would have ended.
    void fireDebouncedNow();

    bool isCurrentThread() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
