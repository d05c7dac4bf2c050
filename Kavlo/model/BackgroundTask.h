#pragma once

#include "platform/queue/ThreadPriority.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <tuple>
#include <utility>

// The pools of the state's background work: scans and marks files, which the user waits for;
// and, at low priority, the per-photo reads that follow behind the grid and the freeing of
// large lists.
namespace BackgroundTask {

QThreadPool &userInitiated();
QThreadPool &utility();

// Drops `values` (lists whose freeing takes milliseconds at a large shoot) on the utility pool at
// its low priority. Never on the global pool: Qt splits a large paint into tasks there and the
// main thread waits for them, behind anything queued or running before.
template<typename... Values> void dropLater(Values... values)
{
    utility().start([held = std::make_tuple(std::move(values)...)]() mutable {
        ThreadPriority::lowerToUtility();
        held = {};
    });
}

// Runs `work` (plain values in, a plain value out) on `pool` and hands its result to `then` on
// the thread of `context`; nothing is called when `context` is gone by then.
template<typename Work, typename Then>
void run(QObject *context, QThreadPool &pool, Work work, Then then)
{
    using Result = decltype(work());
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
        [watcher, then = std::move(then)]() mutable {
            watcher->deleteLater();
            then(watcher->result());
        });
    watcher->setFuture(QtConcurrent::run(&pool, std::move(work)));
}

// Calls `work` with `object` on the main thread later, if `object` still exists then. Callable
// from any thread: the object is looked at only on the main thread.
template<typename T, typename Work> void onMainThread(const QPointer<T> &object, Work work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [object, work = std::move(work)]() mutable {
            if (object)
                work(object.data());
        },
        Qt::QueuedConnection);
}

} // namespace BackgroundTask
