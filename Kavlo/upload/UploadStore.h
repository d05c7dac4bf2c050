#pragma once

#include "upload/UploadServer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <optional>

class Photo;
struct ExportPreset;

// The user's upload servers, the ledger of photos sent to each and the server photos were last
// queued for, kept whole in "envios.json" in the application's data folder and written again
// after every change. Lives on the main thread.
//
// A file that exists but cannot be read or decoded leaves the store empty; before the first save
// would replace it, it is moved aside as "envios-ilegible-<yyyyMMdd-HHmmss>.json" (never over
// another file), and nothing is saved while that move fails.
class UploadStore final : public QObject
{
    Q_OBJECT

public:
    // Keys kept per server when the ledger is written: the newest ones.
    static constexpr qsizetype ledgerCap = 20000;

    static UploadStore &shared();
    // A store over the file at `path`, loaded at once. The shared store uses the data folder's.
    explicit UploadStore(const QString &path, QObject *parent = nullptr);

    static QString defaultPath();
    const QString &path() const { return m_path; }

    const QList<UploadServer> &servers() const { return m_servers; }
    // Stores the list and saves, also when it is unchanged.
    void setServers(const QList<UploadServer> &servers);
    const std::optional<QUuid> &lastServer() const { return m_lastServer; }
    void setLastServer(const std::optional<QUuid> &id);
    // Server id text → the keys of the photos sent to it.
    const QHash<QString, QSet<QString>> &sent() const { return m_sent; }

    std::optional<UploadServer> server(const std::optional<QUuid> &id) const;
    bool isSent(const Photo &photo, const QUuid &serverID) const;
    // Whether the photo was sent to any server.
    bool sentServers(const Photo &photo) const;
    void markSent(const Photo &photo, const QUuid &serverID);
    void forgetSent(const QUuid &serverID);
    // Deletes the server's password (from the keychain in the background), the server and its
    // ledger.
    void removeServer(const QUuid &serverID);
    void save();

    // The built-in presets, then the user's, searched for the id.
    static std::optional<ExportPreset> preset(const std::optional<QUuid> &id);
    // "<standardized path>|<file size>".
    static QString sentKey(const Photo &photo);
    static QString sentKey(const QString &path, qint64 fileSize);

    // The file's bytes for the current state: compact, servers in the record's key order.
    QByteArray encoded() const;

Q_SIGNALS:
    void serversChanged();
    void lastServerChanged();
    void sentChanged();

private:
    void load();
    void addSent(const QString &server, const QString &key);
    bool moveDamagedAside();

    QString m_path;
    QList<UploadServer> m_servers;
    std::optional<QUuid> m_lastServer;
    QHash<QString, QSet<QString>> m_sent;
    // The same keys, oldest first: the order the cap follows.
    QHash<QString, QStringList> m_sentOrder;
    bool m_loading = false;
    // The file could not be read; it is moved aside before the first save.
    bool m_damaged = false;
};
