/*
 * Replaces image decoding and disk detection with results made in memory, so a test decides when
 * work finishes and sees what was asked. The loader's calls all reach one fake, whose counters,
 * settings and gate share a mutex and a condition variable. A test closes the gate, requests work,
 * inspects it while held, then opens the gate.
 */
#include "PipelineTestSupport.h"

#include "model/Photo.h"
#include "model/ScannedItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>

namespace {

// Longer than the 10 seconds the waits default to, so a test's own wait gives up before a closed
// gate does.
constexpr auto kGateDeadline = std::chrono::seconds(20);

} // namespace

// Each callback holds its own shared pointer, so the fake lives as long as the loader can call it.
ImagePipeline::Decoders FakeDecoder::decoders(const std::shared_ptr<FakeDecoder> &fake)
{
    ImagePipeline::Decoders decoders;
    decoders.thumbnail = [fake](const QString &path, bool) {
        return ImagePipeline::ThumbResult {
            fake->decode(path, ImagePipeline::thumbPixels, QStringLiteral("JPEG")), false
        };
    };
    decoders.preview = [fake](const QString &path, bool, int target) {
        return fake->decode(path, target, QStringLiteral("JPEG"));
    };
    decoders.full = [fake](const QString &path, bool) {
        return fake->decode(path, fullLongSide, QStringLiteral("JPEG")).image;
    };
    decoders.diskKind = [fake](const QString &folder) { return fake->detect(folder); };
    return decoders;
}

QImage FakeDecoder::imageFor(const QString &path, int longSide)
{
    // Integer division rounds the height down: 600 gives 600 x 400, 3584 gives 3584 x 2389.
    QImage image(longSide, longSide * 2 / 3, QImage::Format_RGB32);
    const uint hash = qHash(path);
    image.fill(QColor(int(hash & 0xff), int((hash >> 8) & 0xff), int((hash >> 16) & 0xff)));
    return image;
}

void FakeDecoder::closeGate()
{
    std::lock_guard locker(m_lock);
    m_open = false;
}

void FakeDecoder::openGate()
{
    {
        std::lock_guard locker(m_lock);
        m_open = true;
    }
    m_changed.notify_all();
}

void FakeDecoder::failOn(const QString &path)
{
    std::lock_guard locker(m_lock);
    m_failing.insert(path);
}

void FakeDecoder::setDiskKind(const QString &folder, DiskKind kind)
{
    std::lock_guard locker(m_lock);
    m_kinds.insert(folder, kind);
}

void FakeDecoder::holdDetectionOf(const QString &folder)
{
    std::lock_guard locker(m_lock);
    m_heldFolder = folder;
}

int FakeDecoder::calls(const QString &path) const
{
    std::lock_guard locker(m_lock);
    return m_calls.value(path);
}

int FakeDecoder::totalCalls() const
{
    std::lock_guard locker(m_lock);
    int total = 0;
    for (const int count : m_calls)
        total += count;
    return total;
}

QStringList FakeDecoder::started() const
{
    std::lock_guard locker(m_lock);
    return m_started;
}

int FakeDecoder::running() const
{
    std::lock_guard locker(m_lock);
    return m_running;
}

int FakeDecoder::maxRunning() const
{
    std::lock_guard locker(m_lock);
    return m_maxRunning;
}

int FakeDecoder::detections() const
{
    std::lock_guard locker(m_lock);
    return m_detections;
}

QList<int> FakeDecoder::targets(const QString &path) const
{
    std::lock_guard locker(m_lock);
    return m_targets.value(path);
}

bool FakeDecoder::waitRunning(int count, int timeoutMs) const
{
    std::unique_lock locker(m_lock);
    // Looks at the decodes running now, not at past ones: with the gate open they can come and go
    // unseen.
    return m_changed.wait_for(
        locker, std::chrono::milliseconds(timeoutMs), [&] { return m_running >= count; });
}

DecodedImage FakeDecoder::decode(const QString &path, int target, const QString &label)
{
    bool fails = false;
    {
        std::unique_lock locker(m_lock);
        ++m_calls[path];
        m_targets[path].append(target);
        m_started.append(path);
        ++m_running;
        m_maxRunning = std::max(m_maxRunning, m_running);
        m_changed.notify_all();
        // Waiting releases the lock, so other decodes can enter and be counted. Past the deadline
        // the decode goes on even with the gate closed.
        m_changed.wait_for(locker, kGateDeadline, [this] { return m_open; });
        --m_running;
        // Read after the gate, so failOn() still takes effect on a decode being held.
        fails = m_failing.contains(path);
    }
    m_changed.notify_all();
    if (fails)
        return {};
    return { imageFor(path, target), label };
}

DiskKind FakeDecoder::detect(const QString &folder)
{
    std::unique_lock locker(m_lock);
    if (folder == m_heldFolder)
        m_changed.wait_for(locker, kGateDeadline, [this] { return m_open; });
    // Counted after the wait, so a held detection does not show in detections() yet.
    ++m_detections;
    return m_kinds.value(folder, DiskKind::unknown);
}

std::shared_ptr<Photo> fakePhoto(const QString &path, int rotation, bool raw)
{
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.previewIsRaw = raw;
    item.files = { path };
    std::shared_ptr<Photo> photo = Photo::make(item);
    photo->setRotation(rotation);
    return photo;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

QImage awaitImage(const QFuture<QImage> &future, int timeoutMs)
{
    if (!waitFor([&] { return future.isFinished(); }, timeoutMs))
        return {};
    // A finished future may hold no result, and result() needs one. A cancelled future gives null
    // even if it holds an image.
    if (future.isCanceled() || future.resultCount() == 0)
        return {};
    return future.result();
}

void drainPostedEvents()
{
    bool reached = false;
    QObject marker;
    // Events of equal priority are handled in posting order, so when this one runs, those posted
    // earlier to this thread are done.
    QMetaObject::invokeMethod(
        &marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    waitFor([&reached] { return reached; });
}
