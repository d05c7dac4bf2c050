#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class CameraBackend;
struct CameraDevice;
struct CameraEvent;

// Reception of the images a camera connected by cable sends while the photographer shoots. A
// worker thread of its own looks for a camera, opens a session with the first one found and, once
// the camera has listed what its card already holds, downloads every file the camera announces
// from then on into the destination folder. What happens arrives through the signals, on the
// thread that created the controller. stop() ends the status texts at once; a download the
// worker was finishing is still reported, and finished() follows once the worker has ended.
class TetherController final : public QObject
{
    Q_OBJECT

public:
    explicit TetherController(const QString &destination, QObject *parent = nullptr);
    // Makes the worker's connection to cameras; `stopping` answers true once stop() was called.
    using BackendFactory
        = std::function<std::unique_ptr<CameraBackend>(std::function<bool()> stopping)>;
    // For tests: cameras through the backend `makeBackend` makes on the worker thread, looked
    // for every `pollIntervalMs` while none is held.
    TetherController(const QString &destination, BackendFactory makeBackend, int pollIntervalMs,
        QObject *parent = nullptr);
    // Stops and waits for the worker thread.
    ~TetherController() override;

    // How long the search goes on before it says no camera is found (and goes on quietly); tests
    // shorten it. Set before start().
    void setNotFoundAfter(int milliseconds) { m_notFoundAfterMs = milliseconds; }
    // "No se encuentra ninguna cámara por USB…", said once a search has found nothing for that
    // long.
    static QString notFoundText();

    // Starts looking for a camera.
    void start();
    // Closes the camera's session and ends the search; returns promptly. No download starts
    // after it.
    void stop();
    // A worker was started and not yet waited for (it may have ended after stop()).
    bool hasWorker() const { return m_worker.joinable(); }

    // The name under which a file the camera calls `cameraName` is saved: its last component,
    // with characters a file name may not hold replaced by "_" and leading dots and blanks
    // removed. None for a file that is not downloaded: a name still not acceptable to the FTP
    // receiver, or one that is not a photo, video, XMP sidecar or WAV note.
    static std::optional<QString> savedName(const QString &cameraName);

Q_SIGNALS:
    // A status text for the user.
    void status(const QString &text);
    // The final path of a downloaded file, also of one that finished after stop().
    void fileArrived(const QString &path);
    // The worker thread of the run stop() ended has finished: nothing more is reported.
    void finished();

private:
    // The worker's loop; reports carry `generation` so that those of a stopped run are dropped.
    void run(int generation);
    void download(CameraBackend &backend, const CameraDevice &camera, const CameraEvent &event,
        int generation);
    // Waits one polling interval, or less when stop() is called.
    void pause();
    void report(int generation, const QString &text);

    const QString m_destination;
    const BackendFactory m_makeBackend;
    const int m_pollIntervalMs;
    std::atomic<int> m_notFoundAfterMs = 10000;
    // Only on the creating thread.
    int m_generation = 0;
    // The generation of the latest run started.
    int m_started = 0;
    std::thread m_worker;
    // Shared with the worker.
    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
};
