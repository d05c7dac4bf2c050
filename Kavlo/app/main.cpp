#include "app/AfterPid.h"
#include "app/AppDelegate.h"
#include "app/KavloApp.h"
#include "app/KavloStyle.h"
#include "app/QtTranslations.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "features/StateFeatures.h"
#include "model/AppState.h"
#include "platform/files/FileNames.h"
#include "settings/BackupCenter.h"
#include "settings/ui/BackupAlerts.h"
#include "platform/keychain/SecretServiceKeychainStore.h"
#include "views/common/FileDialogColumns.h"
#include "views/common/WheelGuard.h"
#include "views/folders/FolderDialogCompletion.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QDir>
#include <QTimer>

#include <unistd.h>

namespace {

// The files and folders named on the command line, as absolute paths: the running instance
// that may receive them has another working folder.
QStringList handedItems(const QStringList &arguments)
{
    QStringList items;
    for (const QString &argument : arguments) {
        if (!argument.isEmpty())
            items << QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    }
    return items;
}

} // namespace

int main(int argc, char *argv[])
{
    // Every state made from here on hears its features.
    AppState::setFeatureMaker(&StateFeatures::attach);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavlo"));
    QApplication::setOrganizationDomain(QStringLiteral("morvek.com"));
    QApplication::setApplicationVersion(QStringLiteral(KAVLO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kavlo"));
    Q_INIT_RESOURCE(icon);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kavlo.svg")));
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any widget: Qt's dialogs and context menus read their texts when they are made.
    QtTranslations::install(application);

    // Decoded as file names are (QApplication::arguments() would replace the bytes of a name
    // that is not UTF-8); QApplication has taken its own options out of argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(FileNames::decode(QByteArrayView(argv[i])));
    // Started by a restore: the old process must be gone before the single-instance check.
    AfterPid::waitForExit(AfterPid::take(arguments));
    const QStringList items = handedItems(arguments);
    SingleInstance instance(SingleInstance::defaultSocketPath());
    if (instance.handToRunning(items))
        return 0;
    instance.listen();

    KavloStyle::apply(application);
    // The wheel stays with the scrolling page over controls that do not have the focus.
    WheelGuard::install(application);
    // A typed folder is chosen with one click on the folder dialogs' button.
    FolderDialogCompletion::install(application);
    // The file dialogs' columns show their headers whole.
    FileDialogColumns::install(application);
    // Upload passwords live in the desktop's Secret Service.
    Keychain::setStore(std::make_shared<SecretServiceKeychainStore>());
    // A restore that a crash cut short is finished or undone before anything reads the data.
    BackupCenter::recoverInterruptedRestore();
    KavloApp app;
    AppDelegate delegate(app.state());
    QObject::connect(
        &instance, &SingleInstance::itemsHandedOver, &delegate, &AppDelegate::handleOpen);
    // A start while this one quits opens its own window rather than handing its folder here.
    QObject::connect(
        &application, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::close);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
        &AppDelegate::applicationWillTerminate);
    BackupCenter::shared().setPrompts(std::make_shared<BackupAlerts>());
    BackupCenter::shared().setQuitHandler([&app] { app.quit(); });
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app, &KavloApp::quit);

    delegate.handleOpen(items);
    app.showWindows();
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int code = application.exec();
    // The sharpness and face passes told to stop end the step they are in, at low priority.
    // When a busy machine holds one past the bound, the process ends without waiting for it and
    // before anything it uses is torn down: the windows go as in the teardown, and what the
    // teardown would still write is written first.
    if (!app.state().waitForAnalyses(QDeadlineTimer(AppDelegate::analysisWaitMs))) {
        app.closeWindows();
        AppDelegate::writeBeforeLeaving(app.state());
        ::_exit(code);
    }
    return code;
}
