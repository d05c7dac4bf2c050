#include "app/AppDelegate.h"

#include "app/PreferencesNotice.h"
#include "fileops/RenameJournal.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "platform/imageio/DecodeBudget.h"

#include <QApplication>
#include <QWidget>

AppDelegate::AppDelegate(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    RenameJournal::recoverAtLaunch();
    PreferencesNotice::show(m_state.preferences());
}

void AppDelegate::handleOpen(const QStringList &urls)
{
    if (urls.isEmpty())
        return;
    if (!m_state.started()) {
        m_state.handOver(urls);
        return;
    }
    m_state.handOver(urls);
    bringMainWindowsForward();
}

void AppDelegate::applicationWillTerminate()
{
    flushMarkWrites();
    // The marks are on disk: decodes still running end now instead of holding the process at
    // its exit, where the image queues and thread pools wait for them.
    DecodeBudget::shared().stop();
}

void AppDelegate::bringMainWindowsForward()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const bool isMain = window->objectName().startsWith(QLatin1String("main"))
                            || window->windowTitle() == QLatin1String("Kavlo");
        if (!isMain || !window->isVisible())
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
}
