#pragma once

#include "export/ExportItem.h"
#include "export/ExportSettings.h"
#include "model/CancelFlag.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class FolderNames;

// One export run as the export sheet sees it, and the engine the run is made of.
//
// The runner lives on the main thread: start() plans every copy, then exports the items on a
// pool of the run's own with workerCount() workers, each over its own stride of items (one
// decode and one metadata dictionary per item, then render, encode, name and write per size).
// Progress and the results reach the runner on the main thread; each property signals only when
// it changes. The run holds the runner weakly: a runner destroyed mid-run lets the workers
// finish their files, and nothing is published nor is the completion called.
//
// The engine's operations (sizing, decoding, rendering, metadata, encoding, naming) keep no
// state and run on any number of threads at once; a failure is an empty answer (a null image,
// nothing), which the run reports as one error line per copy.
class ExportRunner final : public QObject
{
    Q_OBJECT

public:
    enum class Phase { idle, running, finished };

    // One item in one enabled size: where its copy goes and its name without extension.
    struct Job
    {
        ExportSize size;
        QString dir;
        QString base;

        bool operator==(const Job &) const = default;
    };

    explicit ExportRunner(QObject *parent = nullptr);
    ~ExportRunner() override;

    Phase phase() const { return m_phase; }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    QString currentName() const { return m_currentName; }
    QStringList written() const { return m_written; }
    qint64 skipped() const { return m_skipped; }
    QStringList errors() const { return m_errors; }
    qint64 bytes() const { return m_bytes; }
    bool cancelled() const { return m_cancelled; }
    QDateTime startDate() const { return m_startDate; }
    QStringList folders() const { return m_folders; }
    // The cancel flag of the current run: raising it stops the workers at their next item or
    // copy. Each start makes a new one.
    std::shared_ptr<CancelFlag> flag() const { return m_flag; }
    // The workers of the current run.
    int workers() const { return m_workers; }

    // The application state told about the folders that received copies; none by default.
    void setAppState(AppState *state);

    using Completion = std::function<void(const QList<qint64> &items)>;
    // Starts a run of every item in every enabled size and returns at once. `completion` runs
    // once on the main thread after the results are published, with the indexes of the items
    // of which at least one file was written (in no particular order).
    void start(
        const QList<ExportItem> &items, const ExportSettings &settings, Completion completion = {});

    // Called on a worker's thread each time a copy of a later run is finished, with the count
    // of finished copies so far and the run's flag. For tests and the probe (raising the flag
    // after K copies).
    void setJobFinishedHook(std::function<void(qint64 finished, CancelFlag &flag)> hook);

    // Waits until every run of the process has ended its background work (their results may
    // still be on their way to the main thread). For tests and the probe.
    static void waitForRuns();
    // The same for at most `milliseconds`; false when a run still works then.
    static bool waitForRuns(int milliseconds);
    // At quit: every run of the process, also one whose runner is gone, stops as if its flag
    // were raised, and any later run writes nothing; a copy under way is given up at its next
    // step (its decoding, rendering or encoding done, a quality of its size search tried) and
    // leaves no file, and only one whose file is being written is finished. Returns at once.
    static void stopRuns();

    // ---- Planning, names and conflicts ---------------------------------------------------

    // The run's workers for `p` processors: p / 2 when p > 3, else 2; at most 4 when a size is
    // `original` or above 60 %, else at most 6.
    static int workerCount(const QList<ExportSize> &sizes, int processors);

    // One list of jobs per item, in the order of the enabled sizes: the folder (the destination
    // or the item's folder, the subfolder, a folder per size) and the base name (the pattern or
    // the original name, a size suffix), made distinct within the run letter case aside by
    // "-2", "-3"...
    static QList<QList<Job>> planJobs(
        const QList<ExportItem> &items, const ExportSettings &settings);

    // The mode a copy is written with: `overwrite` becomes `keepBoth` for a candidate in the
    // item's own folder or named like a source of the run (`sources`: standardized paths in
    // lower case).
    static ConflictMode effectiveMode(ConflictMode conflict, const QString &candidate,
        const QString &itemFolder, const QSet<QString> &sources);

    // Where a candidate is written, reading the folder (through `names`, letter case aside) and
    // writing nothing: the candidate when its name is free; else for `keepBoth` the first free
    // "name-2.ext", "name-3.ext"..., for `overwrite` the candidate, for `skip` nothing.
    static std::optional<QString> uniqueURL(
        const QString &candidate, ConflictMode mode, FolderNames &names);

    // Standardized, lower-case paths of the items' sources.
    static QSet<QString> sourceSet(const QList<ExportItem> &items);

    // What a size adds at the end of a name: its name through sanitizeNamePart with every
    // blank made "_"; empty when nothing is left.
    static QString sizeSuffix(const ExportSize &size);

    // ---- Metadata ------------------------------------------------------------------------

    // The property dictionary every copy of the item carries, built key by key from the
    // source's properties, the photo's IPTC record and XMP position, and the settings' author
    // and copyright, as the metadata mode allows; the orientation is always 1. Never fails:
    // what cannot be read is left out. Reads files only.
    static ImagePropertyDictionary outputProperties(
        const ExportItem &item, const ExportSettings &settings);

    // The engine's two messages for a failed copy.
    static QString messageUnreadable(); // "no se pudo leer la imagen"
    static QString messageNotMade(); // "no se pudo generar el archivo"

    // ---- Sizes and decoding --------------------------------------------------------------

    // The upright size of the source, turned by the item's quarter turns and cropped, read
    // without decoding; (0, 0) when the file cannot be read.
    static QSize sourcePixelSize(const ExportItem &item);

    // The decode size T of an item (a long side, 0 for the full size): 0 when a size is
    // `original` or the source size is unknown; else the source's long side, at most twice the
    // largest target side, divided by the crop's smaller side (at least 0.05), rounded up. Never
    // less than twice the long side at which the uncropped source still covers every target
    // through the crop, nor than the source's whole long side when the targets need more than
    // half of it: a decode whose long side reaches T / 2 covers every copy.
    static qint64 decodeSize(QSize source, const QList<ExportSize> &sizes, bool noUpscale,
        const std::optional<CropSpec> &crop);

    // The source decoded upright with at most `target` pixels on its long side (0: full size):
    // RAW files developed (`develop`) or from their embedded JPEG, JPEG files by DCT scaling at
    // the smallest scale whose long side still reaches target / 2 rounded up, other files
    // through the image source. A target below the source's long side gives a decode that
    // reaches half of it (an embedded JPEG of another shape than the RAW on both sides); one at
    // or above it, the whole source. The pixels keep the file's colour profile; a developed RAW
    // is in the space of `color` (sRGB for `keep`). Null when nothing decodes.
    static QImage loadSource(
        const ExportItem &item, qint64 target, RawMode rawMode, OutputColor color);

    // loadSource, then the item's quarter turns and its crop: the image every size of the item
    // is rendered from.
    static QImage itemImage(const ExportItem &item, qint64 target, const ExportSettings &settings);

    // The size of one copy of `image` for a target computed from the source size: shrunk to fit
    // the image under `noUpscale`, the height then following the image's own aspect.
    static QSize outputSize(QSize target, QSize image, bool noUpscale);
    // The size of one copy in `size`: its target from the source size when that is known, else
    // from the image's, then outputSize.
    static QSize copySize(const ExportSize &size, QSize source, QSize image, bool noUpscale);

    // The logo of a watermark: the first image of the file, as stored; null when the path is
    // empty or nothing decodes.
    static QImage loadCGImage(const QString &path);

    // ---- Rendering -----------------------------------------------------------------------

    // Sides above these are scaled down, aspect kept, before a canvas is made.
    static int formatSideLimit(ExportFormat format);

    // The copy: the image scaled once to width × height (less when the format's side limit or
    // ImageSource::maximumPixels asks for it), converted to the output colour, sharpened, then
    // watermarked. Alpha only for PNG of a source with alpha. Null when no canvas can be made,
    // or when `stop` answers true between the steps or every few rows of the sharpening.
    static QImage renderOutput(const QImage &image, qint64 width, qint64 height,
        const ExportSettings &settings, const QImage &logo, const std::function<bool()> &stop = {});

    // Draws the settings' watermark on the canvas (Format_RGBX8888 or RGBA8888).
    static void drawWatermark(QImage &canvas, const ExportSettings &settings, const QImage &logo);

    // ---- Encoding ------------------------------------------------------------------------

    // The file of the image in the settings' format at `quality` (0 to 1), with the metadata
    // dictionary (WebP: the colour profile only); nothing when the encoder fails.
    static std::optional<QByteArray> encode(const ExportSettings &settings, const QImage &image,
        const ImagePropertyDictionary &properties, double quality);

    using Encoder = std::function<std::optional<QByteArray>(double quality)>;
    using QualityHook = std::function<void(double quality)>;

    // The encoding at the settings' quality; under a size cap on a lossy format, the best
    // quality that fits, searched by seven halvings between 0.05 and the quality, else the
    // encoding at 0.05. `tried` hears each quality encoded, in order.
    static std::optional<QByteArray> encodeWithinLimit(const QImage &image,
        const ExportSettings &settings, const ImagePropertyDictionary &properties,
        const QualityHook &tried = {});
    // The same search over any encoder.
    static std::optional<QByteArray> searchWithinLimit(
        const ExportSettings &settings, const Encoder &encoder, const QualityHook &tried = {});

Q_SIGNALS:
    void phaseChanged();
    void doneChanged();
    void totalChanged();
    void currentNameChanged();
    void writtenChanged();
    void skippedChanged();
    void errorsChanged();
    void bytesChanged();
    void cancelledChanged();
    void startDateChanged();
    void foldersChanged();

private:
    struct Outcome;

    template<typename T> void set(T &member, const T &value, void (ExportRunner::*changed)())
    {
        if (member == value)
            return;
        member = value;
        Q_EMIT(this->*changed)();
    }
    void reportProgress(qint64 finished, const QString &name);
    void finish(const Outcome &outcome, const Completion &completion);

    Phase m_phase = Phase::idle;
    qint64 m_done = 0;
    qint64 m_total = 0;
    QString m_currentName;
    QStringList m_written;
    qint64 m_skipped = 0;
    QStringList m_errors;
    qint64 m_bytes = 0;
    bool m_cancelled = false;
    QDateTime m_startDate;
    QStringList m_folders;
    std::shared_ptr<CancelFlag> m_flag;
    int m_workers = 0;
    QPointer<AppState> m_state;
    quint64 m_runNumber = 0;
    std::function<void(qint64 finished, CancelFlag &flag)> m_jobFinishedHook;
};
