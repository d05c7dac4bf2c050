// The export sheet's frame: header, columns, presets, footer, run view, and the refresh that
// draws the model. The bodies of the seven cards and the preview column are in
// ExportSheetCards.cpp.

#include "export/ui/ExportSheet.h"

#include "export/ExportRunner.h"
#include "export/ExportSheetModel.h"
#include "export/ui/ExportSheetWidgets.h"
#include "settings/Palette.h"
#include "views/common/DialogButtons.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusScreen.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace ExportSheetWidgets;

namespace {

// A preset card: symbol, name and summary on a faint rounded box; the whole card is the button.
class PresetCard final : public QPushButton
{
    Q_OBJECT

public:
    PresetCard(const ExportPreset &preset, QWidget *parent)
        : QPushButton(parent)
        , m_presetName(preset.name)
    {
        setObjectName(QStringLiteral("presetCard"));
        // Push buttons in a dialog are auto-default, so a focused card would otherwise take Return
        // away from the export button.
        setAutoDefault(false);
        setCursor(Qt::PointingHandCursor);
        // The rules name the card's object name, so the background and border do not spread to the
        // labels inside it.
        setStyleSheet(QStringLiteral("#presetCard { background: rgba(255,255,255,13); "
                                     "border: none; border-radius: 7px; text-align: left; }"
                                     "#presetCard:hover { background: rgba(255,255,255,24); }"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        layout->setSpacing(8);
        QLabel *symbol
            = symbolLabel(preset.builtIn ? QStringLiteral("square.stack") : QStringLiteral("star"),
                Palette::accentMuted(), SymbolDrawing::pixels(11), this);
        symbol->setObjectName(QStringLiteral("presetSymbol"));
        layout->addWidget(symbol);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        m_name = plainLabel(preset.name, this, 13, QFont::Medium);
        texts->addWidget(m_name);
        auto *summary = new ElidedLabel(this);
        summary->setTextFormat(Qt::PlainText);
        summary->setText(ExportSheetModel::presetSummary(preset));
        QFont summaryFont = summary->font();
        summaryFont.setPointSizeF(10.5);
        summary->setFont(summaryFont);
        setTextColor(summary, secondaryTextColor(this));
        texts->addWidget(summary);
        layout->addLayout(texts, 1);
        // The column is 230 wide: a longer name takes more lines, so that presets that start
        // alike still tell apart; a longer summary ends in an ellipsis.
        m_name->setWordWrap(true);
        // Mouse events fall through both texts to the card beneath, which handles the click, the
        // hover look and the context menu.
        for (QLabel *label : { m_name, static_cast<QLabel *>(summary) })
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setToolTip(PlainText::toolTip(preset.name));
        setMinimumHeight(layout->sizeHint().height());
        // As narrow as the column, however long the name: its lines wrap.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // QPushButton works out its hints from its own text and icon, which stay empty here. The
    // layout's hints are returned instead, so that the card is as large as the labels it holds.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    QString name() const { return m_presetName; }

private:
    // The preset's name as given, which presetsColumnTexts reads back through name().
    QString m_presetName;
    QLabel *m_name = nullptr;
};

// Shows one page of a stack and gives the stack that page's height alone: a stack is as high as
// its highest page, and a lower page shown in it would spread its rows apart.
void showPage(QStackedWidget &stack, int index)
{
    // For index 1 of two pages, page 0 gets Ignored and page 1 Preferred, so the hidden page no
    // longer counts in the stack's height. refreshRun comes through here on each run change, and a
    // policy that is already right is left alone.
    for (int page = 0; page < stack.count(); ++page) {
        QWidget *widget = stack.widget(page);
        const QSizePolicy::Policy height
            = page == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        if (widget->sizePolicy().verticalPolicy() != height)
            widget->setSizePolicy(QSizePolicy::Preferred, height);
    }
    stack.setCurrentIndex(index);
}

} // namespace

// The order matters. The model comes first because the builders connect widgets to it, the widgets
// come before the model's signals are connected because the slots write to them, and the first
// fill comes last.
ExportSheet::ExportSheet(AppState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
{
    // A child of the sheet, so it is deleted with it; the run and the preview live in this object.
    m_model = new ExportSheetModel(state, this);
    setObjectName(QStringLiteral("exportSheet"));
    // This comes before the areas are built, because makeEditingArea reads width() to size the
    // settings column.
    openAtSize(*this, defaultSize(), &dialog);
    // Widgets made below inherit this palette, so selections use the program's accent colour
    // without being set one by one.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, Palette::accent());
    setPalette(tinted);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider(this));
    m_areas = new QStackedWidget(this);
    // The order of adding fixes the indices: 0 is the editing area and 1 the run area, as
    // refreshRun and areaIndex use them.
    m_areas->addWidget(makeEditingArea());
    m_areas->addWidget(makeRunArea());
    layout->addWidget(m_areas, 1);

    connect(m_model, &ExportSheetModel::settingsChanged, this, &ExportSheet::refresh);
    connect(m_model, &ExportSheetModel::targetsChanged, this, &ExportSheet::refresh);
    connect(m_model, &ExportSheetModel::userPresetsChanged, this, &ExportSheet::refreshPresets);
    // Typing comes back here through setNewPresetName. Setting an equal text again would throw the
    // cursor to the end of the field, so the field is written just when it differs, as after
    // savePreset has emptied the name.
    connect(m_model, &ExportSheetModel::newPresetNameChanged, this, [this] {
        if (m_presetName->text() != m_model->newPresetName())
            m_presetName->setText(m_model->newPresetName());
        m_savePreset->setEnabled(m_model->canSavePreset());
    });
    connect(m_model, &ExportSheetModel::previewChanged, this, &ExportSheet::refreshPreview);
    connect(m_model, &ExportSheetModel::runChanged, this, &ExportSheet::refreshRun);
    // QDialog closes itself on Escape; the filter sees the key before the dialog does.
    m_dialog.installEventFilter(this);

    // Runs after the connections, so changes made here reach the widgets. The four refreshes below
    // are still needed: what the model read while it was being constructed was not announced to
    // this sheet.
    m_model->prepareTargets();
    refreshPresets();
    refresh();
    refreshPreview();
    refreshRun();
}

ExportSheet::~ExportSheet() = default;

QSize ExportSheet::defaultSize()
{
    return ExportSheetModel::sheetSize(focusScreenAvailableSize());
}

int ExportSheet::areaIndex() const
{
    // 0 while the settings are edited, 1 while a run works or its result is shown.
    return m_areas->currentIndex();
}

// Watches the dialog for Escape. Before a run and on the result page the key passes through, and
// the dialog closes in its usual way.
bool ExportSheet::eventFilter(QObject *watched, QEvent *event)
{
    // While a run works, Escape asks it to stop instead of closing the sheet.
    if (watched == &m_dialog && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && m_model->runner().phase() == ExportRunner::Phase::running) {
        // This raises a flag and returns at once; the run page stays until the runner leaves its
        // running phase and refreshRun draws the result.
        m_model->cancelRun();
        // Reports the key as handled, without which the dialog would still reject itself in the
        // middle of the run.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *ExportSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    QLabel *symbol = symbolLabel(QStringLiteral("square.and.arrow.up"), Palette::accent(),
        SymbolDrawing::pixels(22), header);
    symbol->setObjectName(QStringLiteral("headerSymbol"));
    layout->addWidget(symbol);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Left empty here: refresh writes the title, since its count follows the targets.
    m_title = plainLabel(QString(), header, 19, QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("exportTitle"));
    titles->addWidget(m_title);
    titles->addWidget(secondaryLabel(
        QStringLiteral("Crea copias en JPG, HEIC, PNG, TIFF o WebP. Los originales no se tocan."),
        header, 12.5));
    layout->addLayout(titles);
    layout->addStretch(1);
    layout->addWidget(new HelpButton(
        QStringLiteral("exportar"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *ExportSheet::makeEditingArea()
{
    auto *area = new QWidget(this);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->setContentsMargins(0, 0, 0, 0);

    auto *presets = new QScrollArea(area);
    presets->setObjectName(QStringLiteral("presetsColumn"));
    // refresh subtracts the same 230 when it works out the room for the file rows, so the two
    // numbers must change together.
    presets->setFixedWidth(230);
    presets->setWidgetResizable(true);
    presets->setFrameShape(QFrame::NoFrame);
    presets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    presets->setWidget(makePresetsColumn());
    // The faint white lies on the scroll area's viewport; the column over it, which the scroll
    // area would fill with the window's colour, lets it show.
    presets->widget()->setAutoFillBackground(false);
    presets->setStyleSheet(QStringLiteral("#presetsColumn { background: rgba(255,255,255,6); }"));
    columns->addWidget(presets);
    columns->addWidget(divider(area, Qt::Vertical));

    auto *settings = new QScrollArea(area);
    settings->setObjectName(QStringLiteral("settingsColumn"));
    settings->setWidgetResizable(true);
    settings->setFrameShape(QFrame::NoFrame);
    settings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column must be inside the scroll area before the width is set below, because
    // settings->widget() is measured there.
    settings->setWidget(makeSettingsColumn());
    // Its share of the sheet, or where the widest rows (the RAW choice, a folder row with its
    // button) need more, that with the scroll bar beside them: the column scrolls up and down,
    // never sideways, and the preview column gives way.
    settings->setFixedWidth(std::max(ExportSheetModel::settingsColumnWidth(width()),
        settings->widget()->minimumSizeHint().width()
            + settings->verticalScrollBar()->sizeHint().width()));
    // Kept for refresh, which needs the width really given to this column, not its plain share of
    // the sheet.
    m_settingsColumn = settings;
    columns->addWidget(settings);
    columns->addWidget(divider(area, Qt::Vertical));
    // The one column with a stretch factor: the two beside it have fixed widths, so it takes
    // whatever is left.
    columns->addWidget(makePreviewColumn(), 1);
    layout->addLayout(columns, 1);
    layout->addWidget(divider(area));
    layout->addWidget(makeFooter());
    return area;
}

QWidget *ExportSheet::makePresetsColumn()
{
    // Made without a parent; QScrollArea::setWidget takes ownership of it in makeEditingArea.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    // The preset rows have a layout of their own, so refreshPresets can empty and refill it
    // without touching the save field and button below.
    m_presetRows = new QVBoxLayout;
    m_presetRows->setSpacing(6);
    layout->addLayout(m_presetRows);
    layout->addSpacing(10);
    layout->addWidget(divider(column));
    layout->addSpacing(10);
    QLabel *saveCaption
        = secondaryLabel(QStringLiteral("Guardar los ajustes actuales"), column, 12);
    saveCaption->setWordWrap(true);
    layout->addWidget(saveCaption);
    m_presetName = new QLineEdit(column);
    m_presetName->setObjectName(QStringLiteral("presetName"));
    m_presetName->setPlaceholderText(QStringLiteral("Nombre, p. ej. Bodas web"));
    // textEdited is emitted for the user's typing but not for setText, so writing the model's name
    // into the field does not call the model again.
    connect(m_presetName, &QLineEdit::textEdited, m_model, &ExportSheetModel::setNewPresetName);
    layout->addWidget(m_presetName);
    m_savePreset = button(QStringLiteral("Guardar"), column);
    m_savePreset->setObjectName(QStringLiteral("savePreset"));
    m_savePreset->setIcon(
        Symbol::icon(QStringLiteral("plus"), palette().color(QPalette::ButtonText), 14));
    // Disabled until the model reports a usable name; the newPresetNameChanged handler and
    // refreshPresets switch it.
    m_savePreset->setEnabled(false);
    connect(m_savePreset, &QPushButton::clicked, m_model, &ExportSheetModel::savePreset);
    layout->addWidget(m_savePreset, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return column;
}

// Returns the headings and preset names in the order shown, for example the heading of the
// built-in presets, their names, then the user's heading and names.
QStringList ExportSheet::presetsColumnTexts() const
{
    QStringList texts;
    for (int index = 0; index < m_presetRows->count(); ++index) {
        // The gap before the user's presets is a layout item without a widget; its null pointer
        // fails both casts and adds nothing.
        QWidget *widget = m_presetRows->itemAt(index)->widget();
        if (auto *card = qobject_cast<PresetCard *>(widget))
            texts.append(card->name());
        else if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
    }
    return texts;
}

// Rebuilds the whole list instead of comparing old and new rows. It runs at the start and whenever
// the user's presets change.
void ExportSheet::refreshPresets()
{
    // takeAt just detaches an item, so the widget and the item are deleted separately. For a gap
    // the widget is null, and deleting null does nothing.
    while (QLayoutItem *item = m_presetRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The name field was made as a child of the column, so its parent is the widget that new rows
    // belong to.
    QWidget *column = m_presetName->parentWidget();
    const auto addRow = [this, column](const ExportPreset &preset) {
        auto *card = new PresetCard(preset, column);
        // The preset is captured by value: the handler runs long after the loop's reference is
        // gone, and the model's list may have changed by then.
        connect(
            card, &QPushButton::clicked, this, [this, preset] { m_model->applyPreset(preset); });
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, this, [this, card, preset](QPoint at) {
            // Built-in presets cannot be deleted, so a right click on one shows no menu.
            if (preset.builtIn)
                return;
            // exec blocks until the menu closes, so the menu can live on the stack. Dismissing it
            // returns null, which differs from the action, and nothing is deleted.
            QMenu menu(card);
            QAction *remove = menu.addAction(
                PlainText::menuText(QStringLiteral("Borrar «%1»").arg(preset.name)));
            if (menu.exec(card->mapToGlobal(at)) == remove) {
                // The card goes with the list; let the menu's event finish first.
                QMetaObject::invokeMethod(
                    this, [this, preset] { m_model->deletePreset(preset); }, Qt::QueuedConnection);
            }
        });
        m_presetRows->addWidget(card);
    };
    m_presetRows->addWidget(capsHeader(QStringLiteral("AJUSTES LISTOS"), column));
    for (const ExportPreset &preset : ExportPreset::builtIns())
        addRow(preset);
    // Without presets of the user's own, the gap and the heading are left out too.
    if (!m_model->userPresets().isEmpty()) {
        m_presetRows->addSpacing(12);
        m_presetRows->addWidget(capsHeader(QStringLiteral("MIS AJUSTES"), column));
        for (const ExportPreset &preset : m_model->userPresets())
            addRow(preset);
    }
    // Replacing or deleting presets can happen with a name still typed, so the button is brought
    // in line again.
    m_savePreset->setEnabled(m_model->canSavePreset());
}

QWidget *ExportSheet::makeSettingsColumn()
{
    // Has no parent yet; the settings scroll area takes it over in makeEditingArea.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(16);
    struct Card
    {
        QString title;
        QString symbol;
        QWidget *body;
    };
    // The order of this list is the order of the cards on screen. The bodies are built while the
    // list is being filled, before any card exists.
    const QList<Card> cards {
        { QStringLiteral("Tamaños"), QStringLiteral("arrow.up.left.and.arrow.down.right"),
            makeSizesBody() },
        { QStringLiteral("Formato y calidad"), QStringLiteral("photo"), makeFormatBody() },
        { QStringLiteral("Nombre de los archivos"), QStringLiteral("textformat"),
            makeNamingBody() },
        { QStringLiteral("Marca de agua"), QStringLiteral("c.circle"), makeWatermarkBody() },
        { QStringLiteral("Metadatos"), QStringLiteral("info.circle"), makeMetadataBody() },
        { QStringLiteral("Destino"), QStringLiteral("folder"), makeDestinationBody() },
        { QStringLiteral("Al terminar"), QStringLiteral("checkmark.circle"), makeAfterBody() },
    };
    for (const Card &made : cards) {
        auto *card = new QFrame(column);
        card->setObjectName(QStringLiteral("exportCard"));
        // The selector limits the look to the card itself. QLabel is a QFrame too, and a rule for
        // the class would draw the border around the labels as well.
        card->setStyleSheet(
            QStringLiteral("#exportCard { background: rgba(255,255,255,11); "
                           "border: 1px solid rgba(255,255,255,20); border-radius: 12px; }"));
        auto *content = new QVBoxLayout(card);
        content->setContentsMargins(18, 18, 18, 18);
        content->setSpacing(14);
        auto *header = new QHBoxLayout;
        header->setSpacing(8);
        QLabel *symbol = symbolLabel(made.symbol, card->palette().color(QPalette::WindowText),
            SymbolDrawing::pixels(15), card);
        symbol->setObjectName(QStringLiteral("cardSymbol"));
        header->addWidget(symbol);
        QLabel *title = plainLabel(made.title, card, 15, QFont::DemiBold);
        title->setObjectName(QStringLiteral("cardTitle"));
        header->addWidget(title);
        header->addStretch(1);
        content->addLayout(header);
        // The body was made before its card, so it is handed over here and from now on lives and
        // dies with the card.
        made.body->setParent(card);
        content->addWidget(made.body);
        layout->addWidget(card);
    }
    // Takes up spare height, so the cards stay together at the top when the column is taller than
    // they are.
    layout->addStretch(1);
    return column;
}

QWidget *ExportSheet::makeFooter()
{
    auto *bar = new QWidget(this);
    // Set on the bar before its children are made, so the text and buttons inherit 13.5 pt unless
    // they choose a font of their own.
    QFont font = bar->font();
    font.setPointSizeF(13.5);
    bar->setFont(font);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    // The warning's symbol stands at the size of the bar's 13.5 pt text.
    m_footerIcon = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), orange(),
        SymbolDrawing::pixels(13.5), bar);
    m_footerIcon->setObjectName(QStringLiteral("footerSymbol"));
    layout->addWidget(m_footerIcon);
    m_footerText = plainLabel(QString(), bar);
    m_footerText->setObjectName(QStringLiteral("footerText"));
    layout->addWidget(m_footerText);
    layout->addStretch(1);
    m_cancel = button(QStringLiteral("Cancelar"), bar);
    m_cancel->setMinimumHeight(32);
    // Goes straight to the dialog: leaving from the editing area ends it as rejected, while the
    // result page's close button ends it as accepted.
    connect(m_cancel, &QPushButton::clicked, &m_dialog, &QDialog::reject);
    layout->addWidget(m_cancel);
    m_export = new QPushButton(bar);
    m_export->setObjectName(QStringLiteral("exportButton"));
    // Return starts the export while the settings are edited; refreshRun takes this role away once
    // the footer is no longer shown.
    DialogButtons::takesReturn(*m_export);
    m_export->setMinimumHeight(32);
    connect(m_export, &QPushButton::clicked, m_model, &ExportSheetModel::startExport);
    layout->addWidget(m_export);
    return bar;
}

QWidget *ExportSheet::makeRunArea()
{
    auto *area = new QWidget(this);
    auto *outer = new QVBoxLayout(area);
    outer->setContentsMargins(60, 0, 60, 0);
    // Together with the stretch added after the pages, this centres the page shown between the top
    // and the bottom of the area.
    outer->addStretch(1);
    // Page 0 is the progress and page 1 the result. refreshRun selects them by index, so they must
    // be added in this order.
    m_runPages = new QStackedWidget(area);
    outer->addWidget(m_runPages);
    outer->addStretch(1);

    auto *running = new QWidget(m_runPages);
    auto *runLayout = new QVBoxLayout(running);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->setSpacing(20);
    runLayout->addWidget(plainLabel(QStringLiteral("Exportando…"), running, 24, QFont::DemiBold));
    m_progress = new QProgressBar(running);
    // The bar's percentage is left out because the label below counts files.
    m_progress->setTextVisible(false);
    runLayout->addWidget(m_progress);
    auto *counts = new QHBoxLayout;
    m_progressCount = plainLabel(QString(), running, 14);
    m_progressCount->setObjectName(QStringLiteral("progressCount"));
    counts->addWidget(m_progressCount);
    counts->addStretch(1);
    m_currentName = plainLabel(QString(), running);
    // Shared by the current file name and, further down, by the error list.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12);
    m_currentName->setFont(mono);
    setTextColor(m_currentName, secondaryTextColor(running));
    counts->addWidget(m_currentName);
    runLayout->addLayout(counts);
    auto *stopRow = new QHBoxLayout;
    stopRow->addStretch(1);
    QPushButton *stop = button(QStringLiteral("Cancelar"), running);
    stop->setObjectName(QStringLiteral("cancelRun"));
    stop->setMinimumHeight(32);
    // Does the same as Escape during a run: it asks the run to stop, and the page changes when the
    // runner does.
    connect(stop, &QPushButton::clicked, m_model, &ExportSheetModel::cancelRun);
    stopRow->addWidget(stop);
    runLayout->addLayout(stopRow);
    m_runPages->addWidget(running);

    auto *result = new QWidget(m_runPages);
    auto *resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(20);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    // Empty for now: refreshRun chooses the symbol and its colour when the outcome is known.
    m_resultIcon = new QLabel(result);
    m_resultIcon->setObjectName(QStringLiteral("resultSymbol"));
    titleRow->addWidget(m_resultIcon);
    m_resultTitle = plainLabel(QString(), result, 26, QFont::DemiBold);
    m_resultTitle->setObjectName(QStringLiteral("resultTitle"));
    titleRow->addWidget(m_resultTitle);
    titleRow->addStretch(1);
    resultLayout->addLayout(titleRow);
    m_resultSummary = secondaryLabel(QString(), result, 14);
    m_resultSummary->setObjectName(QStringLiteral("resultSummary"));
    resultLayout->addWidget(m_resultSummary);
    m_errors = new QPlainTextEdit(result);
    m_errors->setReadOnly(true);
    // A long list of errors scrolls inside this height instead of pushing the buttons below out of
    // the sheet.
    m_errors->setMaximumHeight(240);
    m_errors->setFont(mono);
    m_errors->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: rgba(0,0,0,51); border: none; border-radius: 8px; "
        "padding: 10px; }"));
    resultLayout->addWidget(m_errors);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_revealButton = button(QStringLiteral("Mostrar en el gestor de archivos"), result);
    m_revealButton->setMinimumHeight(32);
    connect(m_revealButton, &QPushButton::clicked, m_model, &ExportSheetModel::revealWritten);
    buttons->addWidget(m_revealButton);
    m_close = button(QStringLiteral("Cerrar"), result);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setMinimumHeight(32);
    connect(m_close, &QPushButton::clicked, &m_dialog, &QDialog::accept);
    buttons->addWidget(m_close);
    resultLayout->addLayout(buttons);
    m_runPages->addWidget(result);
    return area;
}

// Redraws from the model whatever depends on the settings or targets: title, footer, cards and
// file list. It keeps no values of its own, so it can be called at any time after the widgets
// exist.
void ExportSheet::refresh()
{
    m_title->setText(m_model->title());
    const ExportSheetModel::FooterMessage message = m_model->footerMessage();
    // The triangle accompanies warnings; a secondary message stands alone in the quieter colour.
    m_footerIcon->setVisible(message.tone == ExportSheetModel::Tone::warning);
    m_footerText->setText(message.text);
    setTextColor(m_footerText,
        message.tone == ExportSheetModel::Tone::warning ? orange() : secondaryTextColor(this));
    m_export->setText(m_model->buttonText());
    m_export->setEnabled(m_model->canExport());
    refreshSizes();
    // The bodies of the cards follow in ExportSheetCards.cpp's part of the refresh.
    refreshCards();
    // The row labels are reused between refreshes. Going from 3 lines to 5 adds two labels and
    // going back deletes the last two, after which the texts are written again for the rows that
    // remain.
    const QStringList lines = m_model->fileListLines();
    // Deleting a label also takes it out of its layout, so the list is the one thing to shorten
    // here.
    while (m_fileLabels.size() > lines.size())
        delete m_fileLabels.takeLast();
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12);
    while (m_fileLabels.size() < lines.size()) {
        // A layout is not a widget, so the row's parent is the widget the layout is installed on.
        QLabel *row = plainLabel(QString(), m_fileRows->parentWidget());
        row->setFont(mono);
        row->setObjectName(QStringLiteral("fileRow"));
        m_fileRows->addWidget(row);
        m_fileLabels.append(row);
    }
    // The preview column takes what the presets and settings columns leave; its padding and
    // the list's own come off.
    const int rowWidth = std::max(width() - 230 - m_settingsColumn->width() - 2 - 44 - 24, 120);
    // On a sheet 1380 wide with a settings column of 634, rowWidth is 1380 − 230 − 634 − 2 − 44 −
    // 24 = 446 pixels; it does not go below 120.
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QLabel *row = m_fileLabels.at(index);
        row->setToolTip(PlainText::toolTip(lines.at(index)));
        // Cutting in the middle keeps the start of the name and its extension readable; the
        // tooltip set above holds the full line.
        row->setText(row->fontMetrics().elidedText(lines.at(index), Qt::ElideMiddle, rowWidth));
        // The label's text may be shortened, so the full line is kept as a property for fileRows
        // to read.
        row->setProperty("line", lines.at(index));
    }
}

QStringList ExportSheet::fileRows() const
{
    QStringList rows;
    // Reads the stored lines, not the labels' texts, so the result does not depend on the width of
    // the sheet.
    for (QLabel *label : m_fileLabels)
        rows.append(label->property("line").toString());
    return rows;
}

void ExportSheet::refreshPreview()
{
    m_previewBox->setImage(m_model->preview());
    m_previewInfo->setText(m_model->previewInfo());
    // Hidden when empty, so that a blank line takes no room under the image.
    m_previewInfo->setVisible(!m_model->previewInfo().isEmpty());
}

// Draws the runner's phase: idle shows the editing area, running the progress page, and whatever
// else the result page. It is called on each change of phase or progress and once when the sheet
// is built.
void ExportSheet::refreshRun()
{
    const ExportRunner &runner = m_model->runner();
    const bool idle = runner.phase() == ExportRunner::Phase::idle;
    m_areas->setCurrentIndex(idle ? 0 : 1);
    // Done before the early return, so the button is also right when the sheet is idle.
    m_export->setEnabled(m_model->canExport());
    if (idle)
        return;
    if (runner.phase() == ExportRunner::Phase::running) {
        showPage(*m_runPages, 0);
        // A range from 0 to 0 would turn QProgressBar into a busy indicator, so a total of 0 is
        // shown as 0 of 1.
        m_progress->setRange(0, int(std::max<qint64>(runner.total(), 1)));
        m_progress->setValue(int(runner.done()));
        m_progressCount->setText(ExportSheetModel::progressText(runner.done(), runner.total()));
        m_currentName->setText(runner.currentName());
        // Return stays with the sheet's default button, which is no longer shown.
        m_export->setDefault(false);
        // The result widgets below are left alone until the run has ended.
        return;
    }
    showPage(*m_runPages, 1);
    // One verdict picks both the symbol and the colour, which the title shares, so they cannot
    // disagree.
    const bool ok = m_model->isResultOk();
    const QColor color = ok ? green() : orange();
    // The symbol stands at the size of the title's 26 pt text.
    m_resultIcon->setPixmap(Symbol::pixmap(ok ? QStringLiteral("checkmark.circle.fill")
                                              : QStringLiteral("exclamationmark.triangle.fill"),
        color, SymbolDrawing::pixels(26), devicePixelRatioF()));
    m_resultTitle->setText(m_model->resultTitle());
    setTextColor(m_resultTitle, color);
    m_resultSummary->setText(m_model->resultSummary());
    m_errors->setPlainText(runner.errors().join(QLatin1Char('\n')));
    // A run without errors hides the box altogether, leaving the summary directly above the
    // buttons.
    m_errors->setVisible(!runner.errors().isEmpty());
    // With no file written there is nothing to show in the file manager, so the button goes away.
    m_revealButton->setVisible(!runner.written().isEmpty());
    // The export button gives up Return before the close button takes it, as a dialog has one
    // default button at a time.
    m_export->setDefault(false);
    DialogButtons::takesReturn(*m_close);
    // The widget that had the focus may be on a page that is now hidden; moving it here lets the
    // keyboard close the sheet.
    m_close->setFocus();
}

#include "ExportSheet.moc"
