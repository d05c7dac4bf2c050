#pragma once

#include <memory>
#include <mutex>

// The cancellation token carried by a folder load, a catalogue run, a folder search or a
// quick-search walk. It is shared (std::shared_ptr) between the main thread, which tells the
// current load by the token's identity and cancels it, and one background task, which reads
// `cancelled` after every wait and before every entry it walks. Once cancelled, it stays so.
class LoadToken final
{
public:
    LoadToken() = default;
    LoadToken(const LoadToken &) = delete;
    LoadToken &operator=(const LoadToken &) = delete;

    static std::shared_ptr<LoadToken> make() { return std::make_shared<LoadToken>(); }

    void cancel();
    bool cancelled() const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};
