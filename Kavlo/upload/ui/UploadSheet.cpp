/*
 * Builds an editor of upload servers in two panes: the list on the left and, on the right, an
 * empty page or the selected server's form. Clicks change the model or the store, and their
 * signals come back to the refresh methods, which remake the rows, mark the selection, swap the
 * form and update the counts. In a dialog of its own the sheet also has a header and a footer with
 * the send button; embedded it has neither, so code shared by both must check for those widgets.
 * Sending closes the dialog and then queues the selected photos.
 */
#include "upload/ui/UploadSheet.h"

#include "export/ui/ExportSheetWidgets.h"
#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/CoreState.h"
#include "upload/ui/UploadSheetForm.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"
#include "upload/UploadSheetModel.h"
#include "upload/UploadState.h"
#include "upload/UploadStore.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/HelpButton.h"
#include "views/common/HoverIconButton.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/common/FocusScreen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using namespace ExportSheetWidgets;

// A server's colour dot: 8 × 8 in the label's colour.
QLabel *colorDot(const QColor &color, QWidget *parent)
{
    auto *dot = new QLabel(parent);
    dot->setObjectName(QStringLiteral("rowDot"));
    dot->setFixedSize(8, 8);
    // A radius of 4, half the side, makes the square a circle.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
    return dot;
}

// The text with a break allowed after each "@", ".", "-", "_" and "/": a host or user name
// longer than a line goes on over the next one instead of being cut.
QString breakable(const QString &text)
{
    QString broken;
    // Room for eight breaks, only a first guess: the string grows if there are more.
    broken.reserve(text.size() + 8);
    for (const QChar c : text) {
        broken.append(c);
        // U+200B is a zero-width space: nothing is seen, but the line may break there.
        // "ftp.mi-club.es" gets three of them. Whoever reads the label's text back has to take
        // them out, as rowSummaries() does.
        if (c == u'@' || c == u'.' || c == u'-' || c == u'_' || c == u'/')
            broken.append(QChar(0x200B));
    }
    return broken;
}

// One row of the server list: the symbol, the name and the colour dot over the summary.
QWidget *serverRow(const UploadServer &server, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(8, 5, 8, 5);
    lines->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    const QString symbol = server.proto == UploadProto::sftp ? QStringLiteral("lock.shield")
                                                             : QStringLiteral("server.rack");
    QLabel *icon = symbolLabel(symbol, accentColor(), 14, row);
    icon->setObjectName(QStringLiteral("rowSymbol"));
    // The label holds only a pixmap, so the symbol's name is kept beside it: refreshSelection()
    // draws the icon again from it in another colour, and rowSymbols() reads it.
    icon->setProperty("symbol", symbol);
    nameLine->addWidget(icon);
    QLabel *name = plainLabel(server.name, row, 13, QFont::Medium);
    name->setObjectName(QStringLiteral("rowName"));
    // A name wider than the list goes on over the next line, like the summary.
    name->setWordWrap(true);
    nameLine->addWidget(name);
    const std::optional<ColorClass> color = ColorClasses::fromRaw(server.autoColor);
    // A dot needs a class that fromRaw() knows and a number above 0; with an autoColor of 0 the
    // row has none.
    if (color && server.autoColor > 0) {
        const int label = ColorClasses::rawValue(*color);
        QLabel *dot = colorDot(Appearance::shared().labelColor(label), row);
        dot->setToolTip(PlainText::toolTip(QStringLiteral("Envío automático al marcar en ")
            + Appearance::shared().labelName(label)));
        nameLine->addWidget(dot);
    }
    nameLine->addStretch(1);
    lines->addLayout(nameLine);
    // A server just added may have no host yet; the row says so instead of showing a summary
    // without one.
    QLabel *summary = secondaryLabel(
        server.host.isEmpty() ? QStringLiteral("Sin configurar") : breakable(server.summary()), row,
        11);
    summary->setObjectName(QStringLiteral("rowSummary"));
    // A summary wider than the list goes on over more lines: the user and the host are read
    // whole.
    summary->setWordWrap(true);
    lines->addWidget(summary);
    return row;
}

} // namespace

// The dialog is passed twice: as the parent, and as the window that the close, cancel and send
// buttons end.
UploadSheet::UploadSheet(CoreState &state, QDialog &dialog)
    : UploadSheet(state, &dialog, UploadStore::shared(), UploadQueue::shared(), &dialog)
{ }

// Without a dialog there is nothing to close, and the checks of m_dialog skip that step.
UploadSheet::UploadSheet(CoreState &state, QWidget *parent)
    : UploadSheet(state, nullptr, UploadStore::shared(), UploadQueue::shared(), parent)
{ }

// The constructor the other two lead to. Widgets come first, then the connections, then the first
// refresh, as the refresh methods use the list, the stack and the scroll area without checking
// them.
UploadSheet::UploadSheet(
    CoreState &state, QDialog *dialog, UploadStore &store, UploadQueue &queue, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_dialog(dialog)
    , m_store(store)
    , m_uploads(queue)
    , m_model(new UploadSheetModel(store, this))
{
    setObjectName(QStringLiteral("uploadSheet"));
    // Only a dialog of its own is given a size; embedded, the sheet takes the room its parent
    // gives it.
    if (!isEmbedded())
        openAtSize(*this, sheetSize(), dialog);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!isEmbedded()) {
        layout->addWidget(makeHeader());
        layout->addWidget(divider(this));
    }
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(makeListColumn());
    body->addWidget(divider(this, Qt::Vertical));
    m_right = new QStackedWidget(this);
    // Added first, so it is page 0, and the editor added below is page 1. refreshRight() and
    // showsEmptyState() go by these numbers.
    m_right->addWidget(makeEmptyState());
    m_editor = new QWidget(m_right);
    auto *editorLayout = new QVBoxLayout(m_editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    m_scroll = new QScrollArea(m_editor);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editorLayout->addWidget(m_scroll, 1);
    // The footer lies below the scroll area, not in it, so it stays in sight while the form
    // scrolls. As part of the editor's page it goes away with it when the empty state shows.
    if (!isEmbedded()) {
        editorLayout->addWidget(divider(m_editor));
        editorLayout->addWidget(makeFooter());
    }
    m_right->addWidget(m_editor);
    body->addWidget(m_right, 1);
    layout->addLayout(body, 1);

    // Rows first: they bring m_rowIDs up to date with the store, and the selected row is looked up
    // there.
    connect(&m_store, &UploadStore::serversChanged, this, [this] {
        refreshRows();
        refreshRight();
    });
    connect(m_model, &UploadSheetModel::selectedChanged, this, [this] {
        refreshSelection();
        refreshRight();
    });
    // The dots take their colour and tooltip from the labels, so a renamed or recoloured label
    // needs new rows.
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, &UploadSheet::refreshRows);
    connect(&m_state, &CoreState::selectionChanged, this, &UploadSheet::refreshCounts);
    connect(&m_state, &CoreState::visibleChanged, this, &UploadSheet::refreshCounts);
    connect(&m_state, &CoreState::currentIndexChanged, this, &UploadSheet::refreshCounts);
    connect(&m_uploads, &UploadQueue::jobsChanged, this, &UploadSheet::refreshCounts);

    // If this changes the selection, its signal finds m_rowIDs still empty and no row to mark. The
    // calls below then fill the rows and mark the right one, and they are needed just as much when
    // no signal came.
    m_model->restoreSelection();
    refreshRows();
    refreshSelection();
    refreshRight();
}

UploadSheet::~UploadSheet() = default;

void UploadSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window returns; the
    // selection is then left as it was.
    if (!event->spontaneous())
        m_model->restoreSelection();
}

QString UploadSheet::emptyNoteText(bool keychain)
{
    return keychain
        ? QStringLiteral("FTP, FTPS o SFTP. La contraseña se guarda en el llavero del ordenador.")
        : QStringLiteral("FTP, FTPS o SFTP. Sin llavero del sistema, la contraseña se pide una vez "
                         "en cada sesión.");
}

QString UploadSheet::sendText(qsizetype count)
{
    return QStringLiteral("Enviar ") + UploadQueue::countText(count);
}

QWidget *UploadSheet::makeHeader()
{
    m_header = new QWidget(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(12);
    QLabel *mark = symbolLabel(
        QStringLiteral("paperplane.fill"), accentColor(), SymbolDrawing::pixels(20), m_header);
    mark->setObjectName(QStringLiteral("headerSymbol"));
    row->addWidget(mark);
    row->addWidget(plainLabel(QStringLiteral("Enviar por FTP"), m_header, 18, QFont::DemiBold));
    m_count = secondaryLabel(QString(), m_header, 0);
    row->addWidget(m_count);
    row->addStretch(1);
    row->addWidget(new HelpButton(
        QStringLiteral("envio-ftp"), QStringLiteral("Ayuda de esta ventana"), m_header));
    QPushButton *close = button(QStringLiteral("Cerrar"), m_header);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_dialog)
            m_dialog->reject();
    });
    row->addWidget(close);
    return m_header;
}

QWidget *UploadSheet::makeListColumn()
{
    auto *column = new QWidget(this);
    // The width is fixed because refreshRows() works out the row heights from it.
    column->setFixedWidth(250);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new QListWidget(column);
    m_list->setObjectName(QStringLiteral("uploadServers"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The highlighted row is the server shown: a click below the rows, or a Ctrl-click on the
    // highlighted one, leaves none selected and the empty state on the right.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Carries the user's selection to the model as a server id, since row numbers shift when
        // servers come and go. refreshRows() and refreshSelection() block the list's signals while
        // they change it, so their own steps do not get here.
        const QList<QListWidgetItem *> items = m_list->selectedItems();
        const int row = items.isEmpty() ? -1 : m_list->row(items.first());
        m_model->setSelected(row >= 0 && row < m_rowIDs.size()
                ? std::optional<QUuid>(m_rowIDs.at(row))
                : std::nullopt);
    });
    layout->addWidget(m_list, 1);
    layout->addWidget(divider(column));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->setSpacing(2);
    const auto iconButton = [column, buttons](const QString &symbol, const QString &tip) {
        auto *button = new HoverIconButton(symbol, column);
        button->setToolTip(tip);
        buttons->addWidget(button);
        return button;
    };
    m_add = iconButton(QStringLiteral("plus"), QStringLiteral("Servidor nuevo"));
    m_duplicate = iconButton(QStringLiteral("plus.square.on.square"), QStringLiteral("Duplicar"));
    m_delete = iconButton(QStringLiteral("minus"), QStringLiteral("Borrar"));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // The three buttons touch only the model; the list and the form follow through the signals
    // connected in the constructor.
    connect(m_add, &QAbstractButton::clicked, m_model, &UploadSheetModel::addServer);
    connect(m_duplicate, &QAbstractButton::clicked, m_model, &UploadSheetModel::duplicateServer);
    connect(m_delete, &QAbstractButton::clicked, m_model, &UploadSheetModel::deleteServer);
    return column;
}

QWidget *UploadSheet::makeEmptyState()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addStretch(1);
    QLabel *icon = symbolLabel(
        QStringLiteral("server.rack"), secondaryTextColor(), SymbolDrawing::pixels(44), page);
    icon->setObjectName(QStringLiteral("emptySymbol"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(
        secondaryLabel(
            QStringLiteral("Añade el servidor de tu agencia, club o periódico"), page, 0),
        0, Qt::AlignHCenter);
    UploadPasswords &passwords = UploadPasswords::shared();
    m_emptyNote
        = plainLabel(emptyNoteText(passwords.keeping() != UploadPasswords::Keeping::thisRun), page);
    m_emptyNote->setFont(captionFont(m_emptyNote->font()));
    setTextColor(m_emptyNote, tertiaryTextColor());
    // The way passwords are kept can change while the page exists, so the note is written again.
    // With the label as context, the connection ends when the label is deleted.
    connect(&passwords, &UploadPasswords::keepingChanged, m_emptyNote, [this, &passwords] {
        m_emptyNote->setText(
            emptyNoteText(passwords.keeping() != UploadPasswords::Keeping::thisRun));
    });
    layout->addWidget(m_emptyNote, 0, Qt::AlignHCenter);
    m_emptyAdd = button(QStringLiteral("Añadir servidor"), page);
    DialogButtons::prominent(*m_emptyAdd);
    connect(m_emptyAdd, &QPushButton::clicked, m_model, &UploadSheetModel::addServer);
    layout->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget *UploadSheet::makeFooter()
{
    m_footer = new QWidget(m_editor);
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(22, 12, 22, 12);
    row->setSpacing(12);
    // m_queue is only the small widget that shows the pending count; the upload queue itself is
    // m_uploads.
    m_queue = new QWidget(m_footer);
    auto *queueLayout = new QHBoxLayout(m_queue);
    queueLayout->setContentsMargins(0, 0, 0, 0);
    queueLayout->setSpacing(4);
    queueLayout->addWidget(
        symbolLabel(QStringLiteral("arrow.up.circle"), secondaryTextColor(), 14, m_queue));
    m_queueText = secondaryLabel(QString(), m_queue, 0);
    queueLayout->addWidget(m_queueText);
    row->addWidget(m_queue);
    row->addStretch(1);
    m_cancel = button(QStringLiteral("Cancelar"), m_footer);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_dialog)
            m_dialog->reject();
    });
    row->addWidget(m_cancel);
    // Prominent, but no default button: Return in a field of the form never sends.
    m_send = button(QString(), m_footer);
    m_send->setObjectName(QStringLiteral("uploadSend"));
    m_send->setIcon(Symbol::icon(QStringLiteral("paperplane.fill"), Qt::white, 16));
    DialogButtons::prominent(*m_send);
    // Ctrl+Return sends from anywhere in the window, a field being typed in included.
    auto *shortcut = new QShortcut(this);
    shortcut->setKeys(
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) });
    // click() does nothing on a disabled button, so the shortcut obeys the same conditions that
    // refreshCounts() sets for the mouse.
    connect(shortcut, &QShortcut::activated, m_send, &QPushButton::click);
    connect(m_send, &QPushButton::clicked, this, [this] {
        // The index comes from the form on screen, so what is sent goes to the server whose fields
        // the user sees.
        if (m_form)
            send(m_form->index());
    });
    row->addWidget(m_send);
    return m_footer;
}

// Finds each label by its object name inside the row's widget, so the names given in serverRow()
// must stay the same. The three methods below work likewise.
QStringList UploadSheet::rowNames() const
{
    QStringList names;
    for (int row = 0; row < m_list->count(); ++row) {
        auto *label
            = m_list->itemWidget(m_list->item(row))->findChild<QLabel *>(QStringLiteral("rowName"));
        names.append(label->text());
    }
    return names;
}

QStringList UploadSheet::rowSummaries() const
{
    QStringList summaries;
    for (int row = 0; row < m_list->count(); ++row) {
        auto *label = m_list->itemWidget(m_list->item(row))
                          ->findChild<QLabel *>(QStringLiteral("rowSummary"));
        // Takes out the break marks that breakable() put in, which gives back the plain summary.
        summaries.append(label->text().remove(QChar(0x200B)));
    }
    return summaries;
}

QStringList UploadSheet::rowDotTips() const
{
    QStringList tips;
    for (int row = 0; row < m_list->count(); ++row) {
        auto *dot
            = m_list->itemWidget(m_list->item(row))->findChild<QLabel *>(QStringLiteral("rowDot"));
        // A row without a dot adds an empty string, so that entry n still belongs to row n.
        tips.append(dot ? dot->toolTip() : QString());
    }
    return tips;
}

QStringList UploadSheet::rowSymbols() const
{
    QStringList symbols;
    for (int row = 0; row < m_list->count(); ++row) {
        auto *icon = m_list->itemWidget(m_list->item(row))
                         ->findChild<QLabel *>(QStringLiteral("rowSymbol"));
        symbols.append(icon->property("symbol").toString());
    }
    return symbols;
}

bool UploadSheet::showsEmptyState() const
{
    return m_right->currentIndex() == 0;
}

void UploadSheet::refreshRows()
{
    const QList<UploadServer> &servers = m_store.servers();
    QList<QUuid> ids;
    for (const UploadServer &server : servers)
        ids.append(server.id);
    // clear() drops the selection. Unblocked, the list's handler would pass that on and the model
    // would lose its selected server.
    const QSignalBlocker blocker(m_list);
    // Items are made anew only when the ids or their order differ: [A, B] to [B, A] does it, a
    // changed name does not.
    if (ids != m_rowIDs) {
        m_list->clear();
        m_rowIDs = ids;
        for (qsizetype i = 0; i < ids.size(); ++i)
            m_list->addItem(new QListWidgetItem);
    }
    // The rows follow every edit: their widgets are made again, the items stay.
    // As high as the row's lines are at the list's width, the room of a scroll bar left aside.
    const int width = m_list->parentWidget()->width()
        - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    // The width above comes from the column, fixed at 250 and so known before the first layout,
    // which the list's own width is not. With a scroll bar of 15 the rows are measured at 235.
    for (int row = 0; row < servers.size(); ++row) {
        QWidget *widget = serverRow(servers.at(row), m_list);
        // Name and summary wrap, so the height follows from the width. An item does not take its
        // size from its widget, and a wrapped line would be cut without this hint.
        m_list->item(row)->setSizeHint(QSize(width,
            widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                        : widget->sizeHint().height()));
        // The list owns the widget and deletes the one it replaces.
        m_list->setItemWidget(m_list->item(row), widget);
    }
    // The new icons are all in the accent colour, and a cleared list has no current row: both are
    // put right here.
    refreshSelection();
}

// Copies the model's selection to the list, the opposite way to the list's own handler.
void UploadSheet::refreshSelection()
{
    // Without this, setting the row would fire that handler and write to the model in the middle
    // of an update.
    const QSignalBlocker blocker(m_list);
    // indexOf() gives -1 for an id that has no row yet, which is then treated like no selection.
    const int row = m_model->selected() ? int(m_rowIDs.indexOf(*m_model->selected())) : -1;
    if (row >= 0) {
        m_list->setCurrentRow(row);
    } else {
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
    }
    m_duplicate->setEnabled(m_model->selected().has_value());
    m_delete->setEnabled(m_model->selected().has_value());
    // The selected row is filled with the accent colour: its symbol turns white to stay seen.
    for (int index = 0; index < m_list->count(); ++index) {
        QWidget *widget = m_list->itemWidget(m_list->item(index));
        auto *icon = widget ? widget->findChild<QLabel *>(QStringLiteral("rowSymbol")) : nullptr;
        if (!icon)
            continue;
        icon->setPixmap(Symbol::pixmap(icon->property("symbol").toString(),
            index == row ? QColor(Qt::white) : accentColor(), 14, icon->devicePixelRatioF()));
    }
}

// Picks the page for the selected server and makes or drops its form; the counts are refreshed on
// both paths, as the send button depends on the selection.
void UploadSheet::refreshRight()
{
    const int index = m_model->selectedIndex();
    if (index < 0) {
        if (m_form) {
            dropForm();
            // dropForm() leaves the pointer as it is, so it is cleared here; further down the new
            // form overwrites it.
            m_form = nullptr;
        }
        m_right->setCurrentIndex(0);
        refreshCounts();
        return;
    }
    // An edit in the form comes back here through serversChanged with the same index. Keeping the
    // form then keeps the field being typed in, with its focus and cursor.
    if (!m_form || m_form->index() != index) {
        if (m_form)
            dropForm();
        m_form = new UploadSheetForm(*m_model, m_state, index);
        // The scroll area owns its widget and would delete an earlier one at once, which is why
        // dropForm() has to take the old form out first.
        m_scroll->setWidget(m_form);
    }
    m_right->setCurrentIndex(1);
    refreshCounts();
}

// Call it only with a form set, and give m_form a new value afterwards.
void UploadSheet::dropForm()
{
    // Later, as the change may come from one of its controls; kept a child of the window
    // meanwhile, so that it goes with the window and the model it reads at the latest.
    m_scroll->takeWidget();
    m_form->hide();
    m_form->setParent(this);
    m_form->deleteLater();
}

// Runs for each change of photos, queue, server or selection, so it only sets texts and states and
// builds nothing.
void UploadSheet::refreshCounts()
{
    const qsizetype count = m_state.selectedPhotos().size();
    // Embedded, the sheet has no header and no count label.
    if (m_count)
        m_count->setText(UploadQueue::countText(count));
    // What follows belongs to the footer, which an embedded sheet lacks too.
    if (!m_footer)
        return;
    const qsizetype pending = m_uploads.pendingCount();
    m_queue->setVisible(pending > 0);
    m_queueText->setText(QStringLiteral("En cola: ") + QString::number(pending));
    m_send->setText(sendText(count));
    const int index = m_model->selectedIndex();
    // Sending needs a server, at least one photo and a host. The order matters: with an index of
    // -1 the test stops before fieldValue() is asked.
    m_send->setEnabled(
        index >= 0 && count > 0 && !m_model->fieldValue(index, &UploadServer::host).isEmpty());
}

void UploadSheet::send(int index)
{
    const QList<UploadServer> &servers = m_store.servers();
    // The index was taken when the form was made, so it is checked against the servers there are
    // now.
    if (index < 0 || index >= servers.size())
        return;
    // Photos and server are copied before the dialog closes: accept() runs whatever is connected
    // to it, which could change the selection or the store, and a reference into the list might no
    // longer hold.
    const QList<std::shared_ptr<Photo>> photos = m_state.selectedPhotos();
    const UploadServer server = servers.at(index);
    if (m_dialog)
        m_dialog->accept();
    m_state.upload().queueUpload(server, photos);
}
