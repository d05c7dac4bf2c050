#pragma once

// The scheduling of background threads. Linux keeps a nice value per thread and gives ordinary
// threads no other priority, so a thread pool's own priority alone leaves its threads level with
// the ones the user waits for.
namespace ThreadPriority {

// Lowers the calling thread to utility priority (nice 10), so that it yields the processors to
// threads of normal priority. An unprivileged process cannot raise it again: call it only on
// threads that do background work for good (a queue's or a pool's own).
void lowerToUtility();

} // namespace ThreadPriority
