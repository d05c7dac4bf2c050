/*
 * Edits the library's IPTC templates: a list on the left picks one, a form on the right changes
 * it, and a button applies it to the selected photos. The library holds the data; the controls
 * write through the IPTCTemplateEdits functions and are filled again from the library by showList
 * and showValues. m_selected is the chosen template and m_editorID the one the present form was
 * built for; showPane compares the two to decide whether the form must be rebuilt. Selection
 * changes go through setSelected, which updates both sides.
 */
#include "iptc/ui/IPTCTemplatesTab.h"

#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTemplateEdits.h"
#include "iptc/ui/IPTCCard.h"
#include "iptc/ui/IPTCFieldRow.h"
#include "iptc/ui/IPTCLibraryTabLook.h"
#include "iptc/ui/IPTCListRow.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "views/common/Accent.h"
#include "views/common/DialogButtons.h"
#include "views/common/ElidedLabel.h"
#include "views/common/SegmentedPicker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace IPTCLibraryTabLook;
namespace Edits = IPTCTemplateEdits;

namespace {

// Each item carries its template's id, so rows are matched to templates by id and not by name.
constexpr int idRole = Qt::UserRole;

std::optional<QUuid> itemID(const QListWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    return item->data(idRole).toUuid();
}

// The row's document symbol: the accent, or on the selected row the selection's text colour,
// since the selection is drawn in the accent and would hide it.
void showSymbol(QWidget *row, bool selected)
{
    // Found by the object name makeRow gives it, so the row must come from makeRow.
    auto *symbol = row->findChild<QLabel *>(QStringLiteral("symbol"));
    const QColor color = selected ? row->palette().color(QPalette::HighlightedText) : accentColor();
    symbol->setPixmap(
        Symbol::pixmap(QStringLiteral("doc.text"), color, 16, row->devicePixelRatioF()));
}

// A row of the column: the document symbol, the name and, for the card import's template, the
// card symbol.
QWidget *makeRow(const QString &name, bool marked, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 3, 6, 3);
    auto *symbol = new QLabel(row);
    symbol->setObjectName(QStringLiteral("symbol"));
    layout->addWidget(symbol);
    // Starts unselected; showList colours the symbol again once it knows which row is selected.
    showSymbol(row, false);
    // A long name is shortened, so that the card symbol stays in the column.
    auto *title = new ElidedLabel(row);
    title->setText(name);
    title->setObjectName(QStringLiteral("name"));
    layout->addWidget(title, 1);
    auto *mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("mark"));
    mark->setPixmap(Symbol::pixmap(
        QStringLiteral("sdcard"), secondaryTextColor(), 16, row->devicePixelRatioF()));
    mark->setToolTip(QStringLiteral("Se aplica al importar"));
    mark->setVisible(marked);
    layout->addWidget(mark);
    return row;
}

} // namespace

// Builds the column and the pane, then connects the signals, and fills both sides last, when the
// widgets that showList and showPane touch exist.
IPTCTemplatesTab::IPTCTemplatesTab(
    CoreState &state, IPTCLibrary &library, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_library(library)
    , m_dismiss(std::move(dismiss))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeColumn());
    row->addWidget(divider(Qt::Vertical, this));
    m_pane = new QStackedWidget(this);
    // The empty state must be the first page: showPane and isShowingEmptyState take index 0 for it
    // and index 1 for the editor.
    m_pane->addWidget(makeEmptyState());
    row->addWidget(m_pane, 1);

    connect(&m_library, &IPTCLibrary::templatesChanged, this, [this] {
        showList();
        showPane();
    });
    // A new import template changes neither the rows nor the selection, so the card symbols and
    // the checkbox are refreshed and the form is kept.
    connect(&m_library, &IPTCLibrary::ingestTemplateChanged, this, [this] {
        showList();
        showValues();
    });
    connect(&m_library, &IPTCLibrary::recentKeywordsChanged, this, &IPTCTemplatesTab::showValues);
    // The apply button's text and enabled state depend on the photos and on a running operation,
    // not on the template, so these signals refresh the button alone.
    for (const auto signal : { &CoreState::selectionChanged, &CoreState::visibleChanged,
             &CoreState::currentIndexChanged, &CoreState::progressChanged }) {
        connect(&m_state, signal, this, &IPTCTemplatesTab::showApply);
    }
    showList();
    showPane();
}

IPTCTemplatesTab::~IPTCTemplatesTab() = default;

void IPTCTemplatesTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    selectFirstIfNone();
}

// ---- The column ------------------------------------------------------------------------------

QWidget *IPTCTemplatesTab::makeColumn()
{
    auto *column = new QWidget(this);
    column->setFixedWidth(260);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_list = new QListWidget(column);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_list->setContextMenuPolicy(Qt::NoContextMenu);
    // User clicks and keyboard moves arrive here. With nothing selected the id is nullopt, which
    // leads showPane to the empty state.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = m_list->selectedItems();
        setSelected(chosen.isEmpty() ? std::nullopt : itemID(chosen.first()));
    });
    stack->addWidget(m_list, 1);
    stack->addWidget(divider(Qt::Horizontal, column));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    m_add = symbolButton(QStringLiteral("plus"), QStringLiteral("Plantilla nueva"), column);
    connect(m_add, &QToolButton::clicked, this, &IPTCTemplatesTab::addTemplate);
    bar->addWidget(m_add);
    m_duplicate
        = symbolButton(QStringLiteral("plus.square.on.square"), QStringLiteral("Duplicar"), column);
    connect(m_duplicate, &QToolButton::clicked, this, &IPTCTemplatesTab::duplicateSelectedTemplate);
    bar->addWidget(m_duplicate);
    m_delete = symbolButton(QStringLiteral("minus"), QStringLiteral("Borrar"), column);
    connect(m_delete, &QToolButton::clicked, this, &IPTCTemplatesTab::deleteSelectedTemplate);
    bar->addWidget(m_delete);
    bar->addStretch(1);
    stack->addLayout(bar);
    return column;
}

// Brings the rows, their card symbols, the highlighted row and the buttons in line with the
// library and m_selected. It is called for a selection change as well as for a library change.
void IPTCTemplatesTab::showList()
{
    const QList<IPTCTemplate> &templates = m_library.templates();
    const std::optional<QUuid> &ingest = m_library.ingestTemplate();
    // Clearing the list or selecting rows below would emit itemSelectionChanged and, through
    // setSelected, overwrite m_selected halfway through the update.
    const QSignalBlocker blocker(m_list);
    // The rows are reused when the ids match in number and order. Renaming a template changes no
    // id, so just the texts are updated; going from three templates to four fails the count check
    // and rebuilds the list. The count is compared first so that at(i) stays in range.
    bool same = m_list->count() == templates.size();
    for (int i = 0; same && i < m_list->count(); ++i)
        same = itemID(m_list->item(i)) == templates.at(i).id;
    if (same) {
        for (int i = 0; i < m_list->count(); ++i) {
            QWidget *row = m_list->itemWidget(m_list->item(i));
            row->findChild<QLabel *>(QStringLiteral("name"))->setText(templates.at(i).name);
            row->findChild<QLabel *>(QStringLiteral("mark"))
                ->setVisible(ingest == templates.at(i).id);
        }
    } else {
        m_list->clear();
        for (const IPTCTemplate &item : templates) {
            // Giving the list as parent appends the item to it, so the rows follow the order of
            // the templates.
            auto *entry = new QListWidgetItem(m_list);
            entry->setData(idRole, item.id);
            QWidget *row = makeRow(item.name, ingest == item.id, m_list);
            // Only the height: the list gives each row its width, and a long name asking for
            // more would widen the row past the column.
            entry->setSizeHint(QSize(0, row->sizeHint().height()));
            m_list->setItemWidget(entry, row);
        }
    }
    for (int i = 0; i < m_list->count(); ++i) {
        // Both sides are optionals. When m_selected is empty no row matches, because an existing
        // item yields an id.
        const bool selected = itemID(m_list->item(i)) == m_selected;
        m_list->item(i)->setSelected(selected);
        showSymbol(m_list->itemWidget(m_list->item(i)), selected);
    }
    m_duplicate->setEnabled(m_selected.has_value());
    m_delete->setEnabled(m_selected.has_value());
}

QStringList IPTCTemplatesTab::rowNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names.append(m_list->itemWidget(m_list->item(i))
                         ->findChild<QLabel *>(QStringLiteral("name"))
                         ->text());
    return names;
}

int IPTCTemplatesTab::markedRow() const
{
    for (int i = 0; i < m_list->count(); ++i) {
        // Tests isHidden rather than isVisible, which would also be false while the tab itself is
        // not on screen.
        if (!m_list->itemWidget(m_list->item(i))
                 ->findChild<QLabel *>(QStringLiteral("mark"))
                 ->isHidden())
            return i;
    }
    return -1;
}

// The one place that changes m_selected. The early return ends the round trip when the list
// reports a selection already in force; otherwise the id is stored first, since showList and
// showPane both read it.
void IPTCTemplatesTab::setSelected(const std::optional<QUuid> &id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    showList();
    showPane();
}

void IPTCTemplatesTab::addTemplate()
{
    // The template is added to the library before its id is selected, so showPane can find it and
    // build its editor.
    setSelected(Edits::addTemplate(m_library));
}

void IPTCTemplatesTab::duplicateSelectedTemplate()
{
    // Without a copy the selection stays where it is.
    if (const std::optional<QUuid> copy = Edits::duplicateTemplate(m_library, m_selected))
        setSelected(copy);
}

void IPTCTemplatesTab::deleteSelectedTemplate()
{
    if (!m_selected)
        return;
    // Whatever id the deletion returns becomes the new selection; an empty one brings up the empty
    // state.
    setSelected(Edits::deleteTemplate(m_library, m_selected));
}

void IPTCTemplatesTab::selectFirstIfNone()
{
    setSelected(Edits::selectFirstIfNone(m_library, m_selected));
}

// ---- The right pane --------------------------------------------------------------------------

QWidget *IPTCTemplatesTab::makeEmptyState()
{
    auto *empty = new QWidget(this);
    auto *stack = new QVBoxLayout(empty);
    stack->setSpacing(10);
    stack->addStretch(1);
    stack->addWidget(bigSymbol(QStringLiteral("doc.on.clipboard"), empty));
    auto *text = label(QStringLiteral("Elige una plantilla o crea una nueva"), 13, empty);
    text->setAlignment(Qt::AlignCenter);
    setTextColor(text, secondaryTextColor());
    stack->addWidget(text);
    auto *example = captionLabel(QStringLiteral("Ejemplo: una por equipo o competición, con "
                                                "autor, copyright, lugar, evento y palabras "
                                                "clave.\nUsa variables como {fecha} o códigos "
                                                "como #7 en el pie."),
        empty);
    example->setAlignment(Qt::AlignCenter);
    setTextColor(example, tertiaryTextColor());
    stack->addWidget(example);
    stack->addStretch(1);
    return empty;
}

bool IPTCTemplatesTab::isShowingEmptyState() const
{
    return m_pane->currentIndex() == 0;
}

// Keeps the present editor as long as its template exists and is still the selected one, and
// refreshes its values. Typing a name therefore does not replace the field under the cursor. A
// different selection or a vanished template discards the editor, and a new one is made if the
// selected id is found.
void IPTCTemplatesTab::showPane()
{
    const bool found = m_library.templateWithID(m_selected).has_value();
    if (!found || m_editorID != m_selected) {
        // Later: the change may come from one of its own controls.
        if (m_editor) {
            // Taken out of the stack at once, although it is deleted later, so that the next
            // editor gets index 1.
            m_pane->removeWidget(m_editor);
            m_editor->deleteLater();
        }
        // These point into the discarded editor. Clearing them together keeps later refreshes off
        // its widgets: showValues stops on the empty m_editorID and showApply on the null m_apply.
        m_editor = nullptr;
        m_editorID.reset();
        m_name = nullptr;
        m_ingest = nullptr;
        m_apply = nullptr;
        m_listMode = nullptr;
        m_note = nullptr;
        m_fieldRows.clear();
        m_listRows.clear();
        if (found) {
            m_editorID = m_selected;
            m_editor = makeEditor(*m_selected);
            m_pane->addWidget(m_editor);
        }
    }
    m_pane->setCurrentIndex(m_editor ? 1 : 0);
    showValues();
    showApply();
}

// Builds the header and the form for one template. Their handlers capture the id by value, so an
// edit reaches the template the editor was made for even if m_selected has moved on.
QWidget *IPTCTemplatesTab::makeEditor(const QUuid &id)
{
    auto *editor = new QWidget(m_pane);
    auto *stack = new QVBoxLayout(editor);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader(id, editor));
    stack->addWidget(divider(Qt::Horizontal, editor));
    stack->addWidget(makeForm(id, editor), 1);
    return editor;
}

QWidget *IPTCTemplatesTab::makeHeader(const QUuid &id, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    m_name = new QLineEdit(header);
    m_name->setPlaceholderText(QStringLiteral("Nombre de la plantilla"));
    QFont font = m_name->font();
    font.setPointSizeF(15);
    font.setWeight(QFont::DemiBold);
    m_name->setFont(font);
    // Wide enough for its grey text and every template's name whole, up to 320 pixels.
    const QFontMetrics metrics(font);
    int widest = metrics.horizontalAdvance(m_name->placeholderText());
    for (const IPTCTemplate &tmpl : m_library.templates())
        widest = std::max(widest, metrics.horizontalAdvance(tmpl.name));
    // The minimum follows the widest name but stays within limits: a needed width of 150 gives
    // 200, 280 stays 280 and 400 gives 320. It is measured once, when the editor is built.
    m_name->setMinimumWidth(std::clamp(IPTCFieldRow::widthShowing(*m_name, widest), 200, 320));
    m_name->setMaximumWidth(320);
    // textEdited is emitted for typing but not for setText, so showValues can fill the field
    // without causing a write.
    connect(m_name, &QLineEdit::textEdited, this,
        [this, id](const QString &name) { Edits::setName(m_library, id, name); });
    row->addWidget(m_name, 1);
    m_ingest = new QCheckBox(QStringLiteral("Aplicar al importar tarjetas"), header);
    // clicked is used because setChecked in showValues does not emit it; toggled would send the
    // library's own value back as an edit.
    connect(m_ingest, &QCheckBox::clicked, this,
        [this, id](bool on) { Edits::setIngest(m_library, id, on); });
    row->addWidget(m_ingest);
    row->addStretch(1);
    // Created without text; showPane calls showApply after building the editor, which sets the
    // label and the enabled state.
    m_apply = new QPushButton(
        Symbol::icon(QStringLiteral("wand.and.stars"), Qt::white, 16), QString(), header);
    DialogButtons::prominent(*m_apply);
    connect(m_apply, &QPushButton::clicked, this, [this, id] { applyToSelection(id); });
    row->addWidget(m_apply);
    return header;
}

// Lays out the cards from the shared plan: each key gets a list row or a text row, wired to write
// to the template with this id. The rows are kept by key in m_listRows and m_fieldRows, from which
// showValues fills them.
QWidget *IPTCTemplatesTab::makeForm(const QUuid &id, QWidget *parent)
{
    const IPTCFormFrame frame = makeIPTCFormFrame(parent);
    IPTCFormColumns *content = frame.content;
    int column = 0;
    for (const QList<IPTCCardPlan> &cards : iptcFormColumns()) {
        for (const IPTCCardPlan &plan : cards) {
            const QString title = QString::fromUtf8(plan.title);
            auto *card = new IPTCCard(title, QString::fromUtf8(plan.icon), content);
            card->content()->setSpacing(10);
            for (const IPTCKey key : plan.keys) {
                if (IPTCKeys::isList(key)) {
                    auto *list = new IPTCListRow(key, m_library, card);
                    connect(list, &IPTCListRow::itemsEdited, this,
                        [this, id, key](const QStringList &items) {
                            Edits::setList(m_library, id, key, items);
                            // Shows the stored list again after the write, as the text fields
                            // below do.
                            showValues();
                        });
                    card->content()->addWidget(list);
                    m_listRows.insert(key, list);
                } else {
                    // Names of replaced codes stay in the text; the persons list is not extended.
                    auto *field = new IPTCFieldRow(key, m_library, card);
                    connect(field, &IPTCFieldRow::textEdited, this,
                        [this, id, key](const QString &text) {
                            Edits::setText(m_library, id, key, text);
                            // A write that leaves the template as it was (spaces typed into
                            // an empty field) notifies nothing: show what is stored.
                            showValues();
                        });
                    card->content()->addWidget(field);
                    m_fieldRows.insert(key, field);
                }
            }
            // The list mode applies to keywords and persons together and sits on the card with the
            // keywords. showValues sets this picker whenever an editor exists, so the plan must
            // keep a card with that key.
            if (plan.keys.contains(IPTCKey::keywords)) {
                auto *choice = new QWidget(card);
                auto *layout = new QVBoxLayout(choice);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(4);
                auto *heading = label(QStringLiteral("Palabras clave y personas"), 12, choice);
                setTextColor(heading, secondaryTextColor());
                layout->addWidget(heading);
                m_listMode = new SegmentedPicker(IPTCListRow::listModeSegments(), choice);
                connect(m_listMode, &SegmentedPicker::chosen, this, [this, id](double value) {
                    Edits::setListMode(m_library, id, IPTCListMode(int(value)));
                });
                layout->addWidget(m_listMode);
                card->content()->addWidget(choice);
            }
            if (plan.keys.contains(IPTCKey::jobId)) {
                m_note = captionLabel(QStringLiteral("Solo se aplican los campos rellenos: "
                                                     "los vacíos no tocan lo que ya tenga "
                                                     "cada imagen."),
                    card);
                m_note->setWordWrap(true);
                setTextColor(m_note, secondaryTextColor());
                card->content()->addWidget(m_note);
            }
            content->addCard(card, column);
        }
        ++column;
    }
    // The scroll area takes ownership of the content, so the whole form goes when the editor is
    // deleted.
    frame.scroll->setWidget(content);
    return frame.scroll;
}

// Copies the stored template into the controls. It runs after library changes and after edits in
// the form, and does nothing while no editor is shown.
void IPTCTemplatesTab::showValues()
{
    if (!m_editorID)
        return;
    const QUuid id = *m_editorID;
    const QString name = Edits::name(m_library, id);
    // Only a change from elsewhere is shown, so that the cursor stays where the user types.
    if (m_name->text() != name)
        m_name->setText(name);
    // With no import template set, the optional is empty and equals no id, so the box is cleared.
    m_ingest->setChecked(m_library.ingestTemplate() == id);
    for (auto it = m_fieldRows.cbegin(); it != m_fieldRows.cend(); ++it)
        it.value()->setText(Edits::text(m_library, id, it.key()));
    for (auto it = m_listRows.cbegin(); it != m_listRows.cend(); ++it) {
        it.value()->setItems(Edits::list(m_library, id, it.key()));
        // Recent keywords are offered on the keywords row; the other list rows get an empty list.
        it.value()->setSuggestions(
            it.key() == IPTCKey::keywords ? m_library.recentKeywords() : QStringList());
    }
    m_listMode->setValue(double(int(Edits::listMode(m_library, id))));
}

// ---- Applying --------------------------------------------------------------------------------

QString IPTCTemplatesTab::applyLabel() const
{
    // One photo gives "Aplicar a la imagen actual", three give "Aplicar a 3 imágenes". With none
    // the text says 0 and showApply disables the button.
    const qsizetype count = m_state.selectedPhotos().size();
    return count == 1 ? QStringLiteral("Aplicar a la imagen actual")
                      : QStringLiteral("Aplicar a %1 imágenes").arg(count);
}

void IPTCTemplatesTab::showApply()
{
    if (!m_apply)
        return;
    m_apply->setText(applyLabel());
    // While another long operation runs the write would be refused after the window closed.
    m_apply->setEnabled(!m_state.selectedPhotos().isEmpty() && !m_state.progress());
}

// Closes the window first and then writes the template to the photos selected at the time of the
// click. A running operation or an empty selection ends it before the window closes.
void IPTCTemplatesTab::applyToSelection(const QUuid &id)
{
    if (m_state.progress())
        return;
    const CoreState::PhotoList photos = m_state.selectedPhotos();
    if (photos.isEmpty()) {
        m_state.showToast(QStringLiteral("Selecciona antes las imágenes"));
        return;
    }
    // Closing may take this tab with it: keep what the write needs.
    CoreState &state = m_state;
    // Looked up and held locally before closing, because m_library and the id, which belongs to
    // the button's handler, may be gone afterwards. If the template no longer exists, the window
    // closes and nothing is written.
    const std::optional<IPTCTemplate> chosen = m_library.templateWithID(id);
    if (m_dismiss)
        m_dismiss();
    // From here on only locals are used: chosen, photos and the reference to the state, none of
    // which needs this tab to exist.
    if (chosen)
        state.iptc().applyIPTCTemplate(*chosen, photos);
}
