#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The memory that running decodes may hold at once, shared by every decoder of the process, and
// the switch that stops them all as the application ends.
//
// A decode reserves the bytes of its full-size buffers before it allocates them and gives them
// back when it returns. A reservation waits while the decodes already running hold so much that
// it would pass the limit; one larger than the whole limit waits until it is alone, so that no
// image is refused for its size alone while several such images never decode at the same time.
//
// Stopping is for good: waiting reservations come back empty and the decoders, which look at
// `isStopped` between scans, rows and reads, give up with no image.
class DecodeBudget final
{
public:
    static constexpr qint64 defaultLimit = qint64(512) * 1024 * 1024;

    // The process's budget, with the default limit.
    static DecodeBudget &shared();

    explicit DecodeBudget(qint64 limit = defaultLimit);
    DecodeBudget(const DecodeBudget &) = delete;
    DecodeBudget &operator=(const DecodeBudget &) = delete;

    // Bytes held by one decode; given back when it goes. Empty (false) when the budget was
    // stopped before the bytes could be held.
    class Reservation final
    {
    public:
        Reservation() = default;
        Reservation(Reservation &&other) noexcept;
        Reservation &operator=(Reservation &&other) noexcept;
        ~Reservation();

        explicit operator bool() const { return m_budget != nullptr; }
        qint64 bytes() const { return m_bytes; }

    private:
        friend class DecodeBudget;
        Reservation(DecodeBudget *budget, qint64 bytes);
        void release();

        DecodeBudget *m_budget = nullptr;
        qint64 m_bytes = 0;
    };

    // Waits until the bytes fit beside the reservations held now (or until none is held when
    // they exceed the limit by themselves), then holds them.
    Reservation reserve(qint64 bytes);

    qint64 limit() const;
    void setLimit(qint64 limit);
    // Bytes held now, and the most held at once since the last resetPeak.
    qint64 reserved() const;
    qint64 peak() const;
    void resetPeak();
    // Reservations waiting for room now.
    int waiting() const;

    // Ends every decode, running or to come.
    void stop();
    bool isStopped() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    qint64 m_limit = defaultLimit;
    qint64 m_reserved = 0;
    qint64 m_peak = 0;
    int m_holders = 0;
    int m_waiting = 0;
    std::atomic<bool> m_stopped = false; // read without the lock by the decoders
};
