/*
 * Builds the import window's widgets once and then redraws them from the model. User input goes to
 * the model's setters; the changed signals of the model, the free-space values and the template
 * library lead to scheduleRefresh, which gathers them into one redraw. That redraw picks one of
 * two pages: the setup, whose panes share one plan, or the run, with its progress or its result.
 * Progress signals skip this path and update the bar and its texts directly. The make functions
 * have to run before the first redraw, which writes to the widgets they leave in members.
 */
#include "ingest/ui/IngestSheet.h"

#include "fileops/FileReveal.h"
#include "ingest/IngestFreeSpace.h"
#include "ingest/IngestRunner.h"
#include "ingest/IngestSheetSize.h"
#include "ingest/IngestSheetTexts.h"
#include "ingest/IngestState.h"
#include "ingest/ui/DestCard.h"
#include "ingest/ui/IngestChip.h"
#include "iptc/IPTCLibrary.h"
#include "model/AppState.h"
#include "naming/ui/NamePatternEditor.h"
#include "navigation/FolderPath.h"
#include "navigation/LiveFolder.h"
#include "navigation/Navigator.h"
#include "platform/colors/SystemColors.h"
#include "settings/Palette.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/FocusScreen.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor orange = SystemColors::orange();
const QColor green = SystemColors::green();

// The parent must not be null, since its device pixel ratio is read to render the pixmap sharply.
// The picture is made once, so another symbol or colour needs a new label, which is why changing
// rows are rebuilt.
QLabel *symbolLabel(const QString &symbol, const QColor &color, int px, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbol::pixmap(symbol, color, px, parent->devicePixelRatioF()));
    return label;
}

// The windows' divider, across or, between the columns, upright.
QFrame *divider(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal)
{
    QFrame *line = faintDivider(parent);
    if (orientation == Qt::Vertical)
        line->setFrameShape(QFrame::VLine);
    return line;
}

// The constructor's pass over the push buttons runs only once, so buttons made later, such as
// those of the result pane, depend on this function to stay off Return.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    // Only the sheet's default button takes Return.
    made->setAutoDefault(false);
    return made;
}

// A section of the right column: a rounded card with a header of a symbol and a title.
QFrame *sectionCard(
    const QString &title, const QString &symbol, QVBoxLayout *&content, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("ingestSection"));
    // The rule picks the card by its object name. A style without a selector would reach the
    // labels and frames inside the card too and give each of them a border.
    card->setStyleSheet(
        QStringLiteral("#ingestSection { background: rgba(255,255,255,11); "
                       "border: 1px solid rgba(255,255,255,20); border-radius: 12px; }"));
    // Handed back through the reference for the caller to fill. The header is its first item, so
    // the caller's rows come under it.
    content = new QVBoxLayout(card);
    content->setContentsMargins(20, 20, 20, 20);
    content->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // The symbol as tall as the title's 15 points.
    header->addWidget(symbolLabel(
        symbol, card->palette().color(QPalette::WindowText), SymbolDrawing::pixels(15), card));
    header->addWidget(plainLabel(title, card, 15, QFont::DemiBold));
    header->addStretch(1);
    content->addLayout(header);
    return card;
}

// Turns a row's switch when the row is clicked outside it: its title and hint, which take no
// clicks themselves, and the room between them and the switch.
class RowToggle final : public QObject
{
public:
    // The row is the filter's parent, so the filter goes when the row goes and nobody has to keep
    // it. The switch is held by a bare pointer and must live as long as the row.
    RowToggle(QWidget *row, QCheckBox *box)
        : QObject(row)
        , m_box(box)
    {
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // In a double click the second press arrives as MouseButtonDblClick. Counting it as a
        // press keeps both releases coming to the row, so a double click turns the switch twice
        // and leaves it as it was.
        const bool press = event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick;
        if (!press && event->type() != QEvent::MouseButtonRelease)
            return false;
        // The cast is valid only because the check above let nothing but mouse button events
        // through.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons and a disabled switch leave the event to the row's normal handling.
        if (mouse->button() != Qt::LeftButton || !m_box->isEnabled())
            return false;
        // The press is taken, so that the release comes back to the row.
        const auto *row = static_cast<QWidget *>(watched);
        // A release turns the switch only while the pointer is still inside the row, so pressing,
        // dragging off and letting go changes nothing. Going through click() emits toggled, as a
        // click on the box itself does, and so reaches whatever the caller connected.
        if (!press && row->rect().contains(mouse->position().toPoint()))
            m_box->click();
        return true;
    }

private:
    QCheckBox *m_box;
};

// A title, an optional hint under it, and a switch bound by the caller; the whole row turns the
// switch.
QWidget *switchRow(const QString &title, const QString &hint, QCheckBox *&box, QWidget *parent,
    QLabel **hintLabel = nullptr)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(plainLabel(title, row, 14, QFont::Medium));
    // A caller that asks for the label gets one even with an empty hint, so that it can set the
    // text later, as refreshNames does for the renaming row.
    if (!hint.isEmpty() || hintLabel) {
        QLabel *label = plainLabel(hint, row, 12);
        label->setWordWrap(true);
        setTextColor(label, secondaryTextColor(row));
        texts->addWidget(label);
        if (hintLabel)
            *hintLabel = label;
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(12);
    // The caller's pointer is set here, so connections to the switch can only be made after
    // switchRow has returned.
    box = new QCheckBox(row);
    box->setAccessibleName(title);
    layout->addWidget(box, 0, Qt::AlignVCenter);
    new RowToggle(row, box);
    return row;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, 11, QFont::Bold);
    QFont font = label->font();
    // AbsoluteSpacing adds a fixed distance after each letter instead of scaling the letters' own
    // widths.
    font.setLetterSpacing(QFont::AbsoluteSpacing, SymbolDrawing::tracking(0.9));
    label->setFont(font);
    setTextColor(label, secondaryTextColor(parent));
    return label;
}

// The titles of one card's rows: one column, `least` wide or as wide as the widest title where
// the font is wider, so that no title is cut and the controls beside them line up.
void shareTitleColumn(const QList<QLabel *> &titles, int least)
{
    // With a least width of 150, titles 120 and 163 wide all get 163; titles of 120 and 140 get
    // 150. An empty list changes nothing.
    int width = least;
    for (const QLabel *title : titles)
        width = std::max(width, title->sizeHint().width());
    for (QLabel *title : titles)
        title->setFixedWidth(width);
}

// Empties a layout for rebuilding but keeps the layout itself. Widgets are deleted at once, not
// later, so this must not run inside a signal of one of them. Inner layouts are emptied first,
// since deleting a layout does not delete the widgets it places; spacers have neither widget nor
// layout and go with their item.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace

namespace {

// The system's hooks, ejecting through the volume monitor's ejector.
IngestSheetModel::Hooks systemHooks(AppState &state)
{
    IngestSheetModel::Hooks hooks = IngestSheetModel::Hooks::system();
    // Without an ejector from the monitor, the one that Hooks::system() brought stays in place.
    if (const VolumeMonitor::Ejector ejector = state.navigator().volumeMonitor().ejector())
        hooks.ejector = ejector;
    return hooks;
}

} // namespace

IngestSheet::IngestSheet(AppState &state, QDialog &dialog)
    : IngestSheet(state, dialog, systemHooks(state))
{ }

IngestSheet::IngestSheet(AppState &state, QDialog &dialog, IngestSheetModel::Hooks hooks)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
{
    // A hook the caller supplied is kept and only an empty one gets a default. The defaults hold
    // the state by reference, so the state must outlive the model that calls them.
    if (!hooks.openFolder) {
        hooks.openFolder
            = [&state](const QString &folder) { state.goToFolder(folder, false, false); };
    }
    if (!hooks.wroteFolders)
        hooks.wroteFolders = [&state](const QStringList &folders) {
            state.liveFolder().noteWrittenFiles(folders);
        };
    // The model has to exist before the panes are made, because the make functions connect their
    // controls to it.
    m_model = new IngestSheetModel(state.preferences(), std::move(hooks), this);
    m_freeSpace = new IngestFreeSpace(this);
    setObjectName(QStringLiteral("ingestSheet"));
    openAtSize(*this, defaultSize(), &dialog);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider(this));
    // The setup becomes page 0 and the run page 1. The refresh selects them by number, so the
    // order of the two additions matters.
    m_areas = new QStackedWidget(this);
    m_areas->addWidget(makeSetupArea());
    m_areas->addWidget(makeRunArea());
    layout->addWidget(m_areas, 1);

    connect(m_model, &IngestSheetModel::changed, this, &IngestSheet::scheduleRefresh);
    connect(m_freeSpace, &IngestFreeSpace::changed, this, &IngestSheet::scheduleRefresh);
    const IngestRunner &runner = m_model->runner();
    // These signals may go straight to refreshProgress because it only sets values on widgets that
    // stay; it deletes nothing, so it needs no waiting for the event loop.
    for (auto signal : { &IngestRunner::doneChanged, &IngestRunner::bytesDoneChanged,
             &IngestRunner::currentNameChanged, &IngestRunner::totalChanged,
             &IngestRunner::phaseStartChanged })
        connect(&runner, signal, this, &IngestSheet::refreshProgress);
    connect(&IPTCLibrary::shared(), &IPTCLibrary::templatesChanged, this,
        &IngestSheet::scheduleRefresh);
    connect(&IPTCLibrary::shared(), &IPTCLibrary::ingestTemplateChanged, this,
        &IngestSheet::scheduleRefresh);
    // Lets the filter below see the dialog's own close and key events. It is installed after the
    // model is set, since the filter asks the model whether a run is going on.
    m_dialog.installEventFilter(this);
    // A dialog makes every push button take Return when it has the focus: only the import
    // button (and later "Abrir en Kavlo") does here.
    for (QPushButton *other : findChildren<QPushButton *>()) {
        if (other != m_import)
            other->setAutoDefault(false);
    }

    // The connections stand by now, so a change made by prepare is not missed. The direct call
    // fills the panes before the constructor returns, instead of leaving them empty until the next
    // turn of the event loop.
    m_model->prepare(state.ingest().ingestSource());
    refresh();
}

IngestSheet::~IngestSheet() = default;

QSize IngestSheet::defaultSize()
{
    // The sheet's least height (680) is held to the screen's too, so that on a low screen its
    // bottom bar with "Importar" stays in sight; its columns scroll. Its least width is within
    // the narrowest window.
    const std::optional<QSize> room = focusScreenAvailableSize();
    QSize size = ingestSheetSize(room);
    // If ingestSheetSize gives a height of 680 and the screen has room for 620, the sheet becomes
    // 620 high. With no known screen room the size is left as it came.
    if (room)
        size.setHeight(std::min(size.height(), room->height()));
    return size;
}

// The shown page's number: 0 for the setup, 1 for the run.
int IngestSheet::areaIndex() const
{
    return m_areas->currentIndex();
}

bool IngestSheet::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog is not a sheet: closing it during a run would hide a copy nobody could stop.
    if (watched == &m_dialog && m_model->running()) {
        // Ignoring the event keeps the window open, and returning true keeps the dialog's own
        // close handling from running after it.
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        // QDialog turns Escape into reject() in its key handler, so catching Close alone would not
        // be enough. Other keys pass on. A run is stopped with the progress pane's cancel button
        // instead.
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The header stands above the page stack, so it is the same during setup and run. No refresh
// touches it, which is why none of its widgets is kept in a member.
QWidget *IngestSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    QLabel *symbol = symbolLabel(
        QStringLiteral("sdcard.fill"), Palette::accentMuted(), SymbolDrawing::pixels(22), header);
    symbol->setObjectName(QStringLiteral("headerSymbol"));
    layout->addWidget(symbol);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("Importar imágenes"), header, 19, QFont::DemiBold));
    QLabel *subtitle = plainLabel(
        QStringLiteral(
            "Copia las imágenes de la tarjeta a tus discos, con carpetas y nombres a tu gusto"),
        header, 12.5);
    setTextColor(subtitle, secondaryTextColor(header));
    texts->addWidget(subtitle);
    layout->addLayout(texts);
    layout->addStretch(1);
    layout->addWidget(new HelpButton(
        QStringLiteral("importar"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

// Two scrolling columns stand over the bottom bar. The bar is outside both scroll areas and the
// columns take the spare height, so the import button stays in sight however long the panes grow.
QWidget *IngestSheet::makeSetupArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("setupArea"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);

    auto *left = new QScrollArea(area);
    left->setWidgetResizable(true);
    left->setFrameShape(QFrame::NoFrame);
    // The width is fixed and sideways scrolling is off, so whatever stands in this column has to
    // wrap or be shortened to fit.
    left->setFixedWidth(330);
    left->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->setStyleSheet(QStringLiteral("QScrollArea { background: rgba(255,255,255,6); }"));
    left->setWidget(makeSourcePane());
    columns->addWidget(left);
    columns->addWidget(divider(area, Qt::Vertical));

    auto *right = new QScrollArea(area);
    right->setWidgetResizable(true);
    right->setFrameShape(QFrame::NoFrame);
    right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *panes = new QWidget(right);
    auto *paneLayout = new QVBoxLayout(panes);
    paneLayout->setContentsMargins(24, 24, 24, 24);
    paneLayout->setSpacing(18);
    paneLayout->addWidget(makeDestinationPane());
    paneLayout->addWidget(makeFoldersPane());
    paneLayout->addWidget(makeNamesPane());
    paneLayout->addWidget(makeOptionsPane());
    // Takes the height left over, so that the cards keep their own height at the top when the
    // column is taller than they are.
    paneLayout->addStretch(1);
    // The scroll area takes ownership of the panes and, being resizable, stretches them to its
    // width.
    right->setWidget(panes);
    columns->addWidget(right, 1);

    layout->addLayout(columns, 1);
    layout->addWidget(divider(area));
    layout->addWidget(makeBottomBar());
    return area;
}

// Makes the fixed parts of the source column and leaves two empty layouts, one for the cards and
// one for the summary. refreshSource fills both, and shows or hides the notice, the reading line
// and the summary to suit the model's state.
QWidget *IngestSheet::makeSourcePane()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    layout->addWidget(caption(QStringLiteral("ORIGEN"), pane));
    m_noCards = plainLabel(QStringLiteral("No hay ninguna tarjeta conectada."), pane, 13);
    // Wrapped rather than widening the column past its width, where its end would be cut.
    m_noCards->setWordWrap(true);
    setTextColor(m_noCards, secondaryTextColor(pane));
    layout->addWidget(m_noCards);
    // Holds one button per card, and one more for a source that is not among the cards. It is a
    // layout of its own so that it can be emptied without touching its neighbours.
    m_cardRows = new QVBoxLayout;
    m_cardRows->setSpacing(layout->spacing());
    layout->addLayout(m_cardRows);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton *choose = button(QStringLiteral("Elegir carpeta…"), pane);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    connect(choose, &QPushButton::clicked, this, &IngestSheet::chooseFolder);
    buttons->addWidget(choose);
    QPushButton *refresh = button(QString(), pane);
    const int refreshSide = SymbolDrawing::pixels(16);
    refresh->setIcon(Symbol::icon(QStringLiteral("arrow.clockwise"),
        pane->palette().color(QPalette::ButtonText), refreshSide));
    refresh->setIconSize(QSize(refreshSide, refreshSide));
    refresh->setObjectName(QStringLiteral("refreshCards"));
    refresh->setToolTip(QStringLiteral("Buscar tarjetas"));
    connect(refresh, &QPushButton::clicked, m_model, &IngestSheetModel::refreshCards);
    buttons->addWidget(refresh);
    // Large controls, as tall as the bottom bar's.
    for (QPushButton *large : { choose, refresh })
        large->setMinimumHeight(32);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addSpacing(4);
    layout->addWidget(divider(pane));
    layout->addSpacing(4);

    // Wrapped in a widget, since a bare layout cannot be hidden. This line and the summary below
    // are never both wanted: the summary waits until the scan has ended.
    m_scanningLine = new QWidget(pane);
    auto *scanning = new QHBoxLayout(m_scanningLine);
    scanning->setContentsMargins(0, 0, 0, 0);
    scanning->setSpacing(8);
    scanning->addWidget(new BusySpinner(14, m_scanningLine));
    scanning->addWidget(plainLabel(QStringLiteral("Leyendo la tarjeta…"), m_scanningLine, 13));
    scanning->addStretch(1);
    layout->addWidget(m_scanningLine);

    m_summary = new QWidget(pane);
    m_summary->setObjectName(QStringLiteral("cardSummary"));
    auto *summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(9);
    summary->addWidget(caption(QStringLiteral("EN LA TARJETA"), m_summary));
    m_summaryRows = new QVBoxLayout;
    m_summaryRows->setSpacing(9);
    summary->addLayout(m_summaryRows);
    layout->addWidget(m_summary);
    layout->addStretch(1);
    return pane;
}

// Makes the dark box for one disk and hands its three labels back through the references, empty;
// refreshDestinations fills them. What differs between the work disk and the backup is only where
// the choice goes, so the caller passes that in as a function.
QWidget *IngestSheet::diskChooser(
    QLabel *&name, QLabel *&path, QLabel *&free, const std::function<void(const QString &)> &store)
{
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("diskChooser"));
    box->setStyleSheet(
        QStringLiteral("#diskChooser { background: rgba(0,0,0,46); border-radius: 8px; }"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    QLabel *folder = symbolLabel(
        QStringLiteral("folder.fill"), Palette::accentMuted(), SymbolDrawing::pixels(18), box);
    folder->setObjectName(QStringLiteral("diskFolderSymbol"));
    layout->addWidget(folder);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    name = plainLabel(QString(), box, 14, QFont::Medium);
    // A long path is shortened at its start, so that its end, the folder itself, stays.
    path = new ElidedLabel(box, ElidedText::atStart);
    QFont pathFont = path->font();
    pathFont.setPointSizeF(11);
    path->setFont(pathFont);
    setTextColor(path, secondaryTextColor(box));
    texts->addWidget(name);
    texts->addWidget(path);
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    free = plainLabel(QString(), box, 12);
    layout->addWidget(free);
    QPushButton *choose = button(QStringLiteral("Elegir…"), box);
    choose->setObjectName(QStringLiteral("chooseDisk"));
    // A large control, as tall as the bottom bar's.
    choose->setMinimumHeight(32);
    // The function is captured by value, because the reference parameter is gone by the time
    // somebody clicks.
    connect(choose, &QPushButton::clicked, this, [this, store] { chooseDiskFolder(store); });
    layout->addWidget(choose);
    return box;
}

// The chooser fields and the backup switch are set by the calls nested in here, and the model's
// paths are shown in them only by the next refresh. Choosing a disk writes to the model and not to
// the labels.
QWidget *IngestSheet::makeDestinationPane()
{
    QVBoxLayout *content = nullptr;
    QFrame *card
        = sectionCard(QStringLiteral("Destino"), QStringLiteral("externaldrive"), content, this);
    QList<QLabel *> titles;
    // Collects each title in the list, so that both rows can be given one title width at the end.
    // It holds that list by reference and so may only be used within this function.
    const auto diskRow = [card, &titles](const QString &title, QWidget *chooser) {
        auto *row = new QWidget(card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        QLabel *label = plainLabel(title, row, 13.5);
        setTextColor(label, secondaryTextColor(row));
        titles.append(label);
        layout->addWidget(label);
        layout->addWidget(chooser, 1);
        return row;
    };
    content->addWidget(diskRow(QStringLiteral("Disco de trabajo"),
        diskChooser(m_workName, m_workPath, m_workFree,
            [this](const QString &path) { m_model->setDestPath(path); })));
    content->addWidget(
        switchRow(QStringLiteral("Hacer a la vez una copia de seguridad en otro disco"),
            QStringLiteral("La tarjeta se lee una sola vez y se escribe en los dos discos."),
            m_backupSwitch, card));
    // switchRow must have run already, as it is what sets m_backupSwitch.
    connect(m_backupSwitch, &QCheckBox::toggled, m_model, &IngestSheetModel::setBackupOn);
    m_backupRow = diskRow(QStringLiteral("Copia de seguridad"),
        diskChooser(m_backupName, m_backupPath, m_backupFree,
            [this](const QString &path) { m_model->setBackupPath(path); }));
    // Kept in a member so that the whole row, title included, can be hidden while the backup is
    // off.
    content->addWidget(m_backupRow);
    // Has to follow the last row: a title added later would keep its own width and stand out of
    // line.
    shareTitleColumn(titles, 150);
    return card;
}

QWidget *IngestSheet::makeFoldersPane()
{
    QVBoxLayout *content = nullptr;
    QFrame *card = sectionCard(QStringLiteral("Carpetas"), QStringLiteral("folder"), content, this);
    QList<QLabel *> titles;
    // A control with a greatest width takes the row's room up to it and stands at the left;
    // one without keeps its own width.
    const auto row = [card, content, &titles](const QString &title, QWidget *control) {
        auto *layout = new QHBoxLayout;
        layout->setSpacing(14);
        QLabel *label = plainLabel(title, card, 13.5);
        setTextColor(label, secondaryTextColor(card));
        titles.append(label);
        layout->addWidget(label);
        // QWIDGETSIZE_MAX is the maximum of a widget for which none was set. The structure box,
        // limited to 340, and the session field, limited to 420, take the first branch.
        if (control->maximumWidth() < QWIDGETSIZE_MAX) {
            layout->addWidget(control, 1);
            layout->addStretch(0);
        } else {
            layout->addWidget(control, 1, Qt::AlignLeft);
        }
        content->addLayout(layout);
    };
    m_structure = new QComboBox(card);
    m_structure->setMaximumWidth(340);
    // The labels are matched to the cases by position, so their order and number must follow
    // IngestStructures::allCases(). A new case without a label would make at(i) run past the end
    // of the list.
    const QStringList labels { QStringLiteral("Directamente en el destino"),
        QStringLiteral("Año › Fecha y sesión"), QStringLiteral("Año › Mes › Fecha y sesión"),
        QStringLiteral("Fecha y sesión"), QStringLiteral("Solo el nombre de la sesión") };
    const QList<IngestStructure> &cases = IngestStructures::allCases();
    // The raw value travels with each item as its data, so neither storing nor finding the
    // structure depends on the shown wording.
    for (qsizetype i = 0; i < cases.size(); ++i)
        m_structure->addItem(labels.at(i), IngestStructures::rawValue(cases.at(i)));
    // activated comes only from the user's choice and not from setCurrentIndex, so a refresh that
    // sets the box does not write back to the model.
    connect(m_structure, &QComboBox::activated, this,
        [this](int index) { m_model->setStructure(m_structure->itemData(index).toString()); });
    row(QStringLiteral("Organizar en"), m_structure);

    m_session = new QLineEdit(card);
    m_session->setObjectName(QStringLiteral("sessionField"));
    QFont font = m_session->font();
    font.setPointSizeF(14);
    m_session->setFont(font);
    m_session->setMaximumWidth(420);
    m_session->setMinimumWidth(260);
    m_session->setPlaceholderText(QStringLiteral("p. ej. Boda Ana y Luis"));
    // textEdited is sent for typing but not for setText, so the refresh can fill the field without
    // the text coming back as an edit.
    connect(m_session, &QLineEdit::textEdited, m_model, &IngestSheetModel::setSession);
    row(QStringLiteral("Nombre de la sesión"), m_session);

    // On one line, whole, or shortened in its middle when the pane is too narrow for it (the
    // whole of it in the tooltip): a folder name with spaces never wraps out of sight.
    m_folderLine = new ElidedLabel(card, ElidedText::inMiddle);
    m_folderLine->setTextFormat(Qt::PlainText);
    m_folderLine->setObjectName(QStringLiteral("folderLine"));
    // Selectable, so that the folder can be copied.
    m_folderLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(13);
    m_folderLine->setFont(mono);
    row(QStringLiteral("Quedará en"), m_folderLine);
    // 150 is also the least width in the destination card, so the controls of both cards start at
    // the same place while no title is wider than that.
    shareTitleColumn(titles, 150);
    return card;
}

QWidget *IngestSheet::makeNamesPane()
{
    QVBoxLayout *content = nullptr;
    QFrame *card = sectionCard(
        QStringLiteral("Nombres de archivo"), QStringLiteral("textformat"), content, this);
    // The hint starts empty and its label is asked for, because its words depend on the switch:
    // refreshNames explains either the name blocks or the kept camera names.
    content->addWidget(switchRow(
        QStringLiteral("Renombrar los archivos"), QString(), m_rename, card, &m_renameHint));
    connect(m_rename, &QCheckBox::toggled, m_model, &IngestSheetModel::setRenameOn);

    m_editor = new NamePatternEditor(card);
    m_editor->setKinds({ NameToken::Kind::date, NameToken::Kind::time, NameToken::Kind::session,
        NameToken::Kind::counter, NameToken::Kind::camera, NameToken::Kind::original,
        NameToken::Kind::text });
    m_editor->setMonochrome(false);
    m_editor->setShowPresets(true);
    // These three carry the editor's changes to the model. The way back, in refreshNames, blocks
    // the editor's signals so that the two do not answer each other.
    connect(
        m_editor, &NamePatternEditor::patternChanged, m_model, &IngestSheetModel::setNamePattern);
    connect(
        m_editor, &NamePatternEditor::startNumberChanged, m_model, &IngestSheetModel::setStartNum);
    connect(m_editor, &NamePatternEditor::digitsChanged, m_model, &IngestSheetModel::setDigits);
    content->addWidget(m_editor);

    m_previewBox = new QFrame(card);
    m_previewBox->setObjectName(QStringLiteral("namePreview"));
    m_previewBox->setStyleSheet(
        QStringLiteral("#namePreview { background: rgba(0,0,0,46); border-radius: 8px; }"));
    auto *box = new QVBoxLayout(m_previewBox);
    box->setContentsMargins(12, 12, 12, 12);
    box->setSpacing(6);
    QLabel *title = plainLabel(QStringLiteral("Vista previa"), m_previewBox, 12, QFont::DemiBold);
    setTextColor(title, secondaryTextColor(m_previewBox));
    box->addWidget(title);
    // Emptied and filled again at each refresh of the setup page; the title above it stays because
    // it belongs to the outer layout.
    m_previewRows = new QVBoxLayout;
    m_previewRows->setSpacing(6);
    box->addLayout(m_previewRows);
    content->addWidget(m_previewBox);
    return card;
}

QWidget *IngestSheet::makeOptionsPane()
{
    QVBoxLayout *content = nullptr;
    QFrame *card
        = sectionCard(QStringLiteral("Opciones"), QStringLiteral("gearshape"), content, this);
    // Builds the row first and connects second: the box is a reference to one of the sheet's
    // members and has no switch to connect until switchRow has set it. The setter is passed as a
    // pointer to a member function, so one helper serves all the plain switches.
    const auto add = [this, card, content](const QString &title, const QString &hint,
                         QCheckBox *&box, void (IngestSheetModel::*set)(bool)) {
        content->addWidget(switchRow(title, hint, box, card));
        connect(box, &QCheckBox::toggled, m_model, set);
    };
    add(QStringLiteral("Verificar las copias"),
        QStringLiteral("Al terminar, lee de nuevo cada copia desde el disco y la compara con el "
                       "original (huella SHA-256). Con SSD apenas añade tiempo; con disco de "
                       "plato, casi lo mismo que la copia."),
        m_fullVerify, &IngestSheetModel::setFullVerify);
    add(QStringLiteral("No volver a importar lo ya importado"),
        QStringLiteral("Reconoce las imágenes que ya copiaste de esta tarjeta aunque cambies "
                       "carpetas o nombres."),
        m_skipImported, &IngestSheetModel::setSkipImported);
    add(QStringLiteral("Incluir vídeos"), QStringLiteral("MOV, MP4, MTS…"), m_includeVideo,
        &IngestSheetModel::setIncludeVideo);
    add(QStringLiteral("Expulsar la tarjeta al terminar"),
        QStringLiteral("Solo si no hubo errores."), m_ejectAfter, &IngestSheetModel::setEjectAfter);
    add(QStringLiteral("Abrir la carpeta en Kavlo al terminar"), QString(), m_openAfter,
        &IngestSheetModel::setOpenAfter);
    content->addWidget(divider(card));

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(plainLabel(QStringLiteral("Datos IPTC"), card, 14, QFont::Medium));
    QLabel *hint = plainLabel(
        QStringLiteral("Plantilla que se pone en las imágenes copiadas (autor, copyright, "
                       "evento…). JPG: dentro del archivo; RAW: en su .xmp. Se aplica después de "
                       "verificar."),
        card, 12);
    hint->setWordWrap(true);
    setTextColor(hint, secondaryTextColor(card));
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    m_template = new QComboBox(card);
    m_template->setFixedWidth(220);
    // The template is stored in the shared library and not in the model. The first item,
    // "Ninguna", carries a null id, which becomes nullopt, meaning no template. The library's
    // ingestTemplateChanged signal is one of those that lead to a refresh.
    connect(m_template, &QComboBox::activated, this, [this](int index) {
        const QUuid id = m_template->itemData(index).toUuid();
        IPTCLibrary::shared().setIngestTemplate(
            id.isNull() ? std::nullopt : std::optional<QUuid>(id));
    });
    row->addWidget(m_template);
    content->addLayout(row);
    return card;
}

// The bar's texts and the import button's title and state are left for refreshBar, which works
// them out from the plan.
QWidget *IngestSheet::makeBottomBar()
{
    auto *bar = new QWidget(this);
    // Every text of the bar, the buttons' too, at 13.5 points: the bar's controls are large.
    QFont font = bar->font();
    font.setPointSizeF(13.5);
    bar->setFont(font);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    // The warning's symbol at its text's 13.5 points.
    m_barIcon = symbolLabel(
        QStringLiteral("exclamationmark.triangle.fill"), orange, SymbolDrawing::pixels(13.5), bar);
    m_barIcon->setObjectName(QStringLiteral("barSymbol"));
    layout->addWidget(m_barIcon);
    m_barText = plainLabel(QString(), bar, 13.5);
    m_barText->setObjectName(QStringLiteral("barText"));
    layout->addWidget(m_barText);
    layout->addStretch(1);
    m_cancel = button(QStringLiteral("Cancelar"), bar);
    // Cancelling here closes the dialog and has no copy to stop, since this bar belongs to the
    // setup page.
    connect(m_cancel, &QPushButton::clicked, &m_dialog, &QDialog::reject);
    layout->addWidget(m_cancel);
    // Made directly and not with button(), which would turn off the automatic default; this is the
    // setup page's one button that takes Return.
    m_import = new QPushButton(QStringLiteral("Importar"), bar);
    m_import->setObjectName(QStringLiteral("importButton"));
    DialogButtons::takesReturn(*m_import);
    for (QPushButton *large : { m_cancel, m_import })
        large->setMinimumHeight(32);
    // The plan is worked out afresh at the click rather than kept from the last redraw, so a
    // change whose refresh is still pending is included.
    connect(
        m_import, &QPushButton::clicked, this, [this] { m_model->startImport(m_model->plan()); });
    layout->addWidget(m_import);
    return bar;
}

// Page 0 is the progress and page 1 the result, as refreshRun expects. The result pane gets only
// an empty vertical layout here; rebuildResult relies on that layout being there and on its type.
QWidget *IngestSheet::makeRunArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("runArea"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(60, 0, 60, 0);
    layout->setSpacing(22);
    m_runPanes = new QStackedWidget(area);
    m_runPanes->addWidget(makeProgressPane());
    m_result = new QWidget(m_runPanes);
    m_result->setObjectName(QStringLiteral("resultPane"));
    new QVBoxLayout(m_result);
    m_runPanes->addWidget(m_result);
    layout->addWidget(m_runPanes);
    return area;
}

// Lays out the progress page once. The step chips are missing here, because which steps there are
// and how they look depends on the run; refreshRun puts them into m_steps. The stretches at the
// top and bottom hold the content in the middle of the height.
QWidget *IngestSheet::makeProgressPane()
{
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("progressPane"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    layout->addStretch(1);
    m_steps = new QWidget(pane);
    new QHBoxLayout(m_steps);
    m_steps->layout()->setContentsMargins(0, 0, 0, 0);
    m_steps->layout()->setSpacing(10);
    layout->addWidget(m_steps);
    m_runTitle = plainLabel(QString(), pane, 24, QFont::DemiBold);
    m_runTitle->setObjectName(QStringLiteral("runTitle"));
    layout->addWidget(m_runTitle);
    m_progressBar = new QProgressBar(pane);
    // The bar counts in thousandths, not bytes: QProgressBar works with int, which byte totals
    // over 2 GB would overflow.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);
    auto *count = new QHBoxLayout;
    m_countText = plainLabel(QString(), pane, 14);
    m_speedText = plainLabel(QString(), pane, 14);
    setTextColor(m_speedText, secondaryTextColor(pane));
    count->addWidget(m_countText);
    count->addStretch(1);
    count->addWidget(m_speedText);
    layout->addLayout(count);
    m_nameLine = plainLabel(QString(), pane);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(13);
    m_nameLine->setFont(mono);
    setTextColor(m_nameLine, secondaryTextColor(pane));
    layout->addWidget(m_nameLine);
    m_verifyNote = plainLabel(QStringLiteral("Se lee cada copia desde el disco de destino y se "
                                             "compara su huella SHA-256 con la del original."),
        pane, 13);
    m_verifyNote->setWordWrap(true);
    setTextColor(m_verifyNote, secondaryTextColor(pane));
    layout->addWidget(m_verifyNote);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = button(QStringLiteral("Cancelar"), pane);
    cancel->setObjectName(QStringLiteral("cancelRun"));
    // A large control, as tall as the bottom bar's.
    cancel->setMinimumHeight(32);
    // Asks the runner to cancel and leaves the window open. The page changes only when the
    // runner's phase does and a refresh follows.
    connect(cancel, &QPushButton::clicked, this, [this] { m_model->runner().cancel(); });
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return pane;
}

// Gathers the changes of one event loop turn into one redraw: three signals in a row start one
// timer. The wait matters as well, because a click on a card's row changes the model from within
// that button's signal, and an immediate refresh could delete the button while it is still
// sending.
void IngestSheet::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // With the sheet as its context, the call is dropped if the sheet is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the redraw, so that a change announced during it asks for another one
        // instead of being lost.
        m_refreshPending = false;
        refresh();
    });
}

// Every phase but idle belongs to the run page, so a finished run goes on showing its result. The
// setup panes are not redrawn then, and no plan is worked out for them.
void IngestSheet::refresh()
{
    if (m_model->runner().phase() != IngestPhase::idle) {
        m_areas->setCurrentIndex(1);
        refreshRun();
        return;
    }
    m_areas->setCurrentIndex(0);
    // One plan per redraw, handed to every pane.
    const QList<PlannedFile> plan = m_model->plan();
    refreshSource();
    refreshDestinations(plan);
    refreshFolders(plan);
    refreshNames(plan);
    refreshOptions();
    refreshBar(plan);
}

// Redraws the source column in two parts with different costs: the card buttons only when their
// list or the selection has changed, the summary each time it is shown.
void IngestSheet::refreshSource()
{
    const QStringList &sources = m_model->sources();
    const std::optional<QString> &source = m_model->source();
    m_noCards->setVisible(sources.isEmpty());
    // Each entry describes a row as a mark and a path. With cards /media/A and /media/B and the
    // first selected, the list is "1/media/A", "0/media/B"; a chosen folder /home/x adds
    // "f/home/x". Comparing it with the last list tells whether the buttons have to be rebuilt.
    QStringList rows;
    for (const QString &card : sources)
        rows.append((source == card ? QStringLiteral("1") : QStringLiteral("0")) + card);
    // A source that is not a listed card, such as a chosen folder, gets a row of its own, so that
    // the selection can always be seen.
    const bool folderRow = source && !sources.contains(*source);
    if (folderRow)
        rows.append(QStringLiteral("f") + *source);
    if (rows != m_shownRows) {
        // Skipping the rebuild when nothing differs keeps the existing buttons, and with them the
        // keyboard focus and a press not yet released.
        m_shownRows = rows;
        clearLayout(m_cardRows);
        const auto sourceRow = [this](const QString &symbol, const QString &title, bool selected) {
            auto *row = new QPushButton(this);
            row->setAutoDefault(false);
            row->setFlat(true);
            row->setFixedHeight(40);
            row->setAccessibleName(title);
            row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 8px; "
                                              "text-align: left; }")
                                   .arg(selected ? Palette::accentDeep().name()
                                                 : QStringLiteral("rgba(255,255,255,15)")));
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(12, 0, 12, 0);
            layout->setSpacing(10);
            QLabel *mark
                = symbolLabel(symbol, Palette::accentMuted(), SymbolDrawing::pixels(16), row);
            mark->setObjectName(QStringLiteral("sourceSymbol"));
            layout->addWidget(mark);
            // One line: a long card or folder name keeps its start and its end.
            auto *name = new ElidedLabel(row, ElidedText::inMiddle);
            name->setText(title);
            QFont font = name->font();
            font.setPointSizeF(14);
            font.setWeight(QFont::Medium);
            name->setFont(font);
            // Lets a click on the name reach the button under it.
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(name, 1);
            if (selected) {
                QLabel *check = symbolLabel(QStringLiteral("checkmark"),
                    row->palette().color(QPalette::WindowText), SymbolDrawing::pixels(12), row);
                check->setObjectName(QStringLiteral("sourceCheck"));
                layout->addWidget(check);
            }
            return row;
        };
        for (const QString &card : sources) {
            QPushButton *row = sourceRow(
                QStringLiteral("sdcard.fill"), m_model->sourceName(card), source == card);
            // The path is captured by value, since the list it comes from may be replaced before
            // the click. The model is the context object, so the connection ends with it.
            connect(
                row, &QPushButton::clicked, m_model, [this, card] { m_model->selectSource(card); });
            m_cardRows->addWidget(row);
        }
        // This row is always drawn selected and has no click action, because it stands for the
        // source already in use.
        if (folderRow)
            m_cardRows->addWidget(
                sourceRow(QStringLiteral("folder.fill"), FolderPath::lastComponent(*source), true));
    }

    m_scanningLine->setVisible(m_model->scanning());
    // During a scan the items are not complete, so the summary is held back in favour of the
    // reading line; without a source there is nothing to sum up.
    m_summary->setVisible(!m_model->scanning() && source.has_value());
    if (!m_summary->isVisible())
        return;
    clearLayout(m_summaryRows);
    const QList<std::pair<QString, QString>> summaryRows = ingestCardSummaryRows(
        ingestCardSummary(m_model->items(), m_model->history(), m_model->historyDamaged()));
    // All names are made before the rows, because their common width must be known first: 104, or
    // more if one of them needs it.
    QList<QLabel *> names;
    for (const auto &[label, value] : summaryRows)
        names.append(plainLabel(label, m_summary, 13));
    shareTitleColumn(names, 104);
    for (qsizetype i = 0; i < summaryRows.size(); ++i) {
        const QString &value = summaryRows.at(i).second;
        auto *row = new QHBoxLayout;
        QLabel *name = names.at(i);
        setTextColor(name, secondaryTextColor(m_summary));
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel *text = plainLabel(value, m_summary, 13);
        text->setObjectName(QStringLiteral("summaryValue"));
        // The counts, sizes and dates in digits of one width.
        text->setFont(EqualDigits::font(text->font()));
        // The column's width is fixed, so a long value continues below, and both labels are
        // aligned to the top to keep the name beside its first line.
        text->setWordWrap(true);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        m_summaryRows->addLayout(row);
    }
}

// Shows each disk's folder name, path and free space. The room needed is the byte total of the
// plan and is compared with each disk on its own, as each receives a full copy.
void IngestSheet::refreshDestinations(const QList<PlannedFile> &plan)
{
    const qint64 needed = ingestByteTotal(plan);
    const auto show
        = [this, needed](const QString &path, QLabel *name, QLabel *full, QLabel *free) {
              name->setText(
                  path.isEmpty() ? QStringLiteral("Sin elegir") : FolderPath::lastComponent(path));
              setTextColor(name, path.isEmpty() ? orange : palette().color(QPalette::WindowText));
              full->setVisible(!path.isEmpty());
              full->setText(path);
              full->setToolTip(PlainText::toolTip(path));
              // Without a value the label is hidden rather than showing a false number. When
              // m_freeSpace announces a change, a refresh comes back here.
              const std::optional<qint64> bytes = m_freeSpace->value(path);
              free->setVisible(bytes.has_value());
              if (bytes) {
                  const IngestFreeSpaceText text = ingestFreeSpaceText(*bytes, needed);
                  free->setText(text.text);
                  setTextColor(free, text.warning ? orange : secondaryTextColor(this));
              }
          };
    show(m_model->destPath(), m_workName, m_workPath, m_workFree);
    // Keeps setChecked from calling setBackupOn on the model. The blocker lasts to the end of the
    // function and covers the switch alone.
    const QSignalBlocker blocker(m_backupSwitch);
    m_backupSwitch->setChecked(m_model->backupOn());
    m_backupRow->setVisible(m_model->backupOn());
    show(m_model->backupPath(), m_backupName, m_backupPath, m_backupFree);
}

void IngestSheet::refreshFolders(const QList<PlannedFile> &plan)
{
    // The items carry raw values as data, so the model's stored string is looked up directly. A
    // value that is not found gives -1, which leaves the box with no item selected.
    const int index = m_structure->findData(m_model->structure());
    m_structure->setCurrentIndex(index);
    // The text is set only when it differs, because setText moves the cursor to the end: typing in
    // the middle of the name would otherwise jump at every refresh.
    if (m_session->text() != m_model->session())
        m_session->setText(m_model->session());
    // The current time goes in with the plan, so the shown folder is worked out anew at each
    // refresh.
    m_folderLine->setText(ingestDestinationPreview(
        m_model->destPath(), plan, m_model->options(), QDateTime::currentDateTime()));
}

// Brings the renaming card in line with the model: switch, hint, editor and preview. The editor is
// hidden while renaming is off but is filled all the same, so it is up to date when it appears.
void IngestSheet::refreshNames(const QList<PlannedFile> &plan)
{
    const bool rename = m_model->renameOn();
    {
        // Held only within these braces, since nothing after them touches the switch.
        const QSignalBlocker blocker(m_rename);
        m_rename->setChecked(rename);
    }
    m_renameHint->setText(rename
            ? QStringLiteral("Construye el nombre con bloques: añádelos con un clic, quítalos con "
                             "la ✕ y arrástralos para cambiar el orden.")
            : QStringLiteral("Se mantiene el nombre que puso la cámara (p. ej. DSC_0001.NEF)."));
    m_editor->setVisible(rename);
    {
        // The calls below would otherwise send the editor's change signals, which lead back to the
        // model's setters and from there to another refresh.
        const QSignalBlocker blocker(m_editor);
        m_editor->setPattern(m_model->namePattern());
        m_editor->setStartNumber(m_model->startNum());
        m_editor->setDigits(m_model->digits());
        // Read once, so that the sample values and the example name cannot fall on two sides of a
        // second or of midnight.
        const QDateTime now = QDateTime::currentDateTime();
        const NameValues sample = ingestSampleValues(
            m_model->items(), m_model->startNum(), m_model->digits(), m_model->session(), now);
        m_editor->setSample(sample);
        m_editor->setExample(ingestExampleName(plan, m_model->items(), m_model->options(), now));
    }

    // An empty plan has no names to show, so the whole box goes, title included.
    m_previewBox->setVisible(!plan.isEmpty());
    clearLayout(m_previewRows);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(13);
    // Both names on one line, shortened in their middle so that their extensions stay.
    const auto name = [this, &mono](const QString &text, const char *objectName) {
        auto *label = new ElidedLabel(m_previewBox, ElidedText::inMiddle);
        label->setObjectName(QLatin1String(objectName));
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setFont(mono);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    // Old names get a fixed 170 and new ones the rest, so the arrows stand in one column whatever
    // the names' lengths. Only the rows ingestPreviewRows picks from the plan are drawn.
    for (const auto &[from, to] : ingestPreviewRows(plan)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        ElidedLabel *source = name(from, "previewSource");
        source->setFixedWidth(170);
        setTextColor(source, secondaryTextColor(m_previewBox));
        ElidedLabel *target = name(to, "previewTarget");
        row->addWidget(source);
        QLabel *arrow = symbolLabel(QStringLiteral("arrow.right"), tertiaryTextColor(),
            SymbolDrawing::pixels(10), m_previewBox);
        arrow->setObjectName(QStringLiteral("previewArrow"));
        row->addWidget(arrow);
        row->addWidget(target, 1);
        m_previewRows->addLayout(row);
    }
}

// Copies the model's options into their switches and refills the template list from the shared
// library.
void IngestSheet::refreshOptions()
{
    const QList<std::pair<QCheckBox *, bool>> switches { { m_fullVerify, m_model->fullVerify() },
        { m_skipImported, m_model->skipImported() }, { m_includeVideo, m_model->includeVideo() },
        { m_ejectAfter, m_model->ejectAfter() }, { m_openAfter, m_model->openAfter() } };
    for (const auto &[box, on] : switches) {
        // One blocker for each turn of the loop: without it, setting a switch would call the
        // model's setter as if the user had clicked.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    const IPTCLibrary &library = IPTCLibrary::shared();
    const QSignalBlocker blocker(m_template);
    // The list is filled anew because templates may have been added, renamed or removed. "Ninguna"
    // has to come first, since index 0 stands for no chosen template below.
    m_template->clear();
    m_template->addItem(QStringLiteral("Ninguna"), QUuid());
    for (const IPTCTemplate &tmpl : library.templates())
        m_template->addItem(tmpl.name, tmpl.id);
    const std::optional<QUuid> chosen = library.ingestTemplate();
    m_template->setCurrentIndex(chosen ? m_template->findData(*chosen) : 0);
}

// The warning colour, the text, the button's title and whether it can be pressed are all worked
// out by functions outside the sheet from the same plan; only their results are placed here.
void IngestSheet::refreshBar(const QList<PlannedFile> &plan)
{
    const int destinations = int(m_model->destinations().size());
    const IngestBar bar
        = ingestBar(plan, !m_model->items().isEmpty(), destinations, m_model->fullVerify());
    m_barIcon->setVisible(bar.warning);
    m_barText->setText(bar.text);
    setTextColor(m_barText, bar.warning ? orange : secondaryTextColor(this));
    m_import->setText(ingestButtonTitle(plan));
    // Scanning is passed in beside the plan and the number of destinations, as a plan made from a
    // half-read card is not the whole import.
    m_import->setEnabled(ingestButtonEnabled(plan, destinations, m_model->scanning()));
    DialogButtons::takesReturn(*m_import);
}

// Shows the progress page while files are copied or verified and the result for the phases after
// that. The step chips are made anew each time, since their look is fixed when they are built; the
// moving numbers are left to refreshProgress.
void IngestSheet::refreshRun()
{
    const IngestRunner &runner = m_model->runner();
    const bool working
        = runner.phase() == IngestPhase::copying || runner.phase() == IngestPhase::verifying;
    m_runPanes->setCurrentIndex(working ? 0 : 1);
    if (working) {
        const bool verifying = runner.phase() == IngestPhase::verifying;
        QLayout *steps = m_steps->layout();
        clearLayout(steps);
        const QColor primary = palette().color(QPalette::WindowText);
        const QColor secondary = secondaryTextColor(this);
        const auto step = [this, steps, &primary, &secondary](
                              int number, const QString &name, bool done, bool active) {
            IngestChip *chip
                = IngestChip::step(number, name, done, active, primary, secondary, m_steps);
            chip->setObjectName(QStringLiteral("step%1").arg(number));
            // The cast is needed because addWidget with no further arguments is not enough for the
            // stretch added later; m_steps is given a QHBoxLayout in makeProgressPane.
            static_cast<QHBoxLayout *>(steps)->addWidget(chip);
        };
        // While copying, step 1 is active. While verifying, it is done and step 2 is active. Step
        // 2 is never drawn as done, because the result page takes over when it ends.
        step(1, QStringLiteral("Copiar"), verifying, !verifying);
        // Without verification there is a single step and so no chevron either.
        if (runner.willVerify()) {
            QLabel *chevron = symbolLabel(QStringLiteral("chevron.right"), tertiaryTextColor(),
                SymbolDrawing::pixels(14), m_steps);
            chevron->setObjectName(QStringLiteral("stepsChevron"));
            steps->addWidget(chevron);
            step(2, QStringLiteral("Verificar"), false, verifying);
        }
        static_cast<QHBoxLayout *>(steps)->addStretch(1);
        m_runTitle->setText(
            verifying ? QStringLiteral("Verificando las copias…") : QStringLiteral("Copiando…"));
        m_verifyNote->setVisible(verifying);
        // Fills in the numbers now; otherwise the page would keep those of an earlier moment until
        // the runner's next signal.
        refreshProgress();
        return;
    }
    rebuildResult();
}

// Reads everything from the runner and keeps nothing between calls, so it does not matter which of
// the connected signals arrives first or how many do.
void IngestSheet::refreshProgress()
{
    const IngestRunner &runner = m_model->runner();
    // A total of at least 1 avoids a division by zero when there are no bytes to copy. With 250 of
    // 1000 bytes done the bar stands at 250, and the cap at 1.0 holds it to 1000 if more bytes are
    // counted than were expected.
    const double total = std::max(double(runner.bytesTotal()), 1.0);
    m_progressBar->setValue(int(std::min(double(runner.bytesDone()) / total, 1.0) * 1000));
    m_countText->setText(ingestFileCountText(runner.done(), runner.total()));
    m_speedText->setText(
        ingestSpeedText(runner.bytesDone(), runner.phaseStart(), QDateTime::currentDateTime()));
    m_nameLine->setText(runner.currentName());
}

// Builds the result page from the runner's final figures: a headline, one card per disk and a row
// of actions. Everything is deleted and made again at each refresh in this phase, which is how an
// ejected card or a later verification comes to be shown. Nothing in it is kept in a member, so no
// pointer is left over from the last build.
void IngestSheet::rebuildResult()
{
    const IngestRunner &runner = m_model->runner();
    auto *layout = static_cast<QVBoxLayout *>(m_result->layout());
    clearLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    layout->addStretch(1);

    const IngestOutcome outcome
        = ingestOutcome(runner.cancelled(), runner.errors(), runner.dests(), runner.verified());
    // Only these two outcomes get the green symbol; all others are drawn in orange.
    const bool good = outcome == IngestOutcome::verified || outcome == IngestOutcome::copied;
    const IngestHeadline headline = ingestHeadline(outcome, runner.destCount());
    auto *head = new QHBoxLayout;
    head->setSpacing(16);
    QLabel *symbol
        = symbolLabel(headline.symbol, good ? green : orange, SymbolDrawing::pixels(44), m_result);
    symbol->setObjectName(QStringLiteral("resultSymbol"));
    head->addWidget(symbol);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *title = plainLabel(headline.title, m_result, 24, QFont::DemiBold);
    title->setObjectName(QStringLiteral("resultTitle"));
    texts->addWidget(title);
    QLabel *explanation = plainLabel(headline.explanation, m_result, 14);
    explanation->setWordWrap(true);
    setTextColor(explanation, secondaryTextColor(m_result));
    texts->addWidget(explanation);
    head->addLayout(texts, 1);
    layout->addLayout(head);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    // A copy held for the whole function, since each card's folder button is worked out from the
    // full list of disks.
    const QList<DestResult> dests = runner.dests();
    for (const DestResult &dest : dests) {
        // Errors are judged disk by disk: if the backup has two bad files and the work disk none,
        // the backup's card is orange with a border of 1.5 and the other stays green with a border
        // of 1.
        const int bad = ingestBadCount(dest);
        const QColor colour = bad > 0 ? orange : green;
        QColor border = colour;
        border.setAlphaF(bad > 0 ? 0.6 : 0.25);
        auto *card = new DestCard(border, bad > 0 ? 1.5 : 1, m_result);
        card->setMinimumHeight(250);
        auto *content = new QVBoxLayout(card);
        content->setContentsMargins(18, 18, 18, 18);
        content->setSpacing(14);
        auto *header = new QHBoxLayout;
        header->setSpacing(10);
        // The destination with id 0 is the work disk; any other is labelled as the backup.
        QLabel *disk = symbolLabel(dest.id == 0 ? QStringLiteral("internaldrive.fill")
                                                : QStringLiteral("externaldrive.fill"),
            Palette::accentMuted(), SymbolDrawing::pixels(20), card);
        disk->setObjectName(QStringLiteral("diskSymbol"));
        header->addWidget(disk);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(plainLabel(dest.id == 0 ? QStringLiteral("Disco de trabajo")
                                                 : QStringLiteral("Copia de seguridad"),
            card, 15, QFont::DemiBold));
        // Where this disk's copies went, shortened in its middle when it is too long.
        auto *where = new ElidedLabel(card, ElidedText::inMiddle);
        where->setObjectName(QStringLiteral("destFolder"));
        where->setTextFormat(Qt::PlainText);
        where->setText(ingestLocationLine(dest));
        QFont whereFont = where->font();
        whereFont.setPointSizeF(12);
        where->setFont(whereFont);
        setTextColor(where, secondaryTextColor(card));
        names->addWidget(where);
        header->addLayout(names, 1);
        // At least 8 points between the names and the card's padding.
        header->addSpacing(8);
        content->addLayout(header);

        // A cancelled run without errors gets the quiet grey, because green would suggest that the
        // copy was complete. With errors the pill stays orange even when cancelled, and a finished
        // run without errors is green.
        const QColor pillColour
            = bad == 0 && runner.cancelled() ? secondaryTextColor(card) : colour;
        IngestChip *pill
            = IngestChip::statePill(ingestPill(dest, runner.cancelled()), pillColour, card);
        pill->setObjectName(QStringLiteral("statePill"));
        content->addWidget(pill, 0, Qt::AlignLeft);

        // The counts stand closer together than the card's parts: one column, 6 apart.
        auto *counts = new QVBoxLayout;
        counts->setSpacing(6);
        for (const auto &[label, value] : ingestCountRows(dest)) {
            auto *row = new QHBoxLayout;
            QLabel *name = plainLabel(label, card, 13.5);
            name->setObjectName(QStringLiteral("countLabel"));
            setTextColor(name, secondaryTextColor(card));
            row->addWidget(name);
            row->addStretch(1);
            row->addWidget(plainLabel(value, card, 13.5, QFont::Medium));
            counts->addLayout(row);
        }
        content->addLayout(counts);
        // A disk without error lines gets no box at all rather than an empty one.
        if (!dest.errors.isEmpty()) {
            // Every line, selectable, scrolling in an area at most 130 high, padded 8 within a
            // dark rounded box.
            auto *box = new QFrame(card);
            box->setObjectName(QStringLiteral("destErrors"));
            box->setStyleSheet(QStringLiteral(
                "#destErrors { background: rgba(0,0,0,64); border: none; border-radius: 6px; }"));
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(8, 8, 8, 8);
            auto *errors = new QPlainTextEdit(box);
            errors->setMaximumHeight(130);
            errors->setReadOnly(true);
            errors->setFrameShape(QFrame::NoFrame);
            // The lines wrap: the box scrolls up and down only.
            errors->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            errors->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
            errors->viewport()->setAutoFillBackground(false);
            errors->document()->setDocumentMargin(0);
            // Set as plain text, so that file names containing markup characters appear as they
            // are.
            errors->setPlainText(dest.errors.join(QLatin1Char('\n')));
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPointSizeF(11.5);
            errors->setFont(mono);
            boxLayout->addWidget(errors);
            content->addWidget(box);
        }
        content->addStretch(1);
        if (runner.resultFolder()) {
            // The session folder of this disk: the backup disk's button opens on the backup
            // disk the folder that the work disk's button opens on the work disk.
            const QString folder = ingestRevealFolder(dest, runner.resultFolder(), dests);
            QPushButton *reveal = button(QStringLiteral("Mostrar en el gestor de archivos"), card);
            reveal->setIcon(
                Symbol::icon(QStringLiteral("folder"), palette().color(QPalette::ButtonText), 16));
            // The folder is captured by value, as it must still be there at the click, long after
            // this function has ended.
            connect(reveal, &QPushButton::clicked, this,
                [this, folder] { FileReveal::show(m_state, { folder }); });
            content->addWidget(reveal, 0, Qt::AlignLeft);
        }
        // From the row's top, each as tall as its own content: error lines lengthen their
        // card only.
        cards->addWidget(card, 1, Qt::AlignTop);
    }
    layout->addLayout(cards);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // The row's buttons are large controls, as tall as the bottom bar's.
    const auto large = [](QPushButton *made) {
        made->setMinimumHeight(32);
        return made;
    };
    // Offered only where verifying still has something to do: the copies are not verified, the run
    // was not cancelled and there are records to check. After a run that copied nothing the button
    // is missing.
    if (!runner.verified() && !runner.cancelled() && !runner.records().isEmpty()) {
        QPushButton *verify = large(button(QStringLiteral("Verificar ahora"), m_result));
        verify->setIcon(Symbol::icon(
            QStringLiteral("checkmark.seal"), palette().color(QPalette::ButtonText), 16));
        verify->setObjectName(QStringLiteral("verifyNow"));
        connect(verify, &QPushButton::clicked, m_model, [this] { m_model->runner().verifyNow(); });
        actions->addWidget(verify);
    }
    if (m_model->ejected()) {
        auto *ejected = new QHBoxLayout;
        ejected->setSpacing(6);
        QLabel *eject = symbolLabel(QStringLiteral("eject"), secondaryTextColor(m_result),
            SymbolDrawing::pixels(16), m_result);
        eject->setObjectName(QStringLiteral("ejectSymbol"));
        ejected->addWidget(eject);
        QLabel *text = plainLabel(QStringLiteral("Tarjeta expulsada"), m_result);
        setTextColor(text, secondaryTextColor(m_result));
        ejected->addWidget(text);
        actions->addLayout(ejected);
    }
    actions->addStretch(1);
    // Skipped files count as well: with 0 copied and 12 skipped because they were imported before,
    // there is still a folder worth opening. With neither, or with no result folder, the button is
    // left out.
    if (runner.resultFolder() && runner.copied() + runner.skipped() > 0) {
        const QString folder = *runner.resultFolder();
        auto *open = large(new QPushButton(QStringLiteral("Abrir en Kavlo"), m_result));
        open->setObjectName(QStringLiteral("openInApp"));
        // The result page's counterpart to the import button: this one takes Return here, and the
        // others come from button(), which turns that off.
        DialogButtons::takesReturn(*open);
        connect(open, &QPushButton::clicked, this, [this, folder] { openInApp(folder); });
        actions->addWidget(open);
    }
    QPushButton *close = large(button(QStringLiteral("Cerrar"), m_result));
    close->setObjectName(QStringLiteral("closeSheet"));
    // Closing goes through reject(), as cancelling the setup does, so whoever opened the dialog
    // gets the same result code for both.
    connect(close, &QPushButton::clicked, &m_dialog, &QDialog::reject);
    actions->addWidget(close);
    layout->addLayout(actions);
    layout->addStretch(1);
}

// Lets the user pick any folder as the source instead of a card. exec() runs its own event loop,
// so refreshes go on behind the chooser while it is open.
void IngestSheet::chooseFolder()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Importar desde aquí"));
    dialog.setObjectName(QStringLiteral("chooseSourceFolder"));
    // Cancelling leaves the present source alone.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The path is standardized before it reaches the model, and refreshSource then shows it as a
    // row of its own if it is not one of the cards.
    m_model->selectSource(FolderPath::standardized(dialog.selectedFiles().constFirst()));
}

// Serves both disks: what is chosen goes to the given function, which sets either the work or the
// backup path in the model. Cancelling calls nothing, so the earlier choice stays.
void IngestSheet::chooseDiskFolder(const std::function<void(const QString &)> &store)
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Elegir"));
    dialog.setObjectName(QStringLiteral("chooseDiskFolder"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    store(FolderPath::standardized(dialog.selectedFiles().constFirst()));
}

// Closes the dialog first and then moves the main window to the imported folder.
void IngestSheet::openInApp(const QString &folder)
{
    // The state and its open folder are fetched before reject(), so that no member of the sheet is
    // needed once the dialog has closed.
    AppState &state = m_state;
    const std::optional<QString> open = state.folder();
    m_dialog.reject();
    // If the folder is open already there is nothing to go to. With no folder open at all, it
    // always goes there.
    if (!open || !FolderPath::same(*open, folder))
        state.goToFolder(folder, false, false);
}
