/*
 * Runs jobs on the queue's own threads, by priority and then by arrival. Adding a job files it in
 * a sorted map and starts a thread if one is needed; a worker takes the first entry, runs it
 * without the lock and looks again. Jobs carry their own state, priority and lock, and where both
 * locks are held the queue's is taken first. Jobs taken out before they run are finished directly,
 * after the locks are released. Waiting for the queue to empty also retires its threads, and later
 * jobs start new ones.
 */
#include "imaging/OperationQueue.h"

#include <QHash>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace {

// Waiting jobs in start order: the highest priority first, then the earliest added.
using WaitKey = std::pair<int, quint64>;

WaitKey waitKey(QueuePriority priority, quint64 sequence)
{
    // The map sorts upwards, so the priority is negated: a value of 4 becomes -4 and comes before
    // 0. The sequence keeps equal priorities in order and the keys unique.
    return { -int(priority), sequence };
}

struct Worker
{
    std::thread thread;
    quint64 generation = 0;
};

} // namespace

struct OperationQueue::Private
{
    QString label;
    mutable std::mutex lock;
    // Workers wait here for a job they may start, or for their end.
    std::condition_variable wake;
    // The waits wait here for the queue to be empty.
    std::condition_variable drained;
    std::map<WaitKey, std::shared_ptr<ImageOp>> waiting;
    QHash<ImageOp *, std::shared_ptr<ImageOp>> executing;
    quint64 nextSequence = 0;
    int width = 1;
    int spare = 0;
    int urgent = 0;
    std::vector<Worker> workers;
    // Workers of an older generation end; the waits move the generation on.
    quint64 generation = 0;

    // Call with the lock held. With width 2, one spare and one urgent place, three jobs of any
    // priority may run, and a fourth only if it is veryHigh. Looking at the first waiting job is
    // enough, as the map puts the highest priority there.
    bool canStart() const
    {
        if (waiting.empty())
            return false;
        const qsizetype running = executing.size();
        if (running < width + spare)
            return true;
        return running < width + spare + urgentPlaces()
            && waiting.begin()->first.first == -int(QueuePriority::veryHigh);
    }
    // A queue one job wide stays serial.
    int urgentPlaces() const { return width > 1 ? urgent : 0; }
    bool isEmpty() const { return waiting.empty() && executing.isEmpty(); }
};

OperationQueue::OperationQueue(const QString &label, int maxConcurrentOperationCount)
    : d(std::make_unique<Private>())
{
    d->label = label;
    d->width = std::max(1, maxConcurrentOperationCount);
}

OperationQueue::~OperationQueue()
{
    // Cancelling first empties the waiting list, so the wait lasts only for jobs already running.
    // The wait also joins the threads, which must happen before their std::thread objects are
    // destroyed.
    cancelAllOperations();
    waitUntilAllOperationsAreFinished();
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
    {
        std::lock_guard locker(d->lock);
        d->width = std::max(1, count);
        // A new width drops the spare places, so they have to be set after the width, not before.
        d->spare = 0;
        startWorkers();
    }
    d->wake.notify_all();
}

int OperationQueue::sparePlaces() const
{
    std::lock_guard locker(d->lock);
    return d->spare;
}

void OperationQueue::setSparePlaces(int count)
{
    {
        std::lock_guard locker(d->lock);
        d->spare = std::max(0, count);
        startWorkers();
    }
    d->wake.notify_all();
}

int OperationQueue::urgentPlaces() const
{
    std::lock_guard locker(d->lock);
    return d->urgent;
}

void OperationQueue::setUrgentPlaces(int count)
{
    {
        std::lock_guard locker(d->lock);
        d->urgent = std::max(0, count);
        startWorkers();
    }
    d->wake.notify_all();
}

// Starts threads until there is one per job that may run now. Called with the lock held.
void OperationQueue::startWorkers()
{
    // Four places with one job running and one waiting need two threads. Nothing here ends surplus
    // threads when the places shrink; they stay blocked while canStart refuses them.
    const qsizetype wanted = std::min<qsizetype>(d->width + d->spare + d->urgentPlaces(),
        qsizetype(d->waiting.size()) + d->executing.size());
    qsizetype current = 0;
    for (const Worker &worker : d->workers) {
        if (worker.generation == d->generation)
            ++current;
    }
    for (; current < wanted; ++current) {
        const quint64 generation = d->generation;
        // The new thread needs the lock held by the caller, so it takes its first job only after
        // the caller lets go.
        d->workers.push_back(
            Worker { std::thread([this, generation] { work(generation); }), generation });
    }
}

void OperationQueue::addOperation(const std::shared_ptr<ImageOp> &operation)
{
    if (!operation)
        return;
    {
        std::lock_guard locker(d->lock);
        bool queued = false;
        {
            std::lock_guard opLocker(operation->m_lock);
            // A job in any state but ready is left alone, so adding one that is already queued
            // does not queue it twice.
            if (operation->m_state != ImageOp::State::ready)
                return;
            if (!operation->m_cancelled) {
                operation->m_state = ImageOp::State::queued;
                operation->m_queue = this;
                // Kept in the job so that reorder and withdraw can rebuild its map key.
                operation->m_sequence = d->nextSequence++;
                d->waiting.emplace(
                    waitKey(operation->m_priority, operation->m_sequence), operation);
                queued = true;
            }
        }
        if (queued) {
            startWorkers();
            d->wake.notify_one();
            return;
        }
    }
    // Cancelled before it was added: it finishes now, without running.
    operation->finish();
}

void OperationQueue::work(quint64 generation)
{
    // "kavlo-thumbs" for "com.morvek.kavlo.thumbs": the system keeps 15 bytes of a thread's name.
    const QByteArray name
        = (QStringLiteral("kavlo-") + d->label.section(QLatin1Char('.'), -1)).toUtf8().left(15);
    pthread_setname_np(pthread_self(), name.constData());

    std::unique_lock locker(d->lock);
    for (;;) {
        // The condition is tested under the lock before sleeping and after each wake, so a job
        // added earlier is not missed and a wake with no free place does no harm.
        d->wake.wait(locker, [&] { return d->generation != generation || d->canStart(); });
        // Comes before taking a job: a retired worker ends even if jobs are waiting, as those
        // belong to the new generation's threads.
        if (d->generation != generation)
            return;
        auto first = d->waiting.begin();
        std::shared_ptr<ImageOp> operation = std::move(first->second);
        d->waiting.erase(first);
        {
            std::lock_guard opLocker(operation->m_lock);
            operation->m_state = ImageOp::State::executing;
        }
        // The job moves from waiting to executing within one hold of the lock; otherwise isEmpty
        // could see it in neither and let a wait return early.
        d->executing.insert(operation.get(), operation);
        locker.unlock();

        operation->run();

        locker.lock();
        d->executing.remove(operation.get());
        // If this is the last reference, the job is destroyed with the queue's lock held, so its
        // destructor must not call into this queue.
        operation.reset();
        if (d->isEmpty())
            d->drained.notify_all();
        // A place is free: another waiting job may start (this worker takes it if it is first).
        d->wake.notify_one();
    }
}

void OperationQueue::reorder(ImageOp *operation, QueuePriority priority)
{
    {
        std::lock_guard locker(d->lock);
        std::lock_guard opLocker(operation->m_lock);
        // A job not waiting here just stores the priority; if it is added later, its key is built
        // from that.
        if (operation->m_state != ImageOp::State::queued || operation->m_queue != this) {
            operation->m_priority = priority;
            return;
        }
        // The lookup needs the old priority, so it must come before the new one is stored. The
        // sequence is kept: a job numbered 3 that is raised goes ahead of number 7 at the same
        // priority.
        auto found = d->waiting.find(waitKey(operation->m_priority, operation->m_sequence));
        operation->m_priority = priority;
        if (found == d->waiting.end())
            return;
        std::shared_ptr<ImageOp> held = std::move(found->second);
        d->waiting.erase(found);
        d->waiting.emplace(waitKey(priority, operation->m_sequence), std::move(held));
        startWorkers();
    }
    // A job raised to the highest priority may take an urgent place now.
    d->wake.notify_one();
}

void OperationQueue::withdraw(ImageOp *operation)
{
    // Declared outside the block to keep the job alive once the map lets go of it, until finish is
    // called without the locks.
    std::shared_ptr<ImageOp> held;
    {
        std::lock_guard locker(d->lock);
        std::lock_guard opLocker(operation->m_lock);
        if (operation->m_state != ImageOp::State::queued || operation->m_queue != this)
            return;
        auto found = d->waiting.find(waitKey(operation->m_priority, operation->m_sequence));
        // cancelAllOperations may have taken the job out while its state still says queued; that
        // call then finishes it.
        if (found == d->waiting.end())
            return;
        held = std::move(found->second);
        d->waiting.erase(found);
        if (d->isEmpty())
            d->drained.notify_all();
    }
    held->finish();
}

void OperationQueue::cancelAllOperations()
{
    std::map<WaitKey, std::shared_ptr<ImageOp>> waiting;
    {
        std::lock_guard locker(d->lock);
        // Taking the whole map at once means no worker can start these jobs any more. Running ones
        // only get the flag, and stay counted until their run returns.
        waiting.swap(d->waiting);
        for (const std::shared_ptr<ImageOp> &operation : std::as_const(d->executing)) {
            std::lock_guard opLocker(operation->m_lock);
            operation->m_cancelled = true;
        }
        for (const auto &entry : waiting) {
            std::lock_guard opLocker(entry.second->m_lock);
            entry.second->m_cancelled = true;
        }
        if (d->isEmpty())
            d->drained.notify_all();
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

// Must not be called from a job of this queue: that job counts as executing, so the queue would
// never become empty.
void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::vector<Worker> ending;
    {
        std::unique_lock locker(d->lock);
        d->drained.wait(locker, [this] { return d->isEmpty(); });
        // The threads of this generation end; jobs added from now on get new ones.
        ++d->generation;
        // Happens in the same hold of the lock as the empty check, so no job can slip in between
        // and be left to a retiring worker.
        ending.swap(d->workers);
    }
    d->wake.notify_all();
    // Joined without the lock, because the ending workers need it to wake up and see the new
    // generation.
    for (Worker &worker : ending)
        worker.thread.join();
}
