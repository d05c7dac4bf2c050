#include "app/AppDelegate.h"

#include "app/PreferencesNotice.h"
#include "export/ExportRunner.h"
#include "fileops/RenameJournal.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "people/FaceCache.h"
#include "platform/prefs/Preferences.h"
#include "platform/imageio/DecodeBudget.h"
#include "tether/CameraHub.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

AppDelegate::AppDelegate(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{ }

void AppDelegate::applicationDidFinishLaunching()
{
    RenameJournal::recoverAtLaunch();
    // No offer to move the application into an applications folder follows: on Linux its
    // installation (the package, or cmake --install) puts it where it belongs.
    PreferencesNotice::show(m_state.preferences());
}

void AppDelegate::handleOpen(const QStringList &urls)
{
    if (urls.isEmpty()) {
        // A second start with nothing to open asks for the running application: its windows
        // come forward, as they do for one started with files.
        if (m_state.started())
            bringMainWindowsForward();
        return;
    }
    if (!m_state.started()) {
        m_state.handOver(urls);
        return;
    }
    m_state.handOver(urls);
    bringMainWindowsForward();
}

void AppDelegate::applicationWillTerminate()
{
    // Nothing that runs may hold the process: every long task is told to stop first, and the
    // camera receptions end (the FTP server's port closes, an upload it was receiving is
    // deleted); uploads to servers are abandoned.
    m_state.stopTasks();
    ExportRunner::stopRuns();
    UploadQueue::shared().cancelAll();
    CameraHub::endSharedReceptions();
    // Marks are never lost: sidecars, then the marks store, then the attributes.
    flushMarkWrites();
    // The marks are on disk: decodes still running end now instead of holding the process at
    // its exit, where the image queues and thread pools wait for them.
    DecodeBudget::shared().stop();
    // The exports give up their copies at their next step and finish only a file being
    // written, and a transfer notices its cancel, so that no temporary file is left behind; a
    // disk or a server that does not answer is not waited for beyond the bound.
    const QDeadlineTimer deadline(quitWaitMs);
    ExportRunner::waitForRuns(int(deadline.remainingTime()));
    UploadQueue::shared().waitForTransfer(int(deadline.remainingTime()));
    // A password typed just before the quit, still waiting for the typing to pause, reaches the
    // keychain unless the keychain does not answer within the bound.
    UploadPasswords::shared().finishWrites(std::chrono::milliseconds(deadline.remainingTime()));
}

void AppDelegate::bringMainWindowsForward()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const bool isMain = window->objectName().startsWith(QLatin1String("main"))
            || window->windowTitle() == QLatin1String("Kavlo");
        if (!isMain || !window->isVisible())
            continue;
        // Restored as it was before: a maximised or full-screen window stays so.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
    }
}

void AppDelegate::writeBeforeLeaving(AppState &state)
{
    flushMarkWrites();
    state.preferences().flush();
    FaceCache::shared().save();
}
