/*
 * Lowers the scheduling priority of the calling thread, once per thread, through setpriority()
 * with the thread's own id.
 */
#include "platform/queue/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace ThreadPriority {

namespace {

constexpr int kUtilityNice = 10;

} // namespace

void lowerToUtility()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    ::setpriority(PRIO_PROCESS, ::gettid(), kUtilityNice);
}

} // namespace ThreadPriority
