// backup: settings backups made, listed, opened and restored headless, in the environment's
// settings and support folder.

#include "ProbeRegistry.h"

#include "platform/keychain/Keychain.h"
#include "platform/keychain/SecretServiceKeychainStore.h"
#include "platform/prefs/Preferences.h"
#include "settings/BackupCenter.h"
#include "settings/BackupInfo.h"
#include "settings/BackupRestore.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// backup make [--to FILE]: {"ok","path","size","message"}; without --to an automatic copy.
int makeCommand(const QStringList &arguments)
{
    BackupCenter &center = BackupCenter::shared();
    const QString to = optionValue(arguments, QStringLiteral("--to"));
    QString path;
    bool ok = false;
    QEventLoop loop;
    // The archive's path comes only with this signal, as the completion callback carries just a
    // flag. The connection is made before the copy starts, so that the signal is not missed.
    const auto connection = QObject::connect(
        &center, &BackupCenter::copyFinished, &loop, [&](bool finishedOk, const QString &archive) {
            ok = finishedOk;
            path = archive;
        });
    // The callback may run before makeCopy returns. A quit on a loop not yet running has no
    // effect, so without this flag exec would then wait forever.
    bool ended = false;
    // An empty path asks for the automatic copy; a given one is resolved against the current
    // folder.
    center.makeCopy(to.isEmpty() ? QString() : QFileInfo(to).absoluteFilePath(), [&](bool) {
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec();
    // The handler writes to local variables of this function, so it must not stay connected to the
    // shared center.
    QObject::disconnect(connection);
    Preferences::shared().flush();
    printJson(QJsonObject { { QStringLiteral("ok"), ok }, { QStringLiteral("path"), path },
        { QStringLiteral("size"), ok ? QFileInfo(path).size() : 0 },
        { QStringLiteral("message"), center.lastMessage() } });
    return ok ? 0 : 1;
}

// backup list: {"copies": [file names, newest first]}.
int listCommand()
{
    QJsonArray names;
    const QStringList copies = BackupCenter::shared().listCopies();
    for (const QString &path : copies)
        names.append(QFileInfo(path).fileName());
    printJson(QJsonObject { { QStringLiteral("copies"), names } });
    return 0;
}

// backup open FILE: {"ok","error","info"}; the unpacked folder is removed again.
int openCommand(const QString &file)
{
    const BackupOpenResult opened
        = BackupRestore::open(QFileInfo(file).absoluteFilePath(), BackupCenter::supportFolder());
    // Runs whether or not the archive opened; the output below is built from the result object.
    BackupRestore::removeExtraction(opened);
    printJson(QJsonObject { { QStringLiteral("ok"), opened.ok() },
        { QStringLiteral("error"), opened.error },
        { QStringLiteral("info"),
            opened.info ? QJsonValue(opened.info->toJson()) : QJsonValue() } });
    return opened.ok() ? 0 : 1;
}

// backup restore FILE: opened, safety copy, applied; no relaunch. {"ok","error","safetyCopy"}.
int restoreCommand(const QString &file)
{
    const BackupOpenResult opened
        = BackupRestore::open(QFileInfo(file).absoluteFilePath(), BackupCenter::supportFolder());
    // Starts as the error of opening, so a file that did not open skips the restore and is
    // reported by the same output.
    QString error = opened.error;
    QString safetyCopy;
    if (opened.ok()) {
        // The request is kept because its destination tells afterwards where the safety copy
        // should be.
        const BackupArchiveRequest request = BackupCenter::shared().safetyCopyRequest();
        error = BackupCenter::applyOpened(
            request, opened, Preferences::shared(), BackupCenter::shared().passwordServers());
        // The disk is checked rather than the outcome: when applying fails after the safety copy
        // was written, its path is still printed.
        if (QFileInfo(request.destination).isFile())
            safetyCopy = request.destination;
    }
    printJson(
        QJsonObject { { QStringLiteral("ok"), error.isEmpty() }, { QStringLiteral("error"), error },
            { QStringLiteral("safetyCopy"),
                safetyCopy.isEmpty() ? QJsonValue() : QJsonValue(safetyCopy) } });
    return error.isEmpty() ? 0 : 1;
}

int backupCommand(const QStringList &given)
{
    // Passwords go to and come from the Secret Service when asked, from memory otherwise.
    QStringList arguments = given;
    // The flag is taken out wherever it stands, before the argument counts are checked, so "open
    // FILE --secret-service" still counts as two. The store is set before any command runs, so the
    // whole command uses it.
    if (arguments.removeAll(QStringLiteral("--secret-service")) > 0)
        Keychain::setStore(std::make_shared<SecretServiceKeychainStore>());
    const QString usage
        = QStringLiteral("usage: backup make [--to FILE] | backup list | backup open FILE | "
                         "backup restore FILE [--secret-service]");
    // Without arguments this is an empty string, which matches no verb and ends at the usage
    // message.
    const QString verb = arguments.value(0);
    if (verb == QLatin1String("make"))
        return makeCommand(arguments.mid(1));
    if (verb == QLatin1String("list") && arguments.size() == 1)
        return listCommand();
    if (verb == QLatin1String("open") && arguments.size() == 2)
        return openCommand(arguments.at(1));
    if (verb == QLatin1String("restore") && arguments.size() == 2)
        return restoreCommand(arguments.at(1));
    // Status 2 marks a wrong call, as against 1 for a backup command that ran and failed.
    return fail(usage, 2);
}

// Initialising this constant registers the command, so no other code has to name it.
const bool registered = registerProbeCommand(QStringLiteral("backup"),
    QStringLiteral("backup make [--to FILE] | backup list | backup open FILE | backup restore FILE "
                   "[--secret-service]"),
    &backupCommand);

} // namespace
