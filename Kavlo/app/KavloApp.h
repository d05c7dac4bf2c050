#pragma once

#include <QObject>
#include <QString>

#include <memory>

class AppState;
class MainWindow;
class Preferences;
class SettingsWindow;

// The application: the one-time migration from the former product, the one AppState, the main
// window and the settings window. Made once, on the main thread, after the QApplication.
class KavloApp final : public QObject
{
    Q_OBJECT

public:
    // Runs the migration, then makes the state on the application's preference store.
    explicit KavloApp(QObject *parent = nullptr);
    ~KavloApp() override;

    AppState &state() const;
    MainWindow &mainWindow() const;
    SettingsWindow &settingsWindow() const;

    // Makes and shows the windows. Each time the main window is shown the state is started
    // (AppState::start does its work once).
    void showWindows();
    // Quits the way closing the main window does, whatever the other windows say.
    void quit();
    // The windows go (they observe the state); the destructor's first step.
    void closeWindows();

    // Copies the former product's stored settings and ingest history once per user: keys not
    // beginning with "NS" or "Apple" and not already stored here, and "importadas.json" when
    // this application has none. Sets "migratedFromTavik" in every case; failures are ignored.
    static void migrateFromTavik();
    // The same, from and to the given places (tests).
    static void migrateFromTavik(Preferences &preferences, const QString &formerPreferencesFile,
        const QString &formerHistoryFile, const QString &supportDir);

private:
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
};
