// The shortcuts the settings window lists, as it shows them.
//
//   shortcuts
//       [{"title", "rows": [{"keys", "description"}]}], the groups and their lines in order, the
//       keys named as the key table binds them.

#include "ProbeRegistry.h"

#include "settings/ShortcutTable.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

int shortcutsCommand(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return fail(QStringLiteral("usage: shortcuts"), 2);
    QJsonArray groups;
    const QList<ShortcutGroup> &table = shortcutGroups();
    for (const ShortcutGroup &group : table) {
        QJsonArray rows;
        for (const ShortcutRow &row : group.rows) {
            rows.append(QJsonObject {
                { QStringLiteral("keys"), row.keys },
                { QStringLiteral("description"), row.description },
            });
        }
        groups.append(QJsonObject {
            { QStringLiteral("title"), group.title },
            { QStringLiteral("rows"), rows },
        });
    }
    printJson(groups);
    return 0;
}

const bool registered = registerProbeCommand(
    QStringLiteral("shortcuts"), QStringLiteral("shortcuts"), &shortcutsCommand);

} // namespace
