// version, and the preference store.
//
//   prefs get KEY | prefs set KEY JSON | prefs remove KEY
//       The stored JSON form of a key; set and remove write it and flush.
//   prefs readers
//       {"<reader>": value} for every preference reader, as the rest of the application reads
//       them (sharpSensitivity as [lower, upper]).

#include "ProbeRegistry.h"

#include "model/Prefs.h"
#include "platform/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

int versionCommand(const QStringList &)
{
    printJson(QJsonObject { { QStringLiteral("name"), QStringLiteral("Kavlo") },
        { QStringLiteral("version"), QStringLiteral(KAVLO_VERSION) } });
    return 0;
}

QJsonObject readersJson(const Preferences &store)
{
    const Prefs::SharpLimits limits = Prefs::sharpSensitivity(store);
    return QJsonObject {
        { QStringLiteral("sharpSensitivity"), QJsonArray { limits.lower, limits.upper } },
        { QStringLiteral("sharpnessThreshold"), Prefs::sharpnessThreshold(store) },
        { QStringLiteral("burstGap"), Prefs::burstGap(store) },
        { QStringLiteral("burstMin"), Prefs::burstMin(store) },
        { QStringLiteral("analyzeSharpness"), Prefs::analyzeSharpness(store) },
        { QStringLiteral("prefetchAhead"), Prefs::prefetchAhead(store) },
        { QStringLiteral("previewResolution"), Prefs::previewResolution(store) },
        { QStringLiteral("toggleSameKey"), Prefs::toggleSameKey(store) },
        { QStringLiteral("keepZoom"), Prefs::keepZoom(store) },
        { QStringLiteral("watchFolder"), Prefs::watchFolder(store) },
        { QStringLiteral("confirmTrash"), Prefs::confirmTrash(store) },
        { QStringLiteral("cacheDays"), Prefs::cacheDays(store) },
        { QStringLiteral("reopenLastFolder"), Prefs::reopenLastFolder(store) },
        { QStringLiteral("offerIngest"), Prefs::offerIngest(store) },
        { QStringLiteral("zoomKeyPercent"), Prefs::zoomKeyPercent(store) },
        { QStringLiteral("notifyNew"), Prefs::notifyNew(store) },
        { QStringLiteral("followNew"), Prefs::followNew(store) },
    };
}

// prefs get KEY | prefs set KEY JSON | prefs remove KEY | prefs readers
int prefsCommand(const QStringList &arguments)
{
    if (arguments == QStringList { QStringLiteral("readers") }) {
        printJson(readersJson(Preferences::shared()));
        return 0;
    }
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: prefs get KEY | prefs set KEY JSON | prefs remove KEY"
                                   " | prefs readers"),
            2);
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
        QJsonParseError error {};
        const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray("[") + arguments.at(2).toUtf8() + "]", &error);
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

const bool registered
    = registerProbeCommand(QStringLiteral("version"), QStringLiteral("version"), &versionCommand)
    && registerProbeCommand(QStringLiteral("prefs"),
        QStringLiteral("prefs get KEY | set KEY JSON | remove KEY | readers"), &prefsCommand);

} // namespace
