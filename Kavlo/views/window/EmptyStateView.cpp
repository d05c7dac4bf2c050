/*
 * Shows, where the photo grid would stand, one page that says why there are no photos: reading,
 * nothing found, no permission, folder tiles or an invitation to open a folder. The constructor
 * builds the pages once into a stacked layout; from then on every change goes through refresh(),
 * which asks choose() for the kind, fills in the texts and turns to the page. ContentView calls
 * replacesGrid() to decide whether this view or the grid is visible. That test and choose() share
 * quickSearchFindsNothing(), so the grid gives way for a fruitless quick search exactly when the
 * matching page can be chosen.
 */
#include "views/window/EmptyStateView.h"

#include "fileops/FileOpsState.h"
#include "model/CoreState.h"
#include "model/GroupedNumber.h"
#include "model/PhotoFilter.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/folders/FolderContextMenu.h"
#include "views/folders/FolderGridView.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kGridOtherFiles = QStringLiteral("gridOtherFiles");

// A text that goes on over more lines, each centred, where the centre is too narrow for it.
QLabel *plainLabel(QWidget *parent, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    // Titles and places carry folder names and typed search words; as plain text, a name such as
    // "<b>" shows as it is instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

QLabel *titleLabel(QWidget *parent, const QString &text = {})
{
    QLabel *label = plainLabel(parent, text);
    QFont font = label->font();
    font.setPointSizeF(15);
    label->setFont(font);
    return label;
}

QLabel *secondaryLabel(QWidget *parent, const QString &text = {})
{
    QLabel *label = plainLabel(parent, text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    label->setPalette(palette);
    return label;
}

// A state's symbol, `points` tall.
QLabel *symbolLabel(QWidget *parent, const QString &name, const QColor &color, double points)
{
    auto *label = new QLabel(parent);
    // The parent's pixel ratio goes in because the new label is not laid out yet and the symbol is
    // drawn only once, here.
    label->setPixmap(
        Symbol::pixmap(name, color, SymbolDrawing::pixels(points), parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// A page whose items stand in a column centred in the whole area.
QVBoxLayout *centredColumn(QWidget *page, int spacing)
{
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(spacing);
    // This is only the upper half of the centring: each maker adds an equal stretch after its last
    // item, without which the column would sink to the bottom.
    layout->addStretch(1);
    return layout;
}

} // namespace

EmptyStateView::EmptyStateView(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("EmptyStateView"));
    m_pages = new QStackedLayout(this);
    m_reading = makeReading();
    m_noResults = makeNoResults();
    m_access = makeAccess();
    // The subfolder tiles are the folder navigation's view.
    m_folderTiles = new FolderGridView(m_state.app(), this);
    m_openFolder = makeOpenFolder();
    for (QWidget *page : { m_reading, m_noResults, m_access, m_folderTiles, m_openFolder })
        m_pages->addWidget(page);

    // Together these announce everything choose() and refresh() read from the state, so a new
    // input there needs its signal here too. The list takes only signals of one and the same type,
    // as the loop variable has a single type.
    for (auto signal :
        { &CoreState::loadingChanged, &CoreState::browseModeChanged, &CoreState::scanCountChanged,
            &CoreState::resultsTitleChanged, &CoreState::resultsPlaceChanged,
            &CoreState::folderChanged, &CoreState::accessDeniedChanged,
            &CoreState::subfoldersChanged, &CoreState::otherFilesChanged, &CoreState::photosChanged,
            &CoreState::visibleChanged, &CoreState::filterChanged }) {
        connect(&m_state, signal, this, &EmptyStateView::refresh);
    }
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key != kGridOtherFiles)
            return;
        // Without photos the grid is not in the window to ask for the other files: this view
        // stands in its place, and asks for them (or lets them go) itself.
        if (m_state.photos().isEmpty())
            m_state.fileOps().loadOtherFiles();
        refresh();
    });
    // No signal need have come yet, so this first call sets the kind, the texts and the page from
    // the state as it stands.
    refresh();
}

// The first test that holds wins, so the order matters. Reading comes first because lists still
// being filled would pass for an empty folder; results mode comes before the permission test, so
// an empty search reports its words even if access was denied.
EmptyStateView::Kind EmptyStateView::choose(const CoreState &state)
{
    if (state.isLoading())
        return Kind::reading;
    if (state.browseMode() == BrowseMode::results || quickSearchFindsNothing(state))
        return Kind::noResults;
    if (state.accessDenied())
        return Kind::access;
    // An unset preference counts as off. With no subfolders and 3 other files, the tiles show only
    // when it is on; a single subfolder is enough either way.
    const bool showOthers = state.preferences().boolValue(kGridOtherFiles).value_or(false);
    if (!state.subfolders().isEmpty() || (showOthers && !state.otherFiles().isEmpty()))
        return Kind::folderTiles;
    return Kind::openFolder;
}

bool EmptyStateView::quickSearchFindsNothing(const CoreState &state)
{
    // With 200 photos, none visible and no words in the filter this is false, and the grid keeps
    // its place.
    return !state.photos().isEmpty() && state.visible().isEmpty()
        && !state.filter().words.isEmpty();
}

bool EmptyStateView::replacesGrid(const CoreState &state)
{
    // Loading is not asked about: photos already listed stay in the grid while more are read, and
    // the reading page appears only when there are none.
    return state.photos().isEmpty() || quickSearchFindsNothing(state);
}

EmptyStateView::Kind EmptyStateView::kind() const
{
    return m_kind;
}

QStringList EmptyStateView::texts() const
{
    QStringList texts;
    for (const QLabel *label : m_pages->currentWidget()->findChildren<QLabel *>()) {
        // Symbol labels hold a pixmap and no text, so they drop out. Visibility is asked relative
        // to the page, which leaves out a hidden count yet works before the window is on screen.
        if (!label->text().isEmpty() && label->isVisibleTo(m_pages->currentWidget()))
            texts << label->text();
    }
    return texts;
}

QWidget *EmptyStateView::makeReading()
{
    auto *page = new QWidget(this);
    QVBoxLayout *layout = centredColumn(page, 10);
    layout->addWidget(new BusySpinner(32, page), 0, Qt::AlignHCenter);
    m_readingTitle = plainLabel(page);
    layout->addWidget(m_readingTitle);
    m_readingCount = secondaryLabel(page);
    m_readingCount->setFont(EqualDigits::font(m_readingCount->font()));
    layout->addWidget(m_readingCount);
    layout->addStretch(1);
    return page;
}

QWidget *EmptyStateView::makeNoResults()
{
    auto *page = new QWidget(this);
    QVBoxLayout *layout = centredColumn(page, 14);
    layout->addWidget(
        symbolLabel(page, QStringLiteral("magnifyingglass"), secondaryTextColor(), 52));
    m_noResultsTitle = titleLabel(page);
    layout->addWidget(m_noResultsTitle);
    m_noResultsPlace = secondaryLabel(page);
    layout->addWidget(m_noResultsPlace);
    layout->addStretch(1);
    return page;
}

QWidget *EmptyStateView::makeAccess()
{
    // There is no privacy pane to send the user to: the texts say what is missing, the read
    // permission, and there is no button.
    auto *page = new QWidget(this);
    QVBoxLayout *layout = centredColumn(page, 12);
    layout->addWidget(symbolLabel(page, QStringLiteral("lock.fill"), SystemColors::orange(), 44));
    layout->addWidget(titleLabel(page, QStringLiteral("No tienes permiso para leer esta carpeta")));
    layout->addWidget(secondaryLabel(page,
        QStringLiteral("Pide permiso de lectura para tu usuario en esta carpeta\n"
                       "y vuelve a abrir la carpeta.")));
    layout->addStretch(1);
    return page;
}

QWidget *EmptyStateView::makeOpenFolder()
{
    auto *page = new QWidget(this);
    QVBoxLayout *layout = centredColumn(page, 14);
    layout->addWidget(symbolLabel(page, QStringLiteral("photo.stack"), secondaryTextColor(), 52));
    m_openFolderTitle = titleLabel(page);
    layout->addWidget(m_openFolderTitle);
    layout->addWidget(secondaryLabel(page,
        QStringLiteral(
            "Elige una carpeta en la columna de la izquierda, Ctrl+O o arrástrala aquí")));
    layout->addStretch(1);
    return page;
}

void EmptyStateView::contextMenuEvent(QContextMenuEvent *event)
{
    // The other states say why nothing is shown; the folder tiles give their own menus.
    QMenu *menu = m_kind == Kind::openFolder
        ? FolderContextMenu::build(FolderContextMenu::backgroundItems(m_state.app()), this)
        : nullptr;
    // Ignoring the event lets it go on to the parent widget.
    if (!menu) {
        event->ignore();
        return;
    }
    // popup() returns at once, so the menu has to delete itself on closing; otherwise each one
    // would live as long as this view, its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Works everything out afresh from the state, whichever signal called, so the order of signals
// does not matter and a repeated call does no harm. kind() and contextMenuEvent() rely on the kind
// stored here.
void EmptyStateView::refresh()
{
    m_kind = choose(m_state);
    switch (m_kind) {
    case Kind::reading: {
        const BrowseMode mode = m_state.browseMode();
        m_readingTitle->setText(mode == BrowseMode::folder ? QStringLiteral("Leyendo carpeta…")
                : mode == BrowseMode::tree ? QStringLiteral("Leyendo las subcarpetas…")
                                           : QStringLiteral("Preparando los resultados…"));
        // The count shows only for a tree and from the first image on: 0 hides the line, 1 gives
        // "1 imagen encontrada", 2 takes the plural.
        const bool counting = mode == BrowseMode::tree && m_state.scanCount() > 0;
        m_readingCount->setVisible(counting);
        const QString found = m_state.scanCount() == 1 ? QStringLiteral(" imagen encontrada")
                                                       : QStringLiteral(" imágenes encontradas");
        m_readingCount->setText(counting ? groupedNumber(m_state.scanCount()) + found : QString());
        m_pages->setCurrentWidget(m_reading);
        break;
    }
    case Kind::noResults: {
        // Results that came back empty, or the open folder (or tree) filtered by the quick text.
        const bool filtered = m_state.browseMode() != BrowseMode::results;
        // Outside results mode this page is reached only through the quick search, so the filter
        // has words; "  gato " is quoted as «gato».
        const QString searched
            = filtered ? m_state.filter().text.trimmed() : m_state.resultsTitle();
        m_noResultsTitle->setText(
            QStringLiteral("Ninguna imagen con «") + searched + QStringLiteral("»"));
        // A place set in the state counts only for results; a quick search names the open folder
        // instead.
        if (const auto &place = m_state.resultsPlace(); place && !filtered) {
            m_noResultsPlace->setText(QStringLiteral("Se ha buscado en ") + *place);
        } else {
            QString name;
            if (const auto &folder = m_state.folder()) {
                name = QFileInfo(*folder).fileName();
                // "/data/Fotos" gives "Fotos", but the root "/" has no last part, so the whole
                // path stands in.
                if (name.isEmpty())
                    name = *folder;
            }
            // Results without a place of their own are worded like a tree, subfolders included.
            const bool subfolders = m_state.browseMode() != BrowseMode::folder;
            m_noResultsPlace->setText(QStringLiteral("Se ha buscado en «") + name
                + (subfolders ? QStringLiteral("» y todas sus subcarpetas") : QStringLiteral("»")));
        }
        m_pages->setCurrentWidget(m_noResults);
        break;
    }
    case Kind::access:
        m_pages->setCurrentWidget(m_access);
        break;
    case Kind::folderTiles:
        m_pages->setCurrentWidget(m_folderTiles);
        break;
    case Kind::openFolder:
        // This kind covers both a folder without images and no folder at all, so the title is
        // chosen on each refresh while the hint below stays fixed.
        m_openFolderTitle->setText(m_state.folder()
                ? QStringLiteral("No hay imágenes en esta carpeta")
                : QStringLiteral("Abre una carpeta de imágenes"));
        m_pages->setCurrentWidget(m_openFolder);
        break;
    }
}
