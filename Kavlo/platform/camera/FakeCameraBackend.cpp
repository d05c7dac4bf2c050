/*
 * Plays a cable camera in memory. A test changes a FakeCamera from its thread while the backend
 * reads the same state from another, with the camera's mutex around each access and its condition
 * variable to end waits early. Opening a session queues an event for each file on the card, later
 * shots join the queue, waitForEvent takes them from the front and getFile writes a file's bytes
 * to disk. The session is recorded twice, in the backend's m_open and the camera's m_sessionOpen,
 * which open and close keep in step.
 */
#include "platform/camera/FakeCameraBackend.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString cardKey(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

CameraResult unplugged()
{
    return { CameraResult::Kind::failed, QStringLiteral("Could not find USB device") };
}

} // namespace

FakeCamera::FakeCamera(const QString &name)
    : m_name(name)
{ }

void FakeCamera::plugIn()
{
    std::lock_guard lock(m_mutex);
    m_plugged = true;
    ++m_plugCount;
    m_changed.notify_all();
}

void FakeCamera::unplug()
{
    std::lock_guard lock(m_mutex);
    // The session flag and the queue stay as they are; a waiting backend is woken, sees the camera
    // gone and reports the failure.
    m_plugged = false;
    m_changed.notify_all();
}

void FakeCamera::addToCard(const QString &folder, const QString &name, const QByteArray &bytes)
{
    std::lock_guard lock(m_mutex);
    const QString key = cardKey(folder, name);
    // A file stored again gets the new bytes but keeps its place, so opening a session announces
    // it once.
    if (!m_card.contains(key))
        m_cardOrder.append(key);
    m_card.insert(key, bytes);
}

void FakeCamera::shoot(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // Stored first, so that a backend woken by the announcement finds the bytes. Both calls lock
    // the mutex themselves, and it is not recursive, so it must not be held here.
    addToCard(folder, name, bytes);
    announce(folder, name);
}

void FakeCamera::announce(const QString &folder, const QString &name)
{
    std::lock_guard lock(m_mutex);
    // Without a session the announcement is dropped; only files on the card are announced by the
    // next open.
    if (m_sessionOpen)
        m_events.push_back({ folder, name });
    m_changed.notify_all();
}

void FakeCamera::setOpenResult(const CameraResult &result)
{
    std::lock_guard lock(m_mutex);
    m_openResult = result;
}

void FakeCamera::setFileResult(const QString &name, const CameraResult &result)
{
    std::lock_guard lock(m_mutex);
    m_fileResults.insert(name, result);
}

void FakeCamera::failNextWait(const CameraResult &result)
{
    std::lock_guard lock(m_mutex);
    // Kept until a wait uses it up; a second call before that replaces the first result.
    m_waitFailure = result;
    m_changed.notify_all();
}

int FakeCamera::autodetectCount() const
{
    std::lock_guard lock(m_mutex);
    return m_autodetects;
}

int FakeCamera::openCount() const
{
    std::lock_guard lock(m_mutex);
    return m_opens;
}

QStringList FakeCamera::downloaded() const
{
    std::lock_guard lock(m_mutex);
    return m_downloaded;
}

bool FakeCamera::isSessionOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionOpen;
}

bool FakeCamera::waitForAutodetects(int count) const
{
    // Counts from the camera's creation, not from this call, so a total already reached returns at
    // once.
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(
        lock, std::chrono::seconds(20), [&] { return m_autodetects >= count; });
}

// The caller must hold m_mutex. The port comes from the number of times it was plugged in:
// "usb:001,001" at first, "usb:001,002" after plugging it in again.
CameraDevice FakeCamera::deviceLocked() const
{
    return { m_name, QStringLiteral("usb:001,%1").arg(m_plugCount, 3, 10, QLatin1Char('0')) };
}

FakeCameraBackend::FakeCameraBackend(QList<std::shared_ptr<FakeCamera>> cameras)
    : m_cameras(std::move(cameras))
{ }

FakeCameraBackend::~FakeCameraBackend()
{
    // The test may still hold the camera, which would otherwise go on reporting an open session.
    close();
}

QList<CameraDevice> FakeCameraBackend::autodetect()
{
    QList<CameraDevice> devices;
    for (const std::shared_ptr<FakeCamera> &camera : m_cameras) {
        std::lock_guard lock(camera->m_mutex);
        // Unplugged cameras count the question too, so a test can wait for a scan that lists
        // nothing.
        ++camera->m_autodetects;
        camera->m_changed.notify_all();
        if (camera->m_plugged)
            devices.append(camera->deviceLocked());
    }
    return devices;
}

CameraResult FakeCameraBackend::open(const CameraDevice &device)
{
    // Must come before the loop locks a camera, since close locks the open one, which may be the
    // same. The old session ends even if the new one then fails.
    close();
    for (const std::shared_ptr<FakeCamera> &camera : m_cameras) {
        std::lock_guard lock(camera->m_mutex);
        // The port is compared too, so a device listed before the camera was plugged in again no
        // longer matches.
        if (!camera->m_plugged || camera->deviceLocked() != device)
            continue;
        // Refused attempts are counted as well, but not those that match no camera.
        ++camera->m_opens;
        if (!camera->m_openResult)
            return camera->m_openResult;
        camera->m_sessionOpen = true;
        camera->m_events.clear();
        for (const QString &key : std::as_const(camera->m_cardOrder)) {
            // Folders hold slashes themselves, so the last one divides: "/store/DCIM/a.jpg" gives
            // "/store/DCIM" and "a.jpg". The name must therefore hold none.
            const qsizetype cut = key.lastIndexOf(QLatin1Char('/'));
            camera->m_events.push_back({ key.left(cut), key.mid(cut + 1) });
        }
        m_open = camera;
        return {};
    }
    return unplugged();
}

CameraEvent FakeCameraBackend::waitForEvent(int timeoutMs)
{
    CameraEvent event;
    if (!m_open) {
        event.kind = CameraEvent::Kind::failed;
        event.result = { CameraResult::Kind::failed, QStringLiteral("No session") };
        return event;
    }
    FakeCamera &camera = *m_open;
    std::unique_lock lock(camera.m_mutex);
    // The mutex is released while waiting, so the test can go on changing the camera. If the time
    // runs out, the event keeps its default kind, timeout.
    camera.m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [&] { return !camera.m_plugged || camera.m_waitFailure || !camera.m_events.empty(); });
    // The order matters: unplugging hides a failure that was set, and that failure goes before
    // queued files, which stay for later waits.
    if (!camera.m_plugged) {
        event.kind = CameraEvent::Kind::failed;
        event.result = unplugged();
    } else if (camera.m_waitFailure) {
        event.kind = CameraEvent::Kind::failed;
        event.result = *camera.m_waitFailure;
        camera.m_waitFailure.reset();
    } else if (!camera.m_events.empty()) {
        event.kind = CameraEvent::Kind::fileAdded;
        event.folder = camera.m_events.front().folder;
        event.name = camera.m_events.front().name;
        camera.m_events.pop_front();
    }
    return event;
}

CameraResult FakeCameraBackend::getFile(
    const QString &folder, const QString &name, const QString &path)
{
    if (!m_open)
        return { CameraResult::Kind::failed, QStringLiteral("No session") };
    QByteArray bytes;
    {
        FakeCamera &camera = *m_open;
        std::lock_guard lock(camera.m_mutex);
        // Noted before the checks, so downloads that fail are listed too.
        camera.m_downloaded.append(name);
        if (!camera.m_plugged)
            return unplugged();
        // A name with no result set gives a default CameraResult, which is ok. The folder plays no
        // part here.
        const CameraResult result = camera.m_fileResults.value(name);
        if (!result)
            return result;
        const QString key = cardKey(folder, name);
        if (!camera.m_card.contains(key))
            return { CameraResult::Kind::failed, QStringLiteral("File not found") };
        // Copied under the lock and written after it is released, so disk work does not hold up
        // the test's thread.
        bytes = camera.m_card.value(key);
    }
    // Without O_CREAT the file must already exist, and O_NOFOLLOW refuses a path whose last part
    // is a symbolic link.
    const int fd
        = ::open(FileNames::encode(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return { CameraResult::Kind::failed, systemErrorText(errno) };
    const bool written = AtomicFile::writeAll(fd, bytes.constData(), bytes.size());
    // Saved at once, because closing the descriptor can overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!written)
        return { CameraResult::Kind::failed, systemErrorText(error) };
    return {};
}

void FakeCameraBackend::close()
{
    if (!m_open)
        return;
    {
        std::lock_guard lock(m_open->m_mutex);
        m_open->m_sessionOpen = false;
        // Events not yet taken end with the session; the next open queues the card's files anew.
        m_open->m_events.clear();
    }
    m_open.reset();
}
