#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DirectoryEventSource;

// Watches the open folder's entries for changes made by other programs, cameras and the
// application's own copies: files created, removed, or moved in or out, and the folder itself
// removed or moved. Every change calls the change handler on the main thread, which is not told
// what changed. Contents being written and attributes being set (marks) are not changes here.
// The folder's marks file being replaced or removed (by this process or another one) calls the
// marks handler instead, when there is one. LiveFolder::watcher holds the current one; stopping
// the watch is cancelling it.
class FolderWatcher final : public QObject
{
    Q_OBJECT

public:
    using ChangeHandler = std::function<void()>;

    // Starts watching `folder`; nothing, with no message, when it cannot be watched (no
    // permission, no such folder).
    static std::shared_ptr<FolderWatcher> make(
        const QString &folder, ChangeHandler onChange, ChangeHandler onMarksFileChange = {});
    ~FolderWatcher() override;

    // Stops for good: the handler is never called again.
    void cancel();
    bool isWatching() const;
    // Changes seen so far (see DirectoryEventSource::eventCount()).
    qint64 eventCount() const;
    const QString &folder() const { return m_folder; }

private:
    FolderWatcher(QString folder, std::unique_ptr<DirectoryEventSource> source,
        ChangeHandler onChange, ChangeHandler onMarksFileChange);

    QString m_folder;
    std::unique_ptr<DirectoryEventSource> m_source;
    ChangeHandler m_onChange;
    ChangeHandler m_onMarksFileChange;
    qint64 m_cancelledCount = 0;
};
