/*
 * Builds each pool on first use; the low-priority one is configured before any task can reach it.
 */
#include "model/BackgroundTask.h"

#include <QThread>

namespace BackgroundTask {

QThreadPool &userInitiated()
{
    static QThreadPool pool;
    return pool;
}

QThreadPool &utility()
{
    struct Pool
    {
        Pool() { pool.setThreadPriority(QThread::LowPriority); }
        QThreadPool pool;
    };
    static Pool pool;
    return pool.pool;
}

} // namespace BackgroundTask
