#pragma once

#include "imaging/DiskKind.h"
#include "imaging/ImageOp.h"
#include "model/LoupeImages.h"

#include <QByteArrayView>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ImageSource;
class MemoryImageCache;
class OperationQueue;
class Photo;
class Preferences;
struct ImagePipelinePrivate;

// An image and the name of the source it came from ("JPEG del RAW", "RAW revelado", "JPEG"...),
// which the speed meter records.
struct DecodedImage
{
    QImage image;
    QString label;
};

// The single image loader of the application. The decoding functions below are free of state
// and run on any thread; each call decodes on its caller's thread and returns a null image on
// any failure, never an error.
//
// The loader (below the decoding functions) is one shared instance used on the main thread. It
// gives each photo's thumbnail, screen-sized preview and full-resolution image through two memory
// caches, the disk caches and two job queues whose widths follow the processor count and the kind
// of disk the open folder is on. Requests for the same image share one decode; the photos around
// the current one are prepared ahead in the direction of travel. Every asynchronous answer is a
// QFuture finished on the main thread with the image turned by the photo's rotation (unturned for
// the full image), or a null image when there is none; loading never reports errors. Workers get
// plain values (paths, sizes, flags) and give back images: photos never leave the main thread.
class ImagePipeline final : public LoupeImages
{
public:
    // ---- Decoding ----------------------------------------------------------------------------

    // Source labels.
    static const QString labelVideoFrame; // "fotograma del vídeo"
    static const QString labelRawJpeg; // "JPEG del RAW"
    static const QString labelRawJpegSearch; // "JPEG del RAW (búsqueda)"
    static const QString labelRawDeveloped; // "RAW revelado"
    static const QString labelJpeg; // "JPEG"
    static const QString labelHeic; // "HEIC"
    static const QString labelOther; // "otros formatos"

    enum class ThumbnailMode { Off, On };
    enum class ByteSearch { NotAllowed, Allowed };
    enum class FromImage { IfAbsent, Always };

    // A preview of about `target` pixels on its long side, upright, with its source label.
    static DecodedImage loadImage(const QString &path, bool raw, int target);
    // A grid thumbnail of at most `maxSize` pixels, upright.
    static QImage decodeImage(const QString &path, bool raw, int maxSize);
    // The same, with the label of the route that gave it.
    static DecodedImage decodeImageLabelled(const QString &path, bool raw, int maxSize);

    // Long side of grid thumbnails, and the label of an image read back from the disk cache.
    static constexpr int thumbPixels = 420;
    static const QString labelDiskCache; // "caché en disco"

    struct ThumbResult
    {
        DecodedImage decoded;
        bool fromDisk = false;
    };
    // When a decoded thumbnail is written to the thumbnail disk cache: before returning, or
    // behind, on the cache's own writer, so that the caller's next decode never waits for it.
    enum class DiskWrite { now, behind };
    // A grid thumbnail through the thumbnail disk cache: read back when the file is unchanged,
    // else decoded and written to the cache.
    static ThumbResult thumbWork(const QString &path, bool raw, DiskWrite write = DiskWrite::now);
    // The image at full resolution (RAW files: their largest preview when it is close enough).
    static QImage decodeFull(const QString &path, bool raw);
    // The long side a stand-in picture is decoded to at least, when the file stores one as large.
    static constexpr int standInPixels = 160;
    // A quick stand-in for a photo's thumbnail, made in a few milliseconds from the small
    // picture the camera stored in the file: a JPEG's Exif thumbnail, or a RAW file's smallest
    // embedded JPEG of at least standInPixels decoded at the smallest scale that keeps
    // standInPixels; neither longer than 2048 pixels. Upright, and cut to the shape of the
    // photo's own image when the stored picture has bars (a 4:3 thumbnail of a 3:2 photo). Null
    // when the file stores no such picture (other formats, videos, JPEGs without an Exif
    // thumbnail).
    static QImage standInImage(const QString &path, bool raw);
    // The embedded JPEG of a RAW file, found by the file's structure or by the byte search.
    static DecodedImage embeddedJPEG(
        const QString &path, int maxSize, int minLongSide, ThumbnailMode mode, ByteSearch search);
    // How a JPEG thumbnail made from the full image is decoded before it is scaled to its size:
    // at the smallest of 1/8, 1/4, 1/2 and 1/1 of the picture's size that reaches it, or at the
    // smallest eighth (1/8 ... 8/8), which for a size just under the picture's (4200 pixels of
    // 6000) decodes and scales about half the pixels.
    enum class JpegScale { halvings, eighths };
    // The image source's thumbnail with the orientation applied, from a stored thumbnail when
    // there is one (`IfAbsent`) or always from the full image.
    static QImage sourceThumbnail(
        const QString &path, int maxSize, FromImage from, JpegScale scale = JpegScale::halvings);
    // The frame at one second (else the first), upright, at most `maxSize` on its long side
    // (0 or less: its own size).
    static QImage videoFrame(const QString &path, int maxSize);
    // The first image decoded with the largest subsample factor that still reaches 90 % of the
    // target, at full size when that is at most a third larger than the target, else scaled down
    // from the full image. No orientation is applied.
    static QImage decodeSubsampled(const ImageSource &source, int longSide, int target);
    static QImage applyOrientation(const QImage &image, int orientation);
    static int fileOrientation(const QString &path);
    static int pixelLongSide(const QString &path);
    // The long side at which a full decode is asked: full size up to 300 megapixels.
    static int fullDecodeLimit(const QString &path);
    static std::optional<qint64> jpegEnd(QByteArrayView bytes, qint64 start);
    static std::optional<std::pair<qint64, qint64>> searchJPEG(QByteArrayView bytes);

    // Whether the file is decoded as a video frame (by its extension, in any letter case).
    static bool isVideoPath(const QString &path);

    // ---- Loading -----------------------------------------------------------------------------

    // The work the loader hands to its queues, each called on a worker thread with plain values.
    // The standard set is this class's decoding; tests and tools give their own.
    struct Decoders
    {
        // A grid thumbnail through the thumbnail disk cache (thumbWork, written behind).
        std::function<ThumbResult(const QString &path, bool raw)> thumbnail;
        // A preview of about `target` pixels with its source label (loadImage).
        std::function<DecodedImage(const QString &path, bool raw, int target)> preview;
        // The full-resolution image (decodeFull).
        std::function<QImage(const QString &path, bool raw)> full;
        // The stand-in picture of a thumbnail (standInImage).
        std::function<QImage(const QString &path, bool raw)> standIn;
        // The kind of storage a folder is on (DiskKinds::detect).
        std::function<DiskKind(const QString &folder)> diskKind;
        // Whether the folder's disk is bound by seeks, measured (DiskSeeks::seekBound); none
        // when it cannot be measured, and the kind decides.
        std::function<std::optional<bool>(const QString &folder)> seekBound;
        // Whether making the thumbnail (`previewTarget` 0) or the preview of a file has to read
        // the file from its disk: false when the disk cache holds the image or every page of the
        // file is in memory (ReadGate::needsRead).
        std::function<bool(const QString &path, int previewTarget)> needsRead;
        // Brings a file into memory before it is decoded (ReadGate::warm).
        std::function<void(const QString &path)> warm;

        static Decoders standard();
    };

    // Widths of the thumbnail and preview queues: how many decodes run at once.
    struct QueueWidths
    {
        int thumbnails = 0;
        int previews = 0;
        friend bool operator==(const QueueWidths &, const QueueWidths &) = default;
    };

    // A preview being made: its job and the target it was started for.
    struct PreviewTask
    {
        std::shared_ptr<ImageOp> op;
        int target = 0;
    };

    // One place of the prefetch window and the priority of its preview job.
    struct PrefetchSlot
    {
        int position = 0;
        QueuePriority priority = QueuePriority::normal;
        friend bool operator==(const PrefetchSlot &, const PrefetchSlot &) = default;
    };

    // Bounds of the memory caches. Thumbnails are also bounded by bytes: nothing else would
    // drop them when memory runs short.
    static constexpr int thumbCountLimit = 5000;
    static constexpr qint64 thumbCostLimit = qint64(1024) * 1024 * 1024;
    static constexpr int previewCountLimit = 30;
    static constexpr qint64 previewCostLimit = qint64(1100) * 1024 * 1024;
    // Previews that took longer than this to make are kept in the preview disk cache.
    static constexpr double diskWriteAfterMs = 40;

    // The application's loader, made on first use on the application's settings.
    static ImagePipeline &shared();

    // A loader reading "previewResolution" from `preferences`, with `cores` processors (0: this
    // machine's count) and the given decoders (missing ones are the standard ones).
    explicit ImagePipeline(
        Preferences &preferences, Decoders decoders = Decoders::standard(), int cores = 0);
    // Cancels what waits and waits for the running jobs and for the thumbnails they queued for
    // the disk cache; unfinished answers end cancelled.
    ~ImagePipeline();

    ImagePipeline(const ImagePipeline &) = delete;
    ImagePipeline &operator=(const ImagePipeline &) = delete;

    // The photo's thumbnail (thumbPixels on its long side) turned by its rotation. Concurrent
    // requests share one job; cancelling the returned future withdraws the request, and a job
    // whose requests are all withdrawn when its turn comes makes and caches nothing.
    QFuture<QImage> thumbnail(const std::shared_ptr<Photo> &photo) override;
    // A stand-in for the photo's thumbnail while that is on its way (standInImage, turned by the
    // photo's rotation), made on a queue of its own (two threads, whatever the disk) so that it
    // is not held up behind thumbnail decodes. Null when the file stores no picture for it, when
    // the photo is on a disk that is not connected, and when the thumbnail is already known by the
    // time it is ready: a stand-in never replaces the thumbnail itself. It is kept in no cache.
    // Cancelling the returned future withdraws the request; a withdrawn job makes nothing.
    QFuture<QImage> standInThumbnail(const std::shared_ptr<Photo> &photo);
    // The key of a photo's thumbnail in thumbCache(): its preview file, or for an offline photo
    // its own stored thumbnail (two catalogue hits may share a path).
    static QString thumbKey(const Photo &photo);
    // The photo's preview for the current target, turned by its rotation: from the memory cache
    // when a sufficient one is there, else joining the job making it (raised to `priority` when
    // that is higher and the job has not started), else from a new job at `priority`. The
    // returned future always finishes: with the image (null only when there is none or the
    // folder is purged), or cancelled by its asker. Cancelling it withdraws the request; a job
    // whose requests are all withdrawn may be dropped by the prefetch while it waits. While a
    // held key steps faster than previews are made, the request of the next photo in the
    // direction of travel waits behind the photos ahead until the steps stop.
    QFuture<QImage> preview(const std::shared_ptr<Photo> &photo, QueuePriority priority);
    // Whether the memory cache holds a preview sufficient for the current target.
    bool hasPreview(const Photo &photo) const;
    // Whether a job not cancelled is making a preview sufficient for the current target.
    bool isMakingPreview(const Photo &photo) const;
    // The full-resolution image, unturned. One is held at a time; asking for another photo
    // replaces it, and the earlier decode only answers the requests already waiting for it.
    QFuture<QImage> full(const std::shared_ptr<Photo> &photo) override;
    // The full image already held for the photo, turned; null when none is held.
    QImage loadedFull(const Photo &photo) override;
    // The image turned by the photo's rotation, reusing the last turn made of the same image.
    QImage rotatedFull(const QImage &image, const Photo &photo) override;

    // Whether the prefetch window follows the pace of the steps (the large view) or keeps the
    // depth it is given (the grid and compare views).
    enum class Pace { followSteps, fixed };

    // Keeps preview work on the window around photos[index]: the photo itself first, then
    // `ahead` photos in the direction of the last step and `behind` the other way. Jobs of photos
    // outside the window that no request waits for are cancelled; their cached previews stay.
    //
    // A call whose photo is next to the previous call's photo is a step. While steps come faster
    // than a preview is made (a held arrow key), the window following the pace reaches as far
    // ahead as previews take steps to make, plus one, and nothing behind: the photos passed are
    // not worth a decode. Nor are the photos nearer than that reach that no job makes yet: the
    // steps would leave them before their preview came. Their waiting jobs are cancelled (unless
    // a request still waits for them), and
    // the photo reached waits (`veryLow`) behind the photos ahead. Once no step has come for two
    // steps' time the window is set again around the photo reached, at its given depth, the
    // photo reached first (settlePrefetch).
    //
    // A window of fixed depth (`Pace::fixed`: the grid, compare) asked while thumbnails are on
    // their way is held back, only the latest one, and set once the last of them has come: the
    // previews it makes serve a later switch to the large view and would take processors from
    // the thumbnails of the cells on screen. The large view's window, settled or not, is never
    // held back.
    void prefetch(const QList<std::shared_ptr<Photo>> &photos, int index, int stepDirection,
        int ahead, int behind, Pace pace = Pace::followSteps);
    // Sets the last prefetch window again once the steps have stopped; the loader calls it on
    // its own two steps' time after the last fast step. Called while steps may still come, it
    // does nothing now and looks again when the next step is two steps late.
    void settlePrefetch();
    // The time between steps while the photos are stepped through faster than one step in
    // 1 s; none once no step has come for twice that time.
    std::optional<double> stepIntervalMs() const;
    // The time a preview job has taken lately (a running mean; 0 before the first).
    double previewMs() const;
    // Whether the steps come faster than previews are made (a held key outpaces the loader): a
    // photo reached then is left before its preview, or a thumbnail decoded from its file, could
    // come.
    bool isOutpaced() const;
    // Milliseconds on a monotonic clock, called on any thread: the steps' times and the preview
    // jobs' times are read from it. Tests give their own.
    using Clock = std::function<double()>;
    void setClock(Clock clock);

    // The long side wanted for previews now, from "previewResolution" and the preview area.
    int previewTarget() const;
    // The preview area's size in pixels; a change of less than 9 pixels is ignored.
    void updateViewport(double width, double height);
    int viewportLong() const;

    // Records the folder and finds its disk kind in the background; the queue widths change
    // when the answer comes, unless another folder was configured meanwhile.
    void configureFolder(const QString &folder);
    const std::optional<QString> &configuredFolder() const;
    // Stores the kind and sizes the work by it: decodes on the processors whatever the disk,
    // reads of files not yet in memory as many at once as the disk sustains (a few, in the order
    // asked, on a seek-bound disk). Without `seekBound` a spinning kind is taken as seek-bound.
    void setDiskKind(DiskKind kind);
    void setDiskKind(DiskKind kind, bool seekBound);
    DiskKind diskKind() const;
    bool seekBound() const;
    int cores() const;

    // Forgets everything held for the previous folder: the full image, the queued jobs (their
    // requesters get a null image), both memory caches and the table of previews being made.
    void purge();

    // Cancels every queued job, waits for the running ones, ends the queues' threads (a new
    // request starts them again) and waits for the previews and thumbnails queued for the disk
    // caches. The application's loader does this as the application ends; a loader of a tool
    // that made previews or thumbnails does it before it goes.
    void shutDown();

    OperationQueue &thumbQueue() const;
    OperationQueue &previewQueue() const;
    OperationQueue &standInQueue() const;
    // Where files that are not yet in memory are read before their decode; its width is the
    // disk's concurrency.
    OperationQueue &readQueue() const;
    // Thumbnail and preview decodes running now, and the most there have been at once.
    int decodesRunning() const;
    int peakDecodes() const;
    MemoryImageCache &thumbCache() const;
    MemoryImageCache &previewCache() const;
    std::optional<PreviewTask> previewTask(const QString &url) const;
    QStringList previewTaskKeys() const;
    const std::optional<QString> &fullKey() const;
    QImage fullImage() const;

    // Decode widths for a processor count (the same for every disk kind: decodes are bounded by
    // the processors, reads by readWidth). The thumbnails' width leaves two processors to the
    // previews and the main thread while a preview or full image is being made; while none is,
    // the thumbnail queue lends its spare places and the thumbnails use every processor.
    static QueueWidths queueWidths(DiskKind kind, int cores);
    // How many files are read from the disk at once: 2 on a seek-bound disk, 4 on a network
    // volume, else as many as both queues decode (reads never wait).
    static int readWidth(DiskKind kind, bool seekBound, int cores);
    // A preview made for `made` serves `wanted` when made is 0 or reaches 85 % of it.
    static bool isSufficient(int made, int wanted);
    // The preview target for the stored "previewResolution" (absent: "screen"), the preview area's
    // long side (0 when unknown) and the screen's (Prefs::previewResolution).
    static int previewTargetFor(
        const std::optional<QString> &resolution, int viewportLong, int screenResolution);
    // The stored "prefetchAhead" (Prefs::prefetchAhead) within the range of an int.
    static int prefetchAheadSetting(const Preferences &preferences);
    // The window of prefetch: positions of a list of `count` photos with their priorities.
    static QList<PrefetchSlot> prefetchWindow(
        int count, int index, int stepDirection, int ahead, int behind);
    // How far ahead to prefetch while stepping every `stepMs` with previews taking `previewMs`:
    // `ahead` while a preview is made within a step, else the steps a preview takes, rounded up,
    // plus one, at most maxPrefetchAhead (and never less than `ahead`).
    static int prefetchDepth(int ahead, double stepMs, double previewMs);
    // The nearest photo ahead whose preview, started now, is made before the steps reach it: the
    // steps a preview takes, rounded up, within a window `depth` deep (0 while a preview is made
    // within a step).
    static int prefetchReach(double stepMs, double previewMs, int depth);
    static constexpr int maxPrefetchAhead = 12;

private:
    std::unique_ptr<ImagePipelinePrivate> d;
};
