/*
 * Connects the application to the desktop: it shows items in a file manager, opens folders and
 * files with installed applications, and puts the Trash's results into words. Revealing is the one
 * asynchronous path: a D-Bus call goes out, and its reply either ends the request or leads to
 * opening the folder instead. The bus name and the folder opener are the object's own state and
 * affect revealing alone; the static functions use neither. Opening goes through
 * DesktopApplications, which turns a MIME type into a list of applications whose first entry is
 * started.
 */
#include "platform/workspace/Workspace.h"

#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/workspace/DesktopApplications.h"
#include "platform/workspace/Trash.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// A file manager that is started by the call needs a moment; one that hangs must not keep the
// folder from opening for long.
constexpr int kRevealTimeoutMs = 5000;

const QString kFolderType = QStringLiteral("inode/directory");

bool openFolderWithDesktop(const QString &folder)
{
    return Workspace::openFolder(folder, DesktopApplications::shared());
}

} // namespace

Workspace &Workspace::shared()
{
    // Built on the first call, which C++ guarantees happens once even when threads race for it.
    static Workspace workspace;
    return workspace;
}

Workspace::Workspace() = default;

QVariantList Workspace::showItemsArguments(const QStringList &paths)
{
    QStringList uris;
    // Relative paths are resolved against this process's current folder, since the file manager
    // may run in another. Cleaning also folds "/a/b/../c" into "/a/c".
    for (const QString &path : paths)
        uris.append(FileNames::toUrl(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
                        .toString(QUrl::FullyEncoded));
    // No startup notification: the file manager raises its window itself.
    return { uris, QString() };
}

void Workspace::revealFiles(const QStringList &paths, std::function<void(Reveal)> done)
{
    // With no items there is no folder to fall back to, so done runs before this function returns.
    if (paths.isEmpty()) {
        if (done)
            done(Reveal::failed);
        return;
    }
    // Cleaning drops a final slash, without which the parent would come out wrong: "/home/u/"
    // becomes "/home/u", whose folder is "/home". The root has no parent and stands for itself.
    const QString first = QDir::cleanPath(QFileInfo(paths.constFirst()).absoluteFilePath());
    const QString folder = first == QLatin1String("/") ? first : QFileInfo(first).absolutePath();
    // Folder and done are captured by value because this may run from the reply handler, long
    // after the arguments are gone.
    auto fallBack = [this, folder, done] {
        // The desktop entries are read ahead of time (DesktopApplications::preload).
        const bool opened = m_folderOpener ? m_folderOpener(folder) : openFolderWithDesktop(folder);
        if (done)
            done(opened ? Reveal::folderOpened : Reveal::failed);
    };

    QDBusConnection bus = m_connectionName.isEmpty() ? QDBusConnection::sessionBus()
                                                     : QDBusConnection(m_connectionName);
    // Without a bus no reply could come, so the folder is opened right here and done runs before
    // the return.
    if (!bus.isConnected()) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManagerService, kFileManagerPath, kFileManagerService, QStringLiteral("ShowItems"));
    call.setArguments(showItemsArguments(paths));
    // A timeout is reported as an error like a missing service, so a file manager silent for 5000
    // ms ends in the fallback too.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [watcher, fallBack, done](QDBusPendingCallWatcher *) {
            // The watcher is still emitting its signal, so it must not be deleted on the spot.
            // Deletion waits for the event loop, which keeps isError valid below.
            watcher->deleteLater();
            if (watcher->isError()) {
                fallBack();
                return;
            }
            if (done)
                done(Reveal::fileManager);
        });
}

QString Workspace::revealFailedMessage()
{
    return QStringLiteral("No se pudo mostrar en el gestor de archivos: no se encuentra ninguno");
}

bool Workspace::openFolder(const QString &folder, DesktopApplications &applications)
{
    // The default application comes first.
    const QStringList found = applications.applicationsFor(kFolderType);
    if (found.isEmpty())
        return false;
    const std::optional<DesktopEntry> entry = applications.entry(found.constFirst());
    // A result of start that tests true means failure, hence the negation.
    return entry && !entry->start({ folder });
}

std::optional<QString> Workspace::moveToTrash(const QString &path)
{
    const Trash::Result result = Trash::moveToTrash(path);
    if (result)
        return std::nullopt;
    // The error alone would mislead here: EPERM from a trash folder owned by another user would
    // read as a refusal about the item itself.
    if (result.trashUnusable) {
        return QStringLiteral("la Papelera no se puede usar (") + systemErrorText(result.error)
            + QLatin1Char(')');
    }
    return systemErrorText(result.error);
}

QString Workspace::displayName(const QString &path)
{
    // Cleaned first so that "/photos/trip/" gives "trip"; the part after its last slash would be
    // empty.
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String("/"))
        return clean;
    return clean.section(QLatin1Char('/'), -1);
}

Workspace::Open Workspace::openFile(const QString &path)
{
    DesktopApplications &applications = DesktopApplications::shared();
    const QString type = DesktopApplications::mimeTypeOf(path);
    QStringList found = applications.applicationsFor(type);
    // Reloading is kept for the case where nothing was found, so the usual opening does not pay
    // for reading the entries again.
    if (found.isEmpty()) {
        applications.reload();
        found = applications.applicationsFor(type);
    }
    if (found.isEmpty())
        return Open::noApplication;
    const std::optional<DesktopEntry> entry = applications.entry(found.constFirst());
    // An entry that can no longer be looked up is reported like one that would not start, not as a
    // missing application.
    if (!entry || entry->start({ path }))
        return Open::failed;
    return Open::opened;
}

void Workspace::setBusConnectionForTesting(const QString &connectionName)
{
    m_connectionName = connectionName;
}

void Workspace::setFolderOpenerForTesting(std::function<bool(const QString &folder)> opener)
{
    m_folderOpener = std::move(opener);
}
