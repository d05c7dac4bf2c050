// keymap: menu key equivalents through the key table.

#include "ProbeRegistry.h"

#include "model/CullingKeys.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// keymap SYMBOLS... ("⌥⌘t" "⌃3"): each as the key the menus bind (moved off the combinations
// the desktops keep) and the text they show for it.
int keymapCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return fail(QStringLiteral("usage: keymap SYMBOLS..."), 2);
    QJsonArray keys;
    for (const QString &symbols : arguments) {
        const QKeySequence key = CullingKeys::menuSequence(symbols);
        if (key.isEmpty())
            return fail(QStringLiteral("not a key equivalent: %1").arg(symbols), 2);
        keys.append(QJsonObject {
            { QStringLiteral("symbols"), symbols },
            { QStringLiteral("key"), key.toString(QKeySequence::PortableText) },
            { QStringLiteral("text"), CullingKeys::keyText(key) },
        });
    }
    printJson(keys);
    return 0;
}

const bool registered = registerProbeCommand(
    QStringLiteral("keymap"), QStringLiteral("keymap SYMBOLS..."), &keymapCommand);

} // namespace
