#include "marks/FolderLock.h"

#include "platform/files/FileNames.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// A blocking flock() on a thread of its own, so that the wait for it can be bounded. When the
// waiter gives up, the thread keeps the descriptor and closes it once its call returns.
struct Attempt
{
    int fd = -1;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    int error = 0;
};

int lockNow(int fd)
{
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

FolderLock::FolderLock(const QString &folder, std::chrono::milliseconds wait)
{
    const int fd
        = ::open(FileNames::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int error = lockNow(fd);
    if (error == 0) {
        m_fd = fd;
        m_state = State::held;
        return;
    }
    if (error != EWOULDBLOCK) {
        ::close(fd);
        return;
    }

    // Another process holds it. Blocked in flock(), this process shows in /proc/locks as
    // waiting for it.
    auto attempt = std::make_shared<Attempt>();
    attempt->fd = fd;
    std::thread([attempt] {
        int result = 0;
        do {
            result = ::flock(attempt->fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        const int error = result == 0 ? 0 : errno;
        std::lock_guard guard(attempt->mutex);
        attempt->done = true;
        attempt->error = error;
        if (attempt->abandoned)
            ::close(attempt->fd);
        attempt->finished.notify_all();
    }).detach();

    std::unique_lock guard(attempt->mutex);
    if (!attempt->finished.wait_for(guard, wait, [&attempt] { return attempt->done; })) {
        attempt->abandoned = true;
        m_state = State::timedOut;
        return;
    }
    if (attempt->error != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_state = State::held;
}

FolderLock::~FolderLock()
{
    // Closing the only descriptor of the open folder lets the lock go.
    if (m_fd >= 0)
        ::close(m_fd);
}
