#pragma once

#include <QString>

#include <chrono>

// An exclusive advisory lock (flock()) on a folder, held while the object lives: what every
// Kavlo process takes around reading, merging and writing the folder's marks file, so that the
// writes of two processes never interleave. A lock another process holds is waited for, up to
// `wait`; a process that ends lets its locks go.
//
// Some file systems keep no such locks (network file systems among them, for a folder): there is
// then no lock, state() says so, and callers go on without it.
class FolderLock final
{
public:
    enum class State {
        held,
        // Another process kept the lock for the whole wait.
        timedOut,
        // The folder could not be opened, or its file system keeps no locks.
        unavailable,
    };

    FolderLock(const QString &folder, std::chrono::milliseconds wait);
    ~FolderLock();

    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    State state() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::unavailable;
};
