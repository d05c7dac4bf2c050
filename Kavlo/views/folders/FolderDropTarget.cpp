/*
 * Two folders are tracked: the one under the drag and the one highlighted, which is either the
 * same folder or none. dragOver moves both and restarts the timer, and setTargeted alone writes
 * the highlight and announces it. drop clears everything before it hands the files on.
 */
#include "views/folders/FolderDropTarget.h"

#include "fileops/DragOut.h"
#include "fileops/DragState.h"
#include "fileops/FileOpsState.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "platform/files/FileNames.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

FolderDropTarget::FolderDropTarget(CoreState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    m_hold = new QTimer(this);
    // Resting longer doesn't run the action again, since dragOver doesn't restart the timer for an
    // unchanged folder.
    m_hold->setSingleShot(true);
    m_hold->setInterval(std::chrono::milliseconds(900));
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (m_targeted && m_onHold)
            m_onHold();
    });
}

bool FolderDropTarget::offers(const CoreState &state, const QString &folder)
{
    if (!state.drag().internalDrag() && !state.drag().draggingFile())
        return false;
    const std::optional<QString> &open = state.folder();
    // Cleaned absolute paths make "/fotos/2024/" and "/fotos/./2024" compare equal.
    const bool isOpen = open
        && QDir::cleanPath(QFileInfo(*open).absoluteFilePath())
            == QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return !(isOpen && state.browseMode() == BrowseMode::folder);
}

void FolderDropTarget::dragOver(const std::optional<QString> &folder, std::function<void()> onHold)
{
    // The onHold passed with an unchanged folder is dropped; the one stored on entry stays.
    if (folder == m_over)
        return;
    m_over = folder;
    m_onHold = std::move(onHold);
    m_hold->stop();
    // A folder not offered still stays in m_over, so it is judged once on entry and not at each
    // move.
    setTargeted(folder && offers(m_state, *folder) ? folder : std::nullopt);
    if (m_targeted && m_onHold)
        m_hold->start();
}

bool FolderDropTarget::drop(
    const QStringList &urls, const QString &folder, Qt::KeyboardModifiers modifiers)
{
    // Without this, the next drag over the same folder would count as no change.
    m_over.reset();
    m_hold->stop();
    setTargeted(std::nullopt);
    return DragOut::dropOnFolder(m_state.app(), urls, folder, modifiers);
}

bool FolderDropTarget::dropElsewhere(const QStringList &urls)
{
    if (m_state.drag().internalDrag() || m_state.drag().draggingFile()) {
        m_state.drag().setDraggingFile(std::nullopt);
        return false;
    }
    return m_state.fileOps().openLocation(urls);
}

QStringList FolderDropTarget::files(const QDropEvent &event)
{
    QStringList files;
    if (!event.mimeData())
        return files;
    // Addresses that aren't local files are left out, so the list may be empty.
    for (const QUrl &url : event.mimeData()->urls()) {
        if (url.isLocalFile())
            files.append(FileNames::fromUrl(url));
    }
    return files;
}

void FolderDropTarget::setHoldTime(std::chrono::milliseconds time)
{
    m_hold->setInterval(time);
}

std::chrono::milliseconds FolderDropTarget::holdTime() const
{
    return m_hold->intervalAsDuration();
}

bool FolderDropTarget::holding() const
{
    return m_hold->isActive();
}

void FolderDropTarget::setTargeted(const std::optional<QString> &folder)
{
    if (folder == m_targeted)
        return;
    // Listeners that call targeted() already get the new folder.
    const std::optional<QString> before = std::exchange(m_targeted, folder);
    emit targetedChanged(before, m_targeted);
}
