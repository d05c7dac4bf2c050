#include "app/LauncherItems.h"

#include "fileops/OpProgress.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "upload/UploadQueue.h"

#include <QStringList>

namespace {

// The operations of later features that the palette starts, each checking what it needs before
// it opens its sheet. They stand here until their features bring their own.

bool noSheetNorOperation(const AppState &state)
{
    return !state.activeSheet() && !state.progress();
}

void openSheetWhen(AppState &state, bool allowed, SheetKind sheet)
{
    if (allowed)
        state.setActiveSheet(sheet);
}

void openCamera(AppState &state)
{
    openSheetWhen(state, !state.activeSheet(), SheetKind::camera);
}

void openPreselect(AppState &state)
{
    openSheetWhen(state, state.canAct() && !state.photos().isEmpty(), SheetKind::preselect);
}

void openPeople(AppState &state)
{
    if (!noSheetNorOperation(state))
        return;
    state.setActiveSheet(SheetKind::people);
    state.startFaceScan();
}

void openMap(AppState &state)
{
    openSheetWhen(state, noSheetNorOperation(state) && !state.photos().isEmpty(), SheetKind::map);
}

void openTaste(AppState &state)
{
    openSheetWhen(state, noSheetNorOperation(state), SheetKind::taste);
}

void openContactSheet(AppState &state)
{
    openSheetWhen(state, state.canAct() && !state.visible().isEmpty(), SheetKind::contactSheet);
}

void openClientSelection(AppState &state)
{
    openSheetWhen(state, state.canAct() && !state.photos().isEmpty(), SheetKind::clientSelection);
}

void openCameraSync(AppState &state)
{
    openSheetWhen(state, state.canAct() && state.folder() && !state.photos().isEmpty(),
        SheetKind::cameraSync);
}

void openSelectionSheet(AppState &state, SheetKind sheet)
{
    openSheetWhen(state, state.canAct() && !state.selectedPhotos().isEmpty(), sheet);
}

void openUpload(AppState &state)
{
    if (!state.canAct() || state.selectedPhotos().isEmpty())
        return;
    UploadQueue::shared().setState(&state);
    state.setActiveSheet(SheetKind::upload);
}

QString modifierText(QChar symbol)
{
    switch (symbol.unicode()) {
    case 0x2318: // ⌘
        return QStringLiteral("Ctrl");
    case 0x2325: // ⌥
        return QStringLiteral("Alt");
    case 0x21E7: // ⇧
        return QStringLiteral("Mayús");
    case 0x2303: // ⌃
        return QStringLiteral("Meta");
    default:
        return {};
    }
}

} // namespace

QString linuxShortcutText(const QString &designKeys)
{
    QStringList held;
    QString key;
    for (const QChar c : designKeys) {
        const QString modifier = modifierText(c);
        if (modifier.isEmpty())
            key += c;
        else
            held.append(modifier);
    }
    // The order Linux menus show: Ctrl, Alt, Mayús, then the key.
    QStringList ordered;
    for (const char *name : { "Meta", "Ctrl", "Alt", "Mayús" }) {
        if (held.contains(QString::fromUtf8(name)))
            ordered.append(QString::fromUtf8(name));
    }
    ordered.append(key);
    return ordered.join(QLatin1Char('+'));
}

QList<LauncherItem> launcherItems(AppState &state)
{
    AppState *const target = &state;
    const bool hasPhotos = !state.photos().isEmpty();
    const bool hasSelection = !state.selectedPhotos().isEmpty() || state.current();
    // No external editor has been used yet: the editors come with the send-to-editor feature.
    const bool editorKnown = false;
    const std::shared_ptr<Photo> current = state.current();
    const bool burst = current && current->burstID().has_value();
    const auto hint
        = [](const char *design) { return linuxShortcutText(QString::fromUtf8(design)); };

    return {
        { QStringLiteral("sdcard"), QStringLiteral("Importar tarjeta"), hint("⌘I"), true,
            [target] { target->openIngest(std::nullopt); } },
        { QStringLiteral("camera"), QStringLiteral("Cámara conectada"), hint("⇧⌘T"), true,
            [target] { openCamera(*target); } },
        { QStringLiteral("wand.and.stars"), QStringLiteral("Preselección"), hint("⇧⌘P"), hasPhotos,
            [target] { openPreselect(*target); } },
        { QStringLiteral("person.2.crop.square.stack"), QStringLiteral("Personas"), QString(),
            hasPhotos, [target] { openPeople(*target); } },
        { QStringLiteral("map"), QStringLiteral("Mapa"), hint("⌥⌘L"), hasPhotos,
            [target] { openMap(*target); } },
        { QStringLiteral("heart.text.square"), QStringLiteral("Mi gusto"), hint("⌥⌘G"), hasPhotos,
            [target] { openTaste(*target); } },
        { QStringLiteral("doc.richtext"), QStringLiteral("Hoja de contactos"), QString(), hasPhotos,
            [target] { openContactSheet(*target); } },
        { QStringLiteral("person.crop.circle.badge.checkmark"),
            QStringLiteral("Selección del cliente"), hint("⇧⌘K"), hasPhotos,
            [target] { openClientSelection(*target); } },
        { QStringLiteral("clock.arrow.2.circlepath"), QStringLiteral("Sincronizar cámaras"),
            hint("⌥⌘T"), hasPhotos, [target] { openCameraSync(*target); } },
        { QStringLiteral("square.and.arrow.up"), QStringLiteral("Exportar"), hint("⇧⌘E"),
            hasSelection, [target] { openSelectionSheet(*target, SheetKind::export_); } },
        // The editor's own name once one has been used: "A " and its name without "Adobe ".
        { QStringLiteral("arrow.up.forward.app"), QStringLiteral("Enviar a editor"), hint("⌥⌘E"),
            hasSelection && editorKnown, [] {} },
        { QStringLiteral("pencil.line"), QStringLiteral("Renombrar"), hint("⇧⌘R"), hasSelection,
            [target] { openSelectionSheet(*target, SheetKind::rename); } },
        // Copying and moving ask for a destination and are done by the file operations; until
        // they come, choosing one does nothing.
        { QStringLiteral("doc.on.doc"), QStringLiteral("Copiar a…"), hint("⌥⌘C"), hasSelection,
            [] {} },
        { QStringLiteral("folder"), QStringLiteral("Mover a…"), hint("⌥⌘M"), hasSelection, [] {} },
        { QStringLiteral("paperplane"), QStringLiteral("Enviar por FTP"), hint("⇧⌘U"), hasSelection,
            [target] { openUpload(*target); } },
        { QStringLiteral("square.stack.3d.down.right"), QStringLiteral("Revisar ráfagas"),
            QStringLiteral("B"), burst, [target] { target->compareBurst(); } },
    };
}
