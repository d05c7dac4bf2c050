/*
 * Captures one log category in-process and runs the probe as a child process with byte-exact
 * arguments. A Qt message handler is a plain function with no object behind it, so the message
 * list and its mutex are function statics shared by LogCapture objects; constructing one empties
 * the list for the others too. The runner spawns the child, drains both pipes to their end and
 * only then reaps it, so the exit code comes last.
 */
#include "MarksTestSupport.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::mutex &captureMutex()
{
    static std::mutex mutex;
    return mutex;
}

QStringList &captured()
{
    static QStringList messages;
    return messages;
}

void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // A null category becomes an empty QByteArray, so it simply fails to match.
    if (QByteArray(context.category) != "com.morvek.kavlo.archivos")
        return;
    std::lock_guard lock(captureMutex());
    captured().append(message);
}

} // namespace

LogCapture::LogCapture()
{
    {
        // The lock ends before the handler is installed, and clearing first keeps messages logged
        // right after installation.
        std::lock_guard lock(captureMutex());
        captured().clear();
    }
    m_previous = qInstallMessageHandler(&capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::messages() const
{
    std::lock_guard lock(captureMutex());
    return captured();
}

ToolResult runProbeWithBytes(const QList<QByteArray> &arguments)
{
    ToolResult result;
    int out[2] = { -1, -1 };
    int err[2] = { -1, -1 };
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const QByteArray program = KAVLO_PROBE_PATH;
    // Completed before pointers are taken: argv points into these copies, which must outlive the
    // spawn call.
    std::vector<QByteArray> held { program };
    for (const QByteArray &argument : arguments)
        held.push_back(argument);
    std::vector<char *> argv;
    for (QByteArray &argument : held)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned
        = ::posix_spawn(&child, program.constData(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    result.started = true;
    // Both outputs are read as they come, so that neither pipe fills and stops the child.
    std::array<pollfd, 2> fds { { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } } };
    std::array<QByteArray *, 2> sinks { &result.out, &result.err };
    // Pipes not yet at end of file. That end can come because the parent has closed its own write
    // ends.
    int open = 2;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            // A hang-up also sets revents, so read gets to return 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, count);
            } else if (count == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, and the cleanup loop won't close this one
                // again.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd &fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // A child killed by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
