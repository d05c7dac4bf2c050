// version, and the preference store.

#include "ProbeRegistry.h"

#include "platform/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

int versionCommand(const QStringList &)
{
    printJson(QJsonObject{{QStringLiteral("name"), QStringLiteral("Kavlo")},
                          {QStringLiteral("version"), QStringLiteral(KAVLO_VERSION)}});
    return 0;
}

// prefs get KEY | prefs set KEY JSON | prefs remove KEY
int prefsCommand(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: prefs get KEY | prefs set KEY JSON | prefs remove KEY"), 2);
    const QString action = arguments.at(0);
    const QString key = arguments.at(1);
    Preferences &preferences = Preferences::shared();
    if (action == QLatin1String("get")) {
        const QJsonValue value = preferences.jsonValue(key);
        printJson(value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
        return 0;
    }
    if (action == QLatin1String("set") && arguments.size() == 3) {
        // Parse the value as the one element of an array, so that scalars are accepted too.
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray("[") + arguments.at(2).toUtf8() + "]", &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            return fail(QStringLiteral("not a JSON value: %1").arg(arguments.at(2)), 2);
        preferences.setJsonValue(key, document.array().at(0));
        preferences.flush();
        printJson(preferences.jsonValue(key));
        return 0;
    }
    if (action == QLatin1String("remove")) {
        preferences.remove(key);
        preferences.flush();
        printJson(QJsonValue(QJsonValue::Null));
        return 0;
    }
    return fail(QStringLiteral("unknown prefs action: %1").arg(action), 2);
}

const bool registered = registerProbeCommand(QStringLiteral("version"), QStringLiteral("version"), &versionCommand)
                        && registerProbeCommand(QStringLiteral("prefs"),
                                                QStringLiteral("prefs get KEY | set KEY JSON | remove KEY"),
                                                &prefsCommand);

} // namespace
