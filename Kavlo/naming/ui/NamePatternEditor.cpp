/*
 * Builds the name-pattern editor and keeps its widgets in step with the state held in the members.
 * Each gesture that changes the pattern goes through edit(), which applies a NamePatternEdit
 * function to a copy and passes it to setPattern(); that stores it, runs syncBlocks() and
 * syncControls(), and emits patternChanged. The start number and digits follow the same course
 * through setters of their own. The sync methods write state into widgets, so handlers must either
 * ignore programmatic changes or end at an equality check. Chips are matched to blocks by id and
 * reused between syncs.
 */
#include "naming/ui/NamePatternEditor.h"

#include "naming/NamePatternEdit.h"
#include "naming/ui/TokenChip.h"
#include "platform/colors/SystemColors.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FlowLayout.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Plain text format keeps markup in `text` literal. The palette is a copy, so the colour only
// takes effect once it is set back on the label.
QLabel *textLabel(
    const QString &text, double points, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SymbolDrawing::uiFont(points, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The pixmap is rendered once, at the device pixel ratio `parent` has at the time of the call.
QLabel *symbolLabel(const QString &symbol, const QColor &color, int px, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbol::pixmap(symbol, color, px, parent->devicePixelRatioF()));
    return label;
}

// The user's locale without digit grouping: the counter start as shown and as read.
QLocale counterLocale()
{
    QLocale locale;
    // The two options work as a pair: Omit governs writing, Reject governs reading. 1234 is
    // written without a separator, and a text typed with one does not parse.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// Any integer the 64-bit counter holds, as the user's locale writes it without grouping; an
// empty field or a lone minus sign is a text being typed.
class CounterValidator final : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        const QLocale locale = counterLocale();
        if (input.isEmpty() || input == locale.negativeSign())
            return Intermediate;
        bool ok = false;
        // Overflow counts as a failed parse: 9223372036854775807 is acceptable, one more is
        // invalid, and the line edit then refuses the keystroke.
        locale.toLongLong(input, &ok);
        return ok ? Acceptable : Invalid;
    }
};

// A rounded rectangle behind a group of controls, its outline inside its edge; optionally a
// target for dropped blocks.
class RoundedPanel final : public QWidget
{
    Q_OBJECT

public:
    RoundedPanel(qreal radius, QColor fill, QColor outline, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_outline(std::move(outline))
    { }

    // Drops of text go to `onDrop`, which says whether it takes them.
    std::function<bool(const QStringList &)> onDrop;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The fill covers the whole rectangle, while the outline runs half a pixel further in so
        // that its 1-pixel stroke is not cut at the widget's edge. Its radius shrinks by the same
        // half, from 10 to 9.5 for example, which keeps both curves concentric.
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_fill);
        painter.setPen(QPen(m_outline, 1));
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
    }

    // Arrives only if the owner also turned on setAcceptDrops. Any text is let in at this stage;
    // whether it names a block is decided when it is dropped.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (onDrop && event->mimeData()->hasText())
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (onDrop && event->mimeData()->hasText())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent *event) override
    {
        // onDrop must be set before it is called, as an empty std::function throws. It gets a list
        // of one text, and a refused drop is ignored so that the drag's source learns it was not
        // taken.
        if (onDrop && event->mimeData()->hasText() && onDrop({ event->mimeData()->text() }))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_outline;
};

} // namespace

PaletteKindButton::PaletteKindButton(NameToken::Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    // Gives the button its tooltip and enabled state before the editor's first sync.
    setLook(false, false);
}

// A present kind disables the button, so it cannot emit clicked and add a second block of that
// kind. The fields are stored first because the repaint requested at the end reads them through
// fillColor() and outlineColor().
void PaletteKindButton::setLook(bool present, bool monochrome)
{
    m_present = present;
    m_monochrome = monochrome;
    setEnabled(!present);
    setToolTip(present ? QStringLiteral("Ya está en el nombre")
                       : QStringLiteral("Añadir «%1» al final").arg(NameTokenKinds::label(m_kind)));
    update();
}

QColor PaletteKindButton::fillColor() const
{
    // The monochrome fill is the same for present and absent kinds; only the coloured one fades,
    // from 0.2 to 0.08.
    if (m_monochrome)
        return SymbolDrawing::white(0.06);
    return withOpacity(NameTokenKinds::color(m_kind), m_present ? 0.08 : 0.2);
}

QColor PaletteKindButton::outlineColor() const
{
    if (m_monochrome)
        return SymbolDrawing::white(0.12);
    return withOpacity(NameTokenKinds::color(m_kind), m_present ? 0.2 : 0.55);
}

QSize PaletteKindButton::sizeHint() const
{
    // Must add up the same pieces paintEvent() lays out: plus sign, gap of 6, symbol, gap of 6,
    // label, with 12 on either side. If the symbols took 15 and 16 pixels and the label 60, the
    // width would be 15 + 6 + 16 + 6 + 60 + 24 = 127. A changed gap or font has to be changed in
    // both places, or the label is cut.
    const QFontMetrics metrics(SymbolDrawing::uiFont(13, QFont::Medium));
    const int content = SymbolDrawing::pixels(11) + 6 + SymbolDrawing::pixels(12) + 6
        + metrics.horizontalAdvance(NameTokenKinds::label(m_kind));
    return QSize(content + 24, 32);
}

void PaletteKindButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn after it, so it multiplies with the alpha of the fill, outline
    // and ink.
    painter.setOpacity(contentOpacity());
    const QRectF capsule(rect());
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, fillColor());
    const QRectF inner = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(outlineColor(), 1));
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);

    const QColor ink = isDown() ? SymbolDrawing::white(0.7) : QColor(Qt::white);
    // x walks from the left margin past each piece; the label gets whatever width remains.
    qreal x = 12;
    const int plus = SymbolDrawing::pixels(11);
    const int symbol = SymbolDrawing::pixels(12);
    SymbolDrawing::draw(painter, QStringLiteral("plus"), QRectF(x, 0, plus, height()), ink, 11);
    x += plus + 6;
    SymbolDrawing::draw(
        painter, NameTokenKinds::icon(m_kind), QRectF(x, 0, symbol, height()), ink, 12);
    x += symbol + 6;
    painter.setFont(SymbolDrawing::uiFont(13, QFont::Medium));
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
        NameTokenKinds::label(m_kind));
}

NamePatternEditor::NamePatternEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The blocks: header, then the box of chips.
    auto *blocksGroup = new QVBoxLayout;
    blocksGroup->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(
        textLabel(QStringLiteral("Nombre"), 12, QFont::DemiBold, secondaryTextColor(), this));
    header->addStretch(1);
    m_presets = new QToolButton(this);
    m_presets->setText(QStringLiteral("Plantillas"));
    m_presets->setIcon(Symbol::icon(QStringLiteral("square.grid.2x2"), Qt::white, 14));
    m_presets->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_presets->setPopupMode(QToolButton::InstantPopup);
    auto *presetsMenu = new QMenu(m_presets);
    m_presets->setMenu(presetsMenu);
    // Filled each time it opens, so the entries follow the kinds set by then. clear() deletes the
    // former actions, hence each new one carries its title by value and applyPreset() looks the
    // template up again.
    connect(presetsMenu, &QMenu::aboutToShow, this, [this, presetsMenu] {
        presetsMenu->clear();
        for (const QString &title : presetTitles()) {
            // Titles are ours, but an "&" would still turn into a mnemonic.
            QAction *action = presetsMenu->addAction(PlainText::menuText(title));
            connect(action, &QAction::triggered, this, [this, title] { applyPreset(title); });
        }
    });
    header->addWidget(m_presets);
    m_clear = new QPushButton(Symbol::icon(QStringLiteral("trash"), SystemColors::red(), 14),
        QStringLiteral("Vaciar"), this);
    m_clear->setObjectName(QStringLiteral("clearPattern"));
    // It empties the pattern: its title in the system red (greyed like any title while it is
    // disabled).
    QPalette destructive = m_clear->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        destructive.setColor(group, QPalette::ButtonText, SystemColors::red());
    m_clear->setPalette(destructive);
    connect(m_clear, &QPushButton::clicked, this, &NamePatternEditor::clear);
    header->addWidget(m_clear);
    blocksGroup->addLayout(header);

    auto *box
        = new RoundedPanel(10, QColor::fromRgbF(0, 0, 0, 0.22f), SymbolDrawing::white(0.10), this);
    box->setAcceptDrops(true);
    // Takes the drops that land on the box itself; those on a chip come through its blockDropped
    // signal, connected in makeChip().
    box->onDrop = [this](const QStringList &texts) { return dropAtEnd(texts); };
    // One row of the empty box: the hint's fixed height of 42 plus the margins of 12 above and
    // below.
    box->setMinimumHeight(66);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_box = box;
    m_blocks = new FlowLayout(box, 6, 8);
    m_blocks->setContentsMargins(12, 12, 12, 12);
    m_hint = textLabel(QStringLiteral("Sin bloques: se usará el nombre original. Añade bloques "
                                      "desde abajo."),
        13, QFont::Normal, secondaryTextColor(), box);
    m_hint->setFixedHeight(42);
    blocksGroup->addWidget(box);
    column->addLayout(blocksGroup);

    // The first file's name.
    auto *preview = new RoundedPanel(
        8, withOpacity(Palette::accent(), 0.12), withOpacity(Palette::accent(), 0.35), this);
    m_preview = preview;
    auto *previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(12, 9, 12, 9);
    previewRow->setSpacing(10);
    previewRow->addWidget(symbolLabel(QStringLiteral("arrow.turn.down.right"), Palette::accent(),
        SymbolDrawing::pixels(13), preview));
    previewRow->addWidget(textLabel(
        QStringLiteral("Primer archivo:"), 13, QFont::Normal, secondaryTextColor(), preview));
    m_previewName = new ElidedLabel(preview, ElidedText::inMiddle);
    m_previewName->setTextFormat(Qt::PlainText);
    QFont nameFont = SymbolDrawing::uiFont(15, QFont::DemiBold);
    // Swaps only the families for the fixed-width ones; size and weight stay those of the UI font.
    nameFont.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    m_previewName->setFont(nameFont);
    // With its size hint ignored, a long name cannot widen the editor; the label takes the width
    // the row leaves and elides the text.
    m_previewName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Selectable, so that the name can be copied.
    m_previewName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewRow->addWidget(m_previewName, 1);
    column->addWidget(preview);

    // The palette of kinds.
    auto *paletteGroup = new QVBoxLayout;
    paletteGroup->setSpacing(8);
    paletteGroup->addWidget(
        textLabel(QStringLiteral("Añadir"), 12, QFont::DemiBold, secondaryTextColor(), this));
    m_palette = new QWidget(this);
    m_paletteFlow = new FlowLayout(m_palette, 8, 8);
    paletteGroup->addWidget(m_palette);
    column->addLayout(paletteGroup);

    // Separator and counter: one row, 24 points between the groups, the counter's group moving
    // to a line of its own where the editor is too narrow for both, so that nothing is cut.
    auto *settingsRow = new QWidget(this);
    m_settings = settingsRow;
    auto *settings = new FlowLayout(settingsRow, 24, 8);
    settings->setContentsMargins(0, 0, 0, 0);
    auto *separatorBox = new QWidget(settingsRow);
    auto *separatorGroup = new QHBoxLayout(separatorBox);
    separatorGroup->setContentsMargins(0, 0, 0, 0);
    separatorGroup->setSpacing(10);
    separatorGroup->addWidget(
        textLabel(QStringLiteral("Separador"), 13.5, QFont::Normal, secondaryTextColor(), this));
    m_separator = new QComboBox(this);
    m_separator->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The label is what the user reads, the value what the pattern stores; syncControls() finds
    // the entry again by that value.
    for (const NamePattern::Separator &separator : NamePattern::separators())
        m_separator->addItem(separator.label, separator.value);
    // activated fires for the user's choice only, so setCurrentIndex() in syncControls() does not
    // come back here as an edit.
    connect(m_separator, &QComboBox::activated, this, [this](int index) {
        const QString value = m_separator->itemData(index).toString();
        edit([&value](NamePattern &pattern) { pattern.separator = value; });
    });
    separatorGroup->addWidget(m_separator);
    settings->addWidget(separatorBox);

    m_counter = new QWidget(settingsRow);
    auto *counterRow = new QHBoxLayout(m_counter);
    counterRow->setContentsMargins(0, 0, 0, 0);
    counterRow->setSpacing(10);
    counterRow->addWidget(textLabel(QStringLiteral("Número: empezar en"), 13.5, QFont::Normal,
        secondaryTextColor(), m_counter));
    m_startField = new QLineEdit(m_counter);
    m_startField->setFixedWidth(80);
    m_startField->setValidator(new CounterValidator(m_startField));
    // textEdited stays silent on setText(), so syncControls() can write the field without a loop.
    // While the text is empty or a lone minus sign it does not parse, and the last valid number
    // stays in force.
    connect(m_startField, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const qint64 start = counterLocale().toLongLong(text, &ok);
        if (ok)
            setStartNumber(start);
    });
    counterRow->addWidget(m_startField);
    m_digitsStepper = new QSpinBox(m_counter);
    m_digitsStepper->setPrefix(QStringLiteral("Cifras: "));
    m_digitsStepper->setRange(int(NamePatternEdit::kMinDigits), int(NamePatternEdit::kMaxDigits));
    m_digitsStepper->setSingleStep(1);
    m_digitsStepper->setFont(SymbolDrawing::uiFont(13.5));
    // Unlike the two signals above, valueChanged also fires on setValue(). The loop ends in
    // setDigits(), which has stored m_digits before syncing and so returns at its equality check.
    connect(
        m_digitsStepper, &QSpinBox::valueChanged, this, [this](int value) { setDigits(value); });
    counterRow->addWidget(m_digitsStepper);
    settings->addWidget(m_counter);
    column->addWidget(settingsRow);

    // The warning.
    m_warning = new QWidget(this);
    auto *warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(6);
    warningRow->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                              SystemColors::orange(), SymbolDrawing::pixels(12.5), m_warning),
        0, Qt::AlignTop);
    QLabel *warningText = textLabel(
        QStringLiteral("Sin «Número» ni «Nombre original» varias imágenes tendrán el mismo "
                       "nombre: Kavlo añadirá -2, -3… para no sobrescribir ninguna."),
        12.5, QFont::Normal, SystemColors::orange(), m_warning);
    warningText->setWordWrap(true);
    warningRow->addWidget(warningText, 1);
    column->addWidget(m_warning);
    column->addStretch(1);

    // Has to come after every widget is built: setKinds() ends in syncControls(), which touches
    // the clear button, preview, separator, counter and warning alike.
    setKinds(NameTokenKinds::allCases());
    syncBlocks();
    syncControls();
}

NamePatternEditor::~NamePatternEditor()
{
    // Closing the window that holds the editor hides it once this part of it is gone, and the
    // focus leaving a chip's text would then reach a handler of this object.
    const QList<TokenChip *> chips = m_box->findChildren<TokenChip *>();
    // The chips come from the box's children, not from m_chips, because chips already dropped from
    // that map may still be waiting for their deferred deletion with their connections intact.
    for (TokenChip *chip : chips)
        disconnect(chip, nullptr, this, nullptr);
}

// Every pattern change ends here, whether from the user or from the owner. The pattern is stored
// before the syncs, which read m_pattern, and the signal comes last, so a listener finds the
// widgets up to date. A listener that hands the same pattern back stops at the comparison.
void NamePatternEditor::setPattern(const NamePattern &pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    syncBlocks();
    syncControls();
    Q_EMIT patternChanged(m_pattern);
}

// When the number comes from typing, the sync leaves the field alone, since its text already
// parses to this value.
void NamePatternEditor::setStartNumber(qint64 start)
{
    if (start == m_startNumber)
        return;
    m_startNumber = start;
    syncControls();
    Q_EMIT startNumberChanged(start);
}

void NamePatternEditor::setDigits(qint64 digits)
{
    // Clamped before the comparison: 0 becomes 1 and 9 becomes 6, so asking for 9 when 6 is set
    // emits nothing.
    digits = std::clamp(digits, NamePatternEdit::kMinDigits, NamePatternEdit::kMaxDigits);
    if (digits == m_digits)
        return;
    m_digits = digits;
    syncControls();
    Q_EMIT digitsChanged(digits);
}

// Only the chips render sample values, so the controls need no sync; the preview line has its own
// source in setExample().
void NamePatternEditor::setSample(const NameValues &sample)
{
    if (sample == m_sample)
        return;
    m_sample = sample;
    syncBlocks();
}

// No example hides the preview, whereas an empty one leaves it shown with an empty name.
void NamePatternEditor::setExample(const std::optional<QString> &example)
{
    m_example = example;
    syncControls();
}

// The new buttons start with a default look, so syncControls() must follow to mark the kinds
// already present. Blocks of a kind no longer offered stay in the pattern; only the palette and
// the templates are narrowed.
void NamePatternEditor::setKinds(const QList<NameToken::Kind> &kinds)
{
    m_kinds = kinds;
    rebuildPalette();
    syncControls();
}

void NamePatternEditor::setMonochrome(bool monochrome)
{
    if (monochrome == m_monochrome)
        return;
    m_monochrome = monochrome;
    syncBlocks();
    syncControls();
}

void NamePatternEditor::setShowPresets(bool show)
{
    m_showPresets = show;
    syncControls();
}

void NamePatternEditor::setShowWarning(bool show)
{
    m_showWarning = show;
    syncControls();
}

void NamePatternEditor::add(NameToken::Kind kind)
{
    QUuid id;
    // edit() runs the change before it returns, so id is set by the time the timer below copies
    // it.
    edit([&](NamePattern &pattern) { id = NamePatternEdit::add(pattern, kind); });
    // The chip exists now, but its field takes the focus on the next turn, after the layout
    // has placed it.
    if (kind == NameToken::Kind::text)
        QTimer::singleShot(0, this, [this, id] { setFocusedBlock(id); });
}

void NamePatternEditor::remove(const QUuid &id)
{
    edit([&id](NamePattern &pattern) { NamePatternEdit::remove(pattern, id); });
}

void NamePatternEditor::move(const QUuid &id, int offset)
{
    edit([&](NamePattern &pattern) { NamePatternEdit::move(pattern, id, offset); });
}

// The result tells whether the drop carried an id, not whether the pattern changed. A block
// dropped on itself returns true, yet setPattern() sees an equal pattern and emits nothing.
bool NamePatternEditor::dropOnBlock(const QStringList &texts, const QUuid &target)
{
    bool accepted = false;
    edit([&](NamePattern &pattern) {
        accepted = NamePatternEdit::dropOnBlock(pattern, texts, target);
    });
    return accepted;
}

bool NamePatternEditor::dropAtEnd(const QStringList &texts)
{
    bool accepted = false;
    edit([&](NamePattern &pattern) { accepted = NamePatternEdit::dropAtEnd(pattern, texts); });
    return accepted;
}

void NamePatternEditor::clear()
{
    edit([](NamePattern &pattern) { NamePatternEdit::clear(pattern); });
}

bool NamePatternEditor::applyPreset(const QString &title)
{
    // Searches only the templates offered for the current kinds, so the title of one left out
    // returns false. True means the template was found, even if the pattern already equalled it.
    const QList<NamePatternPreset> offered = NamePatternEdit::presetsFor(m_kinds);
    for (const NamePatternPreset &preset : offered) {
        if (preset.title == title) {
            edit(
                [&preset](NamePattern &pattern) { NamePatternEdit::applyPreset(pattern, preset); });
            return true;
        }
    }
    return false;
}

TokenChip *NamePatternEditor::chip(const QUuid &id) const
{
    // Null for an id without a chip.
    return m_chips.value(id);
}

// The order is read from the layout, which syncBlocks() fills in pattern order; m_chips only maps
// ids to chips.
QList<TokenChip *> NamePatternEditor::chipsInOrder() const
{
    QList<TokenChip *> chips;
    for (int i = 0; i < m_blocks->count(); ++i) {
        if (auto *chip = qobject_cast<TokenChip *>(m_blocks->itemAt(i)->widget()))
            chips.append(chip);
    }
    return chips;
}

QStringList NamePatternEditor::separatorGlyphs() const
{
    QStringList glyphs;
    for (int i = 0; i < m_blocks->count(); ++i) {
        QWidget *widget = m_blocks->itemAt(i)->widget();
        // The cast relies on syncBlocks() putting just three sorts of widget in this layout: the
        // hint, chips and glyph labels. Another sort would have to be excluded here first.
        if (widget != m_hint && !qobject_cast<TokenChip *>(widget))
            glyphs.append(static_cast<QLabel *>(widget)->text());
    }
    return glyphs;
}

PaletteKindButton *NamePatternEditor::paletteButton(NameToken::Kind kind) const
{
    for (PaletteKindButton *button : m_paletteButtons) {
        if (button->kind() == kind)
            return button;
    }
    return nullptr;
}

QStringList NamePatternEditor::presetTitles() const
{
    QStringList titles;
    for (const NamePatternPreset &preset : NamePatternEdit::presetsFor(m_kinds))
        titles.append(preset.title);
    return titles;
}

// This and the queries below ask isHidden(), which gives the state the last sync set even while
// the editor is not on screen; isVisible() would then be false throughout.
bool NamePatternEditor::isPresetsMenuShown() const
{
    return !m_presets->isHidden();
}

bool NamePatternEditor::isClearEnabled() const
{
    return m_clear->isEnabled();
}

bool NamePatternEditor::isHintShown() const
{
    return !m_hint->isHidden();
}

bool NamePatternEditor::isWarningShown() const
{
    return !m_warning->isHidden();
}

bool NamePatternEditor::areCounterControlsShown() const
{
    return !m_counter->isHidden();
}

bool NamePatternEditor::isPreviewShown() const
{
    return !m_preview->isHidden();
}

void NamePatternEditor::edit(const std::function<void(NamePattern &)> &change)
{
    // The change must work on a copy: made on m_pattern directly, it would leave setPattern()
    // comparing the pattern with itself, and neither the sync nor the signal would follow.
    NamePattern changed = m_pattern;
    change(changed);
    setPattern(changed);
}

// Without an id this only forgets the focused block and leaves the keyboard focus where it is. The
// chip may be missing, and its text field may be null; in either case no focus is set.
void NamePatternEditor::setFocusedBlock(const std::optional<QUuid> &id)
{
    m_focused = id;
    TokenChip *target = id ? m_chips.value(*id) : nullptr;
    if (target && target->textField())
        target->textField()->setFocus(Qt::OtherFocusReason);
}

// The callbacks capture the id, never a position or a token, so they stay right when blocks are
// reordered. The chip reads its token from m_pattern on each request and writes through edit(). If
// its block is gone, it reads a new empty text block and its writes find nothing to replace.
TokenChip *NamePatternEditor::makeChip(const QUuid &id)
{
    auto *chip = new TokenChip(
        id, [this, id] { return NamePatternEdit::token(m_pattern, id); },
        [this](const NameToken &token) {
            edit([&token](NamePattern &pattern) { NamePatternEdit::setToken(pattern, token); });
        },
        m_box);
    connect(chip, &TokenChip::removeRequested, this, [this, id] { remove(id); });
    connect(chip, &TokenChip::moveRequested, this, [this, id](int offset) { move(id, offset); });
    connect(chip, &TokenChip::textFocused, this, [this, id] { m_focused = id; });
    connect(chip, &TokenChip::textFocusLost, this, [this, id] {
        // When the focus passes from one chip to another, the new chip may have reported first;
        // the check keeps the old chip's loss from erasing that.
        if (m_focused == id)
            m_focused.reset();
    });
    connect(chip, &TokenChip::blockDropped, this,
        [this, id](const QStringList &texts) { dropOnBlock(texts, id); });
    m_chips.insert(id, chip);
    return chip;
}

// Lays the chips out anew but keeps the widget of each block that is still there, so a text field
// in use survives the edits made through it. Glyph labels are pooled in m_glyphs and handed out
// from the front.
void NamePatternEditor::syncBlocks()
{
    // Empty the layout without deleting its widgets, then lay out again in the pattern's order.
    while (QLayoutItem *item = m_blocks->takeAt(0))
        delete item;

    const QList<NameToken> &tokens = m_pattern.tokens;
    const QString glyph = NamePatternEdit::separatorGlyph(m_pattern.separator);
    // Serves twice: it skips repeated ids in the loop and afterwards tells which chips no longer
    // have a block.
    QSet<QUuid> shown;
    qsizetype glyphsUsed = 0;
    m_hint->setHidden(!tokens.isEmpty());
    if (tokens.isEmpty())
        m_blocks->insertWidget(-1, m_hint);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const NameToken &token = tokens.at(i);
        // A stored pattern could repeat an id; one chip stands for it.
        if (shown.contains(token.id))
            continue;
        shown.insert(token.id);
        // The first token is never a repeat and always gets a chip, so i > 0 means there is a chip
        // to separate from. Three blocks with a separator take two labels; an empty separator
        // takes none, and the trimming below then empties the pool.
        if (i > 0 && !glyph.isEmpty()) {
            if (glyphsUsed == m_glyphs.size()) {
                QLabel *label = new QLabel(m_box);
                label->setTextFormat(Qt::PlainText);
                QFont font = SymbolDrawing::uiFont(16, QFont::Bold);
                font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
                label->setFont(font);
                label->setFixedHeight(42);
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, secondaryTextColor());
                label->setPalette(palette);
                m_glyphs.append(label);
            }
            QLabel *label = m_glyphs.at(glyphsUsed++);
            label->setText(glyph);
            label->show();
            m_blocks->insertWidget(-1, label);
        }
        TokenChip *chip = m_chips.value(token.id);
        if (!chip)
            chip = makeChip(token.id);
        // The two comparisons tell the chip whether a block stands before and after it: of three,
        // the first gets false and true, the last true and false.
        chip->refresh(token.render(m_sample, m_pattern.separator), i > 0, i < tokens.size() - 1,
            m_monochrome);
        // A child created while its parent is already on screen starts out hidden.
        chip->show();
        m_blocks->insertWidget(-1, chip);
    }
    // Labels left over from a longer pattern: going from three blocks to two uses one label and
    // discards the other.
    while (m_glyphs.size() > glyphsUsed)
        m_glyphs.takeLast()->deleteLater();
    // Chips of removed blocks go; deleteLater, as the chip may be the one whose button asked.
    for (auto it = m_chips.begin(); it != m_chips.end();) {
        // The iterator advances by hand only for a chip that stays; for one that goes, erase()
        // returns the next position.
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        // Hidden at once, because the deletion waits for the event loop and the chip, no longer in
        // the layout, would remain painted at its old place until then.
        it.value()->hide();
        it.value()->deleteLater();
        it = m_chips.erase(it);
    }
    // Keeps m_focused from naming a block whose chip has just been dropped.
    if (m_focused && !m_chips.contains(*m_focused))
        m_focused.reset();
}

// Writes the whole state into the controls and can be run at any time after construction, as
// repeating it changes nothing. It must not alter the state itself.
void NamePatternEditor::syncControls()
{
    m_clear->setEnabled(!m_pattern.tokens.isEmpty());
    m_presets->setHidden(!m_showPresets);
    m_preview->setHidden(!m_example);
    m_previewName->setText(m_example.value_or(QString()));
    m_previewName->setToolTip(PlainText::toolTip(m_example.value_or(QString())));
    for (PaletteKindButton *button : std::as_const(m_paletteButtons))
        button->setLook(NamePatternEdit::isPresent(m_pattern, button->kind()), m_monochrome);
    // A separator that is not in the list gives -1, which leaves the combo box without a
    // selection; the pattern keeps its separator.
    const qsizetype separatorIndex = m_separator->findData(m_pattern.separator);
    m_separator->setCurrentIndex(int(separatorIndex));
    m_counter->setHidden(!NamePatternEdit::showsCounterControls(m_pattern));
    bool ok = false;
    const qint64 shownStart = counterLocale().toLongLong(m_startField->text(), &ok);
    // Compares numbers, not texts, so that typing is not rewritten under the cursor: "007" stands
    // for 7 and stays as typed. A text that does not parse is replaced by the stored number at the
    // next sync.
    if (!ok || shownStart != m_startNumber)
        m_startField->setText(counterLocale().toString(m_startNumber));
    if (m_digitsStepper->value() != m_digits)
        m_digitsStepper->setValue(int(m_digits));
    // Shown only if the owner wants the warning and the pattern calls for it.
    m_warning->setHidden(!m_showWarning || !NamePatternEdit::showsWarning(m_pattern));
}

void NamePatternEditor::rebuildPalette()
{
    // Deletes the buttons at once, which also takes them out of the flow layout. A click does not
    // lead here by itself: add() reaches syncControls(), which only restyles the buttons.
    qDeleteAll(m_paletteButtons);
    m_paletteButtons.clear();
    // The palette shows the kinds in the order of the list given to setKinds().
    for (const NameToken::Kind kind : std::as_const(m_kinds)) {
        auto *button = new PaletteKindButton(kind, m_palette);
        connect(button, &QAbstractButton::clicked, this, [this, kind] { add(kind); });
        m_paletteFlow->addWidget(button);
        m_paletteButtons.append(button);
    }
}

#include "NamePatternEditor.moc"
