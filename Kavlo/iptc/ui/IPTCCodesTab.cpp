/*
 * Turns the library's code lists into widgets and sends each user edit back through the Edits
 * functions, keeping only the selection, the search text and the test text here. Data flows in one
 * direction: an edit changes the library, codeListsChanged runs showLists and showPane, and those
 * re-read the library and refresh the widgets. Handlers listen to textEdited and clicked, which Qt
 * emits for user actions and not for setText or setChecked, so a refresh does not write back.
 * Column rows, the editor and entry rows are rebuilt only when the ids they stand for change;
 * otherwise their contents are updated in place.
 */
#include "iptc/ui/IPTCCodesTab.h"

#include "iptc/IPTCCodeEdits.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/ui/IPTCLibraryTabLook.h"
#include "views/common/Accent.h"
#include "views/common/DialogButtons.h"
#include "views/common/ElidedLabel.h"
#include "views/common/WrapCheckBox.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace IPTCLibraryTabLook;
namespace Edits = IPTCCodeEdits;

namespace {

constexpr int idRole = Qt::UserRole;
// Used both as the fixed width of the test label and as the width its text is shortened to; the
// two must stay equal or the text is cut without an ellipsis.
constexpr int testLineWidth = 300;

// Reads back the id that showLists stored under idRole. A null item gives no id, which setSelected
// takes as "nothing selected".
std::optional<QUuid> itemID(const QListWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    return item->data(idRole).toUuid();
}

// Runs a modal dialog and returns the chosen path, or a null string when the user cancels, which
// importFile takes as nothing to do.
QString chooseCodeFile(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // One filter for every kind of text file, plain text, CSV and tab-separated files first: with a
    // filter per kind the dialog would open showing plain text files only, and a CSV file could
    // not be picked until the user changed it. Every text kind of the MIME database counts (a
    // Markdown list, a log), in either letter case; the dialog names the filter, not its hundreds
    // of patterns.
    const QString text = QStringLiteral("text/plain");
    const QMimeDatabase kinds;
    QStringList patterns;
    for (const QString &kind :
        { text, QStringLiteral("text/csv"), QStringLiteral("text/tab-separated-values") }) {
        // A kind the database does not know is an invalid QMimeType with no patterns, so it adds
        // nothing here.
        patterns += kinds.mimeTypeForName(kind).globPatterns();
    }
    const QList<QMimeType> all = kinds.allMimeTypes();
    for (const QMimeType &kind : all) {
        // inherits() is also true for text/plain itself, so patterns gathered above come in again
        // here; removeDuplicates later keeps the first occurrence and with it the order.
        if (kind.inherits(text))
            patterns += kind.globPatterns();
    }
    QStringList eitherCase;
    // Each pattern is followed by its upper-case form: "*.csv" gives "*.csv *.CSV". A pattern
    // without lower-case letters gives the same string twice, which is also dropped below.
    for (const QString &pattern : std::as_const(patterns))
        eitherCase << pattern << pattern.toUpper();
    eitherCase.removeDuplicates();
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(
        QStringLiteral("Archivos de texto (%1)").arg(eitherCase.join(QLatin1Char(' '))));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Importar"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString clipboardText()
{
    // Qt may return no mime data at all, so the pointer is tested before it is asked for text.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

// Shows `text` unless the field already does, so that the cursor stays where the user types.
void showText(QLineEdit *field, const QString &text)
{
    // QLineEdit::setText moves the cursor to the end, so setting an equal text while the user
    // edits in the middle would make the next letter land in the wrong place.
    if (field->text() != text)
        field->setText(text);
}

// A row of the column: the "Activa" switch, the name, the number of codes.
QWidget *makeListRow(QWidget *parent)
{
    // The object names given to the parts are the keys by which showLists and the row accessors
    // find them again with findChild; renaming one here without the others makes those lookups
    // return null, and they do not check for it.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 3, 8, 3);
    auto *enabled = new QCheckBox(row);
    enabled->setObjectName(QStringLiteral("enabled"));
    enabled->setToolTip(QStringLiteral("Activa"));
    layout->addWidget(enabled);
    // A long name is shortened, so that the count stays in the column.
    auto *name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("name"));
    layout->addWidget(name, 1);
    // The desktop font's digits are of equal width, so counts line up.
    auto *count = new QLabel(row);
    count->setObjectName(QStringLiteral("count"));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(count, secondaryTextColor());
    layout->addWidget(count);
    return row;
}

} // namespace

// The order matters: makeColumn creates m_lists, m_delete and m_addPersons, and m_pane must exist
// before showPane uses it. The library is held by reference, so it has to outlive the tab.
IPTCCodesTab::IPTCCodesTab(IPTCLibrary &library, QWidget *parent)
    : QWidget(parent)
    , m_library(library)
    , m_chooseFile(&chooseCodeFile)
    , m_clipboard(&clipboardText)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeColumn());
    row->addWidget(divider(Qt::Vertical, this));
    m_pane = new QStackedWidget(this);
    // The empty state goes in first and is never removed, so it stays at index 0; showPane and
    // isShowingEmptyState rely on that.
    m_pane->addWidget(makeEmptyState());
    row->addWidget(m_pane, 1);

    connect(&m_library, &IPTCLibrary::codeListsChanged, this, [this] {
        // The column comes first, then the pane. Both read the library anew, so it does not matter
        // which list changed or how.
        showLists();
        showPane();
    });
    connect(&m_library, &IPTCLibrary::addPersonsChanged, this,
        [this] { m_addPersons->setChecked(m_library.addPersons()); });
    showLists();
    showPane();
}

IPTCCodesTab::~IPTCCodesTab() = default;

void IPTCCodesTab::showEvent(QShowEvent *event)
{
    // The selection is made here and not in the constructor, so a tab that has been built but not
    // yet shown may have none.
    QWidget::showEvent(event);
    selectFirstIfNone();
}

QString IPTCCodesTab::examplePerson()
{
    return QStringLiteral("Ana Pérez (CD Lugo)");
}

// ---- The lists column ------------------------------------------------------------------------

QWidget *IPTCCodesTab::makeColumn()
{
    auto *column = new QWidget(this);
    column->setFixedWidth(260);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_lists = new QListWidget(column);
    m_lists->setFrameShape(QFrame::NoFrame);
    m_lists->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lists->setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(m_lists, &QListWidget::itemSelectionChanged, this, [this] {
        // Only the user's selections arrive here, because showLists blocks the list's signals
        // while it rebuilds and selects items.
        const QList<QListWidgetItem *> chosen = m_lists->selectedItems();
        setSelected(chosen.isEmpty() ? std::nullopt : itemID(chosen.first()));
    });
    stack->addWidget(m_lists, 1);
    stack->addWidget(divider(Qt::Horizontal, column));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    m_add = symbolButton(QStringLiteral("plus"), QStringLiteral("Lista nueva"), column);
    connect(m_add, &QToolButton::clicked, this, &IPTCCodesTab::addList);
    bar->addWidget(m_add);
    m_delete = symbolButton(QStringLiteral("minus"), QString(), column);
    connect(m_delete, &QToolButton::clicked, this, &IPTCCodesTab::deleteSelectedList);
    bar->addWidget(m_delete);
    bar->addStretch(1);
    stack->addLayout(bar);
    stack->addWidget(divider(Qt::Horizontal, column));

    // Wraps: the column is 260 wide.
    m_addPersons
        = new WrapCheckBox(QStringLiteral("Añadir los nombres a «Personas en la imagen»"), column);
    QFont font = m_addPersons->font();
    font.setPointSizeF(11.5);
    m_addPersons->setFont(font);
    m_addPersons->setChecked(m_library.addPersons());
    connect(
        m_addPersons, &QCheckBox::clicked, this, [this](bool on) { m_library.setAddPersons(on); });
    auto *holder = new QHBoxLayout;
    holder->setContentsMargins(10, 10, 10, 10);
    holder->addWidget(m_addPersons);
    stack->addLayout(holder);
    return column;
}

// Brings the column in line with the library in two steps: the rows are remade only if the
// sequence of ids differs, then every row's switch, name, count and selection are set. Renaming a
// list therefore keeps its row widgets, while adding, deleting or reordering lists replaces them
// all.
void IPTCCodesTab::showLists()
{
    const QList<IPTCCodeList> &lists = m_library.codeLists();
    // clear() and setSelected() below would otherwise emit itemSelectionChanged, whose handler
    // would change m_selected and call this method again halfway through.
    const QSignalBlocker blocker(m_lists);
    bool same = m_lists->count() == lists.size();
    // The counts are compared first, so the loop reaches lists.at(i) only when both sides have the
    // same length. Rows A, B against lists B, A have equal counts but fail at i = 0.
    for (int i = 0; same && i < m_lists->count(); ++i)
        same = itemID(m_lists->item(i)) == lists.at(i).id;
    if (!same) {
        m_lists->clear();
        for (const IPTCCodeList &list : lists) {
            auto *item = new QListWidgetItem(m_lists);
            item->setData(idRole, list.id);
            QWidget *row = makeListRow(m_lists);
            // The switch of a row acts on its own list, whatever happened to the others.
            const QUuid id = list.id;
            connect(row->findChild<QCheckBox *>(QStringLiteral("enabled")), &QCheckBox::clicked,
                this, [this, id](bool on) { Edits::setEnabled(m_library, id, on); });
            // A QListWidget takes the height of an item from its size hint and not from the widget
            // set on it.
            item->setSizeHint(row->sizeHint());
            m_lists->setItemWidget(item, row);
        }
    }
    for (int i = 0; i < m_lists->count(); ++i) {
        QWidget *row = m_lists->itemWidget(m_lists->item(i));
        // Row i and list i belong together from here on: either the ids matched above or the rows
        // were just made in this order.
        const IPTCCodeList &list = lists.at(i);
        row->findChild<QCheckBox *>(QStringLiteral("enabled"))->setChecked(list.enabled);
        row->findChild<QLabel *>(QStringLiteral("name"))->setText(list.name);
        row->findChild<QLabel *>(QStringLiteral("count"))
            ->setText(QString::number(list.entries.size()));
        // When m_selected is empty or names a list that is gone, no item matches and the column
        // shows no selection.
        m_lists->item(i)->setSelected(list.id == m_selected);
    }
    m_delete->setEnabled(m_selected.has_value());
}

QStringList IPTCCodesTab::rowNames() const
{
    QStringList names;
    for (int i = 0; i < m_lists->count(); ++i)
        names.append(m_lists->itemWidget(m_lists->item(i))
                         ->findChild<QLabel *>(QStringLiteral("name"))
                         ->text());
    return names;
}

// The row must exist: neither the item nor its widget is checked for null.
QCheckBox *IPTCCodesTab::rowSwitch(int row) const
{
    return m_lists->itemWidget(m_lists->item(row))
        ->findChild<QCheckBox *>(QStringLiteral("enabled"));
}

QString IPTCCodesTab::rowCount(int row) const
{
    return m_lists->itemWidget(m_lists->item(row))
        ->findChild<QLabel *>(QStringLiteral("count"))
        ->text();
}

// The one place where the selection changes. Equal ids, or two empty ones, return at once, so the
// column and the pane are not refreshed for nothing.
void IPTCCodesTab::setSelected(const std::optional<QUuid> &id)
{
    if (id == m_selected)
        return;
    // Stored before the two calls because both read m_selected: showLists to mark the row,
    // showPane to choose the editor.
    m_selected = id;
    showLists();
    showPane();
}

void IPTCCodesTab::addList()
{
    setSelected(Edits::addList(m_library));
}

void IPTCCodesTab::deleteSelectedList()
{
    if (!m_selected)
        return;
    // The returned id becomes the new selection. Until it is stored, m_selected may still name the
    // deleted list; a refresh in that interval finds no such list and showPane falls back to the
    // empty state.
    setSelected(Edits::deleteList(m_library, m_selected));
}

void IPTCCodesTab::selectFirstIfNone()
{
    setSelected(Edits::selectFirstIfNone(m_library, m_selected));
}

// ---- The right pane --------------------------------------------------------------------------

QWidget *IPTCCodesTab::makeEmptyState()
{
    auto *empty = new QWidget(this);
    auto *stack = new QVBoxLayout(empty);
    stack->setSpacing(10);
    stack->addStretch(1);
    stack->addWidget(bigSymbol(QStringLiteral("number.square"), empty));
    auto *text
        = label(QStringLiteral("Crea una lista por equipo, por boda o por evento"), 13, empty);
    text->setAlignment(Qt::AlignCenter);
    setTextColor(text, secondaryTextColor());
    stack->addWidget(text);
    auto *explanation = captionLabel(QStringLiteral("En cualquier campo, escribe #7 (o \\7\\) y "
                                                    "Kavlo pone el texto del código 7:\n«")
            + examplePerson() + QStringLiteral("». Usa letras para distinguir equipos: #l7, #b7…"),
        empty);
    explanation->setAlignment(Qt::AlignCenter);
    setTextColor(explanation, tertiaryTextColor());
    stack->addWidget(explanation);
    m_firstList = new QPushButton(QStringLiteral("Crear la primera lista"), empty);
    DialogButtons::prominent(*m_firstList);
    connect(m_firstList, &QPushButton::clicked, this, &IPTCCodesTab::addList);
    stack->addWidget(m_firstList, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return empty;
}

bool IPTCCodesTab::isShowingEmptyState() const
{
    return m_pane->currentIndex() == 0;
}

// Decides which page is shown and whether the editor can stay. It stays while its list still
// exists and is still the selected one, so typing in it is not interrupted by the library's
// signals; in the other cases it is dropped, and a new one is made only if the selected list is
// found.
void IPTCCodesTab::showPane()
{
    const bool found = m_selected && Edits::list(m_library, *m_selected).has_value();
    if (!found || m_editorID != m_selected) {
        if (m_editor) {
            m_pane->removeWidget(m_editor);
            // Deferred, because the call may come from a signal of a widget inside this editor,
            // which must outlive its own handler.
            m_editor->deleteLater();
        }
        // All these widgets are children of the old editor and die with it. The pointers are
        // cleared now since setSearch, setTest and showTestLine test them before use, and the rows
        // are forgotten so that showRows does not reuse them in the new editor.
        m_editor = nullptr;
        m_editorID.reset();
        m_name = nullptr;
        m_searchField = nullptr;
        m_import = nullptr;
        m_paste = nullptr;
        m_rowsHolder = nullptr;
        m_rowsLayout = nullptr;
        m_rows.clear();
        m_addEntry = nullptr;
        m_testField = nullptr;
        m_testLine = nullptr;
        if (found) {
            m_editorID = m_selected;
            m_editor = makeEditor(*m_selected);
            m_pane->addWidget(m_editor);
        }
    }
    // The old editor was removed before a new one was added, so the stack holds at most two pages
    // and the editor is at index 1.
    m_pane->setCurrentIndex(m_editor ? 1 : 0);
    showEditor();
}

// Builds the widgets for one list and assigns the members that point into them; names and rows are
// filled in afterwards by showEditor. The handler for the name captures the id, whereas import,
// paste and the add button use m_editorID at the time of the click.
QWidget *IPTCCodesTab::makeEditor(const QUuid &id)
{
    auto *editor = new QWidget(m_pane);
    auto *stack = new QVBoxLayout(editor);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 20, 12);
    header->setSpacing(10);
    m_name = new QLineEdit(editor);
    m_name->setPlaceholderText(QStringLiteral("Nombre de la lista"));
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(15);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    m_name->setMaximumWidth(280);
    connect(m_name, &QLineEdit::textEdited, this,
        [this, id](const QString &name) { Edits::setName(m_library, id, name); });
    header->addWidget(m_name, 1);
    header->addStretch(1);
    // Starts with the current search, so the filter carries over when another list is selected;
    // the test field below does the same with m_test.
    m_searchField = new QLineEdit(m_search, editor);
    m_searchField->setPlaceholderText(QStringLiteral("Buscar"));
    QFont searchFont = m_searchField->font();
    searchFont.setPointSizeF(13);
    m_searchField->setFont(searchFont);
    m_searchField->setFixedWidth(160);
    connect(m_searchField, &QLineEdit::textEdited, this, &IPTCCodesTab::setSearch);
    header->addWidget(m_searchField);
    m_import = new QPushButton(Symbol::icon(QStringLiteral("square.and.arrow.down"), Qt::white, 16),
        QStringLiteral("Importar…"), editor);
    // Inside a QDialog push buttons are auto-default, and Enter in one of the text fields could
    // then press one of them.
    m_import->setAutoDefault(false);
    m_import->setToolTip(
        QStringLiteral("Archivo de texto o CSV: una línea por código (código, texto)"));
    connect(m_import, &QPushButton::clicked, this, &IPTCCodesTab::importFile);
    header->addWidget(m_import);
    m_paste = new QPushButton(Symbol::icon(QStringLiteral("doc.on.clipboard"), Qt::white, 16),
        QStringLiteral("Pegar"), editor);
    m_paste->setAutoDefault(false);
    m_paste->setToolTip(QStringLiteral("Pega líneas «7  ") + examplePerson()
        + QStringLiteral("» copiadas de una hoja de cálculo"));
    connect(m_paste, &QPushButton::clicked, this, &IPTCCodesTab::pasteCodes);
    header->addWidget(m_paste);
    stack->addLayout(header);
    stack->addWidget(divider(Qt::Horizontal, editor));

    auto *heads = new QHBoxLayout;
    heads->setContentsMargins(24, 10, 24, 0);
    QFont headFont = font();
    headFont.setPointSizeF(11);
    headFont.setWeight(QFont::DemiBold);
    for (const QString &text :
        { QStringLiteral("Código"), QStringLiteral("Texto que se escribe") }) {
        auto *head = label(text, 11, editor);
        head->setFont(headFont);
        setTextColor(head, secondaryTextColor());
        // The count is read before the head is added, so it is 0 for the first head only and just
        // the code column gets a fixed width.
        if (heads->count() == 0)
            head->setFixedWidth(110);
        heads->addWidget(head);
    }
    heads->addStretch(1);
    stack->addLayout(heads);

    auto *scroll = new QScrollArea(editor);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rowsHolder = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(20, 8, 20, 8);
    m_rowsLayout->setSpacing(4);
    // The stretch stays last in the layout and holds a short list of rows at the top; showRows
    // inserts its rows at indices 0 to n-1, in front of it.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_rowsHolder);
    stack->addWidget(scroll, 1);
    stack->addWidget(divider(Qt::Horizontal, editor));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 12);
    footer->setSpacing(12);
    m_addEntry = new QPushButton(Symbol::icon(QStringLiteral("plus"), Qt::white, 16),
        QStringLiteral("Añadir código"), editor);
    m_addEntry->setAutoDefault(false);
    connect(m_addEntry, &QPushButton::clicked, this, &IPTCCodesTab::addEntry);
    footer->addWidget(m_addEntry);
    footer->addStretch(1);
    auto *prompt = label(QStringLiteral("Prueba:"), 13, editor);
    setTextColor(prompt, secondaryTextColor());
    footer->addWidget(prompt);
    m_testField = new QLineEdit(m_test, editor);
    m_testField->setPlaceholderText(QStringLiteral("Escribe p. ej. «Mate de #7 ante #b5»"));
    m_testField->setFixedWidth(280);
    connect(m_testField, &QLineEdit::textEdited, this, &IPTCCodesTab::setTest);
    footer->addWidget(m_testField);
    m_testLine = label(QString(), 12, editor);
    m_testLine->setFixedWidth(testLineWidth);
    setTextColor(m_testLine, accentColor());
    footer->addWidget(m_testLine);
    stack->addLayout(footer);
    return editor;
}

void IPTCCodesTab::showEditor()
{
    if (!m_editorID)
        return;
    const std::optional<IPTCCodeList> list = Edits::list(m_library, *m_editorID);
    showText(m_name, list ? list->name : QString());
    showRows();
    showTestLine();
}

// Makes the fields of one entry but leaves them empty; showRows puts in the stored code and text.
// The row has no place in the layout until showRows inserts it.
IPTCCodesTab::EntryRow IPTCCodesTab::makeEntryRow(const QUuid &listID, const QUuid &entryID)
{
    EntryRow made;
    made.id = entryID;
    made.row = new QWidget(m_rowsHolder);
    auto *layout = new QHBoxLayout(made.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    made.code = new QLineEdit(made.row);
    made.code->setPlaceholderText(QStringLiteral("7"));
    made.code->setFixedWidth(100);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(13);
    made.code->setFont(mono);
    connect(made.code, &QLineEdit::textEdited, this, [this, listID, entryID](const QString &code) {
        Edits::setEntryCode(m_library, listID, entryID, code);
        // "#" typed into an empty code stores nothing new and notifies nothing: show what is
        // stored.
        if (m_editorID)
            showRows();
    });
    layout->addWidget(made.code);
    made.text = new QLineEdit(made.row);
    made.text->setPlaceholderText(examplePerson());
    QFont textFont = made.text->font();
    textFont.setPointSizeF(13);
    made.text->setFont(textFont);
    connect(made.text, &QLineEdit::textEdited, this, [this, listID, entryID](const QString &text) {
        // With a search active, the edited text may stop matching, and a refresh then takes this
        // row away while the handler is still running.
        Edits::setEntryText(m_library, listID, entryID, text);
    });
    layout->addWidget(made.text, 1);
    made.remove = symbolButton(QStringLiteral("minus.circle"), QString(), made.row);
    connect(made.remove, &QToolButton::clicked, this,
        [this, listID, entryID] { Edits::deleteEntry(m_library, listID, entryID); });
    layout->addWidget(made.remove);
    return made;
}

// Shows the entries that match the search, in list order, reusing rows by entry id. m_editorID
// must be set, as it is dereferenced without a check; the callers test it first.
void IPTCCodesTab::showRows()
{
    const std::optional<IPTCCodeList> list = Edits::list(m_library, *m_editorID);
    QList<IPTCCodeEntry> shown;
    const QString query = Edits::searchQuery(m_search);
    for (const IPTCCodeEntry &entry : list ? list->entries : QList<IPTCCodeEntry>()) {
        if (Edits::matches(entry, query))
            shown.append(entry);
    }
    bool same = shown.size() == m_rows.size();
    for (qsizetype i = 0; same && i < shown.size(); ++i)
        same = shown.at(i).id == m_rows.at(i).id;
    if (!same) {
        // Rows whose entry is still shown keep their fields (and the focus of one being typed in).
        QList<EntryRow> rows;
        // Reused rows are moved out of m_rows, so what is left there afterwards is what must go.
        // With rows A, B and entries B, C to show, B is moved over, C is made and A remains to be
        // deleted.
        for (const IPTCCodeEntry &entry : shown) {
            const auto old = std::find_if(m_rows.begin(), m_rows.end(),
                [&entry](const EntryRow &row) { return row.id == entry.id; });
            if (old != m_rows.end()) {
                rows.append(*old);
                m_rows.erase(old);
            } else {
                rows.append(makeEntryRow(*m_editorID, entry.id));
            }
        }
        // Later: the row may be the one whose delete button or field is reporting now.
        for (const EntryRow &gone : std::as_const(m_rows)) {
            m_rowsLayout->removeWidget(gone.row);
            // Deletion waits for the event loop, so the row is hidden now; otherwise it would stay
            // visible at its old place until then.
            gone.row->hide();
            gone.row->deleteLater();
        }
        m_rows = rows;
        // Kept rows may have changed position, so they are all taken out of the layout and put
        // back in order. This leaves the widgets alive, along with their text and cursor.
        for (const EntryRow &row : std::as_const(m_rows))
            m_rowsLayout->removeWidget(row.row);
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rowsLayout->insertWidget(int(i), m_rows.at(i).row);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Also runs when no row was added or removed, which is how a changed code or text reaches
        // an existing row.
        showText(m_rows.at(i).code, shown.at(i).code);
        showText(m_rows.at(i).text, shown.at(i).text);
    }
}

QLineEdit *IPTCCodesTab::codeField(int row) const
{
    // QList::value gives a default EntryRow for an index out of range, so the result is null and
    // not an invalid access; the next two accessors behave alike.
    return m_rows.value(row).code;
}

QLineEdit *IPTCCodesTab::textField(int row) const
{
    return m_rows.value(row).text;
}

QToolButton *IPTCCodesTab::entryDeleteButton(int row) const
{
    return m_rows.value(row).remove;
}

// Works without an editor too: the text is kept and makeEditor puts it in the next search field.
// When the call comes from the field itself, showText finds the same text and leaves the cursor
// alone.
void IPTCCodesTab::setSearch(const QString &search)
{
    m_search = search;
    if (m_searchField)
        showText(m_searchField, search);
    if (m_editorID)
        showRows();
}

void IPTCCodesTab::setTest(const QString &test)
{
    m_test = test;
    if (m_testField)
        showText(m_testField, test);
    showTestLine();
}

void IPTCCodesTab::showTestLine()
{
    // Computed before the label is checked, so testResult() follows setTest even when no editor
    // exists.
    m_testResult = expandPersonCodes(m_test, m_library.codes()).text;
    if (!m_testLine)
        return;
    // The label has one line, so line breaks become spaces in a copy; m_testResult keeps them.
    const QString line = QString(m_testResult).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_testLine->setText(m_testLine->fontMetrics().elidedText(line, Qt::ElideRight, testLineWidth));
}

// ---- Entries, import and paste ---------------------------------------------------------------

void IPTCCodesTab::addEntry()
{
    if (m_editorID)
        Edits::addEntry(m_library, *m_editorID);
}

void IPTCCodesTab::importFile()
{
    if (!m_editorID)
        return;
    // Copied before the dialog opens: its event loop lets the library or the selection change
    // meanwhile, and the import must go to the list for which it was started.
    const QUuid id = *m_editorID;
    // An empty std::function would throw when called, so without a chooser the path is empty and
    // nothing is imported.
    const QString path = m_chooseFile ? m_chooseFile(this) : QString();
    if (!path.isEmpty())
        Edits::importFile(m_library, id, path);
}

void IPTCCodesTab::pasteCodes()
{
    if (m_editorID && m_clipboard)
        Edits::pasteText(m_library, *m_editorID, m_clipboard());
}
