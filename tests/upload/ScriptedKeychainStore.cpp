/*
 * Plays a keychain whose answers and delays a test decides. read(), write() and remove() first go
 * through begin(), which notes the call, holds it while the store is closed and returns the answer
 * set; only on ok do they touch the passwords. Callers and the test may be on different threads,
 * so one mutex guards all state, and open() wakes held calls through the condition variable.
 */
#include "ScriptedKeychainStore.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

void ScriptedKeychainStore::setAnswer(KeychainStatus status)
{
    const std::lock_guard lock(m_mutex);
    m_answer = status;
}

void ScriptedKeychainStore::close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
}

void ScriptedKeychainStore::open()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = false;
    }
    // Notified after the lock is released, so that a woken call does not at once block on the
    // mutex.
    m_wake.notify_all();
}

int ScriptedKeychainStore::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

bool ScriptedKeychainStore::timedOut() const
{
    const std::lock_guard lock(m_mutex);
    return m_timedOut;
}

QList<ScriptedKeychainStore::Call> ScriptedKeychainStore::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

std::optional<QString> ScriptedKeychainStore::kept(const QString &account) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_passwords.constFind(account);
    if (found == m_passwords.cend())
        return std::nullopt;
    return *found;
}

void ScriptedKeychainStore::keep(const QString &account, const QString &password)
{
    const std::lock_guard lock(m_mutex);
    m_passwords.insert(account, password);
}

KeychainStatus ScriptedKeychainStore::begin(
    Call::Kind kind, const QString &account, const QString &password)
{
    const bool onMain = QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    std::unique_lock lock(m_mutex);
    // Noted before the wait, so a test can see a held call in calls() and waiting() while it is
    // still held.
    m_calls.append({ kind, account, password, onMain });
    ++m_waiting;
    // A window that waits here would never come back: the held call gives up after a while
    // and says so, so that such a test fails instead of hanging.
    if (!m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return !m_closed; }))
        m_timedOut = true;
    --m_waiting;
    // Read after the wait, with the lock held again: setAnswer() during a hold decides what the
    // held call gets, even one that timed out.
    return m_answer;
}

KeychainRead ScriptedKeychainStore::read(const QString &account)
{
    const KeychainStatus status = begin(Call::Kind::read, account, QString());
    if (status != KeychainStatus::ok)
        return { status, std::nullopt };
    const std::lock_guard lock(m_mutex);
    const auto found = m_passwords.constFind(account);
    // An account with no password gives a default-built KeychainRead, not a failure set by the
    // test.
    if (found == m_passwords.cend())
        return {};
    return { KeychainStatus::ok, *found };
}

KeychainStatus ScriptedKeychainStore::write(const QString &account, const QString &password)
{
    const KeychainStatus status = begin(Call::Kind::write, account, password);
    if (status == KeychainStatus::ok) {
        // The mutex is not recursive, so it can be taken here only because begin() has already
        // released it.
        const std::lock_guard lock(m_mutex);
        m_passwords.insert(account, password);
    }
    return status;
}

KeychainStatus ScriptedKeychainStore::remove(const QString &account)
{
    const KeychainStatus status = begin(Call::Kind::remove, account, QString());
    if (status == KeychainStatus::ok) {
        const std::lock_guard lock(m_mutex);
        m_passwords.remove(account);
    }
    return status;
}
