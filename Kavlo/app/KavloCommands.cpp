/*
 * Fills a menu bar with five menus through three command objects and keeps them in step with the
 * state. Change signals from the state, the preferences, the appearance labels, the upload servers
 * and the caption templates all end in scheduleUpdate, which folds a run of changes into one
 * update on a later turn of the event loop. A menu about to open calls update directly instead, so
 * it never waits for that turn. The settings window is found among the application's windows by
 * its object name.
 */
#include "app/KavloCommands.h"

#include "app/FileEditCommands.h"
#include "app/PhotoCommands.h"
#include "app/QuitKey.h"
#include "app/ViewCommands.h"
#include "iptc/IPTCLibrary.h"
#include "model/Appearance.h"
#include "model/CoreState.h"
#include "platform/prefs/Preferences.h"
#include "upload/UploadStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

KavloCommands::KavloCommands(CoreState &state, QMenuBar *bar, Actions actions)
    : QObject(bar)
    , m_state(state)
    , m_bar(bar)
{
    // Filled in before the actions are handed on: FileEditCommands gets its own copy below, and a
    // default set after that would not reach it.
    if (!actions.showAbout)
        actions.showAbout = [this] { showAbout(); };

    QMenu *file = bar->addMenu(QStringLiteral("Archivo"));
    QMenu *edit = bar->addMenu(QStringLiteral("Edición"));
    QMenu *view = bar->addMenu(QStringLiteral("Visualización"));
    QMenu *images = bar->addMenu(QStringLiteral("Imágenes"));
    QMenu *help = bar->addMenu(QStringLiteral("Ayuda"));

    m_photo = new PhotoCommands(state.app(), actions.openSettings, this);
    m_fileEdit = new FileEditCommands(state.app(),
        FileEditCommands::Actions { actions.openSettings, actions.quit, actions.showAbout }, this);
    m_view = new ViewCommands(state.app(), this);
    // The photo commands' help items come first in "Ayuda", the application's own last.
    m_photo->build(images, help);
    m_fileEdit->build(file, edit, help);
    m_view->build(view);
    // Ctrl+Q quits from the sheets and the other windows as well.
    new QuitKey(*m_fileEdit->quitAction(), *bar, this);

    // aboutToShow comes before the menu is drawn, so this direct update is visible at once, even
    // while a scheduled one still waits.
    for (QMenu *menu : { file, edit, view, images, help })
        connect(menu, &QMenu::aboutToShow, this, &KavloCommands::update);

    // The loop needs signals of one and the same type; a signal with other arguments needs a
    // connect of its own, like those below.
    for (auto changed :
        { &CoreState::folderChanged, &CoreState::photosChanged, &CoreState::visibleChanged,
            &CoreState::currentIndexChanged, &CoreState::selectionChanged, &CoreState::modeChanged,
            &CoreState::compareActiveChanged, &CoreState::browseModeChanged,
            &CoreState::recentFoldersChanged, &CoreState::sortKeyChanged,
            &CoreState::sortAscendingChanged, &CoreState::showSidebarChanged,
            &CoreState::showInfoChanged, &CoreState::secondScreenOnChanged,
            &CoreState::autoAdvanceChanged }) {
        connect(&state, changed, this, &KavloCommands::scheduleUpdate);
    }
    connect(&state.preferences(), &Preferences::valueChanged, this, &KavloCommands::scheduleUpdate);
    connect(
        &Appearance::shared(), &Appearance::labelsChanged, this, &KavloCommands::scheduleUpdate);
    connect(
        &UploadStore::shared(), &UploadStore::serversChanged, this, &KavloCommands::scheduleUpdate);
    connect(&IPTCLibrary::shared(), &IPTCLibrary::templatesChanged, this,
        &KavloCommands::scheduleUpdate);
}

KavloCommands *KavloCommands::install(QMainWindow &window, CoreState &state)
{
    // Turns null when the window is destroyed, so a late "Salir" does nothing instead of reaching
    // a dead window.
    QPointer<QMainWindow> main(&window);
    Actions actions;
    actions.openSettings = [] { showSettingsWindow(); };
    actions.quit = [main] {
        if (main)
            main->close();
    };
    return new KavloCommands(state, window.menuBar(), actions);
}

void KavloCommands::showSettingsWindow()
{
    // Hidden windows are listed too, so a settings window that was closed but not deleted is found
    // again. When there is none, nothing happens.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() != QLatin1String("settings"))
            continue;
        // show() alone would leave a minimized window minimized.
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
}

void KavloCommands::update()
{
    // Cleared first, so that a change signalled during the updates below can schedule another
    // round.
    m_updatePending = false;
    m_fileEdit->update();
    m_photo->update();
    m_view->update();
}

void KavloCommands::scheduleUpdate()
{
    // A folder load changes the lists many times in a row: one update after them.
    if (m_updatePending)
        return;
    m_updatePending = true;
    // Runs once control is back in the event loop. If a menu opened in between, update() has
    // already cleared the flag and this call does nothing.
    QTimer::singleShot(0, this, [this] {
        if (m_updatePending)
            update();
    });
}

void KavloCommands::showAbout()
{
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Acerca de Kavlo"),
        QStringLiteral("Kavlo %1").arg(QCoreApplication::applicationVersion()), QMessageBox::Ok,
        m_bar->window());
    box->setInformativeText(QStringLiteral("© Morvek"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
