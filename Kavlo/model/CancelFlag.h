#pragma once

#include <atomic>
#include <memory>

// Raised (from the main thread) to ask a long operation to stop; the operation reads it between
// steps on its own thread. AppState::cancelFlag holds the current one.
class CancelFlag final
{
public:
    static std::shared_ptr<CancelFlag> make() { return std::make_shared<CancelFlag>(); }

    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    void setCancelled(bool cancelled) { m_cancelled.store(cancelled, std::memory_order_release); }

private:
    std::atomic<bool> m_cancelled { false };
};
