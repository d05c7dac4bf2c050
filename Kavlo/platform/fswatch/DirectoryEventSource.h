#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// The changes to one folder's entries, as the kernel reports them through inotify, delivered on
// the thread that made the source (the main thread) by a socket notifier: an entry created,
// removed, or moved in or out, and the folder itself removed, moved away or unmounted. Writes to
// the contents of files and attribute changes (extended attributes, modes, times) are not
// reported, and neither are entries whose names begin with "." (the folder listings skip them),
// but for one name the owner may ask for: the entry events of that name are told apart, by
// namedEntryChanged().
//
// inotify keeps no descriptor open on the folder, so a watched folder never keeps its volume
// from being unmounted: the source then reports the unmount once and falls silent.
class DirectoryEventSource final : public QObject
{
    Q_OBJECT

public:
    // Starts watching `folder` (a folder reached through a symbolic link is watched too).
    // Nothing when it cannot be watched: no such folder, no permission, not a folder, or the
    // user's inotify limits reached.
    // With a `namedEntry`, its events (a file of that name created, removed, moved in or out,
    // as an atomic write renames it into place) are reported by namedEntryChanged() instead.
    static std::unique_ptr<DirectoryEventSource> open(
        const QString &folder, const QString &namedEntry = {});
    ~DirectoryEventSource() override;

    DirectoryEventSource(const DirectoryEventSource &) = delete;
    DirectoryEventSource &operator=(const DirectoryEventSource &) = delete;

    // Stops for good: no change is delivered afterwards, the inotify instance is closed. Neither
    // this nor the destructor may run inside a slot connected directly to changed(): connect
    // with a queued connection to stop from there.
    void cancel();
    // Watching and not cancelled; false once the folder was removed or its volume unmounted.
    bool isActive() const;
    // The changes taken so far (each reported event counts once; an overflow of the kernel's
    // queue counts as one).
    qint64 eventCount() const { return m_eventCount; }

Q_SIGNALS:
    // Once per read from the kernel that held at least one reported event, however many.
    void changed();
    // The same for the entry named at open(); never counted by eventCount().
    void namedEntryChanged();

private:
    DirectoryEventSource(int fd, int watch, QByteArray namedEntry);
    void readEvents();

    int m_fd = -1;
    int m_watch = -1;
    bool m_folderGone = false;
    qint64 m_eventCount = 0;
    QByteArray m_namedEntry;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
