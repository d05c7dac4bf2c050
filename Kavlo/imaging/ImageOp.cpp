/*
 * Takes one job from creation to its completion callback, with a single mutex guarding the state
 * that callers, queue and worker share. run() takes the work out, stores its output and calls
 * finish(), which marks the end and invokes the callback. The work, the callback and calls into
 * the queue all happen with that mutex released.
 */
#include "imaging/ImageOp.h"

#include "imaging/OperationQueue.h"

#include <utility>

ImageOp::ImageOp(Work work)
    : m_work(std::move(work))
{ }

ImageOp::~ImageOp() = default;

ImageOp::Output ImageOp::result() const
{
    std::lock_guard locker(m_lock);
    return m_result;
}

QueuePriority ImageOp::queuePriority() const
{
    std::lock_guard locker(m_lock);
    return m_priority;
}

void ImageOp::setQueuePriority(QueuePriority priority)
{
    OperationQueue *queue = nullptr;
    {
        std::lock_guard locker(m_lock);
        if (m_state != State::queued) {
            m_priority = priority;
            return;
        }
        queue = m_queue;
    }
    // The queue takes its own lock first, then this job's, and checks again that it still waits.
    queue->reorder(this, priority);
}

void ImageOp::cancel()
{
    OperationQueue *queue = nullptr;
    {
        std::lock_guard locker(m_lock);
        if (m_cancelled || m_state == State::finished)
            return;
        // Set before the queue is asked to withdraw the job, so that if run() gets there first it
        // still skips the work.
        m_cancelled = true;
        if (m_state != State::queued)
            return;
        queue = m_queue;
    }
    queue->withdraw(this);
}

bool ImageOp::isCancelled() const
{
    std::lock_guard locker(m_lock);
    return m_cancelled;
}

bool ImageOp::isExecuting() const
{
    std::lock_guard locker(m_lock);
    return m_state == State::executing;
}

bool ImageOp::isFinished() const
{
    std::lock_guard locker(m_lock);
    return m_state == State::finished;
}

void ImageOp::setCompletion(std::function<void()> completion)
{
    std::lock_guard locker(m_lock);
    m_completion = std::move(completion);
}

void ImageOp::run()
{
    // Stays empty for a cancelled job, leaving m_result at its default: null image, 0 turns, not
    // deferred.
    Work work;
    {
        std::lock_guard locker(m_lock);
        if (!m_cancelled)
            work = std::move(m_work);
    }
    if (work) {
        Output output = work();
        std::lock_guard locker(m_lock);
        m_result = std::move(output);
    }
    finish();
}

void ImageOp::finish()
{
    std::function<void()> completion;
    {
        std::lock_guard locker(m_lock);
        // A second call stops here, so the completion cannot run twice.
        if (m_state == State::finished)
            return;
        m_state = State::finished;
        m_queue = nullptr;
        m_work = nullptr;
        completion = std::move(m_completion);
    }
    // The mutex is not recursive: a completion calling result() under it would deadlock.
    if (completion)
        completion();
}
