#pragma once

#include "app/MenuBuilder.h"
#include "upload/EditorApp.h"
#include "upload/UploadServer.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class AppState;
class QAction;
class QMenu;

// The "Imágenes" menu (every command on photos) and the items of the help menu.
class PhotoCommands final : public QObject
{
    Q_OBJECT

public:
    PhotoCommands(AppState &state, std::function<void()> openSettings, QObject *parent = nullptr);

    void build(QMenu *images, QMenu *help);
    // Titles, lists and enabled states from the state as it is now.
    void update();

    // "Enviar a un editor", or "Enviar a " and the editor's name without "Adobe ".
    static QString editorTitle(const std::optional<EditorApp> &editor);
    // "Pegar datos IPTC": the copied fields into the selection, or a message when nothing
    // was copied.
    static void pasteIPTC(AppState &state);
    // "Quitar todas las marcas": colour and rating of the action targets.
    static void clearMarks(AppState &state);
    // "Atajos de teclado": the settings window on its keyboard pane.
    static void openShortcuts(AppState &state, const std::function<void()> &openSettings);

    // The maker's site the help menu opens (the manual's address is HelpWindow's).
    static const char *makerAddress;

private:
    void buildIPTC(QMenu *menu);
    void buildMarks(QMenu *menu);
    void buildBursts(QMenu *menu);
    void buildHelp(QMenu *help);
    void fillServers();
    void fillTemplates();
    void fillEditors();

    AppState &m_state;
    std::function<void()> m_openSettings;
    QMenu *m_servers = nullptr;
    QMenu *m_templates = nullptr;
    QMenu *m_editors = nullptr;
    QAction *m_editor = nullptr;
    QAction *m_map = nullptr;
    QAction *m_autoAdvance = nullptr;
    QList<MenuBuilder::LabelTitle> m_labelTitles;
    // What the lists show now (none before the first fill).
    std::optional<QList<UploadServer>> m_serversShown;
    std::optional<QStringList> m_templatesShown;
    std::optional<QList<EditorApp>> m_editorsShown;
};
