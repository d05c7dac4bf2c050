#pragma once

#include "imaging/ImageOp.h"

#include <QString>

#include <memory>

// A queue of image jobs run on threads of its own, at most `maxConcurrentOperationCount` at a
// time. Waiting jobs start by priority, then in the order they were added; a waiting job's
// priority may change, and it may be cancelled. The queue keeps each job alive until it has
// finished. Every member may be called from any thread, except that the waits are never called
// from a job.
//
// The threads are started as jobs come and kept while the queue is busy; the waits end them and
// join them, so that a thread has wholly ended (its thread-local state of the libraries it used
// released) before a wait returns.
class OperationQueue final
{
public:
    explicit OperationQueue(const QString &label, int maxConcurrentOperationCount = 1);
    // Cancels what waits and waits for what runs.
    ~OperationQueue();

    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    QString label() const;

    int maxConcurrentOperationCount() const;
    // At least 1. A lower width lets the running jobs finish and starts no more than it allows.
    // It takes back the spare places.
    void setMaxConcurrentOperationCount(int count);

    // Places beyond the width that any job may take while the owner lends them (0 by default): a
    // queue whose width leaves processors to other work lends them while no such work waits or
    // runs. Taking them back lets the jobs in them finish and starts no more than the width.
    int sparePlaces() const;
    void setSparePlaces(int count);

    // Places beyond the width and the spare places that only jobs of the highest priority
    // (`veryHigh`) may take, so that such a job starts at once even while the width is taken by
    // others (0 by default). Jobs of any other priority start only while fewer than the width
    // and the spare places run. A queue one job wide stays serial: it has no urgent place.
    int urgentPlaces() const;
    void setUrgentPlaces(int count);

    // Queues the job; a job already cancelled finishes at once without running. A job is added
    // to one queue once; later calls do nothing.
    void addOperation(const std::shared_ptr<ImageOp> &operation);

    // Cancels every job: the waiting ones finish at once without running, the running ones are
    // marked cancelled and finish their work.
    void cancelAllOperations();

    // Jobs waiting or running.
    int operationCount() const;
    int executingCount() const;

    // Blocks until no job waits or runs, then ends the queue's threads and joins them (they start
    // again with the next job). Not for the main thread while jobs may run long.
    void waitUntilAllOperationsAreFinished();

private:
    friend class ImageOp;

    void work(quint64 generation);
    void startWorkers();
    void reorder(ImageOp *operation, QueuePriority priority);
    void withdraw(ImageOp *operation);

    struct Private;
    std::unique_ptr<Private> d;
};
