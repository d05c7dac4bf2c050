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

std::optional<QString> SecretServiceKeychainStore::read(const QString &account)
{
    if (!available())
        return std::nullopt;
    const QByteArray accountText = account.toUtf8();
    GError *error = nullptr;
    gchar *password = secret_password_lookup_sync(schema(), nullptr, &error, "service", serviceName,
        "account", accountText.constData(), nullptr);
    if (error)
        g_error_free(error);
    if (!password)
        return std::nullopt;
    const QByteArray bytes(password);
    secret_password_free(password);
    // Bytes that are not UTF-8 read as no password.
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

void SecretServiceKeychainStore::write(const QString &account, const QString &password)
{
    if (!available())
        return;
    const QByteArray accountText = account.toUtf8();
    const QByteArray passwordText = password.toUtf8();
    const QByteArray label = QByteArrayLiteral("Kavlo: ") + accountText;
    GError *error = nullptr;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
        passwordText.constData(), nullptr, &error, "service", serviceName, "account",
        accountText.constData(), nullptr);
    if (error)
        g_error_free(error);
}

void SecretServiceKeychainStore::remove(const QString &account)
{
    if (!available())
        return;
    const QByteArray accountText = account.toUtf8();
    GError *error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceName, "account",
        accountText.constData(), nullptr);
    if (error)
        g_error_free(error);
}
