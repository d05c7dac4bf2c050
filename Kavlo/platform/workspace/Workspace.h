#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class DesktopApplications;

// The desktop around the application: showing files in the file manager, the Trash, and the
// names the file manager gives to folders. Main thread, except where a function says otherwise.
class Workspace final : public QObject
{
    Q_OBJECT

public:
    // How a reveal reached the user.
    enum class Reveal {
        // The file manager answered org.freedesktop.FileManager1.ShowItems.
        fileManager,
        // No file manager answered: the folder of the first item was opened instead.
        folderOpened,
        // Neither worked (nothing to show, or nothing opens folders): the user saw nothing,
        // and the caller says so.
        failed,
    };

    static Workspace &shared();

    // Shows the items selected in their folder in the file manager, asking it over the session
    // bus (org.freedesktop.FileManager1.ShowItems); when no file manager answers, opens the
    // folder of the first item with the application that opens folders. Returns at once; `done`
    // runs on the main thread with the route taken.
    void revealFiles(const QStringList &paths, std::function<void(Reveal)> done = {});
    // What the user is told when a reveal failed.
    static QString revealFailedMessage();

    // Opens a folder with the desktop's application for folders (the default one for
    // "inode/directory", else the first that opens them). False when there is none or it
    // cannot be started. Any thread: it reads the desktop entries and starts a process.
    static bool openFolder(const QString &folder, DesktopApplications &applications);

    // The arguments of the ShowItems call for the paths: their file URIs and the startup id.
    static QVariantList showItemsArguments(const QStringList &paths);

    // Moves a file or a folder, with everything in it, to the freedesktop Trash (Trash): nothing
    // when it is there with its information file, else the reason in the user's words, the item
    // left where it was. Any thread.
    static std::optional<QString> moveToTrash(const QString &path);

    // The name the file manager shows for a path: its last component, "/" for the root.
    static QString displayName(const QString &path);

    // How opening a file in its application went.
    enum class Open {
        // The application was started on the file.
        opened,
        // No installed application opens files of its type.
        noApplication,
        // The application could not be started.
        failed,
    };
    // Starts the default application of the file's type (by its extension) on the file, else the
    // first one the desktop associates with the type, as the freedesktop rules give them
    // (DesktopApplications); the entries are read again once when none is found, for one
    // installed since. Does not wait for the application. The caller knows the file is a document
    // (programs are never opened). Any thread.
    static Open openFile(const QString &path);

    // Tests: the session bus connection to use (by name, as QDBusConnection knows it), and what
    // opens a folder when no file manager answers (returns whether it could). An empty opener
    // restores the desktop's.
    void setBusConnectionForTesting(const QString &connectionName);
    void setFolderOpenerForTesting(std::function<bool(const QString &folder)> opener);

private:
    Workspace();

    QString m_connectionName;
    std::function<bool(const QString &folder)> m_folderOpener;
};
