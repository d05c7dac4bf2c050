/*
 * A disk cache for network replies that rewrites the expiry and headers of each reply's metadata
 * before the base class stores it.
 */
#include "platform/maps/TileDiskCache.h"

#include <QDateTime>

TileDiskCache::TileDiskCache(const QString &directory, qint64 maximumBytes, QObject *parent)
    : QNetworkDiskCache(parent)
{
    setCacheDirectory(directory);
    setMaximumCacheSize(maximumBytes);
}

QIODevice *TileDiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    QNetworkCacheMetaData kept = metaData;
    // The later expiry wins: one day becomes seven, thirty days stay, and a missing expiry becomes
    // a week.
    const QDateTime week = QDateTime::currentDateTimeUtc().addSecs(kMinimumFreshSeconds);
    if (!kept.expirationDate().isValid() || kept.expirationDate() < week)
        kept.setExpirationDate(week);
    // The expiry above is what decides freshness: drop the headers that would ask again sooner.
    QNetworkCacheMetaData::RawHeaderList headers;
    for (const auto &header : kept.rawHeaders()) {
        // Header names are case-insensitive, so they are compared in lower case.
        const QByteArray name = header.first.toLower();
        if (name != "cache-control" && name != "expires" && name != "pragma")
            headers.append(header);
    }
    kept.setRawHeaders(headers);
    return QNetworkDiskCache::prepare(kept);
}
