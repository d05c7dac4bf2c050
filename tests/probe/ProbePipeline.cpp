// The image loader on a real folder.
//
//   pipeline DIR [--previews] [--flag ssd|rotational|network|unknown]
//                               every photo's thumbnail (or preview) through the loader, sized by
//                               the folder's disk (its flag, or the one given, and the measure of
//                               its random reads); prints how many images came back, the time, the
//                               peak resident memory, the images by the way they were obtained,
//                               the widths and the most decodes that ran at once

#include "ProbeRegistry.h"

#include "imaging/DiskKind.h"
#include "imaging/ImagePipeline.h"
#include "imaging/OperationQueue.h"
#include "model/CoreState.h"
#include "model/FolderScan.h"
#include "model/Photo.h"
#include "model/ScanResult.h"
#include "platform/disk/DiskSeeks.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonObject>
#include <QMap>

#include <memory>
#include <mutex>

namespace {

// The process's peak resident memory in mebibytes, from /proc/self/status (0 when unknown).
double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("VmHWM:"))
            continue;
        const QList<QByteArray> fields = line.mid(6).simplified().split(' ');
        return fields.isEmpty() ? 0 : fields.first().toDouble() / 1024.0;
    }
    return 0;
}

// Counts of images by the label of the way they were obtained, from the loader's threads.
class LabelCounter
{
public:
    void add(const QString &label)
    {
        std::lock_guard locker(m_lock);
        ++m_counts[label];
    }

    QMap<QString, int> counts() const
    {
        std::lock_guard locker(m_lock);
        return m_counts;
    }

private:
    mutable std::mutex m_lock;
    QMap<QString, int> m_counts;
};

int pipelineCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--flag") });
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: pipeline DIR [--previews] [--flag KIND]"), 2);
    const QString folder = QDir::cleanPath(QFileInfo(positional.first()).absoluteFilePath());
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("not a folder: %1").arg(folder));
    const bool previews = hasFlag(arguments, QStringLiteral("--previews"));

    const ScanResult scan = scanFolderWithSubfolderList(folder);
    QList<std::shared_ptr<Photo>> photos;
    for (const ScannedItem &item : scan.items)
        photos.append(Photo::make(item));
    DiskKind flag = DiskKinds::detect(folder);
    const QString givenFlag = optionValue(arguments, QStringLiteral("--flag"));
    if (!givenFlag.isEmpty()) {
        const QMap<QString, DiskKind> names { { QStringLiteral("ssd"), DiskKind::ssd },
            { QStringLiteral("rotational"), DiskKind::rotational },
            { QStringLiteral("network"), DiskKind::network },
            { QStringLiteral("unknown"), DiskKind::unknown } };
        if (!names.contains(givenFlag))
            return fail(QStringLiteral("unknown disk flag: %1").arg(givenFlag), 2);
        flag = names.value(givenFlag);
    }
    const std::optional<bool> measured
        = flag == DiskKind::network ? std::nullopt : DiskSeeks::seekBound(folder);
    const DiskKind kind = DiskKinds::measuredKind(flag, measured);
    const bool seekBound = measured.value_or(flag == DiskKind::rotational);

    // The standard work, counted by label. A preview read back from the disk cache never reaches
    // the decoder: those are the images obtained beyond the decodes.
    auto counter = std::make_shared<LabelCounter>();
    ImagePipeline::Decoders decoders = ImagePipeline::Decoders::standard();
    decoders.thumbnail = [counter](const QString &path, bool raw) {
        ImagePipeline::ThumbResult result = ImagePipeline::thumbWork(path, raw);
        if (!result.decoded.image.isNull())
            counter->add(result.decoded.label);
        return result;
    };
    decoders.preview = [counter](const QString &path, bool raw, int target) {
        DecodedImage decoded = ImagePipeline::loadImage(path, raw, target);
        if (!decoded.image.isNull())
            counter->add(decoded.label);
        return decoded;
    };

    ImagePipeline pipeline(Preferences::shared(), decoders);
    pipeline.setDiskKind(kind, seekBound);

    QEventLoop loop;
    QObject context;
    qsizetype pending = photos.size();
    int obtained = 0;
    QElapsedTimer timer;
    timer.start();
    for (const std::shared_ptr<Photo> &photo : std::as_const(photos)) {
        QFuture<QImage> future
            = previews ? pipeline.preview(photo, QueuePriority::normal) : pipeline.thumbnail(photo);
        future.then(&context, [&](const QImage &image) {
            if (!image.isNull())
                ++obtained;
            if (--pending == 0)
                loop.quit();
        });
    }
    if (pending > 0)
        loop.exec();
    const qint64 ms = timer.elapsed();
    pipeline.shutDown();

    QMap<QString, int> counts = counter->counts();
    int decoded = 0;
    for (const int count : std::as_const(counts))
        decoded += count;
    if (previews && obtained > decoded)
        counts[ImagePipeline::labelDiskCache] += obtained - decoded;
    QJsonObject byLabel;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byLabel.insert(it.key(), it.value());

    printJson(QJsonObject {
        { QStringLiteral("count"), obtained },
        { QStringLiteral("photos"), int(photos.size()) },
        { QStringLiteral("ms"), ms },
        { QStringLiteral("peakMemoryMB"), qRound(peakMemoryMB() * 10) / 10.0 },
        { QStringLiteral("byLabel"), byLabel },
        { QStringLiteral("diskKind"), DiskKinds::rawValue(kind) },
        { QStringLiteral("thumbThreads"), pipeline.thumbQueue().maxConcurrentOperationCount() },
        { QStringLiteral("thumbSparePlaces"), pipeline.thumbQueue().sparePlaces() },
        { QStringLiteral("previewThreads"), pipeline.previewQueue().maxConcurrentOperationCount() },
        { QStringLiteral("readThreads"), pipeline.readQueue().maxConcurrentOperationCount() },
        { QStringLiteral("diskFlag"), DiskKinds::rawValue(flag) },
        { QStringLiteral("seekBound"), seekBound },
        { QStringLiteral("peakDecodes"), pipeline.peakDecodes() },
        { QStringLiteral("target"),
            previews ? pipeline.previewTarget() : ImagePipeline::thumbPixels },
    });
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("pipeline"),
    QStringLiteral("pipeline DIR [--previews] [--flag ssd|rotational|network|unknown]"),
    &pipelineCommand);

} // namespace
