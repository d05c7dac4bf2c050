#include "app/KavloApp.h"

#include "app/WidgetHooks.h"
#include "model/AppState.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"
#include "settings/ui/SettingsWindow.h"
#include "views/common/FocusReturn.h"
#include "views/window/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

const QString kMigratedFlag = QStringLiteral("migratedFromTavik");
// Larger than any preference file a person keeps; a bigger one is not the former product's.
constexpr qint64 kMaxFormerPreferencesSize = 16 * 1024 * 1024;

QJsonObject readFormerPreferences(const QString &path)
{
    QFile file(path);
    if (file.size() > kMaxFormerPreferencesSize || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

KavloApp::KavloApp(QObject *parent)
    : QObject(parent)
{
    migrateFromTavik();
    WidgetHooks::install();
    m_state = std::make_unique<AppState>(Preferences::shared());
}

KavloApp::~KavloApp()
{
    // The windows observe the state: they go first.
    closeWindows();
}

void KavloApp::closeWindows()
{
    m_settingsWindow.reset();
    m_mainWindow.reset();
}

AppState &KavloApp::state() const
{
    return *m_state;
}

MainWindow &KavloApp::mainWindow() const
{
    return *m_mainWindow;
}

SettingsWindow &KavloApp::settingsWindow() const
{
    return *m_settingsWindow;
}

void KavloApp::showWindows()
{
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<MainWindow>(*m_state);
        m_settingsWindow = std::make_unique<SettingsWindow>(*m_state);
        connect(m_mainWindow.get(), &MainWindow::shown, m_state.get(), &AppState::start);
        connect(m_mainWindow.get(), &MainWindow::closed, this, &KavloApp::quit);
        // The sheets and the other windows give the keys back to the main window as they close.
        if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
            FocusReturn::install(*application, *m_mainWindow);
    }
    m_mainWindow->show();
}

void KavloApp::quit()
{
    // Closing the main window ends the application, whatever other windows are open.
    if (m_settingsWindow)
        m_settingsWindow->close();
    // Not QCoreApplication::quit(), which first asks every window to close and gives up when one
    // refuses (the import sheet does while it copies): the quit itself stops what runs.
    QCoreApplication::exit(0);
}

void KavloApp::migrateFromTavik()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    migrateFromTavik(Preferences::shared(), config + QStringLiteral("/tavik/preferences.json"),
        data.isEmpty() ? QString() : data + QStringLiteral("/tavik/importadas.json"),
        data.isEmpty() ? QString() : AppPaths::appSupportDir());
}

void KavloApp::migrateFromTavik(Preferences &preferences, const QString &formerPreferencesFile,
    const QString &formerHistoryFile, const QString &supportDir)
{
    if (preferences.boolValue(kMigratedFlag).value_or(false))
        return;

    const QJsonObject former = readFormerPreferences(formerPreferencesFile);
    for (auto it = former.begin(); it != former.end(); ++it) {
        const QString &key = it.key();
        if (key.startsWith(QLatin1String("NS")) || key.startsWith(QLatin1String("Apple")))
            continue;
        if (preferences.contains(key))
            continue;
        preferences.setJsonValue(key, it.value());
    }

    if (!formerHistoryFile.isEmpty() && !supportDir.isEmpty()) {
        const QString target = supportDir + QStringLiteral("/importadas.json");
        if (QFile::exists(formerHistoryFile) && !QFile::exists(target)) {
            AppPaths::ensureDir(supportDir);
            QFile::copy(formerHistoryFile, target);
        }
    }

    preferences.setValue(kMigratedFlag, true);
}
