/*
 * Sets and reads one flag under a mutex, across threads.
 */
#include "model/LoadToken.h"

void LoadToken::cancel()
{
    std::lock_guard lock(m_lock);
    m_cancelled = true;
}

bool LoadToken::cancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}
