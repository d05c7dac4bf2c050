#include "imaging/OperationQueue.h"

#include <QHash>
#include <QThreadPool>

#include <map>
#include <mutex>
#include <utility>

namespace {

// Waiting jobs in start order: the highest priority first, then the earliest added.
using WaitKey = std::pair<int, quint64>;

WaitKey waitKey(QueuePriority priority, quint64 sequence)
{
    return {-int(priority), sequence};
}

} // namespace

struct OperationQueue::Private
{
    QString label;
    mutable std::mutex lock;
    std::map<WaitKey, std::shared_ptr<ImageOp>> waiting;
    QHash<ImageOp *, std::shared_ptr<ImageOp>> executing;
    quint64 nextSequence = 0;
    int width = 1;
    // Each added job starts one task on the pool; a task runs whichever waiting job comes first
    // at that moment, so the pool's own order never decides.
    QThreadPool pool;
};

OperationQueue::OperationQueue(const QString &label, int maxConcurrentOperationCount)
    : d(std::make_unique<Private>())
{
    d->label = label;
    d->pool.setObjectName(label);
    setMaxConcurrentOperationCount(maxConcurrentOperationCount);
}

OperationQueue::~OperationQueue()
{
    cancelAllOperations();
    d->pool.waitForDone();
}

QString OperationQueue::label() const
{
    return d->label;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard locker(d->lock);
    return d->width;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    const int width = std::max(1, count);
    {
        std::lock_guard locker(d->lock);
        d->width = width;
    }
    d->pool.setMaxThreadCount(width);
}

void OperationQueue::addOperation(const std::shared_ptr<ImageOp> &operation)
{
    if (!operation)
        return;
    bool finishNow = false;
    {
        std::lock_guard locker(d->lock);
        std::lock_guard opLocker(operation->m_lock);
        if (operation->m_state != ImageOp::State::ready)
            return;
        if (operation->m_cancelled) {
            finishNow = true;
        } else {
            operation->m_state = ImageOp::State::queued;
            operation->m_queue = this;
            operation->m_sequence = d->nextSequence++;
            d->waiting.emplace(waitKey(operation->m_priority, operation->m_sequence), operation);
        }
    }
    if (finishNow) {
        operation->finish();
        return;
    }
    d->pool.start([this] { runNext(); });
}

void OperationQueue::runNext()
{
    std::shared_ptr<ImageOp> operation;
    {
        std::lock_guard locker(d->lock);
        if (d->waiting.empty())
            return;
        auto first = d->waiting.begin();
        operation = std::move(first->second);
        d->waiting.erase(first);
        std::lock_guard opLocker(operation->m_lock);
        operation->m_state = ImageOp::State::executing;
        d->executing.insert(operation.get(), operation);
    }
    operation->run();
    std::lock_guard locker(d->lock);
    d->executing.remove(operation.get());
}

void OperationQueue::reorder(ImageOp *operation, QueuePriority priority)
{
    std::lock_guard locker(d->lock);
    std::lock_guard opLocker(operation->m_lock);
    if (operation->m_state != ImageOp::State::queued || operation->m_queue != this) {
        operation->m_priority = priority;
        return;
    }
    auto found = d->waiting.find(waitKey(operation->m_priority, operation->m_sequence));
    operation->m_priority = priority;
    if (found == d->waiting.end())
        return;
    std::shared_ptr<ImageOp> held = std::move(found->second);
    d->waiting.erase(found);
    d->waiting.emplace(waitKey(priority, operation->m_sequence), std::move(held));
}

void OperationQueue::withdraw(ImageOp *operation)
{
    std::shared_ptr<ImageOp> held;
    {
        std::lock_guard locker(d->lock);
        std::lock_guard opLocker(operation->m_lock);
        if (operation->m_state != ImageOp::State::queued || operation->m_queue != this)
            return;
        auto found = d->waiting.find(waitKey(operation->m_priority, operation->m_sequence));
        if (found == d->waiting.end())
            return;
        held = std::move(found->second);
        d->waiting.erase(found);
    }
    held->finish();
}

void OperationQueue::cancelAllOperations()
{
    std::map<WaitKey, std::shared_ptr<ImageOp>> waiting;
    {
        std::lock_guard locker(d->lock);
        waiting.swap(d->waiting);
        for (const std::shared_ptr<ImageOp> &operation : std::as_const(d->executing)) {
            std::lock_guard opLocker(operation->m_lock);
            operation->m_cancelled = true;
        }
        for (const auto &entry : waiting) {
            std::lock_guard opLocker(entry.second->m_lock);
            entry.second->m_cancelled = true;
        }
    }
    for (const auto &entry : waiting)
        entry.second->finish();
}

int OperationQueue::operationCount() const
{
    std::lock_guard locker(d->lock);
    return int(d->waiting.size()) + int(d->executing.size());
}

int OperationQueue::executingCount() const
{
    std::lock_guard locker(d->lock);
    return int(d->executing.size());
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    d->pool.waitForDone();
}
