// Sending photos to an external editor: their marks written where the editor reads them first.

#include "model/CoreState.h"
#include "upload/UploadState.h"

#include "marks/FileKinds.h"
#include "marks/MarksStore.h"
#include "marks/XMPLabels.h"
#include "marks/XMPStore.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"
#include "platform/queue/SerialQueue.h"
#include "platform/workspace/DesktopApplications.h"
#include "upload/EditorApp.h"
#include "upload/EditorJPEGMarks.h"
#include "upload/UploadQueue.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>

namespace {

bool hasExtensionIn(const QString &file, const QSet<QString> &extensions)
{
    return extensions.contains(FileKinds::lowerExtension(file));
}

// The JPEG job of a photo: a rated or labelled photo whose files hold a JPEG and no RAW.
std::optional<EditorJPEGJob> jpegJob(const Photo &photo)
{
    if (photo.rating() <= 0 && photo.colorClass() == ColorClass::none)
        return std::nullopt;
    const QStringList &files = photo.files();
    if (std::any_of(files.cbegin(), files.cend(),
            [](const QString &file) { return hasExtensionIn(file, FileKinds::rawExtensions()); }))
        return std::nullopt;
    for (const QString &file : files) {
        if (hasExtensionIn(file, FileKinds::jpegExtensions()))
            return EditorJPEGJob { file, photo.rating(), xmpLabelName(int(photo.colorClass())) };
    }
    return std::nullopt;
}

// Hands the files to the editor's desktop entry, then says so in a toast; a failure to start it
// replaces that toast.
void openInEditor(CoreState &state, const EditorApp &editor, const QStringList &files)
{
    const QString name = editor.displayName();
    state.showToast(UploadQueue::countText(files.size()) + QStringLiteral(" a ") + name
        + QStringLiteral(", con sus estrellas y colores"));
    const std::optional<DesktopEntry> entry = DesktopApplications::shared().entry(editor.url);
    const std::optional<QString> failure = entry
        ? entry->start(files)
        : std::optional<QString>(QStringLiteral("ya no está entre las aplicaciones instaladas"));
    if (failure)
        state.showToast(
            QStringLiteral("No se pudo abrir ") + name + QStringLiteral(": ") + *failure);
}

} // namespace

void UploadState::sendToEditor(
    const std::optional<EditorApp> &editor, const std::optional<PhotoList> &photos)
{
    if (m_state.progress())
        return;
    const std::optional<EditorApp> chosen
        = editor ? editor : EditorApp::lastUsed(m_state.preferences());
    if (!chosen) {
        // Linux has no Applications folder: the words name the installed applications instead.
        m_state.showToast(
            QStringLiteral("No se ha encontrado Lightroom, Capture One ni otro editor "
                           "entre las aplicaciones instaladas"));
        return;
    }
    PhotoList targets;
    for (const std::shared_ptr<Photo> &photo : photos ? *photos : m_state.selectedPhotos()) {
        if (!photo->offline())
            targets.append(photo);
    }
    if (targets.isEmpty())
        return;
    m_state.preferences().setValue(QStringLiteral("sendTo.last"), chosen->url);

    // Every sidecar, whatever the marks are stored in, is on disk before the editor reads it.
    SerialQueue &xmpQueue = XMPStore::shared().queue();
    QList<EditorJPEGJob> jobs;
    QStringList files;
    for (const std::shared_ptr<Photo> &photo : std::as_const(targets)) {
        files.append(photo->url());
        if (hasExtensionIn(photo->url(), FileKinds::videoExtensions()))
            continue;
        const XMPMarkValues values = photo->xmpValues();
        const QString sidecar = photo->sidecarURL();
        xmpQueue.async([values, sidecar] {
            const XMPStore::WriteResult result = XMPStore::shared().writeMarks(values, sidecar);
            if (!result)
                MarksStore::shared().reportError(result.message);
        });
        if (std::optional<EditorJPEGJob> job = jpegJob(*photo))
            jobs.append(std::move(*job));
    }
    xmpQueue.sync();

    const EditorApp target = *chosen;
    if (jobs.isEmpty()) {
        openInEditor(m_state, target, files);
        return;
    }
    m_state.setProgress(
        OpProgress { QStringLiteral("Preparando para ") + target.displayName(), 0, jobs.size() });
    // The watcher dies with the state: no progress and no opening after it.
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int handled) {
        m_state.modifyProgress([handled](std::optional<OpProgress> &progress) {
            if (progress)
                progress->done = handled;
        });
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, target, files] {
        watcher->deleteLater();
        m_state.setProgress(std::nullopt);
        openInEditor(m_state, target, files);
    });
    watcher->setFuture(QtConcurrent::run([jobs](QPromise<void> &promise) {
        promise.setProgressRange(0, int(jobs.size()));
        writeEditorJPEGMarks(jobs, [&promise](int handled) { promise.setProgressValue(handled); });
    }));
}

void UploadState::openUpload()
{
    // Also with nothing to send (an empty folder, none open): the window is where the servers
    // are set up, and it says that there is nothing to send.
    if (!m_state.canAct())
        return;
    UploadQueue::shared().setState(&m_state.app());
    m_state.setActiveSheet(SheetKind::upload);
}

void UploadState::queueUpload(const UploadServer &server, const std::optional<PhotoList> &photos)
{
    UploadQueue &queue = UploadQueue::shared();
    queue.setState(&m_state.app());
    const int added = queue.enqueue(photos ? *photos : m_state.selectedPhotos(), server);
    if (added == 0)
        m_state.showToast(
            QStringLiteral("Ya estaban enviadas a «") + server.name + QStringLiteral("»"));
    else
        m_state.showToast(UploadQueue::countText(added) + QStringLiteral(" a la cola de «")
            + server.name + QStringLiteral("»"));
}
