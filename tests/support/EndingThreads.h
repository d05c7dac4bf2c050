#pragma once

// For the sanitized test programs and the probe: at exit, the leak check stops every thread and
// looks for a pointer to each allocation. A Qt thread still ending at that moment (a pool's
// thread, ended by the pool's destructor just before) has let go of its thread data and not yet
// freed it, and the check reports that data as lost; clang's runtime did now and then. Installed
// at the start of main, before the statics whose destructors end threads, the handler runs after
// those destructors and before the check, and waits until no thread of the process is still
// ending: until their number has not changed for 50 ms, for at most two seconds.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <dirent.h>

namespace EndingThreads {

inline int threadCount()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(tasks);
    return count;
}

inline void waitForThem()
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    const auto quiet = 50ms;
    int last = threadCount();
    auto since = std::chrono::steady_clock::now();
    while (last > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        const int now = threadCount();
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= quiet) {
            break;
        }
    }
}

// Waits at exit; the first call installs the handler, later ones do nothing.
inline void waitAtExit()
{
    static const bool installed = std::atexit(&waitForThem) == 0;
    (void)installed;
}

} // namespace EndingThreads
