#include "upload/UploadLeftovers.h"

#include "platform/files/AtomicFile.h"
#include "platform/log/ArchivosLog.h"
#include "platform/paths/AppPaths.h"
#include "upload/UploadRemote.h"
#include "upload/UploadTransfer.h"
#include "upload/curl/kavlo_upload.h"

#include <QByteArrayList>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace UploadLeftovers {

namespace {

constexpr size_t errorSize = 512;
constexpr long stallSeconds = 30;
// Small enough to reach the server whole before it answers, so that its answer is read.
constexpr qsizetype probeSize = 16 * 1024;
// A temporary file unchanged for longer than this belongs to no send in progress: a send gives
// up after a minute without progress.
constexpr qint64 staleSeconds = 10 * 60;
// A listing larger than this is not read to its end.
constexpr qsizetype maximumListing = 16 * 1024 * 1024;

// What this run knows of one folder on one server.
struct FolderState
{
    // Its stale temporary files were looked for since the run began.
    bool swept = false;
    // Temporary files this run left there.
    QSet<QString> left;
};

std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The journal's file is read at most this large.
constexpr qint64 maximumJournal = 4 * 1024 * 1024;

// Folder key → the temporary names this computer's sends started there and did not settle,
// as kept on disk. Read once per run; the registry mutex guards it.
QHash<QString, QSet<QString>> readJournal()
{
    QHash<QString, QSet<QString>> journal;
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumJournal)
        return journal;
    const QJsonObject folders = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
        const QJsonArray names = it.value().toArray();
        for (const QJsonValue &name : names) {
            if (isTemporaryName(name.toString()))
                journal[it.key()].insert(name.toString());
        }
    }
    return journal;
}

QHash<QString, QSet<QString>> &journal()
{
    static QHash<QString, QSet<QString>> names = readJournal();
    return names;
}

void writeJournal()
{
    QJsonObject folders;
    for (auto it = journal().constBegin(); it != journal().constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        QStringList names(it.value().cbegin(), it.value().cend());
        names.sort();
        folders.insert(it.key(), QJsonArray::fromStringList(names));
    }
    const QString path = journalPath();
    if (folders.isEmpty() && !QFile::exists(path))
        return;
    AppPaths::ensureDir(AppPaths::appSupportDir());
    if (!AtomicFile::write(path, QJsonDocument(folders).toJson(QJsonDocument::Compact)))
        ArchivosLog::error(QStringLiteral("no se pudo guardar la lista de temporales"));
}

QHash<QString, FolderState> &registry()
{
    static QHash<QString, FolderState> folders;
    return folders;
}

// How the layer reaches the work's folder again.
struct Session
{
    bool sftp = false;
    QByteArray folder;
    QByteArray user;
    QByteArray password;
    QByteArray knownHosts;
    int requireTls = 0;
    int passive = 1;
    int verify = 1;
};

Session sessionFor(const UploadWork &work)
{
    Session session;
    session.sftp = work.proto == UploadProto::sftp;
    session.folder
        = (session.sftp ? UploadRemote::sftpURL(work) : UploadRemote::uploadURL(work)).toUtf8();
    session.user = work.user.toUtf8();
    session.password = work.password.toUtf8();
    session.knownHosts = UploadTransfer::knownHostsPath().toUtf8();
    session.requireTls = work.proto == UploadProto::ftpsExplicit ? 1 : 0;
    session.passive = work.passive ? 1 : 0;
    session.verify = work.verify ? 1 : 0;
    return session;
}

QByteArray fileURL(const UploadWork &work, const QString &name)
{
    return (work.proto == UploadProto::sftp ? UploadRemote::sftpURL(work, name)
                                            : UploadRemote::uploadURL(work, name))
        .toUtf8();
}

QString folderKey(const UploadWork &work)
{
    return UploadProtos::rawValue(work.proto) + QLatin1Char('|') + work.user + QLatin1Char('|')
        + QString::fromUtf8(sessionFor(work).folder);
}

void logFailure(const char *what, int code, const char *error)
{
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    ArchivosLog::error(QString::fromUtf8(what) + QStringLiteral(": libcurl ")
        + QString::number(code) + QStringLiteral(": ")
        + QString::fromUtf8(error).replace(quoted, QStringLiteral("<private>")));
}

// Whether an attempt that failed with this code may have written into the folder: it got past
// the connection, the login and the folder.
bool reachedTheFolder(int code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return false;
    default:
        return code > 0;
    }
}

// Whether the data was on its way when the attempt failed, without the server saying why.
bool failedWhileSending(int code)
{
    switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_UPLOAD_FAILED:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSH:
        return true;
    default:
        return false;
    }
}

int collectListing(void *context, const char *data, size_t length)
{
    auto *listing = static_cast<QByteArray *>(context);
    if (listing->size() + qsizetype(length) > maximumListing)
        return 1;
    listing->append(data, qsizetype(length));
    return 0;
}

// The temporary names in a folder listing: names alone (FTP) or long lines (SFTP).
QStringList temporaryNamesIn(const QByteArray &listing)
{
    static const QRegularExpression name(
        QStringLiteral("(?:^|[ /])(\\.kavlo-[0-9A-F]{8}\\.part)$"));
    QStringList names;
    const QList<QByteArray> lines = listing.split('\n');
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = name.match(QString::fromUtf8(line).trimmed());
        if (match.hasMatch() && !names.contains(match.captured(1)))
            names << match.captured(1);
    }
    return names;
}

std::optional<QByteArray> listFolder(const Session &session)
{
    QByteArray listing;
    char error[errorSize] = {};
    const int code = session.sftp
        ? kavlo_sftp_list(session.folder.constData(), session.user.constData(),
            session.password.constData(), session.knownHosts.constData(), stallSeconds,
            &collectListing, &listing, error, errorSize)
        : kavlo_ftp_list(session.folder.constData(), session.user.constData(),
            session.password.constData(), session.requireTls, session.passive, session.verify,
            stallSeconds, &collectListing, &listing, error, errorSize);
    if (code != 0) {
        logFailure("lista de temporales", code, error);
        return std::nullopt;
    }
    return listing;
}

// Removes the named files from the folder; false when the server could not be asked.
bool removeFiles(const UploadWork &work, const Session &session, const QStringList &names)
{
    if (names.isEmpty())
        return true;
    QByteArrayList commands;
    for (const QString &name : names) {
        commands << (session.sftp ? QStringLiteral("rm ")
                    + UploadRemote::sftpQuote(UploadRemote::sftpRemotePath(work, name))
                                  : QStringLiteral("DELE ") + name)
                        .toUtf8();
    }
    std::vector<const char *> list;
    for (const QByteArray &command : std::as_const(commands))
        list.push_back(command.constData());
    list.push_back(nullptr);
    char error[errorSize] = {};
    const int code = kavlo_commands(session.folder.constData(), session.user.constData(),
        session.password.constData(), session.knownHosts.constData(), session.requireTls,
        session.passive, session.verify, stallSeconds, list.data(), error, errorSize);
    if (code != 0)
        logFailure("borrado de temporales", code, error);
    return code == 0;
}

enum class Room { full, some, unknown };

bool cannotConnect(int code)
{
    return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT
        || code == CURLE_OPERATION_TIMEDOUT;
}

// Stores a small file under `name` to learn whether the server has room for it; `unknown` when
// the server cannot be reached.
Room probeRoom(const UploadWork &work, const Session &session, const QString &name)
{
    const QByteArray bytes(probeSize, '\0');
    const QByteArray url = fileURL(work, name);
    char error[errorSize] = {};
    if (!session.sftp) {
        char reply[256] = {};
        const int code = kavlo_upload(url.constData(), session.user.constData(),
            session.password.constData(), bytes.constData(), bytes.size(), nullptr, nullptr,
            session.requireTls, session.passive, session.verify, stallSeconds, nullptr, nullptr,
            nullptr, error, errorSize, reply, sizeof reply);
        if (code == CURLE_REMOTE_DISK_FULL
            || (code != 0 && replySaysFull(QString::fromUtf8(reply))))
            return Room::full;
        return cannotConnect(code) ? Room::unknown : Room::some;
    }
    const int code = kavlo_sftp_upload(url.constData(), session.user.constData(),
        session.password.constData(), session.knownHosts.constData(), bytes.constData(),
        bytes.size(), nullptr, stallSeconds, nullptr, nullptr, nullptr, error, errorSize);
    if (code == CURLE_REMOTE_DISK_FULL)
        return Room::full;
    if (code != CURLE_SSH)
        return cannotConnect(code) ? Room::unknown : Room::some;
    // SFTP servers such as OpenSSH's say only "failure" when a write finds the disk full. A
    // file that could be made but not written means the same.
    const std::optional<QByteArray> listing = listFolder(session);
    return listing && temporaryNamesIn(*listing).contains(name) ? Room::full : Room::some;
}

} // namespace

bool replySaysFull(const QString &reply)
{
    static const QRegularExpression noRoom(
        QStringLiteral("no space|space left|disk full|quota|insufficient storage|"
                       "writing to local file"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringView code = QStringView(reply).left(3);
    if (code == u"452" || code == u"552")
        return true;
    return (reply.startsWith(QLatin1Char('4')) || reply.startsWith(QLatin1Char('5')))
        && noRoom.match(reply).hasMatch();
}

bool isTemporaryName(const QString &name)
{
    static const QRegularExpression temporary(QStringLiteral("^\\.kavlo-[0-9A-F]{8}\\.part$"));
    return temporary.match(name).hasMatch();
}

bool afterFailure(const UploadWork &work, int code, const QString &reply, const QString &temporary)
{
    if (code == CURLE_REMOTE_DISK_FULL || replySaysFull(reply)) {
        if (!temporary.isEmpty() && !removeFiles(work, sessionFor(work), { temporary }))
            leaveForNextSend(work, temporary);
        else
            settled(work, temporary);
        return true;
    }
    if (!reachedTheFolder(code)) {
        // Nothing was written: the name was never used.
        settled(work, temporary);
        return false;
    }
    const Session session = sessionFor(work);
    QStringList names;
    if (!temporary.isEmpty())
        names << temporary;
    Room room = Room::some;
    if (failedWhileSending(code)) {
        const QString probe = UploadTransfer::temporaryName();
        room = probeRoom(work, session, probe);
        names << probe;
    }
    // A server that cannot be reached now is asked at the next send.
    if (room == Room::unknown || !removeFiles(work, session, names)) {
        for (const QString &name : std::as_const(names))
            leaveForNextSend(work, name);
    } else {
        settled(work, temporary);
    }
    return room == Room::full;
}

QString journalPath()
{
    return AppPaths::appSupportDir() + QStringLiteral("/envios-temporales.json");
}

void started(const UploadWork &work, const QString &temporary)
{
    if (temporary.isEmpty())
        return;
    const std::lock_guard lock(registryMutex());
    journal()[folderKey(work)].insert(temporary);
    writeJournal();
}

void settled(const UploadWork &work, const QString &temporary)
{
    if (temporary.isEmpty())
        return;
    const QString key = folderKey(work);
    const std::lock_guard lock(registryMutex());
    registry()[key].left.remove(temporary);
    const auto found = journal().find(key);
    if (found == journal().end() || !found->remove(temporary))
        return;
    if (found->isEmpty())
        journal().erase(found);
    writeJournal();
}

void leaveForNextSend(const UploadWork &work, const QString &temporary)
{
    if (temporary.isEmpty())
        return;
    const std::lock_guard lock(registryMutex());
    registry()[folderKey(work)].left.insert(temporary);
}

bool removeNow(const UploadWork &work, const QStringList &names)
{
    return removeFiles(work, sessionFor(work), names);
}

void sweep(const UploadWork &work, const QString &sent)
{
    const QString key = folderKey(work);
    QSet<QString> left;
    {
        const std::lock_guard lock(registryMutex());
        const FolderState state = registry().value(key);
        // The files of sends that a quit or a crash cut short, in this run or an earlier one.
        left = state.left + journal().value(key);
        if (state.swept && left.isEmpty())
            return;
    }
    const Session session = sessionFor(work);
    const std::optional<QByteArray> listing = listFolder(session);
    if (!listing)
        return;
    const QStringList found = temporaryNamesIn(*listing);
    QStringList remove;
    QStringList others;
    for (const QString &name : found)
        (left.contains(name) ? remove : others) << name;
    if (!others.isEmpty()) {
        // Their times, and the time of the file just sent as the server's own "now".
        QByteArrayList urls;
        for (const QString &name : std::as_const(others))
            urls << fileURL(work, name);
        urls << fileURL(work, UploadRemote::uploadFileName(sent));
        std::vector<const char *> list;
        for (const QByteArray &url : std::as_const(urls))
            list.push_back(url.constData());
        list.push_back(nullptr);
        std::vector<int64_t> times(size_t(urls.size()), -1);
        char error[errorSize] = {};
        const int code = kavlo_file_times(list.data(), session.user.constData(),
            session.password.constData(), session.knownHosts.constData(), session.requireTls,
            session.passive, session.verify, stallSeconds, times.data(), error, errorSize);
        if (code != 0)
            logFailure("fechas de temporales", code, error);
        const int64_t now = times.back();
        for (qsizetype i = 0; i < others.size(); ++i) {
            const int64_t changed = times.at(size_t(i));
            if (now >= 0 && changed >= 0 && now - changed > staleSeconds)
                remove << others.at(i);
        }
    }
    if (!removeFiles(work, session, remove))
        return;
    const std::lock_guard lock(registryMutex());
    FolderState &state = registry()[key];
    state.swept = true;
    bool journalChanged = false;
    const auto kept = journal().find(key);
    for (const QString &name : std::as_const(left)) {
        state.left.remove(name);
        // Gone from the folder, by this sweep or otherwise.
        if (kept != journal().end())
            journalChanged = kept->remove(name) || journalChanged;
    }
    if (kept != journal().end() && kept->isEmpty())
        journal().erase(kept);
    if (journalChanged)
        writeJournal();
}

} // namespace UploadLeftovers
