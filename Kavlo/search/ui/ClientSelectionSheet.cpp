/*
 * Builds the client selection window around one ClientSelection, which is at once the holder of
 * the choices and the model of the list. Text typed, pasted or cleared in the editor goes to that
 * object through a single connection; its choiceChanged signal brings back counts, titles and
 * enabled states through refresh(), and its reset starts loading the thumbnails the rows will
 * draw. The lower bar writes the colour and the two options into the same object, and its main
 * button closes the dialog only when applying succeeds.
 */
#include "search/ui/ClientSelectionSheet.h"

#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "search/ClientSelection.h"
#include "search/ui/ClientMatchDelegate.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/EqualDigits.h"
#include "views/common/FocusScreen.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor orange = SystemColors::orange();
const QColor red = SystemColors::red();

// The windows' faint divider, across or down.
QFrame *line(Qt::Orientation orientation, QWidget *parent)
{
    QFrame *divider = faintDivider(parent);
    if (orientation == Qt::Vertical)
        divider->setFrameShape(QFrame::VLine);
    return divider;
}

QLabel *textLabel(const QString &text, qreal points, QFont::Weight weight, QWidget *parent,
    const QColor &color = QColor())
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps characters such as "<" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    // Without a colour given the label keeps the one of its palette.
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

// A symbol `points` tall, at the screen's size for them.
QLabel *symbolLabel(const QString &name, const QColor &color, double points, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixel ratio comes from the parent, so the symbol is sharp on the parent's screen.
    label->setPixmap(
        Symbol::pixmap(name, color, SymbolDrawing::pixels(points), parent->devicePixelRatioF()));
    return label;
}

// The available size of the screen of the window the sheet opens over, else of the focused one.
std::optional<QSize> availableSize(const QDialog &dialog)
{
    // A dialog without a parent has no window to ask. The result may be empty, and the caller
    // passes it on as it is.
    const QWidget *window = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    if (window && window->screen())
        return window->screen()->availableGeometry().size();
    return focusScreenAvailableSize();
}

} // namespace

// The selection is a child of the sheet and the sheet a child of the dialog, so Qt destroys them
// together and the reference to the dialog holds for the sheet's life.
ClientSelectionSheet::ClientSelectionSheet(CoreState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
    , m_selection(new ClientSelection(state.app(), this))
{
    setObjectName(QStringLiteral("clientSelectionSheet"));
    // The message column's width below is worked out from this same size, so the two stay in
    // proportion.
    const QSize size = ClientSelection::preferredSize(availableSize(dialog));
    openAtSize(*this, size, &dialog);
    QPalette tinted = palette();
    // Set on the sheet, from which the child widgets inherit it.
    tinted.setColor(QPalette::Highlight, Palette::accent());
    setPalette(tinted);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The parts are made in this order for a reason: makeActionBar() uses the paste and clear
    // buttons that makeMessageColumn() creates, and would find null pointers if called first.
    layout->addWidget(makeHeader());
    layout->addWidget(line(Qt::Horizontal, this));
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(makeMessageColumn(ClientSelection::messageColumnWidth(size.width())));
    middle->addWidget(line(Qt::Vertical, this));
    middle->addWidget(makeResultsColumn(), 1);
    layout->addLayout(middle, 1);
    layout->addWidget(line(Qt::Horizontal, this));
    layout->addWidget(makeActionBar());

    // Connected only once all parts exist, because refresh() uses widgets from each column and
    // from the bar.
    connect(m_selection, &ClientSelection::choiceChanged, this, &ClientSelectionSheet::refresh);
    connect(m_selection, &ClientSelection::modelReset, this, &ClientSelectionSheet::loadChipThumbs);
    // No signal has come yet, so the first state is shown by hand.
    refresh();
    m_editor->setFocus();
}

ClientSelectionSheet::~ClientSelectionSheet() = default;

bool ClientSelectionSheet::showsList() const
{
    // Compares the page itself, so the answer does not depend on the order of the pages.
    return m_results->currentWidget() == m_list;
}

QWidget *ClientSelectionSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(12);
    QLabel *symbol = symbolLabel(
        QStringLiteral("person.crop.circle.badge.checkmark"), Palette::accent(), 22, header);
    symbol->setObjectName(QStringLiteral("clientHeaderSymbol"));
    row->addWidget(symbol);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        textLabel(QStringLiteral("Selección del cliente"), 19, QFont::DemiBold, header));
    titles->addWidget(textLabel(QStringLiteral("Pega el mensaje del cliente tal cual: Kavlo "
                                               "encuentra las imágenes por su número"),
        12.5, QFont::Normal, header, secondaryTextColor()));
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(new HelpButton(
        QStringLiteral("seleccion-cliente"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *ClientSelectionSheet::makeMessageColumn(int width)
{
    m_messageColumn = new QWidget(this);
    m_messageColumn->setObjectName(QStringLiteral("clientMessageColumn"));
    // A fixed width here leaves all further width to the results, which have the stretch in the
    // row.
    m_messageColumn->setFixedWidth(width);
    auto *column = new QVBoxLayout(m_messageColumn);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(10);

    QLabel *caption = textLabel(QStringLiteral("MENSAJE DEL CLIENTE"), 11, QFont::Bold,
        m_messageColumn, secondaryTextColor());
    // QLabel::font() is read-only, so the spacing is set on a copy that is then given back.
    QFont tracked = caption->font();
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, SymbolDrawing::tracking(0.9));
    caption->setFont(tracked);
    column->addWidget(caption);

    m_editor = new QPlainTextEdit(m_messageColumn);
    m_editor->setObjectName(QStringLiteral("clientMessage"));
    QFont editorFont = m_editor->font();
    editorFont.setPointSizeF(14);
    m_editor->setFont(editorFont);
    m_editor->setFrameShape(QFrame::NoFrame);
    // Tab leaves the message for the buttons, as in the other fields of the window.
    m_editor->setTabChangesFocus(true);
    m_editor->setStyleSheet(QStringLiteral("#clientMessage { background: rgba(0, 0, 0, 64);"
                                           " border-radius: 8px; padding: 8px; }"));
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::PlaceholderText, tertiaryTextColor());
    m_editor->setPalette(editorPalette);
    m_editor->setPlaceholderText(QStringLiteral("Por ejemplo:\n«Hola! Me quedo con la 0412, 415, "
                                                "433,\nDSC_0533 y de la 600 a la 605»"));
    column->addWidget(m_editor, 1);
    // The one way from the editor to the selection: typing, paste() and the clear button all
    // change the editor and arrive here, so none of them has to tell the selection itself.
    connect(m_editor, &QPlainTextEdit::textChanged, this,
        [this] { m_selection->setText(m_editor->toPlainText()); });

    auto *buttons = new QHBoxLayout;
    m_paste = new QPushButton(QStringLiteral("Pegar"), m_messageColumn);
    m_clear = new QPushButton(QStringLiteral("Borrar"), m_messageColumn);
    buttons->addWidget(m_paste);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_paste, &QPushButton::clicked, this, &ClientSelectionSheet::paste);
    // Emptying the editor sends an empty message to the selection, and refresh() then greys this
    // button.
    connect(m_clear, &QPushButton::clicked, m_editor, &QPlainTextEdit::clear);

    QLabel *hint = textLabel(QStringLiteral("Vale cualquier formato: con o sin DSC_, con o sin "
                                            "ceros delante, con extensión, separados por comas, "
                                            "espacios o líneas, y rangos como 600-605."),
        12, QFont::Normal, m_messageColumn, secondaryTextColor());
    hint->setWordWrap(true);
    column->addWidget(hint);
    return m_messageColumn;
}

// Returns both the label with the count and the frame around it, as refresh() writes the one and
// hides or shows the other. Both belong to the parent widget; the Tile only points at them.
ClientSelectionSheet::Tile ClientSelectionSheet::makeTile(
    const QString &label, const QColor &color, QWidget *parent)
{
    Tile tile;
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("clientTile"));
    frame->setStyleSheet(QStringLiteral("#clientTile { background: rgba(255, 255, 255, 13);"
                                        " border-radius: 8px; }"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(1);
    // A placeholder until the first refresh() at the end of the constructor.
    tile.value = textLabel(QStringLiteral("0"), 19, QFont::DemiBold, frame, color);
    // Digits of one width, so that a count does not shift its tile as it changes.
    tile.value->setFont(EqualDigits::font(tile.value->font()));
    column->addWidget(tile.value);
    column->addWidget(textLabel(label, 11, QFont::Normal, frame, secondaryTextColor()));
    tile.frame = frame;
    return tile;
}

QWidget *ClientSelectionSheet::makeResultsColumn()
{
    auto *results = new QWidget(this);
    auto *column = new QVBoxLayout(results);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);

    auto *counters = new QHBoxLayout;
    counters->setSpacing(10);
    m_numbers = makeTile(QStringLiteral("Números"), palette().color(QPalette::WindowText), results);
    m_found = makeTile(QStringLiteral("Encontradas"), Palette::accent(), results);
    m_several = makeTile(QStringLiteral("Con varias"), orange, results);
    m_missing = makeTile(QStringLiteral("No están"), red, results);
    for (const Tile *tile : { &m_numbers, &m_found, &m_several, &m_missing })
        counters->addWidget(tile->frame);
    // Pushes the copy button to the right edge, whichever tiles are hidden.
    counters->addStretch(1);
    m_copy = new QPushButton(QStringLiteral("Copiar las que no están"), results);
    m_copy->setAutoDefault(false);
    counters->addWidget(m_copy);
    column->addLayout(counters);
    connect(m_copy, &QPushButton::clicked, this, &ClientSelectionSheet::copyMissing);

    m_results = new QStackedWidget(results);
    // This page has to be added first: refresh() picks the pages by number, 0 for the invitation
    // and 1 for the list.
    auto *empty = new QWidget(m_results);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    QLabel *emptySymbol
        = symbolLabel(QStringLiteral("text.badge.checkmark"), secondaryTextColor(), 32, empty);
    emptySymbol->setObjectName(QStringLiteral("clientEmptySymbol"));
    emptyColumn->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(textLabel(QStringLiteral("Pega el mensaje a la izquierda"), 13,
                               QFont::Normal, empty, secondaryTextColor()),
        0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_results->addWidget(empty);

    m_list = new QListView(m_results);
    m_list->setObjectName(QStringLiteral("clientMatches"));
    // The model is set directly, without a proxy, because the delegate casts it back to
    // ClientSelection to reach the matches.
    m_list->setModel(m_selection);
    // A view does not take ownership of its delegate, so the list is given as its parent.
    m_list->setItemDelegate(new ClientMatchDelegate(m_list));
    // Holds because the delegate gives every row the same height; rows of differing heights would
    // be laid out wrongly.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The checkboxes still work: the view offers mouse events to the delegate's editorEvent()
    // before it looks at the edit triggers.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    // With the bar always there, the rows keep their width as matches come and go.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("#clientMatches { background: rgba(0, 0, 0, 46);"
                                         " border-radius: 8px; }"));
    m_results->addWidget(m_list);
    column->addWidget(m_results, 1);
    return results;
}

QWidget *ClientSelectionSheet::makeActionBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(14);
    QFont barFont = bar->font();
    barFont.setPointSizeF(13.5);
    bar->setFont(barFont);

    QLabel *mark
        = textLabel(QStringLiteral("Marcar con"), 13.5, QFont::Normal, bar, secondaryTextColor());
    row->addWidget(mark);
    m_colorMenu = new QComboBox(bar);
    m_colorMenu->setFixedWidth(140);
    // Each entry carries its raw colour value as data, with 0 for no colour, so the code below
    // never relies on an entry's position.
    m_colorMenu->addItem(QStringLiteral("Sin color"), 0);
    for (const ColorClass color : ColorClasses::allColors()) {
        const int raw = ColorClasses::rawValue(color);
        m_colorMenu->addItem(Appearance::shared().labelName(raw), raw);
    }
    // When no entry has the selection's value, findData() gives -1 and the box shows none.
    m_colorMenu->setCurrentIndex(m_colorMenu->findData(m_selection->colorRaw()));
    row->addWidget(m_colorMenu);
    // QComboBox::activated comes only from the user's choice, so setting the index in code does
    // not write back to the selection.
    connect(m_colorMenu, &QComboBox::activated, this,
        [this](int index) { m_selection->setColorRaw(m_colorMenu->itemData(index).toInt()); });

    m_selectBox = new QCheckBox(QStringLiteral("Seleccionarlas"), bar);
    // The starting value is set before the connection is made, so it is not sent back to the
    // selection; the second box does the same.
    m_selectBox->setChecked(m_selection->selectThem());
    row->addWidget(m_selectBox);
    connect(m_selectBox, &QCheckBox::toggled, m_selection, &ClientSelection::setSelectThem);
    m_filterBox = new QCheckBox(QStringLiteral("Mostrar solo estas"), bar);
    m_filterBox->setToolTip(QStringLiteral("Filtra por el color elegido"));
    m_filterBox->setChecked(m_selection->filterThem());
    row->addWidget(m_filterBox);
    connect(m_filterBox, &QCheckBox::toggled, m_selection, &ClientSelection::setFilterThem);
    row->addStretch(1);

    m_cancel = new QPushButton(QStringLiteral("Cancelar"), bar);
    m_cancel->setAutoDefault(false);
    row->addWidget(m_cancel);
    // Leaves without calling apply().
    connect(m_cancel, &QPushButton::clicked, &m_dialog, &QDialog::reject);
    m_apply = new QPushButton(bar);
    DialogButtons::takesReturn(*m_apply);
    // "Aplicar a 0 imágenes" is grey: it does not look pressable.
    DialogButtons::fillWithAccent(*m_apply);
    row->addWidget(m_apply);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // When apply() returns false the window stays open with the message and the choices
        // intact.
        if (m_selection->apply())
            m_dialog.accept();
    });
    // In a dialog, push buttons take Return while they have the focus unless this is off. Along
    // with the same setting on the copy and cancel buttons, it leaves Return to the apply button.
    for (QPushButton *button : { m_paste, m_clear })
        button->setAutoDefault(false);
    return bar;
}

// Copies the whole state of the selection to the widgets. It sets everything each time, so it may
// run at any moment after construction and in any number.
void ClientSelectionSheet::refresh()
{
    const ClientSelection &selection = *m_selection;
    m_clear->setEnabled(!selection.text().isEmpty());
    m_numbers.value->setText(QString::number(selection.matches().size()));
    m_found.value->setText(QString::number(selection.foundCount()));
    const int several = selection.severalCount();
    m_several.value->setText(QString::number(several));
    // The tiles for several photos and for missing ones appear only when there is something to
    // count; the first two tiles stay even at 0.
    m_several.frame->setVisible(several > 0);
    const int missing = selection.missingCount();
    m_missing.value->setText(QString::number(missing));
    m_missing.frame->setVisible(missing > 0);
    m_copy->setVisible(missing > 0);
    m_results->setCurrentIndex(selection.matches().isEmpty() ? 0 : 1);
    // The filter goes by the chosen colour, so without one the box is disabled; its check mark is
    // kept for when a colour is chosen again.
    m_filterBox->setEnabled(selection.colorRaw() != 0);
    m_apply->setText(selection.applyTitle());
    m_apply->setEnabled(selection.canApply());
}

void ClientSelectionSheet::paste()
{
    // A clipboard without text gives an empty string, and the message is then left as it is rather
    // than erased.
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || text == m_editor->toPlainText())
        return;
    // Replaces the whole message instead of inserting at the cursor. This also resets the editor's
    // undo history, which is why an identical text is turned away above.
    m_editor->setPlainText(text);
}

void ClientSelectionSheet::copyMissing()
{
    const QString text = m_selection->copyMissing();
    // With nothing to copy, the user's clipboard is left untouched.
    if (text.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// Asks for the thumbnails that the delegate will look for in the memory cache. It runs on each
// reset of the model, so on every call it skips what is cached or already on its way.
void ClientSelectionSheet::loadChipThumbs()
{
    ImagePipeline &pipeline = ImagePipeline::shared();
    for (const ClientMatch &match : m_selection->matches()) {
        // Uses the delegate's own limit, so no thumbnail is asked for that has no chip: ten photos
        // in a match lead to four requests at most.
        const qsizetype chips
            = std::min<qsizetype>(match.photos.size(), ClientMatchDelegate::maxChips);
        for (qsizetype i = 0; i < chips; ++i) {
            const std::shared_ptr<Photo> &photo = match.photos.at(i);
            const QString key = ImagePipeline::thumbKey(*photo);
            // The same photo may stand in several matches, or in the matches of the next reset
            // while its thumbnail still loads; its key lets it be asked for once.
            if (m_thumbsAsked.contains(key) || pipeline.thumbCache().contains(key))
                continue;
            m_thumbsAsked.insert(key);
            // The watcher belongs to the sheet, so closing the window while thumbnails load ends
            // the callbacks with it.
            auto *watcher = new QFutureWatcher<QImage>(this);
            // Connected before setFuture(), so that a future already finished is not missed. The
            // key is captured by value because it has to outlast this loop.
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
                watcher->deleteLater();
                // Removed whether or not an image came, so a thumbnail that failed is asked for
                // again at the next reset.
                m_thumbsAsked.remove(key);
                // The model has not changed, only what the delegate finds in the cache, so a
                // repaint is enough. The watcher's own result is not read.
                m_list->viewport()->update();
            });
            watcher->setFuture(pipeline.thumbnail(photo));
        }
    }
}
