#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SerialQueue;

// JPEG copies of images that were costly to make, kept in the cache folder so that a folder
// opened again shows its thumbnails and previews at once. An entry is found again only for the
// same file in the same state: its key is the SHA-256 of the file's path, modification time, size
// and the pixel size the entry was made for. The cache keeps no index: the folder is its state.
// Every failure is silent (a read failure is a miss; a failed write leaves the folder as it was).
// Entries are disposable: they are written without being flushed to the disk, so a crash may
// leave a damaged or empty entry, which reads as a miss and is replaced by the next write.
class DiskImageCache final
{
public:
    // Grid and contact-sheet thumbnails: "thumbs", quality 0.82, no size cap.
    static DiskImageCache &thumbs();
    // Slow screen previews: "previews", quality 0.88, 4 GiB cap.
    static DiskImageCache &previews();

    DiskImageCache(const QString &dir, double quality, qint64 maxBytes);
    ~DiskImageCache();

    QString dir() const { return m_dir; }
    double quality() const { return m_quality; }
    qint64 maxBytes() const { return m_maxBytes; }

    // The key of a file at a size variant; none when the file's attributes cannot be read.
    static std::optional<QString> key(const QString &path, int variant);
    // "path|mtime|size|variant", the text the key digests.
    static std::optional<QString> keyText(const QString &path, int variant);
    // "path|mtime|size": the absolute clean path (links kept), the modification time in seconds
    // written shortest with a fraction, and the size in bytes.
    static std::optional<QString> keyText(const QString &path);
    // Lower-case hexadecimal SHA-256 of the UTF-8 bytes.
    static QString hexDigest(const QString &text);

    QString entryPath(const QString &key) const;

    QImage read(const QString &key) const;
    void write(const QImage &image, const QString &key) const;
    // Returns at once; the write runs on the cache's serial queue, a thread of low priority, so
    // that writing never holds up the work that made the image. While the images waiting there
    // hold more than maxQueuedBytes, further ones are dropped (the cache is only a shortcut).
    void writeAsync(const QImage &image, const QString &key);
    // Waits for queued asynchronous writes.
    void waitForWrites();
    static constexpr qint64 maxQueuedBytes = qint64(128) * 1024 * 1024;

    // Called at the start of every write, on the writing thread; returning false makes the write
    // fail as a full disk would. Only tests set this.
    static void setWriteHookForTesting(std::function<bool(const QString &key)> hook);

    void clear() const;
    qint64 totalSize() const;
    // Removes entries not accessed for `days` (none when days is 0 or less), then, with a size
    // cap, the least recently accessed until at most 80 % of the cap remains. Ends early, leaving
    // the rest for the next time, once `stopped` returns true.
    void prune(int days, const std::function<bool()> &stopped = {}) const;

private:
    QString m_dir;
    double m_quality;
    qint64 m_maxBytes;
    std::unique_ptr<SerialQueue> m_queue;
    // Bytes of the images handed to writeAsync and not yet written.
    std::atomic<qint64> m_queuedBytes = 0;
};
