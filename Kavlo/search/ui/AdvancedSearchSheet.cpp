/*
 * Builds the advanced search window once, then keeps it in step with the application's state. The
 * draft, the scope and the other folder live in SearchState; what is chosen here is written there,
 * and its signals lead back to refresh(), which derives what the footer shows and enables. The
 * sheet itself keeps the mode, the naming step, the lists of searches and the open chooser. A
 * change to SearchScope::other without a folder opens the chooser through scopeChanged(), and
 * otherFolderChosen() stores the answer or falls back to another scope.
 */
#include "search/ui/AdvancedSearchSheet.h"

#include "catalog/FolderSearchCenter.h"
#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "model/SearchWords.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"
#include "search/ui/AdvancedSearchSheetLook.h"
#include "search/ui/ConditionsSection.h"
#include "search/ui/FolderFinder.h"
#include "search/ui/ScopeSection.h"
#include "search/ui/SearchSideList.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/FocusScreen.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// One runner shared by all sheets, created empty at the first call. While it is empty,
// chooseOtherFolder() opens the chooser for the user.
AdvancedSearchSheet::ChooserRunner &chooserRunner()
{
    static AdvancedSearchSheet::ChooserRunner runner;
    return runner;
}

QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    const QColor color = AdvancedSearchLook::dividerColor();
    // Only the alpha comes from dividerColor(), on the 0 to 255 scale: an opacity of 0.06 gives
    // 15. The white is written here, so another hue there would not reach the line.
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, %1);").arg(color.alpha()));
    return line;
}

// Starts from the widget's own palette so that its other roles stay. Without autoFillBackground a
// plain child widget would not paint the Window colour.
void fill(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The area takes ownership of `content` and stretches it to its own width, so the content must be
// able to wrap: there is no horizontal bar to reach what sticks out.
QScrollArea *scroller(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns this property on. With the viewport and the content
    // both unfilled, the colour behind them shows through.
    content->setAutoFillBackground(false);
    return area;
}

QPushButton *footerButton(const QString &text, QWidget *parent, const QString &symbol = {})
{
    auto *button = new QPushButton(text, parent);
    // Only "Buscar" answers Return: no other button of the sheet becomes the default with focus.
    button->setAutoDefault(false);
    if (!symbol.isEmpty())
        button->setIcon(Symbol::icon(symbol, Qt::white, 16));
    return button;
}

// The available size of the screen of the window the sheet opens over, else of the focused one.
std::optional<QSize> availableSize(const QDialog &dialog)
{
    const QWidget *window = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    // Without a parent window that has a screen, the focused screen decides; that may give no
    // size, and preferredSize() then keeps the full one.
    if (window && window->screen())
        return window->screen()->availableGeometry().size();
    return focusScreenAvailableSize();
}

} // namespace

// The runner stays in place for later sheets too, until another is set; an empty one brings back
// the chooser shown to the user.
void AdvancedSearchSheet::setChooserRunnerForTesting(ChooserRunner runner)
{
    chooserRunner() = std::move(runner);
}

// Width and height are limited separately, without keeping the proportion: an available area of
// 1366 x 728 gives 1200 x 728.
QSize AdvancedSearchSheet::preferredSize(const std::optional<QSize> &available)
{
    const QSize full(kWidth, kHeight);
    return available ? full.boundedTo(*available) : full;
}

// The searches are loaded before the body runs because the side list is filled from them. The
// widgets must all exist before the closing refresh(), which writes to the header, the stack and
// the footer without checking for null.
AdvancedSearchSheet::AdvancedSearchSheet(AppState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
    , m_saved(loadSearches(QStringLiteral("savedSearches"), state.preferences()))
    , m_recent(loadSearches(QStringLiteral("recentSearches"), state.preferences()))
    , m_folders(new FolderSearchCenter(this))
{
    setObjectName(QStringLiteral("advancedSearchSheet"));
    openAtSize(*this, preferredSize(availableSize(dialog)), &dialog);
    fill(this, AdvancedSearchLook::sheetFill());
    // Copied after fill(), so the sheet's Window colour is kept while the highlight changes; the
    // child widgets inherit the accent from here.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, accentColor());
    setPalette(tinted);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_side = new SearchSideList(m_state, this);
    QScrollArea *side = scroller(m_side, this);
    side->setObjectName(QStringLiteral("sideColumn"));
    side->setFixedWidth(kSideWidth);
    // The colour goes on the area itself, since scroller() left its viewport and content unfilled.
    fill(side, AdvancedSearchLook::sideFill());
    row->addWidget(side);
    row->addWidget(divider(Qt::Vertical, this));

    auto *main = new QVBoxLayout;
    main->setSpacing(0);
    main->addWidget(makeHeader());
    main->addWidget(divider(Qt::Horizontal, this));
    m_content = new QStackedWidget(this);
    // The order of the pages is fixed: images at index 0 and folders at index 1, as refresh()
    // selects them.
    m_content->addWidget(scroller(makeImagesContent(), m_content));
    auto *folders = new QWidget(m_content);
    auto *foldersColumn = new QVBoxLayout(folders);
    foldersColumn->setContentsMargins(28, 28, 28, 28);
    // The finder closes the sheet through this callback, by the same path as "Cancelar".
    m_finder = new FolderFinder(
        m_state, *m_folders, [this] { cancel(); }, folders);
    foldersColumn->addWidget(m_finder);
    m_content->addWidget(scroller(folders, m_content));
    main->addWidget(m_content, 1);
    main->addWidget(divider(Qt::Horizontal, this));
    main->addWidget(makeFooter());
    row->addLayout(main, 1);

    m_side->setLists(m_saved, m_recent);
    connect(m_side, &SearchSideList::searchChosen, this, &AdvancedSearchSheet::loadSearch);
    connect(m_side, &SearchSideList::exampleChosen, this,
        [this](const SearchExamples::Example &example) {
            // An example replaces only the conditions; the scope is left as it was, unlike in
            // loadSearch(). The mode goes back to images first, so that the new conditions are in
            // view.
            setFindFolders(false);
            m_state.search().setAdvancedDraft(example.query);
        });
    connect(
        m_side, &SearchSideList::deleteRequested, this, &AdvancedSearchSheet::deleteSavedSearch);

    // Connected before scopeChanged(), and slots run in the order of connection: the footer
    // already shows that the place is missing when the chooser opens.
    for (const auto signal : { &SearchState::advancedDraftChanged,
             &SearchState::advancedScopeChanged, &SearchState::advancedOtherChanged }) {
        connect(&m_state.search(), signal, this, &AdvancedSearchSheet::refresh);
    }
    // "Quitar la búsqueda" depends on the applied filter, which can change apart from the draft.
    connect(&m_state, &AppState::filterChanged, this, &AdvancedSearchSheet::refresh);
    // Only changes count: the scope the sheet opens with asks for nothing.
    connect(&m_state.search(), &SearchState::advancedScopeChanged, this,
        &AdvancedSearchSheet::scopeChanged);
    // However the sheet closes, a folder search still waiting stops.
    connect(&m_dialog, &QDialog::finished, m_folders, &FolderSearchCenter::clear);
    refresh();
}

// Covers a sheet destroyed without its dialog having finished, when no signal would stop the
// search. The center is a child of the sheet, so it is still alive here.
AdvancedSearchSheet::~AdvancedSearchSheet()
{
    m_folders->clear();
}

// Leaves the symbol and the subtitle empty: both depend on the mode and are set by refresh().
QWidget *AdvancedSearchSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(28, 22, 28, 16);
    row->setSpacing(14);
    m_icon = new QLabel(header);
    m_icon->setFixedSize(46, 46);
    m_icon->setAlignment(Qt::AlignCenter);
    const QColor wash = withOpacity(accentColor(), 0.16);
    m_icon->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); border-radius: 12px; }")
            .arg(QString::number(wash.red()), QString::number(wash.green()),
                QString::number(wash.blue()), QString::number(wash.alpha())));
    row->addWidget(m_icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = plainLabel(QStringLiteral("Búsqueda avanzada"), header, 22, QFont::DemiBold);
    titles->addWidget(m_title);
    m_subtitle = plainLabel(QString(), header, 12.5);
    m_subtitle->setWordWrap(true);
    setTextColor(m_subtitle, secondaryTextColor());
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    row->addSpacing(20);
    m_modePicker = new SegmentedPicker(
        { { QStringLiteral("Imágenes"), 0 }, { QStringLiteral("Carpetas"), 1 } }, header);
    m_modePicker->segment(0)->setIcon(
        Symbol::icon(QStringLiteral("photo.on.rectangle"), Qt::white, 14));
    m_modePicker->segment(1)->setIcon(Symbol::icon(QStringLiteral("folder"), Qt::white, 14));
    m_modePicker->setFixedWidth(230);
    // The picker reports the value of the segment, 0 or 1, as a double; 1 means folders.
    connect(m_modePicker, &SegmentedPicker::chosen, this,
        [this](double value) { setFindFolders(value == 1); });
    row->addWidget(m_modePicker);
    row->addWidget(new HelpButton(
        QStringLiteral("busqueda-avanzada"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

// The scope section gets the chooser as a callback, so a folder can be asked for again even when
// the scope does not change.
QWidget *AdvancedSearchSheet::makeImagesContent()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(26);
    m_scope = new ScopeSection(
        m_state, [this] { chooseOtherFolder(); }, content);
    column->addWidget(m_scope);
    column->addWidget(new ConditionsSection(m_state, content));
    column->addStretch(1);
    return content;
}

// Creates the buttons of both footer states, naming and not naming, side by side in one row;
// refresh() decides which are visible.
QWidget *AdvancedSearchSheet::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(28, 14, 28, 14);
    row->setSpacing(10);
    m_startNaming = footerButton(
        QStringLiteral("Guardar esta búsqueda…"), footer, QStringLiteral("bookmark"));
    connect(m_startNaming, &QPushButton::clicked, this, &AdvancedSearchSheet::startNaming);
    row->addWidget(m_startNaming);
    m_name = new QLineEdit(footer);
    m_name->setPlaceholderText(QStringLiteral("Nombre de la búsqueda"));
    m_name->setFixedWidth(240);
    // The filter sees the keys before the field does, which lets eventFilter() keep Return from
    // the dialog.
    m_name->installEventFilter(this);
    // Typing a first character that is not blank must enable "Guardar", and erasing it must
    // disable it again.
    connect(m_name, &QLineEdit::textChanged, this, &AdvancedSearchSheet::refresh);
    row->addWidget(m_name);
    m_saveName = footerButton(QStringLiteral("Guardar"), footer);
    connect(m_saveName, &QPushButton::clicked, this, &AdvancedSearchSheet::saveNamedSearch);
    row->addWidget(m_saveName);
    m_cancelName = footerButton(QStringLiteral("Cancelar"), footer);
    connect(m_cancelName, &QPushButton::clicked, this, &AdvancedSearchSheet::cancelNaming);
    row->addWidget(m_cancelName);
    row->addStretch(1);
    m_remove = footerButton(QStringLiteral("Quitar la búsqueda"), footer);
    connect(m_remove, &QPushButton::clicked, this, &AdvancedSearchSheet::removeAdvancedFilter);
    row->addWidget(m_remove);
    m_cancel = footerButton(QStringLiteral("Cancelar"), footer);
    connect(m_cancel, &QPushButton::clicked, this, &AdvancedSearchSheet::cancel);
    row->addWidget(m_cancel);
    m_search = new QPushButton(QStringLiteral("Buscar"), footer);
    m_search->setIcon(Symbol::icon(QStringLiteral("magnifyingglass"), Qt::white, 16));
    DialogButtons::takesReturn(*m_search);
    m_search->setMinimumHeight(32);
    m_search->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
        " padding: 6px 16px; font-weight: 600; }"
        "QPushButton:disabled { background: rgba(255, 255, 255, 30);"
        " color: rgba(255, 255, 255, 90); }")
                                .arg(accentColor().name()));
    connect(m_search, &QPushButton::clicked, this, &AdvancedSearchSheet::runSearch);
    row->addWidget(m_search);
    return footer;
}

// Both the main Return and the keypad's Enter count. The key is consumed even when the name is
// blank and nothing is saved, so it never starts a search from this field.
bool AdvancedSearchSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return names the search; it must not also reach the default button "Buscar".
            saveNamedSearch();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Null when none is open: m_chooser is a QPointer, so it also clears itself if the dialog is
// destroyed by other means.
QFileDialog *AdvancedSearchSheet::chooser() const
{
    return m_chooser;
}

void AdvancedSearchSheet::setFindFolders(bool findFolders)
{
    if (m_findFolders == findFolders)
        return;
    // The stack hands a focus held in the page it hides to the first field of the page it
    // shows; the focus leaves with its page instead, so no field takes the keys unclicked.
    QWidget *focused = window()->focusWidget();
    // The stack still shows the old page here, because only refresh() switches it. A focus outside
    // that page, such as in the side list, is left alone.
    if (focused && m_content->currentWidget()->isAncestorOf(focused))
        focused->clearFocus();
    m_findFolders = findFolders;
    refresh();
}

// The explicit refresh() is needed because clearing an already empty field emits no textChanged.
// It comes before setFocus() so that the field is visible when it is given the focus.
void AdvancedSearchSheet::startNaming()
{
    m_naming = true;
    m_name->clear();
    refresh();
    m_name->setFocus();
}

// The typed text stays in the hidden field until startNaming() clears it.
void AdvancedSearchSheet::cancelNaming()
{
    m_naming = false;
    refresh();
}

// Stores the draft and the scope as they are now, complete or not: only the button that starts the
// naming asks for a complete condition. The other folder is not part of what is saved.
void AdvancedSearchSheet::saveNamedSearch()
{
    // A blank name keeps the naming open, with nothing written.
    if (trimmedOfSpacesAndTabs(m_name->text()).isEmpty())
        return;
    m_saved = withSavedSearch(m_saved, m_name->text(), m_state.search().advancedDraft(),
        m_state.search().advancedScope());
    saveSavedSearches(m_saved, m_state.preferences());
    // The side list has its own view of the searches and must be given the new list after each
    // change.
    m_side->setLists(m_saved, m_recent);
    m_naming = false;
    refresh();
}

// Can be called without the button, so it repeats the button's conditions: the images mode, and
// the enabled state that refresh() last worked out from the draft and the scope.
void AdvancedSearchSheet::runSearch()
{
    if (m_findFolders || !m_search->isEnabled())
        return;
    // Recorded before the search runs, while the sheet is still open.
    addRecentSearch(
        m_state.search().advancedDraft(), m_state.search().advancedScope(), m_state.preferences());
    // Closes the sheet: the state's sheet goes back to none.
    m_state.search().runAdvancedSearch();
}

// Takes only the advanced part out of a copy of the filter, so the other criteria stay applied.
// The draft is not touched, and the sheet closes even if no advanced search was applied.
void AdvancedSearchSheet::removeAdvancedFilter()
{
    if (m_state.filter().advanced) {
        PhotoFilter filter = m_state.filter();
        filter.advanced.reset();
        m_state.applyFilter(filter);
    }
    cancel();
}

// Rejecting emits the dialog's finished signal, which also stops a waiting folder search. Nothing
// is rolled back: the edits are already in the state.
void AdvancedSearchSheet::cancel()
{
    m_dialog.reject();
}

// A folder chosen earlier is used again without asking.
void AdvancedSearchSheet::scopeChanged()
{
    if (m_state.search().advancedScope() == SearchScope::other && !m_state.search().advancedOther())
        chooseOtherFolder();
}

// Returns before the user has answered: open() does not block, and the result arrives in
// otherFolderChosen(). A second call while a chooser is open does nothing.
void AdvancedSearchSheet::chooseOtherFolder()
{
    if (m_chooser)
        return;
    auto *chooser = new QFileDialog(this);
    chooser->setObjectName(QStringLiteral("otherFolderChooser"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog, so that the message stands in a label of it.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setLabelText(QFileDialog::Accept, QStringLiteral("Buscar aquí"));
    chooser->setWindowTitle(
        QStringLiteral("Elige la carpeta (se busca también en sus subcarpetas)"));
    chooser->setLabelText(QFileDialog::LookIn,
        QStringLiteral("Elige la carpeta (se busca también en sus subcarpetas)"));
    chooser->setWindowModality(Qt::WindowModal);
    // Starts at the other folder already chosen, else at the folder open in the application, else
    // wherever Qt starts by default.
    if (const std::optional<QString> &other = m_state.search().advancedOther())
        chooser->setDirectory(*other);
    else if (const std::optional<QString> &folder = m_state.folder())
        chooser->setDirectory(*folder);
    // Set before the dialog runs: a test runner can answer at once, inside the call below, and
    // otherFolderChosen() reads the chosen folder through this pointer.
    m_chooser = chooser;
    connect(chooser, &QDialog::finished, this, &AdvancedSearchSheet::otherFolderChosen);
    if (chooserRunner())
        chooserRunner()(*chooser);
    else
        chooser->open();
}

// Handles acceptance and rejection alike; a rejection counts as an empty choice.
void AdvancedSearchSheet::otherFolderChosen(int result)
{
    QFileDialog *chooser = m_chooser;
    // Cleared before the state changes, so that a change which asks for a folder again does not
    // find this chooser still registered.
    m_chooser = nullptr;
    const QStringList chosen
        = chooser && result == QDialog::Accepted ? chooser->selectedFiles() : QStringList();
    // Deferred because the chooser is still emitting finished() while this runs.
    if (chooser)
        chooser->deleteLater();
    if (!chosen.isEmpty() && !chosen.first().isEmpty()) {
        // Normalised first, so "/fotos/2020/../boda/" is stored as "/fotos/boda".
        m_state.search().setAdvancedOther(QDir::cleanPath(chosen.first()));
        return;
    }
    // Cancelling keeps an earlier folder. Without one, the scope cannot stay on a place that does
    // not exist: it goes to the open folder with its subfolders, or to the catalog if none is
    // open.
    if (!m_state.search().advancedOther())
        m_state.search().setAdvancedScope(
            m_state.folder() ? SearchScope::tree : SearchScope::catalog);
}

// Replaces the current draft and scope. If the scope thereby changes to SearchScope::other and no
// folder is set, scopeChanged() asks for one.
void AdvancedSearchSheet::loadSearch(const SavedSearch &search)
{
    setFindFolders(false);
    m_state.search().setAdvancedDraft(search.query);
    m_state.search().setAdvancedScope(search.scope);
}

// Matched by id, so another search with the same name or the same conditions stays.
void AdvancedSearchSheet::deleteSavedSearch(const SavedSearch &search)
{
    m_saved.removeIf([&search](const SavedSearch &entry) { return entry.id == search.id; });
    saveSavedSearches(m_saved, m_state.preferences());
    m_side->setLists(m_saved, m_recent);
}

// Works everything out again from the mode, the naming step and the state, so it can run at any
// time and any number of times. It changes neither the draft, the scope nor the name, whose
// signals call it, and so does not set itself off again.
void AdvancedSearchSheet::refresh()
{
    const bool images = !m_findFolders;
    m_modePicker->setValue(images ? 0 : 1);
    m_icon->setPixmap(Symbol::pixmap(images ? QStringLiteral("text.magnifyingglass")
                                            : QStringLiteral("folder.badge.questionmark"),
        accentColor(), SymbolDrawing::pixels(kIconPoints), devicePixelRatioF()));
    m_subtitle->setText(images
            ? QStringLiteral("Combina condiciones de datos, marcas y análisis. Busca "
                             "en una carpeta, en un disco entero o en el catálogo.")
            : QStringLiteral("Encuentra una carpeta por su nombre en todos tus "
                             "discos, también en los que no están conectados."));
    m_content->setCurrentIndex(images ? 0 : 1);

    // Conditions still half filled in do not count: a draft with nothing else has no active rules
    // and can be neither searched nor newly saved.
    const bool complete = !m_state.search().advancedDraft().activeRules().isEmpty();
    const bool placeMissing = m_state.search().advancedScope() == SearchScope::other
        && !m_state.search().advancedOther();
    m_startNaming->setVisible(images && !m_naming);
    m_startNaming->setEnabled(complete);
    // The naming step outlives a switch to folders: its field and buttons only hide, and return
    // with the images mode.
    m_name->setVisible(images && m_naming);
    m_saveName->setVisible(images && m_naming);
    m_saveName->setEnabled(!trimmedOfSpacesAndTabs(m_name->text()).isEmpty());
    m_cancelName->setVisible(images && m_naming);
    m_remove->setVisible(images && m_state.filter().advanced.has_value());
    m_search->setVisible(images);
    // Stricter than saving: with one complete condition and SearchScope::other without a folder,
    // the search can be saved but not run.
    m_search->setEnabled(complete && !placeMissing);
}
