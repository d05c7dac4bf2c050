#pragma once

#include <QImage>

#include <functional>
#include <mutex>

class OperationQueue;

// The order in which waiting jobs of an OperationQueue start: higher first, and among equals the
// one added first.
enum class QueuePriority {
    veryLow = -8,
    low = -4,
    normal = 0,
    high = 4,
    veryHigh = 8,
};

// One image job of an OperationQueue. It is made with its work and runs that work at most once,
// on one of the queue's threads; a job cancelled before it starts never runs its work but still
// finishes, so whoever waits for it always hears back. One cancelled while its work runs delivers
// what the work returns.
//
// The work takes no arguments and touches no object of the main thread: it captures plain values
// and returns plain values. Every member may be called from any thread.
class ImageOp final
{
public:
    // What the work gives back: the image (null for none) and, when the job was asked to turn it,
    // the same image turned by `turns` clockwise quarter turns, made on the worker so that the
    // main thread only stores it.
    struct Output
    {
        QImage image;
        int turns = 0;
        QImage turned;
        // The work stopped before decoding: the file has to be read from its disk first, or has
        // just been, and the loader hands the job on to its next stage.
        bool deferred = false;
    };
    using Work = std::function<Output()>;

    explicit ImageOp(Work work);
    ~ImageOp();

    ImageOp(const ImageOp &) = delete;
    ImageOp &operator=(const ImageOp &) = delete;

    // The work's output; empty until the job has run, and for a job cancelled before it ran.
    Output result() const;

    QueuePriority queuePriority() const;
    // Moves a waiting job ahead of or behind the others; once it runs the value is only kept.
    void setQueuePriority(QueuePriority priority);

    // Marks the job cancelled. A waiting job leaves its queue and finishes at once, on the calling
    // thread, without running its work; a running one is left to finish.
    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;

    // Called once when the job finishes (after its work, or at its cancellation before it ran),
    // on the thread that finishes it. Set it before the job is added to a queue.
    void setCompletion(std::function<void()> completion);

private:
    friend class OperationQueue;

    enum class State { ready, queued, executing, finished };

    // Runs the work unless cancelled, then finishes.
    void run();
    void finish();

    mutable std::mutex m_lock;
    Work m_work;
    Output m_result;
    std::function<void()> m_completion;
    QueuePriority m_priority = QueuePriority::normal;
    State m_state = State::ready;
    bool m_cancelled = false;
    // While queued: the queue and the job's place in its waiting order.
    OperationQueue *m_queue = nullptr;
    quint64 m_sequence = 0;
};
