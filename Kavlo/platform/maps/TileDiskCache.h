#pragma once

#include <QNetworkDiskCache>

// The map tiles kept on disk: fresh for as long as the server says, and never less than a week,
// so that a map seen once keeps its tiles between sessions without asking again. Bounded in size.
class TileDiskCache : public QNetworkDiskCache
{
    Q_OBJECT

public:
    static constexpr qint64 kMinimumFreshSeconds = 7 * 24 * 3600;
    static constexpr qint64 kDefaultMaximumBytes = 256LL * 1024 * 1024;

    explicit TileDiskCache(const QString &directory, qint64 maximumBytes = kDefaultMaximumBytes,
        QObject *parent = nullptr);

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
};
