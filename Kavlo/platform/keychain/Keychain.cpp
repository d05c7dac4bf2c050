/*
 * Passes each static call to one process-wide store, an in-memory one until setStore replaces it.
 * The store pointer and the in-memory passwords have separate mutexes. The pointer's mutex is held
 * only while the pointer is copied or replaced, so a store that blocks does not hold up callers
 * fetching it.
 */
#include "platform/keychain/Keychain.h"

namespace {

std::mutex storeMutex;

std::shared_ptr<KeychainStore> &currentStore()
{
    static std::shared_ptr<KeychainStore> store = std::make_shared<MemoryKeychainStore>();
    return store;
}

} // namespace

KeychainRead MemoryKeychainStore::read(const QString &account)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_passwords.constFind(account);
    if (found == m_passwords.cend())
        return {};
    return { KeychainStatus::ok, *found };
}

KeychainStatus MemoryKeychainStore::write(const QString &account, const QString &password)
{
    const std::lock_guard lock(m_mutex);
    m_passwords.insert(account, password);
    return KeychainStatus::ok;
}

KeychainStatus MemoryKeychainStore::remove(const QString &account)
{
    const std::lock_guard lock(m_mutex);
    m_passwords.remove(account);
    return KeychainStatus::ok;
}

KeychainRead Keychain::read(const QString &account)
{
    return store()->read(account);
}

std::optional<QString> Keychain::password(const QString &account)
{
    return read(account).password;
}

KeychainStatus Keychain::setPassword(const QString &password, const QString &account)
{
    // This copy keeps the store alive through the call, even if setStore swaps it meanwhile.
    // Sending empty passwords to remove keeps write's rule that it never gets one.
    const auto target = store();
    if (password.isEmpty())
        return target->remove(account);
    return target->write(account, password);
}

std::shared_ptr<KeychainStore> Keychain::store()
{
    const std::lock_guard lock(storeMutex);
    return currentStore();
}

void Keychain::setStore(std::shared_ptr<KeychainStore> store)
{
    const std::lock_guard lock(storeMutex);
    currentStore() = std::move(store);
}
