// Uploads, the connection test and the keychain.
//
//   upload [--id UUID] [--name N] --proto P --host H --port N [--user U] [--password PW]
//          [--folder F] [--active] [--no-verify] [--no-temp-name] [--resend]
//          [--secret-service] FILE...
//       Stores the server in "envios.json" and PW in the keychain (in memory unless
//       --secret-service), opens the files' folder with its metadata, sends the files' photos as
//       the send menus do and waits until the queue is idle. Prints {"server","toasts":[...],
//       "jobs":[{"name","status","error","attempts"}]}. --resend turns the server's skipping of
//       sent photos off.
//   uploadcheck (the same options, no FILE)
//       Tests the server's settings: {"message":TEXT|null}.
//   keychain set ACCOUNT PW | get ACCOUNT | clear ACCOUNT
//       The Secret Service's item of an upload password; get prints {"password":TEXT|null}, with
//       "problem" when the keychain could not be read. A set or clear that the keychain did not
//       do (no Secret Service, a locked keyring) ends with status 1 and says why, as the upload
//       window does.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/SecretServiceKeychainStore.h"
#include "platform/prefs/Preferences.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"
#include "upload/UploadState.h"
#include "upload/UploadStore.h"
#include "upload/UploadTransfer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

const QStringList valuedOptions { QStringLiteral("--id"), QStringLiteral("--name"),
    QStringLiteral("--proto"), QStringLiteral("--host"), QStringLiteral("--port"),
    QStringLiteral("--user"), QStringLiteral("--password"), QStringLiteral("--folder") };

std::optional<UploadServer> serverArgument(const QStringList &arguments, QString *error)
{
    UploadServer server;
    const QString id = optionValue(arguments, QStringLiteral("--id"));
    if (!id.isEmpty()) {
        const std::optional<QUuid> uuid = UploadIds::fromText(id);
        if (!uuid) {
            *error = QStringLiteral("--id takes a UUID");
            return std::nullopt;
        }
        server.id = *uuid;
    }
    const std::optional<UploadProto> proto
        = UploadProtos::fromRaw(optionValue(arguments, QStringLiteral("--proto")));
    bool portOk = false;
    server.port = optionValue(arguments, QStringLiteral("--port")).toLongLong(&portOk);
    if (!proto || !portOk || !hasFlag(arguments, QStringLiteral("--host"))) {
        *error = QStringLiteral("--proto ftp|ftpsExplicit|ftpsImplicit|sftp, --host and --port "
                                "are needed");
        return std::nullopt;
    }
    server.proto = *proto;
    server.name = optionValue(arguments, QStringLiteral("--name"), server.name);
    server.host = optionValue(arguments, QStringLiteral("--host"));
    server.user = optionValue(arguments, QStringLiteral("--user"));
    server.folder = optionValue(arguments, QStringLiteral("--folder"), server.folder);
    server.passive = !hasFlag(arguments, QStringLiteral("--active"));
    server.verifyCert = !hasFlag(arguments, QStringLiteral("--no-verify"));
    server.tempRename = !hasFlag(arguments, QStringLiteral("--no-temp-name"));
    server.skipSent = !hasFlag(arguments, QStringLiteral("--resend"));
    return server;
}

void useKeychain(const QStringList &arguments)
{
    if (hasFlag(arguments, QStringLiteral("--secret-service")))
        Keychain::setStore(std::make_shared<SecretServiceKeychainStore>());
}

QString statusText(UploadJob::Status status)
{
    switch (status) {
    case UploadJob::Status::waiting:
        return QStringLiteral("waiting");
    case UploadJob::Status::preparing:
        return QStringLiteral("preparing");
    case UploadJob::Status::sending:
        return QStringLiteral("sending");
    case UploadJob::Status::done:
        return QStringLiteral("done");
    case UploadJob::Status::failed:
        break;
    }
    return QStringLiteral("failed");
}

int uploadCommand(const QStringList &arguments)
{
    QString error;
    const std::optional<UploadServer> server = serverArgument(arguments, &error);
    const QStringList files = positionalArguments(arguments, valuedOptions);
    if (!server || files.isEmpty())
        return fail(error.isEmpty() ? QStringLiteral("no FILE") : error, 2);
    useKeychain(arguments);
    if (hasFlag(arguments, QStringLiteral("--password")))
        Keychain::setPassword(
            optionValue(arguments, QStringLiteral("--password")), server->idText());
    UploadStore &store = UploadStore::shared();
    QList<UploadServer> servers = store.servers();
    servers.removeIf([&](const UploadServer &stored) { return stored.id == server->id; });
    servers.append(*server);
    store.setServers(servers);

    QStringList paths;
    for (const QString &file : files)
        paths << QFileInfo(absolutePath(file)).absoluteFilePath();
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, QFileInfo(paths.first()).absolutePath()))
        return fail(QStringLiteral("the load did not finish"));
    PhotoList photos;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        if (paths.contains(photo->url()) || paths.contains(photo->previewURL()))
            photos.append(photo);
    }
    QJsonArray toasts;
    QObject::connect(&state, &CoreState::toastChanged, &state, [&state, &toasts] {
        if (state.toast())
            toasts.append(state.toast()->message);
    });
    UploadQueue &queue = UploadQueue::shared();
    QEventLoop loop;
    QObject::connect(&queue, &UploadQueue::idle, &loop, &QEventLoop::quit);
    state.upload().queueUpload(*server, photos);
    if (queue.isRunning() || queue.pendingCount() > 0)
        loop.exec();

    QJsonArray jobs;
    for (const UploadJob &job : queue.jobs()) {
        jobs.append(QJsonObject {
            { QStringLiteral("name"), job.name },
            { QStringLiteral("status"), statusText(job.status) },
            { QStringLiteral("error"), job.error ? QJsonValue(*job.error) : QJsonValue() },
            { QStringLiteral("attempts"), job.attempts },
        });
    }
    printJson(QJsonObject {
        { QStringLiteral("server"), server->idText() },
        { QStringLiteral("toasts"), toasts },
        { QStringLiteral("jobs"), jobs },
    });
    return 0;
}

int uploadCheckCommand(const QStringList &arguments)
{
    QString error;
    const std::optional<UploadServer> server = serverArgument(arguments, &error);
    if (!server)
        return fail(error, 2);
    useKeychain(arguments);
    const QString password = hasFlag(arguments, QStringLiteral("--password"))
        ? optionValue(arguments, QStringLiteral("--password"))
        : Keychain::password(server->idText()).value_or(QString());
    const std::optional<QString> message
        = UploadTransfer::testUploadServer(UploadWork::from(*server, password, server->folder));
    printJson(QJsonObject {
        { QStringLiteral("message"), message ? QJsonValue(*message) : QJsonValue() } });
    return 0;
}

// A keychain call that did not go through, said as the upload window says it.
int keychainFailure(KeychainStatus status, bool clearing)
{
    return fail(UploadPasswords::problemText(status)
        + (clearing ? QStringLiteral(": la contraseña no se ha borrado")
                    : QStringLiteral(": la contraseña no se ha guardado")));
}

int keychainCommand(const QStringList &arguments)
{
    Keychain::setStore(std::make_shared<SecretServiceKeychainStore>());
    const QString verb = arguments.value(0);
    if ((verb == QLatin1String("set") && arguments.size() == 3)
        || (verb == QLatin1String("clear") && arguments.size() == 2)) {
        const KeychainStatus status = Keychain::setPassword(arguments.value(2), arguments.at(1));
        return status == KeychainStatus::ok
            ? 0
            : keychainFailure(status, verb == QLatin1String("clear"));
    }
    if (verb == QLatin1String("get") && arguments.size() == 2) {
        const KeychainRead read = Keychain::read(arguments.at(1));
        QJsonObject result { { QStringLiteral("password"),
            read.password ? QJsonValue(*read.password) : QJsonValue() } };
        // Why there is none, when the keychain could not be read.
        if (read.status != KeychainStatus::ok)
            result.insert(QStringLiteral("problem"), UploadPasswords::problemText(read.status));
        printJson(result);
        return 0;
    }
    return fail(QStringLiteral("usage: keychain set ACCOUNT PW | get ACCOUNT | clear ACCOUNT"), 2);
}

const bool registered
    = registerProbeCommand(QStringLiteral("upload"),
          QStringLiteral("upload --proto P --host H --port N [options] FILE..."), &uploadCommand)
    && registerProbeCommand(QStringLiteral("uploadcheck"),
        QStringLiteral("uploadcheck --proto P --host H --port N [options]"), &uploadCheckCommand)
    && registerProbeCommand(QStringLiteral("keychain"),
        QStringLiteral("keychain set ACCOUNT PW | get ACCOUNT | clear ACCOUNT"), &keychainCommand);

} // namespace
