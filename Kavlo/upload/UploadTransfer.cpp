#include "upload/UploadTransfer.h"

#include "platform/log/ArchivosLog.h"
#include "platform/paths/AppPaths.h"
#include "upload/UploadLeftovers.h"
#include "upload/UploadRemote.h"
#include "upload/curl/kavlo_upload.h"

#include <QRegularExpression>
#include <QUuid>

#include <chrono>

namespace UploadTransfer {

namespace {

constexpr size_t errorSize = 512;
// A listing larger than this is not read to its end.
constexpr qsizetype maximumListing = 16 * 1024 * 1024;

int uploadProgressCallback(void *context, int64_t sent, int64_t total)
{
    if (context == nullptr)
        return 0;
    return static_cast<UploadProgressBox *>(context)->report(sent, total);
}

int collectListing(void *context, const char *data, size_t length)
{
    auto *listing = static_cast<QByteArray *>(context);
    if (listing->size() + qsizetype(length) > maximumListing)
        return 1;
    listing->append(data, qsizetype(length));
    return 0;
}

int discardListing(void *, const char *, size_t)
{
    return 0;
}

QString detail(const char *buffer)
{
    return QString::fromUtf8(buffer);
}

// libcurl's own words for a failure go to the log only; the user reads the Spanish text. Names
// that libcurl quotes (a command with its paths) are withheld.
void logFailure(const char *what, int code, const char *buffer)
{
    if (code <= 0)
        return;
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    ArchivosLog::error(QString::fromUtf8(what) + QStringLiteral(": libcurl ")
        + QString::number(code) + QStringLiteral(": ")
        + detail(buffer).replace(quoted, QStringLiteral("<private>")));
}

std::optional<QString> sendFtp(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box)
{
    const QString uploadName = work.tempRename ? temporaryName() : name;
    const QString temporary = work.tempRename ? uploadName : QString();
    const QByteArray url = UploadRemote::uploadURL(work, uploadName).toUtf8();
    const QByteArray tempName = work.tempRename ? uploadName.toUtf8() : QByteArray("");
    const QByteArray finalName = work.tempRename ? name.toUtf8() : QByteArray("");
    const QByteArray user = work.user.toUtf8();
    const QByteArray password = work.password.toUtf8();
    char error[errorSize] = {};
    char reply[256] = {};
    const int code = kavlo_upload(url.constData(), user.constData(), password.constData(),
        bytes.constData(), bytes.size(), tempName.constData(), finalName.constData(),
        work.proto == UploadProto::ftpsExplicit ? 1 : 0, work.passive ? 1 : 0, work.verify ? 1 : 0,
        60, &uploadProgressCallback, box, box ? box->cut() : nullptr, error, errorSize, reply,
        sizeof reply);
    if (code == 0) {
        UploadLeftovers::sweep(work, name);
        return std::nullopt;
    }
    if (box && box->isCancelled()) {
        UploadLeftovers::leaveForNextSend(work, temporary);
        return QStringLiteral("cancelado");
    }
    logFailure("envío FTP", code, error);
    if (UploadLeftovers::afterFailure(work, code, QString::fromUtf8(reply), temporary))
        return UploadRemote::diskFullText();
    return UploadRemote::curlErrorText(code, detail(error));
}

std::optional<QString> sendSftp(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box)
{
    const QString uploadName = work.tempRename ? temporaryName() : name;
    const QString temporary = work.tempRename ? uploadName : QString();
    const QByteArray url = UploadRemote::sftpURL(work, uploadName).toUtf8();
    const QByteArray user = work.user.toUtf8();
    const QByteArray password = work.password.toUtf8();
    const QByteArray knownHosts = knownHostsPath().toUtf8();
    // The final name replaces a file sent before, as a rename over FTP does.
    const QString finalPath = UploadRemote::sftpQuote(UploadRemote::sftpRemotePath(work, name));
    const QByteArray remove = (QStringLiteral("*rm ") + finalPath).toUtf8();
    const QByteArray rename = (QStringLiteral("rename ")
        + UploadRemote::sftpQuote(UploadRemote::sftpRemotePath(work, uploadName)) + QLatin1Char(' ')
        + finalPath)
                                  .toUtf8();
    const char *commands[] = { remove.constData(), rename.constData(), nullptr };
    char error[errorSize] = {};
    int code = kavlo_sftp_upload(url.constData(), user.constData(), password.constData(),
        knownHosts.constData(), bytes.constData(), bytes.size(),
        work.tempRename ? commands : nullptr, 60, &uploadProgressCallback, box,
        box ? box->cut() : nullptr, error, errorSize);
    if (code != 0) {
        if (box && box->isCancelled()) {
            UploadLeftovers::leaveForNextSend(work, temporary);
            return QStringLiteral("cancelado");
        }
        logFailure("envío SFTP", code, error);
        if (UploadLeftovers::afterFailure(work, code, QString(), temporary))
            return UploadRemote::diskFullText();
        return UploadRemote::sftpErrorText(code, detail(error), false);
    }
    // The file counts as arrived when the folder's long listing shows it with its size.
    const QByteArray folder = UploadRemote::sftpURL(work).toUtf8();
    QByteArray listing;
    code = kavlo_sftp_list(folder.constData(), user.constData(), password.constData(),
        knownHosts.constData(), 30, &collectListing, &listing, error, errorSize);
    if (code == 0 && UploadRemote::listingShows(QString::fromUtf8(listing), name, bytes.size())) {
        UploadLeftovers::sweep(work, name);
        return std::nullopt;
    }
    logFailure("lista SFTP", code, error);
    const QString why = code == 0 ? QStringLiteral("error de SFTP")
                                  : UploadRemote::sftpErrorText(code, detail(error), false);
    return QStringLiteral("el servidor no confirma el archivo (") + why + QLatin1Char(')');
}

} // namespace

bool isWorthRetrying(const QString &failure)
{
    // What the server or the settings say cannot change from one attempt to the next.
    static const QStringList final {
        QStringLiteral("cancelado"),
        QStringLiteral("usuario o contraseña incorrectos"),
        UploadRemote::diskFullText(),
        QStringLiteral("la dirección del servidor no es válida"),
        QStringLiteral("el usuario no es válido"),
        QStringLiteral("la contraseña no puede llevar saltos de línea"),
        QStringLiteral("nombre no válido"),
        QStringLiteral("nombre demasiado largo"),
        QStringLiteral("el servidor no admite FTPS (prueba con FTP)"),
        QStringLiteral("la huella del servidor ha cambiado (posible suplantación)"),
    };
    return !final.contains(failure) && !failure.startsWith(QStringLiteral("el certificado "));
}

QString temporaryName()
{
    return QStringLiteral(".kavlo-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper()
        + QStringLiteral(".part");
}

QString knownHostsPath()
{
    const QString folder = AppPaths::ensureDir(AppPaths::appSupportDir());
    return (folder.isEmpty() ? AppPaths::appSupportDir() : folder)
        + QStringLiteral("/sftp_known_hosts");
}

std::optional<QString> sendUpload(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box)
{
    const QString cleaned = UploadRemote::uploadFileName(name);
    if (const std::optional<QString> invalid = UploadRemote::validateUploadWork(work))
        return invalid;
    if (work.proto == UploadProto::sftp)
        return sendSftp(bytes, cleaned, work, box);
    return sendFtp(bytes, cleaned, work, box);
}

std::optional<QString> testUploadServer(const UploadWork &work)
{
    if (const std::optional<QString> invalid = UploadRemote::validateUploadWork(work))
        return invalid;
    const QByteArray user = work.user.toUtf8();
    const QByteArray password = work.password.toUtf8();
    char error[errorSize] = {};
    if (work.proto == UploadProto::sftp) {
        const QByteArray url = UploadRemote::sftpURL(work).toUtf8();
        const QByteArray knownHosts = knownHostsPath().toUtf8();
        const int code = kavlo_sftp_list(url.constData(), user.constData(), password.constData(),
            knownHosts.constData(), 30, &discardListing, nullptr, error, errorSize);
        if (code == 0)
            return std::nullopt;
        logFailure("prueba SFTP", code, error);
        return UploadRemote::sftpErrorText(code, detail(error), true);
    }
    const QByteArray url = UploadRemote::uploadURL(work).toUtf8();
    const int code = kavlo_check(url.constData(), user.constData(), password.constData(),
        work.proto == UploadProto::ftpsExplicit ? 1 : 0, work.passive ? 1 : 0, work.verify ? 1 : 0,
        30, error, errorSize);
    if (code == 0)
        return std::nullopt;
    logFailure("prueba FTP", code, error);
    return UploadRemote::curlErrorText(code, detail(error));
}

} // namespace UploadTransfer
