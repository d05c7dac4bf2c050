#include "platform/keychain/SecretServiceKeychainStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

// libsecret's headers use "signals" as a name.
#undef signals
#include <libsecret/secret.h>

namespace {

const char *const serviceName = "com.morvek.kavlo.ftp";

const SecretSchema *schema()
{
    static const SecretSchema passwords = {
        "com.morvek.kavlo.ftp",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &passwords;
}

// What a libsecret call's error says about the keychain.
KeychainStatus statusOf(const GError *error)
{
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)
        || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return KeychainStatus::locked;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return KeychainStatus::noService;
        default:
            break;
        }
    }
    return KeychainStatus::refused;
}

// The status of a call that returned `done`, freeing its error. A call that failed without
// saying why was refused.
KeychainStatus finish(bool done, GError *error)
{
    if (!error)
        return done ? KeychainStatus::ok : KeychainStatus::refused;
    const KeychainStatus status = statusOf(error);
    g_error_free(error);
    return status;
}

// Whether the account has an item that stays locked. A lookup or a removal does not say so: it
// passes over locked items as if they were not there.
bool hasLockedItem(const QByteArray &account)
{
    GHashTable *attributes = secret_attributes_build(
        schema(), "service", serviceName, "account", account.constData(), nullptr);
    GError *error = nullptr;
    GList *items = secret_service_search_sync(
        nullptr, schema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error)
        g_error_free(error);
    bool locked = false;
    for (GList *item = items; item; item = item->next)
        locked = locked || secret_item_get_locked(SECRET_ITEM(item->data));
    g_list_free_full(items, g_object_unref);
    return locked;
}

} // namespace

bool SecretServiceKeychainStore::available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

KeychainRead SecretServiceKeychainStore::read(const QString &account)
{
    if (!available())
        return { KeychainStatus::noService, std::nullopt };
    const QByteArray accountText = account.toUtf8();
    GError *error = nullptr;
    gchar *password = secret_password_lookup_sync(schema(), nullptr, &error, "service", serviceName,
        "account", accountText.constData(), nullptr);
    if (error) {
        if (password)
            secret_password_free(password);
        return { finish(false, error), std::nullopt };
    }
    // No error and no password: the account has none, or only a locked one.
    if (!password)
        return { hasLockedItem(accountText) ? KeychainStatus::locked : KeychainStatus::ok,
            std::nullopt };
    const QByteArray bytes(password);
    secret_password_free(password);
    // Bytes that are not UTF-8 read as no password.
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return {};
    return { KeychainStatus::ok, text };
}

KeychainStatus SecretServiceKeychainStore::write(const QString &account, const QString &password)
{
    if (!available())
        return KeychainStatus::noService;
    const QByteArray accountText = account.toUtf8();
    const QByteArray passwordText = password.toUtf8();
    const QByteArray label = QByteArrayLiteral("Kavlo: ") + accountText;
    GError *error = nullptr;
    const bool stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
        label.constData(), passwordText.constData(), nullptr, &error, "service", serviceName,
        "account", accountText.constData(), nullptr);
    return finish(stored, error);
}

KeychainStatus SecretServiceKeychainStore::remove(const QString &account)
{
    if (!available())
        return KeychainStatus::noService;
    const QByteArray accountText = account.toUtf8();
    GError *error = nullptr;
    const bool cleared = secret_password_clear_sync(schema(), nullptr, &error, "service",
        serviceName, "account", accountText.constData(), nullptr);
    if (error)
        return finish(false, error);
    // False without an error: nothing was removed, because there was nothing, or because the
    // item is locked.
    if (!cleared && hasLockedItem(accountText))
        return KeychainStatus::locked;
    return KeychainStatus::ok;
}
