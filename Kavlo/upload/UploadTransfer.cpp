/*
 * Sends one photo's bytes to a server over FTP, FTPS or SFTP, and tests a server's settings. A
 * send cleans the name, validates the work and then goes to sendSftp or sendFtp, which block until
 * the transfer ends. Both look for a name that is free or already holds the same bytes, and
 * normally upload under a temporary name that is renamed at the end. UploadLeftovers is told when
 * a temporary file starts, is settled or stays behind, so every exit after the start must report
 * to it. Failures come back as user text, which isWorthRetrying later compares word for word.
 */
#include "upload/UploadTransfer.h"

#include "platform/log/ArchivosLog.h"
#include "platform/paths/AppPaths.h"
#include "upload/UploadLeftovers.h"
#include "upload/UploadPortProbe.h"
#include "upload/UploadRemote.h"
#include "upload/curl/kavlo_upload.h"

#include <QRegularExpression>
#include <QUuid>

#include <chrono>
#include <cstring>

namespace UploadTransfer {

namespace {

constexpr size_t errorSize = 512;
// A listing larger than this is not read to its end.
constexpr qsizetype maximumListing = 16 * 1024 * 1024;

int uploadProgressCallback(void *context, int64_t sent, int64_t total)
{
    // The progress box is optional in every send; without one there is nobody to report to, and 0
    // is returned.
    if (context == nullptr)
        return 0;
    return static_cast<UploadProgressBox *>(context)->report(sent, total);
}

int collectListing(void *context, const char *data, size_t length)
{
    auto *listing = static_cast<QByteArray *>(context);
    // The size is checked before appending, so the buffer never grows past the limit, however much
    // the server sends.
    if (listing->size() + qsizetype(length) > maximumListing)
        return 1;
    listing->append(data, qsizetype(length));
    return 0;
}

// Used by the connection test, where only the result code of the listing matters.
int discardListing(void *, const char *, size_t)
{
    return 0;
}

QString detail(const char *buffer)
{
    return QString::fromUtf8(buffer);
}

// What the server's port shows, looked at when the failure may come from it.
UploadRemote::PortFacts portFacts(const UploadWork &work, int code)
{
    // The port is probed only for failures that may come from it; for others the default facts are
    // returned and no extra look at the server is made.
    if (!UploadRemote::failureConcernsThePort(code))
        return {};
    return UploadPortProbe::lookAt(work);
}

QString ftpFailureText(const UploadWork &work, int code, const char *buffer)
{
    return UploadRemote::curlErrorText(code, detail(buffer), portFacts(work, code));
}

QString sftpFailureText(const UploadWork &work, int code, const char *buffer, bool check)
{
    return UploadRemote::sftpErrorText(code, detail(buffer), check, portFacts(work, code));
}

// libcurl's own words for a failure go to the log only; the user reads the Spanish text. Names
// that libcurl quotes (a command with its paths) are withheld.
void logFailure(const char *what, int code, const char *buffer)
{
    // Zero and negative codes are not logged, so callers may pass a code that turned out to be a
    // success, as the SFTP confirmation does.
    if (code <= 0)
        return;
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    ArchivosLog::error(QString::fromUtf8(what) + QStringLiteral(": libcurl ")
        + QString::number(code) + QStringLiteral(": ")
        + detail(buffer).replace(quoted, QStringLiteral("<private>")));
}

// Beyond this many names taken ("-2" to "-999") the folder is not searched further.
constexpr int maximumNumber = 999;

// Kept in one place because isWorthRetrying recognises this failure by its exact text.
QString noFreeNameText()
{
    return QStringLiteral("no queda ningún nombre libre para el archivo en la carpeta");
}

// Compares the pieces of a file fetched from the server with the bytes sent.
struct Comparison
{
    // Filled piece by piece during one fetch: offset counts the bytes that have matched so far, so
    // it is also where the next piece starts. The bytes are borrowed and must outlive the fetch.
    const QByteArray *bytes = nullptr;
    qsizetype offset = 0;
    bool differs = false;
};

int compareWithBytes(void *context, const char *data, size_t length)
{
    auto *comparison = static_cast<Comparison *>(context);
    const qsizetype size = qsizetype(length);
    // The length test comes first so that memcmp cannot read past the end. With 10 bytes sent and
    // 8 already matched, a piece of 4 reaches 12 and counts as different without being compared.
    if (comparison->offset + size > comparison->bytes->size()
        || std::memcmp(comparison->bytes->constData() + comparison->offset, data, length) != 0) {
        comparison->differs = true;
        return 1;
    }
    comparison->offset += size;
    return 0;
}

// Whether the file `name` of the work's folder holds exactly `bytes`. A file that cannot be
// read counts as another photo: both are kept.
bool sameOnServer(const UploadWork &work, const QString &name, const QByteArray &bytes)
{
    const bool sftp = work.proto == UploadProto::sftp;
    const QByteArray url
        = (sftp ? UploadRemote::sftpURL(work, name) : UploadRemote::uploadURL(work, name)).toUtf8();
    const QByteArray user = work.user.toUtf8();
    const QByteArray password = work.password.toUtf8();
    const QByteArray knownHosts = knownHostsPath().toUtf8();
    Comparison comparison { &bytes };
    char error[errorSize] = {};
    const int code = kavlo_fetch(url.constData(), user.constData(), password.constData(),
        knownHosts.constData(), work.proto == UploadProto::ftpsExplicit ? 1 : 0,
        work.passive ? 1 : 0, work.verify ? 1 : 0, 30, &compareWithBytes, &comparison, error,
        errorSize);
    // A non-zero code after a difference comes from the comparison ending the fetch, which is an
    // answer and not a failure, so it stays out of the log.
    if (code != 0 && !comparison.differs)
        logFailure("comparación con el servidor", code, error);
    // The offset must have reached the end as well: a remote file that is only the beginning of
    // the photo matches in every piece yet is not the same file.
    return code == 0 && !comparison.differs && comparison.offset == bytes.size();
}

// The photo is on the server already: the attempt's temporary file is not needed.
void dropTemporary(const UploadWork &work, const QString &temporary)
{
    // An empty name means the attempt did not use a temporary file.
    if (temporary.isEmpty())
        return;
    // The file is settled only once its removal has succeeded; otherwise it is left on record for
    // a later send. Either way the outcome of the photo itself does not change.
    if (UploadLeftovers::removeNow(work, { temporary }))
        UploadLeftovers::settled(work, temporary);
    else
        UploadLeftovers::leaveForNextSend(work, temporary);
}

// The successful end shared by both protocols. The stored name can differ from the one asked for,
// so it travels back with the outcome.
UploadOutcome arrived(const UploadWork &work, const QString &storedName)
{
    UploadLeftovers::sweep(work, storedName);
    return UploadOutcome { std::nullopt, storedName };
}

UploadOutcome failedWith(const QString &text)
{
    return UploadOutcome { text, QString() };
}

// A file never replaces another photo on the server: the name taken by a different file gets
// the next free keep-both name ("-2", "-3"…), and one taken by the very same bytes means the
// photo is there already. With a temporary name the data goes first and the final name is
// looked at right before the rename, on the same connection; without one, before the data.
UploadOutcome sendFtp(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box)
{
    const QByteArray user = work.user.toUtf8();
    const QByteArray password = work.password.toUtf8();
    const QByteArray folder = UploadRemote::uploadURL(work).toUtf8();
    const int tls = work.proto == UploadProto::ftpsExplicit ? 1 : 0;
    transfer_cut *const cut = box ? box->cut() : nullptr;
    // Both buffers are shared by the calls below, so they describe the latest one. A failure has
    // to be turned into text before another call reuses them; sameOnServer has its own buffer and
    // does not disturb them.
    char error[errorSize] = {};
    char reply[256] = {};
    const auto failed = [&](int code, const QString &temporary) {
        // Cancelling is checked first because a transfer that was cut also ends with an error
        // code, which would otherwise be logged and shown as a server failure.
        if (box && box->isCancelled()) {
            UploadLeftovers::leaveForNextSend(work, temporary);
            return failedWith(QStringLiteral("cancelado"));
        }
        logFailure("envío FTP", code, error);
        // The server's reply goes along with the code, since it helps to tell a full disk from
        // other failures; in that case the disk text replaces the general one.
        if (UploadLeftovers::afterFailure(work, code, QString::fromUtf8(reply), temporary))
            return failedWith(UploadRemote::diskFullText());
        return failedWith(ftpFailureText(work, code, error));
    };
    // Asks for `candidate` and, when it is free and `temporary` is given, renames that to it.
    const auto claim = [&](const QString &candidate, const QString &temporary, int64_t *taken) {
        const QByteArray url = UploadRemote::uploadURL(work, candidate).toUtf8();
        const QByteArray from = temporary.toUtf8();
        const QByteArray to = candidate.toUtf8();
        // Null names ask about the candidate only, and with both names given the call also renames
        // when the candidate is free. A caller that passed a temporary file therefore has nothing
        // left to rename when taken is still -1.
        return kavlo_ftp_claim(url.constData(), folder.constData(),
            temporary.isEmpty() ? nullptr : from.constData(),
            temporary.isEmpty() ? nullptr : to.constData(), user.constData(), password.constData(),
            tls, work.passive ? 1 : 0, work.verify ? 1 : 0, 60, cut, taken, error, errorSize, reply,
            sizeof reply);
    };
    const auto isSame = [&](const QString &candidate, int64_t taken) {
        // The size is compared first because it is already known; only a file of equal length is
        // worth fetching to compare its contents.
        return taken == bytes.size() && sameOnServer(work, candidate, bytes);
    };
    const auto upload = [&](const QString &uploadName) {
        const QByteArray url = UploadRemote::uploadURL(work, uploadName).toUtf8();
        return kavlo_upload(url.constData(), user.constData(), password.constData(),
            bytes.constData(), bytes.size(), nullptr, nullptr, tls, work.passive ? 1 : 0,
            work.verify ? 1 : 0, 60, &uploadProgressCallback, box, cut, error, errorSize, reply,
            sizeof reply);
    };

    if (!work.tempRename) {
        // Each candidate is asked about before any data goes out. If the plain name and "-2" hold
        // other photos, the data goes to "-3"; if "-2" holds these same bytes, the loop ends there
        // and nothing is uploaded.
        for (int number = 1; number <= maximumNumber; ++number) {
            const QString candidate = UploadRemote::keepBothName(name, number);
            // Set anew for each candidate: -1 stands for a free name, and any other value left
            // from the previous round would make a free name look taken.
            int64_t taken = -1;
            if (const int code = claim(candidate, QString(), &taken); code != 0)
                return failed(code, QString());
            if (taken == -1) {
                if (const int code = upload(candidate); code != 0)
                    return failed(code, QString());
                return arrived(work, candidate);
            }
            if (isSame(candidate, taken))
                return arrived(work, candidate);
        }
        return failedWith(noFreeNameText());
    }

    const QString temporary = temporaryName();
    // Recorded before the first byte is sent, so that a partial file is known about even if the
    // upload breaks off midway.
    UploadLeftovers::started(work, temporary);
    if (const int code = upload(temporary); code != 0)
        return failed(code, temporary);
    for (int number = 1; number <= maximumNumber; ++number) {
        const QString candidate = UploadRemote::keepBothName(name, number);
        int64_t taken = -1;
        if (const int code = claim(candidate, temporary, &taken); code != 0)
            return failed(code, temporary);
        // The claim has already renamed the temporary file, so it only has to be struck off the
        // record, not removed.
        if (taken == -1) {
            UploadLeftovers::settled(work, temporary);
            return arrived(work, candidate);
        }
        // The photo was there before this attempt, so the fresh copy is dropped and the existing
        // name is reported as the stored one.
        if (isSame(candidate, taken)) {
            dropTemporary(work, temporary);
            return arrived(work, candidate);
        }
    }
    dropTemporary(work, temporary);
    return failedWith(noFreeNameText());
}

UploadOutcome sendSftp(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box)
{
    const QByteArray user = work.user.toUtf8();
    const QByteArray password = work.password.toUtf8();
    const QByteArray knownHosts = knownHostsPath().toUtf8();
    const QByteArray folder = UploadRemote::sftpURL(work).toUtf8();
    char error[errorSize] = {};
    // Holds the code of the latest listing, because list itself returns only text or nothing. Read
    // it before list is called again.
    int listCode = 0;
    const auto failed = [&](int code, const QString &temporary) {
        if (box && box->isCancelled()) {
            UploadLeftovers::leaveForNextSend(work, temporary);
            return failedWith(QStringLiteral("cancelado"));
        }
        logFailure("envío SFTP", code, error);
        if (UploadLeftovers::afterFailure(work, code, QString(), temporary))
            return failedWith(UploadRemote::diskFullText());
        return failedWith(sftpFailureText(work, code, error, false));
    };
    // The folder's long listing; none when it could not be read (a folder not made yet, too).
    const auto list = [&]() -> std::optional<QString> {
        QByteArray listing;
        listCode = kavlo_sftp_list(folder.constData(), user.constData(), password.constData(),
            knownHosts.constData(), 30, &collectListing, &listing, error, errorSize);
        if (listCode != 0)
            return std::nullopt;
        return QString::fromUtf8(listing);
    };
    const auto isSame = [&](const QString &candidate, qint64 size) {
        return size == bytes.size() && sameOnServer(work, candidate, bytes);
    };
    const auto confirmed = [&](const QString &stored) {
        // The file counts as arrived when the folder's long listing shows it with its size.
        const std::optional<QString> listing = list();
        if (listing && UploadRemote::listingShows(*listing, stored, bytes.size()))
            return arrived(work, stored);
        logFailure("lista SFTP", listCode, error);
        // Code 0 here means the listing was read but does not show the file at its full size, so
        // libcurl has no failure to explain and a general text is used.
        const QString why = listCode == 0 ? QStringLiteral("error de SFTP")
                                          : sftpFailureText(work, listCode, error, false);
        return failedWith(
            QStringLiteral("el servidor no confirma el archivo (") + why + QLatin1Char(')'));
    };

    QString temporary;
    QString uploadName;
    if (work.tempRename) {
        temporary = temporaryName();
        uploadName = temporary;
        UploadLeftovers::started(work, temporary);
    } else {
        // Without a temporary name the data goes under its final name: the name is chosen first.
        const std::optional<QString> listing = list();
        // The loop stops once uploadName is set. A candidate that already holds the same bytes
        // returns at once without uploading; one holding a different file moves on to the next
        // number.
        for (int number = 1; number <= maximumNumber && uploadName.isEmpty(); ++number) {
            const QString candidate = UploadRemote::keepBothName(name, number);
            const std::optional<qint64> size
                = listing ? UploadRemote::listedSize(*listing, candidate) : std::nullopt;
            if (!size || *size < 0)
                uploadName = candidate;
            else if (isSame(candidate, *size))
                return confirmed(candidate);
        }
        if (uploadName.isEmpty())
            return failedWith(noFreeNameText());
    }
    const QByteArray url = UploadRemote::sftpURL(work, uploadName).toUtf8();
    const int code = kavlo_sftp_upload(url.constData(), user.constData(), password.constData(),
        knownHosts.constData(), bytes.constData(), bytes.size(), nullptr, 60,
        &uploadProgressCallback, box, box ? box->cut() : nullptr, error, errorSize);
    if (code != 0)
        return failed(code, temporary);
    // The data is already under its final name, so only the confirmation remains.
    if (!work.tempRename)
        return confirmed(uploadName);

    // Listed after the upload, which may take long, so that the names are as recent as possible
    // when the final one is chosen. Without a listing no name can be judged, and the attempt
    // fails.
    std::optional<QString> listing = list();
    if (!listing)
        return failed(listCode, temporary);
    // The source of the rename is the same for every candidate, so it is quoted and encoded once;
    // the target is built anew in each round.
    const QString from = UploadRemote::sftpQuote(UploadRemote::sftpRemotePath(work, temporary));
    const QByteArray fromText = from.toUtf8();
    for (int number = 1; number <= maximumNumber; ++number) {
        const QString candidate = UploadRemote::keepBothName(name, number);
        const std::optional<qint64> size = UploadRemote::listedSize(*listing, candidate);
        if (size && *size >= 0) {
            if (!isSame(candidate, *size))
                continue;
            dropTemporary(work, temporary);
            return confirmed(candidate);
        }
        // Free, or held by something that is not a file: the rename says. It never replaces a
        // file that took the name since the listing.
        const QByteArray to
            = UploadRemote::sftpQuote(UploadRemote::sftpRemotePath(work, candidate)).toUtf8();
        const int renamed
            = kavlo_sftp_rename(folder.constData(), user.constData(), password.constData(),
                knownHosts.constData(), 60, fromText.constData(), to.constData(), error, errorSize);
        if (renamed == 0) {
            UploadLeftovers::settled(work, temporary);
            return confirmed(candidate);
        }
        // Listing the folder again reuses the error buffer, so the reason for the failed rename is
        // copied first and put back below, before it is turned into text.
        const QByteArray renameError(error);
        // A file that took the name meanwhile is looked at like the others.
        listing = list();
        if (listing) {
            const std::optional<qint64> now = UploadRemote::listedSize(*listing, candidate);
            if (now && *now >= 0) {
                // Cancels the loop's increment so the same candidate is examined again: 2 becomes
                // 1 and then 2. This cannot repeat for ever on one name, since the new listing
                // shows a file there and the next round takes the comparison branch, which either
                // returns or moves on.
                --number;
                continue;
            }
        }
        qstrncpy(error, renameError.constData(), errorSize);
        // Reached when the new listing failed or still shows no file under the name, so the rename
        // itself was refused and another number would not help.
        return failed(renamed, temporary);
    }
    dropTemporary(work, temporary);
    return failedWith(noFreeNameText());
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
        noFreeNameText(),
    };
    // Failures are compared as whole texts, so rewording one of them where it is produced without
    // changing it here would make it be retried. Certificate failures vary in their ending and are
    // matched by their beginning. A text not known here counts as worth another attempt.
    return !final.contains(failure) && !failure.startsWith(QStringLiteral("el certificado "));
}

QString temporaryName()
{
    // Eight hexadecimal digits of a random UUID set attempts apart, as in ".kavlo-3F2A9C01.part".
    // The leading dot hides the file in usual Unix listings while it is incomplete.
    return QStringLiteral(".kavlo-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper()
        + QStringLiteral(".part");
}

QString knownHostsPath()
{
    // When the folder cannot be made ready the plain path is still returned, so callers get a full
    // path in either case.
    const QString folder = AppPaths::ensureDir(AppPaths::appSupportDir());
    return (folder.isEmpty() ? AppPaths::appSupportDir() : folder)
        + QStringLiteral("/sftp_known_hosts");
}

UploadOutcome sendUploadAs(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box)
{
    const QString cleaned = UploadRemote::uploadFileName(name);
    // Invalid settings end here, before anything is sent or a temporary file is recorded.
    if (const std::optional<QString> invalid = UploadRemote::validateUploadWork(work))
        return failedWith(*invalid);
    if (work.proto == UploadProto::sftp)
        return sendSftp(bytes, cleaned, work, box);
    return sendFtp(bytes, cleaned, work, box);
}

std::optional<QString> sendUpload(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box)
{
    // For callers that need only success or failure; nullopt means the photo arrived, possibly
    // under another name, which is not reported here.
    return sendUploadAs(bytes, name, work, box).failure;
}

std::optional<QString> testUploadServer(const UploadWork &work)
{
    if (const std::optional<QString> invalid = UploadRemote::validateUploadWork(work))
        return invalid;
    const QByteArray user = work.user.toUtf8();
    const QByteArray password = work.password.toUtf8();
    char error[errorSize] = {};
    // SFTP is tested by listing the target folder, which needs the connection, the login and the
    // folder to work, and stores no file on the server.
    if (work.proto == UploadProto::sftp) {
        const QByteArray url = UploadRemote::sftpURL(work).toUtf8();
        const QByteArray knownHosts = knownHostsPath().toUtf8();
        const int code = kavlo_sftp_list(url.constData(), user.constData(), password.constData(),
            knownHosts.constData(), 30, &discardListing, nullptr, error, errorSize);
        if (code == 0)
            return std::nullopt;
        logFailure("prueba SFTP", code, error);
        // The last argument marks the failure as coming from a check and not from a send, which
        // the error text takes into account.
        return sftpFailureText(work, code, error, true);
    }
    const QByteArray url = UploadRemote::uploadURL(work).toUtf8();
    const int code = kavlo_check(url.constData(), user.constData(), password.constData(),
        work.proto == UploadProto::ftpsExplicit ? 1 : 0, work.passive ? 1 : 0, work.verify ? 1 : 0,
        30, error, errorSize);
    if (code == 0)
        return std::nullopt;
    logFailure("prueba FTP", code, error);
    return ftpFailureText(work, code, error);
}

} // namespace UploadTransfer
