/*
 * Runs a worker thread that looks for a USB camera, opens it and downloads each new image it
 * announces into the destination folder. The backend is created and used on the worker alone;
 * status texts, arrived files and the end of a run are posted to the controller's thread. stop()
 * only raises a flag and wakes the worker, while start() and the destructor join it. Each run
 * carries a generation number, so that texts from a stopped run are dropped on delivery.
 */
#include "tether/TetherController.h"

#include "platform/camera/CameraBackend.h"
#include "platform/camera/GPhotoCameraBackend.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "tether/FTPFiles.h"
#include "tether/FTPNames.h"

#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How long the worker looks for a camera again while none is held.
constexpr int searchIntervalMs = 2000;
// How long one wait for the camera's next event lasts; stop() is noticed after at most this.
constexpr int eventTimeoutMs = 250;
// Events taken at most while the camera announces what its card holds after opening.
constexpr int catalogueEventLimit = 100000;

QString orFallback(const QString &name, const QString &fallback)
{
    return name.isEmpty() ? fallback : name;
}

QString connectingText(const QString &camera)
{
    return QStringLiteral("Conectando con ") + orFallback(camera, QStringLiteral("la cámara"))
        + QStringLiteral("…");
}

QString readyText(const QString &camera)
{
    return orFallback(camera, QStringLiteral("Cámara"))
        + QStringLiteral(" lista: dispara y las imágenes irán llegando.");
}

QString openFailedText(const QString &camera, const QString &error)
{
    return QStringLiteral("No se pudo abrir ") + orFallback(camera, QStringLiteral("la cámara"))
        + QStringLiteral(": ") + error;
}

QString restrictedText(const QString &camera)
{
    return orFallback(camera, QStringLiteral("la cámara"))
        + QStringLiteral(" no deja leer sus imágenes (¿está bloqueada o en otro modo USB?)");
}

QString downloadFailedText(const QString &file, const QString &error)
{
    return QStringLiteral("No se pudo descargar ") + orFallback(file, QStringLiteral("una imagen"))
        + QStringLiteral(": ") + error;
}

QString disconnectedText()
{
    return QStringLiteral("Se ha desconectado la cámara. Buscando…");
}

using SearchClock = std::chrono::steady_clock;

// Asks for a new device list each time, so it reflects what is plugged in now.
bool isAttached(CameraBackend &backend, const CameraDevice &camera)
{
    return backend.autodetect().contains(camera);
}

// True when a file name may hold `c`, by the FTP receiver's own rules.
bool isNameCharacter(char32_t c)
{
    // The character is put inside an otherwise ordinary name, so rules about how a name begins or
    // ends do not affect the result.
    return FTP::isAcceptableFileName(
        QStringLiteral("a") + QString::fromUcs4(&c, 1) + QStringLiteral(".jpg"));
}

} // namespace

TetherController::TetherController(const QString &destination, QObject *parent)
    : TetherController(
        destination,
        [](std::function<bool()> stopping) -> std::unique_ptr<CameraBackend> {
            return std::make_unique<GPhotoCameraBackend>(std::move(stopping));
        },
        searchIntervalMs, parent)
{ }

TetherController::TetherController(
    const QString &destination, BackendFactory makeBackend, int pollIntervalMs, QObject *parent)
    : QObject(parent)
    , m_destination(destination)
    , m_makeBackend(std::move(makeBackend))
    , m_pollIntervalMs(pollIntervalMs)
{ }

TetherController::~TetherController()
{
    // Without the stop the join would never return, and a thread still joinable when destroyed
    // would terminate the program.
    stop();
    if (m_worker.joinable())
        m_worker.join();
}

// Does nothing while a run is active. After stop() it first waits for the old worker to finish,
// which can block the caller for as long as a backend call lasts.
void TetherController::start()
{
    if (m_worker.joinable()) {
        if (!m_stopping)
            return;
        m_worker.join();
    }
    // Lowered only after the join; the old worker would otherwise miss the stop and keep running.
    m_stopping = false;
    // stop() raises m_generation but not m_started. After start (both 1) and stop (2 and 1), late
    // texts of run 1 are dropped, yet its finished() is still emitted, unless a newer start() has
    // already changed m_started.
    const int generation = ++m_generation;
    m_started = generation;
    m_worker = std::thread([this, generation] {
        run(generation);
        // Posted last, so after every report of the run.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_started)
                    Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
}

// Does not wait for the worker, which ends at its next check of the flag.
void TetherController::stop()
{
    ++m_generation;
    {
        // The flag is atomic, but without the lock it could change between pause() testing it and
        // falling asleep; the notification would be lost and the worker would sleep its full
        // interval.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
}

// Turns the camera's name for a file into one for the destination folder, or nothing if the file
// is to be skipped. Only the part after the last slash or backslash counts: "DCIM/IMG_1.JPG"
// leaves "IMG_1.JPG". With no separator both searches give -1, and the cut at 0 keeps the whole
// name.
std::optional<QString> TetherController::savedName(const QString &cameraName)
{
    const qsizetype cut = std::max(
        cameraName.lastIndexOf(QLatin1Char('/')), cameraName.lastIndexOf(QLatin1Char('\\')));
    QString name;
    // Goes by code points, so a refused character outside the basic plane becomes one underscore,
    // not two.
    for (const char32_t c : cameraName.mid(cut + 1).toUcs4())
        name += isNameCharacter(c) ? QString::fromUcs4(&c, 1) : QStringLiteral("_");
    name = FTP::trimBlanks(name);
    qsizetype leading = 0;
    while (leading < name.size()
        && (name.at(leading) == QLatin1Char('.') || name.at(leading).isSpace()))
        ++leading;
    // Leading dots and spaces are removed before the final check, which therefore judges the name
    // as it will be used.
    name.remove(0, leading);
    if (!FTP::isAcceptableFileName(name)
        || name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive))
        return std::nullopt;
    return name;
}

QString TetherController::notFoundText()
{
    return QStringLiteral("No se encuentra ninguna cámara por USB. Comprueba que está encendida, "
                          "conectada y en modo PTP/MTP (se sigue buscando).");
}

// Called on the worker. The generation is compared when the text is delivered, so one already
// queued when stop() is called is dropped too.
void TetherController::report(int generation, const QString &text)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, text] {
            if (generation == m_generation)
                Q_EMIT status(text);
        },
        Qt::QueuedConnection);
}

// Sleeps for one poll interval or until stop(). The condition also covers a stop that came just
// before the wait, and puts the worker back to sleep after a spurious wakeup.
void TetherController::pause()
{
    std::unique_lock lock(m_mutex);
    m_stopped.wait_for(
        lock, std::chrono::milliseconds(m_pollIntervalMs), [this] { return m_stopping.load(); });
}

// Worker loop with three states: no camera (search), a camera held but not ready (opening failed,
// wait for it to be unplugged), and ready (wait for events and download).
void TetherController::run(int generation)
{
    const std::unique_ptr<CameraBackend> backend
        = m_makeBackend([this] { return m_stopping.load(); });
    std::optional<CameraDevice> camera;
    bool ready = false;
    bool restrictedShown = false;
    // A search that finds nothing for a while says so once, then goes on quietly.
    SearchClock::time_point searchStarted = SearchClock::now();
    bool notFoundShown = false;
    // Goes back to searching after the camera has vanished. The search clock restarts, so the
    // not-found text waits its full time again.
    const auto lose = [&] {
        backend->close();
        camera.reset();
        ready = false;
        restrictedShown = false;
        searchStarted = SearchClock::now();
        notFoundShown = false;
        report(generation, disconnectedText());
    };

    while (!m_stopping) {
        if (!camera) {
            const QList<CameraDevice> found = backend->autodetect();
            if (found.isEmpty()) {
                if (!notFoundShown
                    && SearchClock::now() - searchStarted
                        >= std::chrono::milliseconds(m_notFoundAfterMs.load())) {
                    notFoundShown = true;
                    report(generation, notFoundText());
                }
                pause();
                continue;
            }
            // Only the first camera found is used; others are ignored while it is held.
            camera = found.first();
            ready = false;
            report(generation, connectingText(camera->name));
            const CameraResult opened = backend->open(*camera);
            if (m_stopping)
                break;
            if (!opened) {
                // Not tried again until the camera is unplugged.
                report(generation,
                    opened.kind == CameraResult::Kind::restricted
                        ? restrictedText(camera->name)
                        : openFailedText(camera->name, opened.description));
                // `camera` stays set and `ready` false, which sends the next turns to the waiting
                // branch below instead of opening again.
                continue;
            }
            // What the camera announces while it lists its card is already there: skipped.
            for (int i = 0; i < catalogueEventLimit && !m_stopping; ++i) {
                // A zero wait returns only what is already queued, so a timeout means the queue is
                // empty. A failure also ends the loop and is left to the event wait of the main
                // loop.
                const CameraEvent::Kind kind = backend->waitForEvent(0).kind;
                if (kind == CameraEvent::Kind::timeout || kind == CameraEvent::Kind::failed)
                    break;
            }
            ready = true;
            report(generation, readyText(camera->name));
            continue;
        }
        if (!ready) {
            // Waits first, so the device list is read once per interval and not continuously.
            pause();
            if (!m_stopping && !isAttached(*backend, *camera))
                lose();
            continue;
        }
        const CameraEvent event = backend->waitForEvent(eventTimeoutMs);
        if (event.kind != CameraEvent::Kind::failed) {
            // Any wait that did not fail, even one that timed out, shows the camera is answering
            // again, so a later restriction is reported anew.
            restrictedShown = false;
            if (event.kind == CameraEvent::Kind::fileAdded && !m_stopping)
                download(*backend, *camera, event, generation);
            continue;
        }
        // A failed wait may only mean the cable was pulled, so the device list decides before
        // anything is said about the error.
        if (!isAttached(*backend, *camera)) {
            lose();
            continue;
        }
        if (event.result.kind == CameraResult::Kind::restricted && !restrictedShown) {
            restrictedShown = true;
            report(generation, restrictedText(camera->name));
        }
        // Keeps a camera that fails at once on every wait from turning this loop into a busy one.
        pause();
    }
    backend->close();
}

// Fetches one announced file under a temporary name and gives it its final name only when
// complete, so a partial image never appears under its real name. Each failure after the file is
// created deletes it.
void TetherController::download(
    CameraBackend &backend, const CameraDevice &camera, const CameraEvent &event, int generation)
{
    const std::optional<QString> name = savedName(event.name);
    if (!name)
        return;
    const QString partPath = m_destination + QLatin1Char('/') + FTP::temporaryUploadName();
    const QByteArray encodedPart = FileNames::encode(partPath);
    // Creating the file exclusively reserves its name and shows early whether the folder can be
    // written. The descriptor is then closed, since the backend receives the path.
    const int fd = ::open(
        encodedPart.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        report(generation, downloadFailedText(*name, systemErrorText(errno)));
        return;
    }
    ::close(fd);
    // The camera is asked with its own folder and name; the cleaned name is only for the disk and
    // the messages.
    const CameraResult fetched = backend.getFile(event.folder, event.name, partPath);
    if (!fetched) {
        ::unlink(encodedPart.constData());
        report(generation,
            fetched.kind == CameraResult::Kind::restricted
                ? restrictedText(camera.name)
                : downloadFailedText(*name, fetched.description));
        return;
    }
    const std::optional<QString> placed = FTP::placeFile(m_destination, partPath, *name);
    if (!placed) {
        ::unlink(encodedPart.constData());
        report(generation, downloadFailedText(*name, systemErrorText(EEXIST)));
        return;
    }
    // Reported even when stop() came meanwhile: the file is in the folder.
    QMetaObject::invokeMethod(
        this, [this, path = *placed] { Q_EMIT fileArrived(path); }, Qt::QueuedConnection);
}
