/*
 * Describes the palette's tiles for the present state and turns shortcuts written with Mac symbols
 * into Linux key names. launcherItems takes a snapshot: titles and enabled flags are worked out
 * once per call, so a caller has to ask again after a change, while the actions look up the state
 * only when they run. Shortcut texts go through the CullingKeys table and fall back to the design
 * text when it yields nothing.
 */
#include "app/LauncherItems.h"

#include "contactsheet/ContactSheetState.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "focus/FocusState.h"
#include "geo/GeoState.h"
#include "ingest/IngestState.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/Photo.h"
#include "people/PeopleState.h"
#include "preselect/PreselectState.h"
#include "search/SearchState.h"
#include "tether/TetherState.h"
#include "upload/EditorApp.h"
#include "upload/UploadState.h"

#include <QKeySequence>

namespace {

// The camera window opens over any state but another sheet.
void openCamera(AppState &state)
{
    // With another sheet open the request is dropped, not kept for later.
    if (!state.activeSheet())
        state.setActiveSheet(SheetKind::camera);
}

// The title of the editor's tile: the editor used last, without "Adobe ".
QString editorTitle(const std::optional<EditorApp> &editor)
{
    // The tile needs a title even when no editor has been used; launcherItems disables it in that
    // case.
    if (!editor)
        return QStringLiteral("Enviar a editor");
    return QStringLiteral("A ") + editor->displayName();
}

} // namespace

QString linuxShortcutText(const QString &designKeys)
{
    static const QString symbols = QStringLiteral("⌘⌥⇧⌃");
    // One of the four symbols is enough to count as a shortcut to translate. A bare key such as
    // "B" comes back unchanged, as does an empty text.
    const bool modified = std::any_of(
        designKeys.cbegin(), designKeys.cend(), [](QChar c) { return symbols.contains(c); });
    if (!modified)
        return designKeys;
    // The key table writes letters in lower case and moves what a desktop keeps for itself.
    const QString text = CullingKeys::keyText(CullingKeys::menuSequence(designKeys.toLower()));
    // Shows the design keys rather than an empty hint when no sequence comes out.
    return text.isEmpty() ? designKeys : text;
}

QList<LauncherItem> launcherItems(AppState &state)
{
    // The actions run after this function has returned and hold this pointer by value, so the
    // state must outlive every list made from it.
    AppState *const target = &state;
    const bool hasPhotos = !state.photos().isEmpty();
    // The current image is enough: with nothing selected but an image current, the selection tiles
    // are enabled.
    const bool hasSelection = !state.selectedPhotos().isEmpty() || state.current();
    const std::optional<EditorApp> editor = EditorApp::lastUsed(state.preferences());
    // The shared pointer keeps the photo alive while its burst is read.
    const std::shared_ptr<Photo> current = state.current();
    const bool burst = current && current->burstID().has_value();
    // The symbols lie outside Latin-1, so the literals are read as UTF-8.
    const auto hint
        = [](const char *design) { return linuxShortcutText(QString::fromUtf8(design)); };

    // Each entry follows the field order of LauncherItem: icon, title, hint, enabled, action.
    // Import and camera are always enabled; the tiles from "Preselección" to "Sincronizar cámaras"
    // need photos in the list; those from "Exportar" to "Enviar por FTP" need a selection or a
    // current image, the editor's also an editor used before; the last needs a current photo that
    // belongs to a burst. The actions do not check the flag, so whoever runs them has to respect
    // it.
    return {
        { QStringLiteral("sdcard"), QStringLiteral("Importar tarjeta"), hint("⌘I"), true,
            [target] { target->ingest().openIngest(std::nullopt); } },
        { QStringLiteral("camera"), QStringLiteral("Cámara conectada"), hint("⇧⌘T"), true,
            [target] { openCamera(*target); } },
        { QStringLiteral("wand.and.stars"), QStringLiteral("Preselección"), hint("⇧⌘P"), hasPhotos,
            [target] { target->preselect().openPreselection(); } },
        { QStringLiteral("person.2.crop.square.stack"), QStringLiteral("Personas"), QString(),
            hasPhotos, [target] { target->people().openPeople(); } },
        { QStringLiteral("map"), QStringLiteral("Mapa"), hint("⌥⌘L"), hasPhotos,
            [target] { target->geo().openMap(); } },
        { QStringLiteral("heart.text.square"), QStringLiteral("Mi gusto"), hint("⌥⌘G"), hasPhotos,
            [target] { target->preselect().openTaste(); } },
        { QStringLiteral("doc.richtext"), QStringLiteral("Hoja de contactos"), QString(), hasPhotos,
            [target] { target->contactSheet().openContactSheet(); } },
        { QStringLiteral("person.crop.circle.badge.checkmark"),
            QStringLiteral("Selección del cliente"), hint("⇧⌘K"), hasPhotos,
            [target] { target->search().openClientSelection(); } },
        { QStringLiteral("clock.arrow.2.circlepath"), QStringLiteral("Sincronizar cámaras"),
            hint("⌥⌘T"), hasPhotos, [target] { target->tether().openCameraSync(); } },
        { QStringLiteral("square.and.arrow.up"), QStringLiteral("Exportar"), hint("⇧⌘E"),
            hasSelection, [target] { target->fileOps().openExport(); } },
        { QStringLiteral("arrow.up.forward.app"), editorTitle(editor), hint("⌥⌘E"),
            hasSelection && editor.has_value(),
            [target] { target->upload().sendToEditor(std::nullopt, std::nullopt); } },
        { QStringLiteral("pencil.line"), QStringLiteral("Renombrar"), hint("⇧⌘R"), hasSelection,
            [target] { target->fileOps().openRename(); } },
        { QStringLiteral("doc.on.doc"), QStringLiteral("Copiar a…"), hint("⌥⌘C"), hasSelection,
            [target] { target->fileOps().chooseTransferDestination(FileOpKind::copy); } },
        { QStringLiteral("folder"), QStringLiteral("Mover a…"), hint("⌥⌘M"), hasSelection,
            [target] { target->fileOps().chooseTransferDestination(FileOpKind::move); } },
        { QStringLiteral("paperplane"), QStringLiteral("Enviar por FTP"), hint("⇧⌘U"), hasSelection,
            [target] { target->upload().openUpload(); } },
        { QStringLiteral("square.stack.3d.down.right"), QStringLiteral("Revisar ráfagas"),
            QStringLiteral("B"), burst, [target] { target->focus().compareBurst(); } },
    };
}
