#include "app/FileEditCommands.h"

#include "app/MenuBuilder.h"
#include "catalog/CatalogState.h"
#include "contactsheet/ContactSheetState.h"
#include "ingest/IngestState.h"
#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/TextFocus.h"
#include "navigation/FolderHistory.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "search/SearchState.h"
#include "settings/Updates.h"
#include "views/bars/PanelMotion.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

using namespace MenuBuilder;

namespace {

QString stars(int count)
{
    return QString(count, QChar(0x2605));
}

} // namespace

FileEditCommands::FileEditCommands(AppState &state, Actions actions, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_actions(std::move(actions))
{
    // "Atrás" and "Adelante" follow the history itself: a visit or a step changes it without
    // anything else the menus watch changing.
    FolderHistory &history = FolderHistory::shared();
    connect(&history, &FolderHistory::backChanged, this, [this] {
        if (m_back)
            m_back->setEnabled(!FolderHistory::shared().back().isEmpty());
    });
    connect(&history, &FolderHistory::forwardChanged, this, [this] {
        if (m_forward)
            m_forward->setEnabled(!FolderHistory::shared().forward().isEmpty());
    });
}

void FileEditCommands::build(QMenu *file, QMenu *edit, QMenu *help)
{
    buildFile(file);
    buildEdit(edit);
    help->addSeparator();
    item(help, QStringLiteral("Acerca de Kavlo"), QString(), [this] {
        if (m_actions.showAbout)
            m_actions.showAbout();
    });
    // Building the menu makes the updater, if the main window has not yet. A build without the
    // feed's public key has update checking off: the item is dimmed rather than doing nothing.
    QAction *checkForUpdates = item(help, QStringLiteral("Buscar actualizaciones…"), QString(),
        [] { Updates::shared().checkForUpdates(); });
    checkForUpdates->setEnabled(Updates::shared().isEnabled());
    if (!Updates::shared().isEnabled()) {
        // A dimmed item says why it is dimmed, in its tooltip and on the status bar.
        const QString why = Updates::offReason();
        checkForUpdates->setToolTip(why);
        checkForUpdates->setStatusTip(why);
        help->setToolTipsVisible(true);
    }
    update();
}

void FileEditCommands::buildFile(QMenu *file)
{
    AppState &state = m_state;
    item(file, QStringLiteral("Panel de funciones"), QStringLiteral("⌘k"), [&state] {
        PanelMotions::with(PanelMotion::spring, [&state] {
            if (state.showRecents())
                state.setShowRecents(false);
            state.setShowLauncher(!state.showLauncher());
        });
    });
    file->addSeparator();
    item(file, QStringLiteral("Abrir carpeta…"), QStringLiteral("⌘o"),
        [&state] { state.chooseFolder(); });
    m_recent = submenu(file, QStringLiteral("Abrir reciente"));
    // An emptied list still shows its divider above the dimmed "Borrar la lista".
    m_recent->setSeparatorsCollapsible(false);
    m_back = item(file, QStringLiteral("Atrás"), QStringLiteral("⌘["),
        [&state] { FolderHistory::shared().go(state, FolderHistory::Direction::back); });
    m_forward = item(file, QStringLiteral("Adelante"), QStringLiteral("⌘]"),
        [&state] { FolderHistory::shared().go(state, FolderHistory::Direction::forward); });
    m_goUp = item(
        file, QStringLiteral("Carpeta superior"), QStringLiteral("⌘↑"), [&state] { state.goUp(); });
    m_reload
        = item(file, QStringLiteral("Volver a leer la carpeta"), QStringLiteral("⌥⌘r"), [&state] {
              if (state.canAct())
                  state.refresh();
          });
    m_subfolders = item(
        file, QStringLiteral("Mostrar elementos de subcarpetas"), QStringLiteral("⌥⌘s"), [&state] {
            if (!state.canAct() || !state.folder())
                return;
            state.goToFolder(*state.folder(), state.browseMode() != BrowseMode::tree, false);
        });
    item(file, QStringLiteral("Catálogo de discos…"), QString(),
        [&state] { state.catalog().openCatalog(); });
    m_contactSheet = item(file, QStringLiteral("Hoja de contactos en PDF…"), QString(),
        [&state] { state.contactSheet().openContactSheet(); });
    file->addSeparator();
    item(file, QStringLiteral("Importar imágenes de una tarjeta…"), QStringLiteral("⌘i"),
        [&state] { state.ingest().openIngest(std::nullopt); });
    item(file, QStringLiteral("Cámara conectada (cable o wifi)…"), QStringLiteral("⇧⌘t"), [&state] {
        if (!state.activeSheet())
            state.setActiveSheet(SheetKind::camera);
    });

    // Where the import and export items would be.
    file->addSeparator();
    m_exportMarks = submenu(file, QStringLiteral("Exportar marcas a XMP (para Lightroom)"));
    item(m_exportMarks, QStringLiteral("De la selección"), QString(),
        [&state] { state.exportMarksToXMP(); });
    item(m_exportMarks, QStringLiteral("De toda la carpeta"), QString(),
        [&state] { state.exportMarksToXMP(state.photos()); });

    file->addSeparator();
    m_quit = item(file, QStringLiteral("Salir"), QStringLiteral("⌘q"), [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
}

void FileEditCommands::buildEdit(QMenu *edit)
{
    AppState &state = m_state;
    item(edit, QStringLiteral("Deshacer"), QStringLiteral("⌘z"),
        [] { editText(QKeySequence::Undo); });
    edit->addSeparator();
    item(edit, QStringLiteral("Cortar"), QStringLiteral("⌘x"), [] { editText(QKeySequence::Cut); });
    item(
        edit, QStringLiteral("Copiar"), QStringLiteral("⌘c"), [] { editText(QKeySequence::Copy); });
    item(
        edit, QStringLiteral("Pegar"), QStringLiteral("⌘v"), [] { editText(QKeySequence::Paste); });
    edit->addSeparator();
    // Ctrl+A is a culling key (AppState::handleKey selects every photo, or leaves it to a text
    // field): the item shows it without binding it, so that the key has one live action.
    itemShowingKey(edit, QStringLiteral("Seleccionar todo"), QStringLiteral("⌘a"),
        [&state] { state.selectAll(); });
    item(edit, QStringLiteral("Deseleccionar"), QStringLiteral("⇧⌘a"), [&state] {
        if (state.canAct())
            state.setSelection({});
    });
    item(edit, QStringLiteral("Invertir la selección"), QStringLiteral("⇧⌘i"),
        [&state] { state.invertSelection(); });

    QMenu *add = submenu(edit, QStringLiteral("Añadir a la selección"));
    for (const ColorClass color : ColorClasses::allColors()) {
        const int value = ColorClasses::rawValue(color);
        QAction *action = item(add, QString(), QStringLiteral("⌃%1").arg(value),
            [&state, color] { state.selectWithColor(color); });
        m_labelTitles.append({ action, value, QStringLiteral("Las de color "), QString() });
    }
    item(add, QStringLiteral("Las que no tienen color"), QStringLiteral("⌃0"),
        [&state] { state.selectWithoutColor(); });
    add->addSeparator();
    for (int n = 1; n <= 5; ++n) {
        const QString title
            = QStringLiteral("Las de ") + stars(n) + (n < 5 ? QStringLiteral(" o más") : QString());
        item(add, title, QString(), [&state, n] { state.selectWithRating(n); });
    }

    // Where the platform's find items would be.
    edit->addSeparator();
    item(edit, QStringLiteral("Buscar"), QStringLiteral("⌘f"),
        [&state] { state.search().setSearchFocusTick(state.search().searchFocusTick() + 1); });
    item(edit, QStringLiteral("Búsqueda avanzada…"), QStringLiteral("⌥⌘f"),
        [&state] { state.search().openAdvancedSearch(); });

    edit->addSeparator();
    item(edit, QStringLiteral("Ajustes…"), QStringLiteral("⌘,"), [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
}

void FileEditCommands::update()
{
    const bool folderOpen = m_state.folder().has_value();
    const bool anyVisible = !m_state.visible().isEmpty();
    m_back->setEnabled(!FolderHistory::shared().back().isEmpty());
    m_forward->setEnabled(!FolderHistory::shared().forward().isEmpty());
    m_goUp->setEnabled(folderOpen);
    m_reload->setEnabled(folderOpen);
    m_subfolders->setEnabled(folderOpen);
    setTitle(m_subfolders,
        m_state.browseMode() == BrowseMode::tree
            ? QStringLiteral("Mostrar solo esta carpeta")
            : QStringLiteral("Mostrar elementos de subcarpetas"));
    m_contactSheet->setEnabled(anyVisible);
    m_exportMarks->menuAction()->setEnabled(anyVisible);
    updateLabelTitles(m_labelTitles);
    fillRecent();
}

void FileEditCommands::fillRecent()
{
    const QStringList folders = m_state.recentFolders();
    if (m_recentBuilt && folders == m_recentShown)
        return;
    m_recentBuilt = true;
    m_recentShown = folders;
    m_recent->clear();
    AppState &state = m_state;
    for (const QString &folder : folders) {
        item(m_recent, escaped(recentTitle(folder)), QString(), [&state, folder] {
            if (state.canAct())
                state.goToFolder(folder, false, false);
        });
    }
    m_recent->addSeparator();
    m_clearRecent = item(m_recent, QStringLiteral("Borrar la lista"), QString(), [&state] {
        state.preferences().setValue(QStringLiteral("recentFolders"), QStringList());
        state.setRecentFolders({});
    });
    m_clearRecent->setEnabled(!folders.isEmpty());
}

QString FileEditCommands::recentTitle(const QString &folder)
{
    const QString path = QDir::cleanPath(folder);
    return Workspace::displayName(path) + QStringLiteral("   —   ")
        + Workspace::displayName(QFileInfo(path).path());
}

void FileEditCommands::editText(QKeySequence::StandardKey key)
{
    TextFocus::send(key);
}
