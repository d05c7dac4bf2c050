/*
 * Pairs a single-shot timer with a callback in one QObject; after firing, the object stays until
 * cancel() or its owner deletes it.
 */
#include "navigation/DelayedTask.h"

#include <algorithm>
#include <cmath>

DelayedTask *DelayedTask::start(
    QObject *owner, std::chrono::milliseconds delay, std::function<void()> body)
{
    return new DelayedTask(owner, delay, std::move(body));
}

DelayedTask::DelayedTask(
    QObject *owner, std::chrono::milliseconds delay, std::function<void()> body)
    : QObject(owner)
    , m_body(std::move(body))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_body)
            m_body();
    });
    m_timer.start(delay);
}

void DelayedTask::cancel(QObject *task)
{
    if (!task)
        return;
    // deleteLater only takes effect once control returns to the event loop, so the timer is
    // stopped now.
    if (auto *delayed = qobject_cast<DelayedTask *>(task))
        delayed->m_timer.stop();
    task->deleteLater();
}

std::chrono::milliseconds DelayedTask::fromSeconds(double seconds)
{
    // Written as a negation so that NaN, which fails every comparison, also gives zero.
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    // Nothing here waits longer than a day; the bound keeps the conversion defined.
    seconds = std::min(seconds, 86400.0);
    // For example, 0.0015 s becomes 1.5 and is cut to 1 ms.
    return std::chrono::milliseconds(qint64(std::trunc(seconds * 1000)));
}
