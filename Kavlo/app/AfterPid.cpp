#include "app/AfterPid.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace AfterPid {

qint64 take(QStringList &arguments)
{
    const qsizetype index = arguments.indexOf(QStringLiteral("--after-pid"));
    if (index < 0 || index + 1 >= arguments.size())
        return 0;
    bool ok = false;
    const qint64 pid = arguments.at(index + 1).toLongLong(&ok);
    arguments.remove(index, 2);
    return ok && pid > 0 ? pid : 0;
}

bool waitForExit(qint64 pid, int timeoutMs)
{
    if (pid <= 0)
        return true;
#ifdef SYS_pidfd_open
    // A descriptor that becomes readable when the process ends.
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        pollfd entry { fd, POLLIN, 0 };
        int ready = 0;
        do {
            ready = ::poll(&entry, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        ::close(fd);
        return ready > 0;
    }
    if (errno == ESRCH)
        return true;
#endif
    // Kernels without process descriptors: ask now and then.
    const QDeadlineTimer deadline(timeoutMs);
    while (::kill(pid_t(pid), 0) == 0 || errno == EPERM) {
        if (deadline.hasExpired())
            return false;
        const timespec pause { 0, 50 * 1000 * 1000 };
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

} // namespace AfterPid
