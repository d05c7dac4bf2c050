#include "platform/fswatch/DirectoryEventSource.h"

#include "platform/files/FileNames.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Entry events of the folder and the folder's own fate. IN_ATTRIB (extended attributes, modes,
// times), IN_MODIFY and the open/close events are left out on purpose: marking a photo writes
// an attribute, and a file being written is followed by the rescans themselves.
constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kMask = kEntryEvents | kSelfEvents | IN_ONLYDIR;

} // namespace

std::unique_ptr<DirectoryEventSource> DirectoryEventSource::open(
    const QString &folder, const QString &namedEntry)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const int watch = ::inotify_add_watch(fd, FileNames::encode(folder).constData(), kMask);
    if (watch < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DirectoryEventSource>(
        new DirectoryEventSource(fd, watch, FileNames::encode(namedEntry)));
}

DirectoryEventSource::DirectoryEventSource(int fd, int watch, QByteArray namedEntry)
    : m_fd(fd)
    , m_watch(watch)
    , m_namedEntry(std::move(namedEntry))
    , m_notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
{
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DirectoryEventSource::readEvents);
}

DirectoryEventSource::~DirectoryEventSource()
{
    cancel();
}

void DirectoryEventSource::cancel()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier.reset();
    }
    if (m_fd >= 0) {
        // Closing the instance removes its watch.
        ::close(m_fd);
        m_fd = -1;
    }
}

bool DirectoryEventSource::isActive() const
{
    return m_fd >= 0 && !m_folderGone;
}

void DirectoryEventSource::readEvents()
{
    // Aligned for inotify_event; room for many events per read.
    alignas(inotify_event) std::array<char, 16384> buffer;
    qint64 reported = 0;
    qint64 named = 0;
    while (m_fd >= 0) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        ssize_t offset = 0;
        while (offset + ssize_t(sizeof(inotify_event)) <= length) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof(event));
            const char *name = buffer.data() + offset + sizeof(inotify_event);
            offset += ssize_t(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost: something changed.
                ++reported;
                continue;
            }
            if (event.wd != m_watch)
                continue;
            if (event.mask & IN_IGNORED) {
                // The watch is gone: the folder was removed or its volume unmounted.
                m_folderGone = true;
                ++reported;
                continue;
            }
            if (event.mask & (kSelfEvents | IN_UNMOUNT)) {
                ++reported;
                continue;
            }
            if (!(event.mask & kEntryEvents))
                continue;
            if (event.len > 0 && !m_namedEntry.isEmpty() && m_namedEntry == name) {
                ++named;
                continue;
            }
            if (event.len > 0 && name[0] == '.')
                continue;
            ++reported;
        }
    }
    // Nothing more will come; the notifier itself goes with cancel().
    if (m_folderGone && m_notifier)
        m_notifier->setEnabled(false);
    const QPointer<DirectoryEventSource> self(this);
    if (named > 0)
        Q_EMIT namedEntryChanged();
    if (reported == 0 || !self)
        return;
    m_eventCount += reported;
    Q_EMIT changed();
}
