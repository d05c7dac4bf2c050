#pragma once

#include "imaging/ImagePipeline.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class Photo;

// A decoder for the loader's tests: it makes a plain image of the asked size without reading any
// file, counts its calls by path, records the order in which decodes start, and can hold every
// decode at a gate until the test opens it (never longer than a deadline).
class FakeDecoder final
{
public:
    // The long side of the fake full-resolution images.
    static constexpr int fullLongSide = 600;

    static std::shared_ptr<FakeDecoder> make() { return std::make_shared<FakeDecoder>(); }

    // The loader's decoders, all backed by this fake (thumbnails, previews, full images, disk
    // kinds by folder).
    static ImagePipeline::Decoders decoders(const std::shared_ptr<FakeDecoder> &fake);

    // The picture made for a path: 3:2, `longSide` wide, coloured by the path.
    static QImage imageFor(const QString &path, int longSide);

    void closeGate();
    void openGate();
    // Decodes of this path give nothing.
    void failOn(const QString &path);
    void setDiskKind(const QString &folder, DiskKind kind);
    // Only this folder's detection waits at the gate.
    void holdDetectionOf(const QString &folder);

    int calls(const QString &path) const;
    int totalCalls() const;
    QStringList started() const;
    int running() const;
    int maxRunning() const;
    int detections() const;
    // Waits (up to the deadline) until `count` decodes run at once.
    bool waitRunning(int count, int timeoutMs = 10000) const;
    // The target each decode of the path was asked for, in order.
    QList<int> targets(const QString &path) const;

private:
    DecodedImage decode(const QString &path, int target, const QString &label);
    DiskKind detect(const QString &folder);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_open = true;
    QSet<QString> m_failing;
    QHash<QString, int> m_calls;
    QHash<QString, QList<int>> m_targets;
    QStringList m_started;
    int m_running = 0;
    int m_maxRunning = 0;
    QHash<QString, DiskKind> m_kinds;
    QString m_heldFolder;
    int m_detections = 0;
};

// A photo of one file, touching no file.
std::shared_ptr<Photo> fakePhoto(const QString &path, int rotation = 0, bool raw = false);

// Runs the event loop until the condition holds, at most `timeoutMs`.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);
// Waits for the future and gives its image (null when it failed, was cancelled or timed out).
QImage awaitImage(const QFuture<QImage> &future, int timeoutMs = 10000);
// Lets every event already posted to the main thread be handled.
void drainPostedEvents();
