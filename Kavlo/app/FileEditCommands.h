#pragma once

#include "app/MenuBuilder.h"

#include <QKeySequence>
#include <QObject>
#include <QStringList>

#include <functional>

class AppState;
class QAction;
class QMenu;

// The "Archivo" and "Edición" menus, and the two items of the application menu, which Linux has
// no home for: "Buscar actualizaciones…" goes to the end of "Ayuda" and "Ajustes…" to the end of
// "Edición"; "Salir" ends "Archivo".
class FileEditCommands final : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> openSettings;
        std::function<void()> quit;
        std::function<void()> showAbout;
    };

    FileEditCommands(AppState &state, Actions actions, QObject *parent = nullptr);

    void build(QMenu *file, QMenu *edit, QMenu *help);
    // Titles, the recent folders and enabled states from the state as it is now.
    void update();
    // "Salir" at the end of "Archivo", once built.
    QAction *quitAction() const { return m_quit; }

    // A recent folder's title: its name, "   —   " and the name of the folder that holds it.
    static QString recentTitle(const QString &folder);
    // Undo, cut, copy, paste or select-all for the focused text field; nothing without one.
    static void editText(QKeySequence::StandardKey key);

private:
    void buildFile(QMenu *file);
    void buildEdit(QMenu *edit);
    void fillRecent();

    AppState &m_state;
    Actions m_actions;
    QMenu *m_recent = nullptr;
    QAction *m_clearRecent = nullptr;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
    QAction *m_goUp = nullptr;
    QAction *m_reload = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_subfolders = nullptr;
    QAction *m_contactSheet = nullptr;
    QMenu *m_exportMarks = nullptr;
    QList<MenuBuilder::LabelTitle> m_labelTitles;
    QStringList m_recentShown;
    bool m_recentBuilt = false;
};
