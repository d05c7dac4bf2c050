#pragma once

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

// The desktop's thumbnails of files of any kind, as the freedesktop thumbnail cache keeps them:
// the shared cache under $XDG_CACHE_HOME/thumbnails, trusted only while the Thumb::URI and
// Thumb::MTime it records still match the file, and the desktop's thumbnailer
// (org.freedesktop.thumbnails.Thumbnailer1 on the session bus), which writes into that cache.
// Documents are never decoded here.
class FileThumbnails final : public QObject
{
    Q_OBJECT

public:
    explicit FileThumbnails(QObject *parent = nullptr);

    // The cache's folder for thumbnails of at least `pixels` on their long side: "normal" (128),
    // "large" (256), "x-large" (512) or "xx-large" (1024).
    static QString flavor(int pixels);
    // The file's thumbnail from the cache for that size, when it matches the file as it is now;
    // a null image otherwise. Reads the disk: any thread but the main one.
    static QImage cached(const QString &path, int pixels);
    // The file's URI as the cache records it, and the cache file's name for it.
    static QString uri(const QString &path);
    static QString cacheName(const QString &path);

    // Asks the desktop's thumbnailer for the file's thumbnail of that size; ready() follows once
    // it is in the cache. Nothing happens when no thumbnailer answers; a file is asked once.
    void request(const QString &path, const QString &mimeType, int pixels);

signals:
    void ready(const QString &path);

private slots:
    void onReady(uint handle, const QStringList &uris);

private:
    QSet<QString> m_asked;
};
