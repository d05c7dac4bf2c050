#pragma once

#include <QObject>

#include <functional>

class CoreState;
class FileEditCommands;
class PhotoCommands;
class QMainWindow;
class QMenuBar;
class ViewCommands;

// The menu bar of the main window: "Archivo", "Edición", "Visualización", "Imágenes" and
// "Ayuda", built whole from the file and edit, view and photo commands. Titles, check marks,
// lists and enabled states follow the state: they are brought up to date after every change
// they depend on (so that a disabled item's key does nothing) and again before a menu opens.
class KavloCommands final : public QObject
{
    Q_OBJECT

public:
    // What the menus ask of the application around them.
    struct Actions
    {
        // Opens the settings window, or brings it to the front.
        std::function<void()> openSettings;
        // Ends the application the way closing the main window does.
        std::function<void()> quit;
        // Shows who made the application; a small window of its own when none is given.
        std::function<void()> showAbout;
    };

    // Fills `bar` (which must be empty); the commands live as long as the bar.
    KavloCommands(CoreState &state, QMenuBar *bar, Actions actions);

    // The menu bar of the main window: "Salir" closes the window as its close button does, and
    // "Ajustes…" shows the application's settings window.
    static KavloCommands *install(QMainWindow &window, CoreState &state);
    // Shows the settings window (the application's window named "settings") in front.
    static void showSettingsWindow();

    // Brings every menu up to date now.
    void update();

private:
    void scheduleUpdate();
    void showAbout();

    CoreState &m_state;
    QMenuBar *m_bar = nullptr;
    FileEditCommands *m_fileEdit = nullptr;
    PhotoCommands *m_photo = nullptr;
    ViewCommands *m_view = nullptr;
    bool m_updatePending = false;
};
