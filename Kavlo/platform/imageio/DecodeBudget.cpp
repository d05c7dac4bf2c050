/*
 * Limits how many bytes are held at once across threads. reserve() blocks until its bytes fit, and
 * the Reservation it returns gives them back when released or destroyed, which wakes the waiters.
 * stop() ends the waiting, and later requests get an empty Reservation.
 */
#include "platform/imageio/DecodeBudget.h"

#include <utility>

DecodeBudget &DecodeBudget::shared()
{
    static DecodeBudget budget;
    return budget;
}

DecodeBudget::DecodeBudget(qint64 limit)
    : m_limit(qMax<qint64>(1, limit))
{ }

DecodeBudget::Reservation DecodeBudget::reserve(qint64 bytes)
{
    bytes = qMax<qint64>(0, bytes);
    std::unique_lock locker(m_lock);
    // With a limit of 100 and 60 reserved, 40 more may go and 41 must wait. A request of 500 goes
    // once nobody holds anything; otherwise it would wait forever. Waiters keep no order: a small
    // request may pass a larger one.
    const auto mayGo = [&] { return m_stopped || m_holders == 0 || m_reserved + bytes <= m_limit; };
    if (!mayGo()) {
        ++m_waiting;
        m_released.wait(locker, mayGo);
        --m_waiting;
    }
    if (m_stopped)
        return {};
    m_reserved += bytes;
    ++m_holders;
    m_peak = qMax(m_peak, m_reserved);
    return Reservation(this, bytes);
}

qint64 DecodeBudget::limit() const
{
    std::lock_guard locker(m_lock);
    return m_limit;
}

void DecodeBudget::setLimit(qint64 limit)
{
    {
        std::lock_guard locker(m_lock);
        m_limit = qMax<qint64>(1, limit);
    }
    // A higher limit may let waiters go; a lower one takes nothing back from current holders.
    m_released.notify_all();
}

qint64 DecodeBudget::reserved() const
{
    std::lock_guard locker(m_lock);
    return m_reserved;
}

qint64 DecodeBudget::peak() const
{
    std::lock_guard locker(m_lock);
    return m_peak;
}

void DecodeBudget::resetPeak()
{
    std::lock_guard locker(m_lock);
    m_peak = m_reserved;
}

int DecodeBudget::waiting() const
{
    std::lock_guard locker(m_lock);
    return m_waiting;
}

void DecodeBudget::stop()
{
    {
        std::lock_guard locker(m_lock);
        m_stopped = true;
    }
    m_released.notify_all();
}

bool DecodeBudget::isStopped() const
{
    return m_stopped.load(std::memory_order_relaxed);
}

DecodeBudget::Reservation::Reservation(DecodeBudget *budget, qint64 bytes)
    : m_budget(budget)
    , m_bytes(bytes)
{ }

DecodeBudget::Reservation::Reservation(Reservation &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_bytes(std::exchange(other.m_bytes, 0))
{ }

DecodeBudget::Reservation &DecodeBudget::Reservation::operator=(Reservation &&other) noexcept
{
    if (this != &other) {
        // The bytes held so far go back first, or they would stay counted once m_budget is
        // overwritten.
        release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

DecodeBudget::Reservation::~Reservation()
{
    release();
}

void DecodeBudget::Reservation::release()
{
    if (!m_budget)
        return;
    {
        std::lock_guard locker(m_budget->m_lock);
        m_budget->m_reserved -= m_bytes;
        --m_budget->m_holders;
    }
    // All are woken because requests differ in size: the freed bytes may suit one waiter and not
    // another.
    m_budget->m_released.notify_all();
    m_budget = nullptr;
    m_bytes = 0;
}
