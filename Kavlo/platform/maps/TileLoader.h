#pragma once

#include "platform/maps/MapProjection.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches the raster tiles of a URL template ("https://tile.example/{z}/{x}/{y}.png") for the
// map: only the tiles asked for are requested, the requests of tiles no longer wanted are
// aborted, and each tile is kept on disk (TileDiskCache) and in a bounded memory cache. With no
// network a tile comes from the disk cache even when stale; a tile that cannot be had is simply
// missing, never an error. Main thread.
class TileLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMemoryTiles = 512;
    static constexpr int kRetrySeconds = 30;

    // Keeps its disk cache in `cacheDirectory` ($XDG_CACHE_HOME/kavlo/tiles when empty).
    explicit TileLoader(const QString &cacheDirectory = {}, QObject *parent = nullptr);
    ~TileLoader() override;

    static QString userAgent();
    static QUrl tileUrl(const QString &urlTemplate, const TileKey &key);

    QString urlTemplate() const { return m_template; }
    // A new template forgets the tiles in memory and the requests of the old one.
    void setUrlTemplate(const QString &urlTemplate);

    // The tiles the view needs now: asks for those not in hand, aborts the others' requests.
    void setWanted(const QList<TileKey> &keys);
    // The tile when it is in memory.
    const QImage *tile(const TileKey &key) const;
    int pendingCount() const { return int(m_pending.size()); }
    // Whether the last request that went to the server could not reach it (no connection, no
    // such host, no answer in time), until a later one does.
    bool unreachable() const { return m_unreachable; }

Q_SIGNALS:
    void tileArrived(const TileKey &key);
    void reachabilityChanged();

private:
    void request(const TileKey &key, bool cacheOnly);
    void onFinished(QNetworkReply *reply, const TileKey &key, bool cacheOnly);
    void setUnreachable(bool unreachable);

    QNetworkAccessManager *m_network = nullptr;
    QString m_template;
    QCache<TileKey, QImage> m_memory { kMemoryTiles };
    QHash<TileKey, QPointer<QNetworkReply>> m_pending;
    QHash<TileKey, QDateTime> m_failedAt;
    bool m_unreachable = false;
};
