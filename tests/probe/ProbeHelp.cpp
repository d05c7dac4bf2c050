// describebackup and help: the sentence that describes a settings backup, the help sections of
// the sheets and the help window's link policy.

#include "ProbeRegistry.h"

#include "settings/BackupCenter.h"
#include "settings/BackupInfo.h"
#include "settings/HelpNavigation.h"
#include "settings/HelpSections.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Far larger than any "info.json".
constexpr qint64 kMaxInfoSize = 1024 * 1024;

// The record of a backup's "info.json", as a restore reads it: a file that is missing,
// unreadable or does not decode gives no record.
std::optional<BackupInfo> readInfo(const QString &path)
{
    QFile file(path);
    if (file.size() > kMaxInfoSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return BackupInfo::fromJson(document.object());
}

// describebackup [INFO.json]: {"text"}; without a file, the text of a copy without its record.
int describeBackupCommand(const QStringList &arguments)
{
    if (arguments.size() > 1)
        return fail(QStringLiteral("usage: describebackup [INFO.json]"), 2);
    const std::optional<BackupInfo> info
        = arguments.isEmpty() ? std::nullopt : readInfo(arguments.first());
    printJson(QJsonObject { { QStringLiteral("text"), BackupCenter::describe(info) } });
    return 0;
}

// help sections: {sheet kind: section}. help policy URL...: {URL: "allow"|"external"|"cancel"}.
int helpCommand(const QStringList &arguments)
{
    const QString usage = QStringLiteral("usage: help sections | help policy URL...");
    if (arguments.isEmpty())
        return fail(usage, 2);
    QJsonObject result;
    if (arguments.first() == QLatin1String("sections") && arguments.size() == 1) {
        for (const HelpSections::SheetSection &entry : HelpSections::sheets())
            result.insert(entry.name, HelpSections::forSheet(entry.kind));
    } else if (arguments.first() == QLatin1String("policy") && arguments.size() > 1) {
        for (const QString &address : arguments.mid(1)) {
            const HelpPolicy policy = HelpNavigation::policy(QUrl(address, QUrl::TolerantMode));
            result.insert(address, HelpNavigation::rawValue(policy));
        }
    } else {
        return fail(usage, 2);
    }
    printJson(result);
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("describebackup"),
                            QStringLiteral("describebackup [INFO.json]"), &describeBackupCommand)
    && registerProbeCommand(
        QStringLiteral("help"), QStringLiteral("help sections | help policy URL..."), &helpCommand);

} // namespace
