/*
 * Lists the editors found at the moment of the call and ties each to sending the given photos. The
 * connections have the menu as context and run directly when an entry is triggered, so they end
 * with the menu, and the state must outlive it.
 */
#include "views/menus/SendToMenuContent.h"

#include "model/CoreState.h"
#include "upload/EditorApp.h"
#include "upload/UploadState.h"
#include "views/common/PlainText.h"

#include <QAction>
#include <QMenu>

void SendToMenuContent::fill(
    QMenu *menu, CoreState &state, const std::optional<QList<std::shared_ptr<Photo>>> &photos)
{
    const QList<EditorApp> editors = EditorApp::installed();
    for (const EditorApp &editor : editors) {
        QAction *action = menu->addAction(PlainText::menuText(editor.displayName()));
        QObject::connect(action, &QAction::triggered, menu,
            [&state, editor, photos] { state.upload().sendToEditor(editor, photos); });
    }
    // Editors are found among the desktop's applications, not in an Applications folder.
    if (editors.isEmpty())
        menu->addAction(QStringLiteral("No hay editores entre las aplicaciones instaladas"))
            ->setEnabled(false);
    menu->addSeparator();
    QAction *rescan = menu->addAction(QStringLiteral("Volver a buscar editores"));
    // Only the search is repeated; the entries already in this menu stay until it is filled again.
    QObject::connect(rescan, &QAction::triggered, menu, [] { EditorApp::rescan(); });
}
