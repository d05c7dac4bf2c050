/*
 * Builds the image and help menus once and afterwards keeps their changing parts in step with the
 * state. build() has to come before update(), which uses the actions and submenus it stores. Items
 * hold a reference to the AppState and read the selection or forward the command when chosen, so
 * the state must outlive the menus. The server, template and editor submenus start empty; update()
 * fills them and refills one only when its list differs from the one last shown.
 */
#include "app/PhotoCommands.h"

#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "focus/FocusState.h"
#include "geo/GeoState.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTab.h"
#include "iptc/WriteIPTC.h"
#include "marks/ColorClass.h"
#include "marks/IPTCData.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "people/PeopleState.h"
#include "platform/prefs/Preferences.h"
#include "preselect/PreselectState.h"
#include "search/SearchState.h"
#include "settings/ui/HelpWindow.h"
#include "tether/TetherState.h"
#include "upload/EditorApp.h"
#include "views/menus/SendToMenuContent.h"
#include "upload/UploadState.h"
#include "upload/UploadStore.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

using namespace MenuBuilder;

const char *PhotoCommands::makerAddress = "https://morvek.com/";

namespace {

// An address without a scheme can still be a valid relative URL; it is dropped without a message
// and not handed to the desktop.
void openAddress(const char *address)
{
    const QUrl url(QString::fromLatin1(address), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

} // namespace

// openSettings may be empty; openShortcuts() checks it before the call.
PhotoCommands::PhotoCommands(AppState &state, std::function<void()> openSettings, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_openSettings(std::move(openSettings))
{ }

// Items appear in the order of these calls, and each submenu takes its place when it is made,
// before it has any items. A second call would append everything again, the label titles included.
void PhotoCommands::build(QMenu *images, QMenu *help)
{
    // A lambda that captures this reference by reference refers to the AppState itself, not to the
    // local name, so the actions stay valid after the function returns.
    AppState &state = m_state;
    // Export and rename open their sheets only when there is something to act on.
    const auto openSheet = [&state](SheetKind sheet) {
        // Checked when the item is chosen, because update() does not turn these items on or off.
        // With nothing to act on, the choice has no effect.
        if (!state.canAct() || state.selectedPhotos().isEmpty())
            return;
        state.setActiveSheet(sheet);
    };

    item(images, QStringLiteral("Exportar…"), QStringLiteral("⇧⌘e"),
        [openSheet] { openSheet(SheetKind::export_); });
    item(images, QStringLiteral("Copiar a otra carpeta…"), QStringLiteral("⌥⌘c"),
        [&state] { state.fileOps().chooseTransferDestination(FileOpKind::copy); });
    item(images, QStringLiteral("Mover a otra carpeta…"), QStringLiteral("⌥⌘m"),
        [&state] { state.fileOps().chooseTransferDestination(FileOpKind::move); });
    QMenu *newFolder = submenu(images, QStringLiteral("A una subcarpeta nueva"));
    item(newFolder, QStringLiteral("Copiar…"), QStringLiteral("⌥⌘n"),
        [&state] { state.fileOps().transferToNewSubfolder(FileOpKind::copy); });
    item(newFolder, QStringLiteral("Mover…"), QString(),
        [&state] { state.fileOps().transferToNewSubfolder(FileOpKind::move); });
    images->addSeparator();
    item(images, QStringLiteral("Renombrar…"), QStringLiteral("⇧⌘r"),
        [openSheet] { openSheet(SheetKind::rename); });
    item(images, QStringLiteral("Selección del cliente…"), QStringLiteral("⇧⌘k"),
        [&state] { state.search().openClientSelection(); });
    item(images, QStringLiteral("Sincronizar la hora de las cámaras…"), QStringLiteral("⌥⌘t"),
        [&state] { state.tether().openCameraSync(); });
    item(images, QStringLiteral("Mostrar en el gestor de archivos"), QStringLiteral("⌘r"),
        [&state] { state.fileOps().revealInFinder(); });
    item(images, QStringLiteral("Copiar los nombres de archivo"), QStringLiteral("⇧⌘c"),
        [&state] { state.fileOps().copyNames(); });
    images->addSeparator();
    item(images, QStringLiteral("Enviar por FTP…"), QStringLiteral("⇧⌘u"),
        [&state] { state.upload().openUpload(); });
    // Two submenus share the title "Enviar a": this one lists the upload servers, the one
    // under the editor item lists the editors.
    m_servers = submenu(images, QStringLiteral("Enviar a"));
    images->addSeparator();
    buildIPTC(submenu(images, QStringLiteral("Datos IPTC")));
    buildMarks(submenu(images, QStringLiteral("Marcar")));
    // The letter is plain text in the title and no key symbols are given, so the item binds no
    // key. The other titles with a key in brackets work the same way.
    item(images, QStringLiteral("Recortar y enderezar…  (R)"), QString(),
        [&state] { state.startCrop(); });
    // The key symbols come from CullingKeys as UTF-8 text, so this menu keeps no second copy of
    // them. The turn is -1 to the left and 1 to the right.
    item(images, QStringLiteral("Girar a la izquierda"),
        QString::fromUtf8(CullingKeys::rotateLeftKeys), [&state] { state.rotateSelection(-1); });
    item(images, QStringLiteral("Girar a la derecha"),
        QString::fromUtf8(CullingKeys::rotateRightKeys), [&state] { state.rotateSelection(1); });
    item(images, QStringLiteral("Preselección automática…"), QStringLiteral("⇧⌘p"),
        [&state] { state.preselect().openPreselection(); });
    item(images, QStringLiteral("Personas…"), QString(), [&state] { state.people().openPeople(); });
    item(images, QStringLiteral("Mi gusto…"), QStringLiteral("⌥⌘g"),
        [&state] { state.preselect().openTaste(); });
    images->addSeparator();
    // Made with the title for no editor; update() puts the last used editor's name in and keeps
    // the key text. The action names no editor, so a change of editor needs no new item.
    m_editor = item(images, editorTitle(std::nullopt), QStringLiteral("⌥⌘e"),
        [&state] { state.upload().sendToEditor(std::nullopt); });
    m_editors = submenu(images, QStringLiteral("Enviar a"));
    images->addSeparator();
    m_map = item(images, QStringLiteral("Mapa y ubicación GPS…"), QStringLiteral("⌥⌘l"),
        [&state] { state.geo().openMap(); });
    buildBursts(submenu(images, QStringLiteral("Ráfagas y nitidez")));
    images->addSeparator();
    item(images, QStringLiteral("Mover a la Papelera…"), QStringLiteral("⌘⌫"),
        [&state] { state.fileOps().moveToTrash(std::nullopt, false); });
    QMenu *byKind = submenu(images, QStringLiteral("Mover a la Papelera solo…"));
    item(byKind, QStringLiteral("Los JPG (se quedan los RAW)"), QString(),
        [&state] { state.fileOps().trashFilesOfKind(QStringLiteral("JPG")); });
    item(byKind, QStringLiteral("Los RAW (se quedan los JPG)"), QString(),
        [&state] { state.fileOps().trashFilesOfKind(QStringLiteral("RAW")); });

    buildHelp(help);
    // Has to come last: it needs the stored actions and submenus, and gives the colour items their
    // first titles.
    update();
}

void PhotoCommands::buildIPTC(QMenu *menu)
{
    AppState &state = m_state;
    item(menu, QStringLiteral("Editar datos IPTC…"), QStringLiteral("⌘e"),
        [&state] { state.iptc().openIPTC(IPTCTab::photos); });
    // Kept as a member because its items come from fillTemplates().
    m_templates = submenu(menu, QStringLiteral("Aplicar plantilla"));
    menu->addSeparator();
    item(menu, QStringLiteral("Copiar datos IPTC"), QString(),
        [&state] { state.iptc().copyIPTC(); });
    item(menu, QStringLiteral("Pegar datos IPTC"), QString(), [&state] { pasteIPTC(state); });
    menu->addSeparator();
    item(menu, QStringLiteral("Plantillas IPTC…"), QString(),
        [&state] { state.iptc().openIPTC(IPTCTab::templates); });
    item(menu, QStringLiteral("Códigos de personas…"), QString(),
        [&state] { state.iptc().openIPTC(IPTCTab::codes); });
}

void PhotoCommands::buildMarks(QMenu *menu)
{
    AppState &state = m_state;
    QMenu *colours = submenu(menu, QStringLiteral("Color"));
    for (const ColorClass color : ColorClasses::allColors()) {
        const int value = ColorClasses::rawValue(color);
        // The action targets given as a list: the mark is set as chosen, with neither the
        // same-key toggle nor the move to the next photo, which are the culling keys' own.
        QAction *action = item(colours, QString(), QString(),
            [&state, color] { state.setColor(color, state.actionTargets()); });
        // The value serves twice, to look the name up and as the number shown: value 3 gives the
        // name followed by "  (3)".
        m_labelTitles.append({ action, value, QString(), QStringLiteral("  (%1)").arg(value) });
    }
    colours->addSeparator();
    item(colours, QStringLiteral("Sin color  (0)"), QString(),
        [&state] { state.setColor(ColorClass::none, state.actionTargets()); });

    QMenu *stars = submenu(menu, QStringLiteral("Estrellas"));
    for (int n = 1; n <= 5; ++n) {
        // For n = 3 the title is three stars and the key is ⌘3, which the item binds.
        item(stars, QString(n, QChar(0x2605)), QStringLiteral("⌘%1").arg(n),
            [&state, n] { state.setRating(n, state.actionTargets()); });
    }
    stars->addSeparator();
    item(stars, QStringLiteral("Sin estrellas"), QStringLiteral("⌘0"),
        [&state] { state.setRating(0, state.actionTargets()); });

    menu->addSeparator();
    item(menu, QStringLiteral("Quitar todas las marcas"), QString(),
        [&state] { clearMarks(state); });
    // The item's new check state is ignored: the state's own value is flipped, and update() sets
    // the check mark from it. The state thus remains the one source of the setting.
    m_autoAdvance = checkItem(menu, QStringLiteral("Pasar a la siguiente al marcar"), QString(),
        [&state](bool) { state.setAutoAdvance(!state.autoAdvance()); });
}

void PhotoCommands::buildBursts(QMenu *menu)
{
    AppState &state = m_state;
    item(menu, QStringLiteral("Comparar la ráfaga  (B)"), QString(),
        [&state] { state.focus().compareBurst(); });
    item(menu, QStringLiteral("Seleccionar la ráfaga"), QString(),
        [&state] { state.focus().selectBurst(); });
    item(menu, QStringLiteral("Seleccionar las desenfocadas"), QString(),
        [&state] { state.focus().selectBlurred(); });
    item(menu, QStringLiteral("Seleccionar las de ojos cerrados"), QString(),
        [&state] { state.focus().selectEyesClosed(); });
    item(menu, QStringLiteral("Copiar informe de enfoque"), QString(),
        [&state] { state.focus().copyFocusReport(); });
    menu->addSeparator();
    // One builder for both colour lists, given the operation to call.
    const auto colourList = [this](QMenu *list, const std::function<void(ColorClass)> &apply) {
        for (const ColorClass color : ColorClasses::allColors()) {
            // The operation is copied into each action. The parameter refers to a temporary
            // std::function that is gone once colourList() returns, so capturing it by reference
            // would leave the items with a dangling one.
            QAction *action = item(list, QString(), QString(), [apply, color] { apply(color); });
            // No number follows the name in these lists, so prefix and suffix are both empty.
            m_labelTitles.append({ action, ColorClasses::rawValue(color), QString(), QString() });
        }
    };
    colourList(submenu(menu, QStringLiteral("Poner color a la más nítida de cada ráfaga")),
        [&state](ColorClass color) { state.focus().colorBurstBests(color); });
    colourList(submenu(menu, QStringLiteral("Poner color a las desenfocadas")),
        [&state](ColorClass color) { state.focus().colorBlurred(color); });
    menu->addSeparator();
    item(menu, QStringLiteral("Volver a medir la nitidez"), QString(),
        [&state] { state.focus().remeasureSharpness(); });
}

void PhotoCommands::buildHelp(QMenu *help)
{
    AppState &state = m_state;
    // The help section is worked out at the click, from the state as it is then.
    item(help, QStringLiteral("Ayuda de Kavlo"), QStringLiteral("⌘?"),
        [&state] { HelpWindow::open(HelpWindow::contextSection(state)); });
    item(help, QStringLiteral("Manual en la web"), QString(),
        [] { openAddress(HelpWindow::manualAddress); });
    help->addSeparator();
    // This item captures the object itself to reach m_openSettings, and its connection is tied to
    // the menu, not to this object. PhotoCommands therefore has to live as long as the help menu
    // can be used.
    item(help, QStringLiteral("Atajos de teclado"), QString(),
        [this] { openShortcuts(m_state, m_openSettings); });
    item(help, QStringLiteral("Web de Morvek"), QString(), [] { openAddress(makerAddress); });
}

// Can be called as often as needed: titles, check mark and enabled states are simply set again,
// and the three fill functions return early when their list is unchanged.
void PhotoCommands::update()
{
    const bool anySelected = !m_state.selectedPhotos().isEmpty();
    const std::optional<EditorApp> editor = EditorApp::lastUsed();
    setTitle(m_editor, editorTitle(editor));
    // Sending straight to an editor needs both a selection and a last used editor; the submenu
    // needs only the selection. With two photos selected and no editor used yet, this item is off
    // and the submenu is on.
    m_editor->setEnabled(anySelected && editor.has_value());
    m_editors->menuAction()->setEnabled(anySelected);
    // The map depends on the photos there are, not on the selection.
    m_map->setEnabled(!m_state.photos().isEmpty());
    m_autoAdvance->setChecked(m_state.autoAdvance());
    updateLabelTitles(m_labelTitles);
    fillServers();
    fillTemplates();
    fillEditors();
}

// The remembered list is unset at first, which differs from an empty one. The first call therefore
// fills the submenu even when there are no servers, and the item to configure them is there from
// the start.
void PhotoCommands::fillServers()
{
    const QList<UploadServer> servers = UploadStore::shared().servers();
    // Rebuilt only when the list changed: an open submenu keeps its items.
    if (m_serversShown && servers == *m_serversShown)
        return;
    m_serversShown = servers;
    // clear() deletes the old items, since the menu owns them and they are shown nowhere else.
    m_servers->clear();
    AppState &state = m_state;
    for (const UploadServer &server : servers) {
        // The server is captured by value, so the action does not depend on the local list. Its
        // name is the user's text and is escaped before it becomes a title.
        item(m_servers, escaped(server.name), QString(),
            [&state, server] { state.upload().queueUpload(server); });
    }
    // The separator is added only below at least one server, so the submenu does not open with a
    // line.
    if (!servers.isEmpty())
        m_servers->addSeparator();
    item(m_servers, QStringLiteral("Configurar servidores…"), QString(),
        [&state] { state.upload().openUpload(); });
}

// With no templates the submenu is left without items.
void PhotoCommands::fillTemplates()
{
    const QList<IPTCTemplate> templates = IPTCLibrary::shared().templates();
    QStringList shown;
    for (const IPTCTemplate &iptcTemplate : templates)
        shown << iptcTemplate.id.toString() + iptcTemplate.name;
    if (m_templatesShown && shown == *m_templatesShown)
        return;
    m_templatesShown = shown;
    m_templates->clear();
    AppState &state = m_state;
    for (const IPTCTemplate &iptcTemplate : templates) {
        item(m_templates, escaped(iptcTemplate.name), QString(),
            [&state, iptcTemplate] { state.iptc().applyIPTCTemplate(iptcTemplate); });
    }
}

// The last used editor plays no part in this comparison; update() retitles its item on each call.
void PhotoCommands::fillEditors()
{
    const QList<EditorApp> editors = EditorApp::installed();
    if (m_editorsShown && editors == *m_editorsShown)
        return;
    m_editorsShown = editors;
    m_editors->clear();
    SendToMenuContent::fill(m_editors, m_state, std::nullopt);
}

// Works on a copy of the name, so the editor's own entry is unchanged. Escaping also turns a tab
// into a space, which setTitle() relies on to find the key text again next time.
QString PhotoCommands::editorTitle(const std::optional<EditorApp> &editor)
{
    if (!editor)
        return QStringLiteral("Enviar a un editor");
    QString name = editor->name;
    name.remove(QStringLiteral("Adobe "));
    return QStringLiteral("Enviar a ") + escaped(name);
}

void PhotoCommands::pasteIPTC(AppState &state)
{
    const std::optional<IPTCData> &copied = state.iptc().iptcClipboard();
    // A clipboard that was never filled and one holding no data are treated alike: a message, and
    // nothing is written.
    if (!copied || copied->isEmpty()) {
        state.showToast(QStringLiteral("Primero copia los datos IPTC de una imagen"));
        return;
    }
    // The reference points into the state. The writer lambda carries this copy, so copying from
    // another photo later cannot change what it pastes.
    const IPTCData clipboard = *copied;
    const QList<IPTCKey> filled = clipboard.filledKeys();
    // Both iterators must come from the same list, so the keys are stored first and filledKeys()
    // is not called twice. Only fields filled in the clipboard are named as the ones to paste.
    const QSet<IPTCKey> keys(filled.cbegin(), filled.cend());
    // Pasting goes to the selected photos, while the marks in this file go to actionTargets().
    writeIPTC(state, state.selectedPhotos(), QStringLiteral("Pegando datos IPTC"),
        [clipboard, keys](const IPTCData &data, const IPTCTarget &,
            const std::optional<PhotoMeta> &) { return pastingIPTC(data, keys, clipboard); });
}

void PhotoCommands::clearMarks(AppState &state)
{
    // Taken once, before the first change, so colour and stars are cleared on the same photos even
    // if setting the colour alters what actionTargets() would return.
    const AppState::PhotoList targets = state.actionTargets();
    if (targets.isEmpty())
        return;
    state.setColor(ColorClass::none, targets);
    state.setRating(0, targets);
}

// The tab is stored before the settings are opened, so the choice is in place when openSettings
// runs. With no callback only the preference is written.
void PhotoCommands::openShortcuts(AppState &state, const std::function<void()> &openSettings)
{
    state.preferences().setValue(QStringLiteral("settingsTab"), QStringLiteral("atajos"));
    if (openSettings)
        openSettings();
}
