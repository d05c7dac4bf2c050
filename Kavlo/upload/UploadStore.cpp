/*
 * Keeps the upload servers, the sent ledgers and the last server in memory and mirrors them to one
 * JSON file. Loading decodes the whole file first and then feeds it through the same setters and
 * addSent that later changes use, with saving held back meanwhile. Each later change updates
 * memory, emits its signal where one applies, and ends in save, which rewrites the file from
 * encoded. A file that could not be decoded sets a flag, and save must get that file out of the
 * way before it writes.
 */
#include "upload/UploadStore.h"

#include "export/ExportPreset.h"
#include "marks/JsonText.h"
#include "marks/XMPStore.h"
#include "model/Photo.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"
#include "upload/UploadPasswords.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

namespace {

// Larger files are not read: they count as damaged.
constexpr qint64 maximumFileSize = 256LL * 1024 * 1024;

// The decoded file before any of it reaches the store. Decoding into this first means a fault near
// the end of the file cannot leave the store half filled.
struct UploadFile
{
    QList<UploadServer> servers;
    QList<std::pair<QString, QStringList>> sent;
    std::optional<QUuid> lastServer;
};

// Accepts the file whole or not at all: one server that does not parse, or one ledger key that is
// not a string, yields nullopt, and load then treats the file as damaged. Empty content fails too,
// as it is not valid JSON. Skipping bad entries instead would lose them for good at the next save.
std::optional<UploadFile> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue servers = root.value(QLatin1String("servers"));
    const QJsonValue sent = root.value(QLatin1String("sent"));
    const QJsonValue lastServer = root.value(QLatin1String("lastServer"));
    if (!servers.isArray() || !sent.isObject())
        return std::nullopt;
    UploadFile file;
    for (const QJsonValue &element : servers.toArray()) {
        const std::optional<UploadServer> server
            = element.isObject() ? UploadServer::fromJson(element.toObject()) : std::nullopt;
        if (!server)
            return std::nullopt;
        file.servers.append(*server);
    }
    const QJsonObject ledgers = sent.toObject();
    for (auto it = ledgers.constBegin(); it != ledgers.constEnd(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        QStringList keys;
        for (const QJsonValue &key : it.value().toArray()) {
            if (!key.isString())
                return std::nullopt;
            keys.append(key.toString());
        }
        file.sent.append({ it.key(), keys });
    }
    // An absent or null id is valid and means no last server; an id that is present but does not
    // parse fails the whole file.
    if (!lastServer.isUndefined() && !lastServer.isNull()) {
        file.lastServer
            = lastServer.isString() ? UploadIds::fromText(lastServer.toString()) : std::nullopt;
        if (!file.lastServer)
            return std::nullopt;
    }
    return file;
}

} // namespace

UploadStore &UploadStore::shared()
{
    // Created on first use and not deleted here, so it stays usable while other static objects are
    // torn down at exit.
    static UploadStore *store = new UploadStore(defaultPath());
    return *store;
}

UploadStore::UploadStore(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    load();
}

QString UploadStore::defaultPath()
{
    return AppPaths::appSupportDir() + QStringLiteral("/envios.json");
}

void UploadStore::load()
{
    // The setters called below end in save. Without this flag the first of them would overwrite
    // the file before the ledgers had been taken over from it.
    m_loading = true;
    const QFileInfo info(m_path);
    // A missing file is a normal first start and leaves the store empty. A dangling symbolic link
    // does not exist for QFileInfo, so it is tested separately; it then fails to open and counts
    // as damaged.
    if (info.exists() || info.isSymLink()) {
        QFile file(m_path);
        std::optional<UploadFile> stored;
        if (info.size() <= maximumFileSize && file.open(QIODevice::ReadOnly))
            stored = decode(file.readAll());
        if (stored) {
            setServers(stored->servers);
            for (const auto &[server, keys] : std::as_const(stored->sent)) {
                m_sent.insert(server, {});
                m_sentOrder.insert(server, {});
                for (const QString &key : keys)
                    addSent(server, key);
            }
            setLastServer(stored->lastServer);
        } else {
            m_damaged = true;
        }
    }
    m_loading = false;
}

void UploadStore::addSent(const QString &server, const QString &key)
{
    QSet<QString> &keys = m_sent[server];
    QStringList &order = m_sentOrder[server];
    // Sending a photo again moves its key to the newest end, so the cap drops it later. With A, B,
    // C in order, adding A gives B, C, A. The set and the list must hold the same keys, so change
    // them together.
    if (keys.contains(key))
        order.removeOne(key);
    else
        keys.insert(key);
    order.append(key);
}

void UploadStore::setServers(const QList<UploadServer> &servers)
{
    const bool changed = servers != m_servers;
    m_servers = servers;
    if (changed)
        Q_EMIT serversChanged();
    save();
}

void UploadStore::setLastServer(const std::optional<QUuid> &id)
{
    const bool changed = id != m_lastServer;
    m_lastServer = id;
    if (changed)
        Q_EMIT lastServerChanged();
    save();
}

std::optional<UploadServer> UploadStore::server(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    for (const UploadServer &server : m_servers) {
        if (server.id == *id)
            return server;
    }
    return std::nullopt;
}

QString UploadStore::sentKey(const QString &path, qint64 fileSize)
{
    // The path is made absolute and cleaned without resolving symbolic links: "/a/../b/x.jpg" with
    // 10 bytes gives "/b/x.jpg|10". The size is part of the key, so a photo whose file changes
    // size no longer counts as sent. Changing this format would orphan the keys already stored.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()) + QLatin1Char('|')
        + QString::number(fileSize);
}

QString UploadStore::sentKey(const Photo &photo)
{
    return sentKey(photo.url(), photo.fileSize());
}

bool UploadStore::isSent(const Photo &photo, const QUuid &serverID) const
{
    const auto found = m_sent.constFind(UploadIds::text(serverID));
    return found != m_sent.cend() && found->contains(sentKey(photo));
}

bool UploadStore::sentServers(const Photo &photo) const
{
    // Asked for every thumbnail drawn: nothing is worked out while nothing was ever sent.
    if (m_sent.isEmpty())
        return false;
    const QString key = sentKey(photo);
    for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it) {
        if (it->contains(key))
            return true;
    }
    return false;
}

void UploadStore::markSent(const Photo &photo, const QUuid &serverID)
{
    addSent(UploadIds::text(serverID), sentKey(photo));
    Q_EMIT sentChanged();
    save();
}

void UploadStore::forgetSent(const QUuid &serverID)
{
    const QString server = UploadIds::text(serverID);
    m_sent.remove(server);
    m_sentOrder.remove(server);
    Q_EMIT sentChanged();
    save();
}

void UploadStore::removeServer(const QUuid &serverID)
{
    // The list and the ledger are saved one after the other, so the file is written twice. The
    // last server is left as it is; if it was this one, server() simply finds nothing for its id.
    UploadPasswords::shared().store(QString(), serverID);
    QList<UploadServer> kept = m_servers;
    kept.removeIf([&serverID](const UploadServer &server) { return server.id == serverID; });
    setServers(kept);
    forgetSent(serverID);
}

QByteArray UploadStore::encoded() const
{
    QByteArray out;
    bool first = true;
    out += '{';
    JsonText::appendKey(out, "servers", first);
    out += '[';
    for (qsizetype i = 0; i < m_servers.size(); ++i) {
        if (i > 0)
            out += ',';
        m_servers.at(i).appendJson(out);
    }
    out += ']';
    JsonText::appendKey(out, "sent", first);
    out += '{';
    bool firstLedger = true;
    for (auto it = m_sentOrder.cbegin(); it != m_sentOrder.cend(); ++it) {
        if (!firstLedger)
            out += ',';
        firstLedger = false;
        JsonText::appendString(out, it.key());
        out += ":[";
        // Only the written copy is capped, not the one in memory. With 20003 keys and a cap of
        // 20000 the loop starts at index 3, so the three oldest are gone after the next load.
        const QStringList &keys = it.value();
        // The newest keys, oldest of them first.
        for (qsizetype i = std::max<qsizetype>(0, keys.size() - ledgerCap); i < keys.size(); ++i) {
            JsonText::appendString(out, keys.at(i));
            if (i + 1 < keys.size())
                out += ',';
        }
        out += ']';
    }
    out += '}';
    if (m_lastServer) {
        JsonText::appendKey(out, "lastServer", first);
        JsonText::appendString(out, UploadIds::text(*m_lastServer));
    }
    out += '}';
    return out;
}

bool UploadStore::moveDamagedAside()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = QFileInfo(m_path).fileName();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString aside = DamagedFile::asideName(m_path, now, attempt);
        const AtomicFile::Result moved = AtomicFile::renameNoReplace(m_path, aside);
        // ENOENT means the damaged file has vanished by itself, so nothing is left to protect and
        // saving may go on.
        if (moved || moved.error == ENOENT) {
            if (moved)
                logFileError(name + QStringLiteral(" no se puede leer: apartado como ")
                    + QFileInfo(aside).fileName());
            return true;
        }
        // Only a name already in use is worth another attempt; any other error would come back for
        // the next name as well.
        if (moved.error != EEXIST)
            break;
    }
    logFileError(name + QStringLiteral(" no se puede leer ni apartar: no se guardan los envíos"));
    return false;
}

void UploadStore::save()
{
    if (m_loading)
        return;
    if (AppPaths::ensureDir(QFileInfo(m_path).absolutePath()).isEmpty())
        return;
    // The flag is cleared only once the file is out of the way. After a failed move it stays set,
    // so the next save tries the move again instead of overwriting the file.
    if (m_damaged) {
        if (!moveDamagedAside())
            return;
        m_damaged = false;
    }
    AtomicFile::write(m_path, encoded());
}

std::optional<ExportPreset> UploadStore::preset(const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    // Built-in presets come first, so they win over a stored one with the same id, and the
    // preferences are read only when none of them matches.
    for (const ExportPreset &preset : ExportPreset::builtIns()) {
        if (preset.id == *id)
            return preset;
    }
    const QList<ExportPreset> stored = ExportPreset::loadAll(Preferences::shared());
    for (const ExportPreset &preset : stored) {
        if (preset.id == *id)
            return preset;
    }
    return std::nullopt;
}
