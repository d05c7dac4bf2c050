/*
 * Builds the fixed-size preselection sheet: a header, a scrolling form and a footer with its two
 * buttons. The stored controls take their first state from Preferences and write each user change
 * straight back, so the choice between visible and selected photos is the one option that lives in
 * the widgets. Changes of the selection or of the visible photos in CoreState lead to
 * refreshCounts(), which updates the radio buttons and the start button. start() reads the options
 * back from Preferences, adds the choice of photos and hands them to runPreselection(). The
 * refresh functions use pointers filled in by the make functions, so they must run after them.
 */
#include "preselect/ui/PreselectSheet.h"

#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/CoreState.h"
#include "platform/prefs/Preferences.h"
#include "preselect/PreselectOptions.h"
#include "preselect/PreselectRun.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/HelpButton.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// PlainText keeps Qt from reading markup into the text. The palette is copied, changed and set
// again, so the secondary colour applies to this label and not to its parent.
QLabel *textLabel(
    const QString &text, qreal points, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryTextColor());
        label->setPalette(palette);
    }
    return label;
}

// Value 3 gives "3 · " and the name Appearance holds for label 3 at that moment. The text is a
// snapshot, which is why labelsChanged has to lead to refreshLabelNames().
QString colorEntry(int value)
{
    return QString::number(value) + QStringLiteral(" · ") + Appearance::shared().labelName(value);
}

} // namespace

PreselectSheet::PreselectSheet(CoreState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("preselectSheet"));
    setFixedSize(windowSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(faintDivider(this));
    // Stretch 1 gives the form the height that the header and footer leave; what does not fit
    // scrolls inside it.
    layout->addWidget(makeForm(), 1);
    layout->addWidget(faintDivider(this));
    layout->addWidget(makeFooter());

    connect(&m_state, &CoreState::selectionChanged, this, &PreselectSheet::refreshCounts);
    connect(&m_state, &CoreState::visibleChanged, this, &PreselectSheet::refreshCounts);
    connect(&Appearance::shared(), &Appearance::labelsChanged, this,
        &PreselectSheet::refreshLabelNames);
    // The radio buttons have no text until this first call, and the start button does not yet
    // reflect whether any photo is visible.
    refreshCounts();
}

QWidget *PreselectSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(12);
    auto *symbol = new QLabel(header);
    symbol->setObjectName(QStringLiteral("headerSymbol"));
    symbol->setPixmap(Symbol::pixmap(QStringLiteral("wand.and.stars"), Palette::accent(),
        SymbolDrawing::pixels(26), devicePixelRatioF()));
    row->addWidget(symbol);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        textLabel(QStringLiteral("Preselección automática"), 17, QFont::DemiBold, false, header));
    QLabel *subtitle = textLabel(
        QStringLiteral("Agrupa las repetidas, elige la mejor de cada grupo y aparta las "
                       "desenfocadas y las de ojos cerrados. No toca los archivos: solo pone "
                       "colores."),
        12, QFont::Normal, true, header);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    row->addWidget(new HelpButton(
        QStringLiteral("preseleccion"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

// The key is both the object name and the place where the state is stored. A missing setting shows
// the fallback without storing it.
QCheckBox *PreselectSheet::toggle(
    const QString &text, const QString &key, bool fallback, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(key);
    // Set before the connection below: otherwise a box that starts checked would emit toggled and
    // write its fallback to the preferences as if the user had chosen it.
    box->setChecked(m_state.preferences().boolValue(key).value_or(fallback));
    connect(box, &QAbstractButton::toggled, this,
        [this, key](bool on) { m_state.preferences().setValue(key, on); });
    return box;
}

// Entry 0 is "No marcar" with data 0 and the colours follow with their raw values;
// refreshLabelNames() relies on that order and on the picker being listed in m_colorPickers.
QComboBox *PreselectSheet::colorPicker(const QString &key, qint64 fallback, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(key);
    picker->addItem(QStringLiteral("No marcar"), 0);
    for (const ColorClass color : ColorClasses::allColors()) {
        const int value = ColorClasses::rawValue(color);
        picker->addItem(colorEntry(value), value);
    }
    // A stored value the picker does not offer shows no entry and is passed on unchanged.
    picker->setCurrentIndex(
        picker->findData(int(m_state.preferences().integer(key).value_or(fallback))));
    // activated reports the user's choice and is not emitted by setCurrentIndex(), so showing a
    // stored value writes nothing. The slot may use m_chosenColor and m_showChosen, still unset
    // while the pickers are being built, because no user can choose before makeForm() has ended.
    connect(picker, &QComboBox::activated, this, [this, picker, key](int index) {
        m_state.preferences().setValue(key, picker->itemData(index).toLongLong());
        refreshShowChosen();
    });
    m_colorPickers.append(picker);
    return picker;
}

// Lays out the sections from top to bottom: images, repeats, discards and colours. A control that
// stores a setting carries the preference key as its object name.
QWidget *PreselectSheet::makeForm()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);
    Preferences &store = m_state.preferences();

    auto *images = new QWidget(form);
    auto *imagesLayout = new QFormLayout(images);
    auto *choices = new QVBoxLayout;
    m_visibleChoice = new QRadioButton(images);
    m_visibleChoice->setObjectName(QStringLiteral("visibleChoice"));
    m_selectionChoice = new QRadioButton(images);
    m_selectionChoice->setObjectName(QStringLiteral("selectionChoice"));
    auto *group = new QButtonGroup(images);
    group->addButton(m_visibleChoice);
    group->addButton(m_selectionChoice);
    // A starting choice that holds until showEvent() makes its proposal. The button group keeps
    // the two exclusive, so checking one clears the other.
    m_visibleChoice->setChecked(true);
    choices->addWidget(m_visibleChoice);
    choices->addWidget(m_selectionChoice);
    // The picker's label dims with its choices.
    m_imagesLabel = new QLabel(QStringLiteral("Preseleccionar"), images);
    m_imagesLabel->setObjectName(QStringLiteral("imagesLabel"));
    imagesLayout->addRow(m_imagesLabel, choices);
    column->addWidget(new SSection(QStringLiteral("Imágenes"), std::nullopt, images, form));

    auto *repeats = new QWidget(form);
    auto *repeatsLayout = new QFormLayout(repeats);
    m_sensitivity = new QComboBox(repeats);
    m_sensitivity->setObjectName(QStringLiteral("pre.sensitivity"));
    m_sensitivity->addItem(QStringLiteral("Estricta: casi idénticas, hasta 3 s"), 0);
    m_sensitivity->addItem(QStringLiteral("Normal: mismo encuadre, hasta 8 s"), 1);
    m_sensitivity->addItem(QStringLiteral("Amplia: misma escena, hasta 30 s"), 2);
    // The data 0, 1 or 2 is what gets stored, not the text. With nothing stored, 1 ("Normal") is
    // shown; a stored 5 finds no entry, gives index -1 and leaves the box blank until the user
    // chooses.
    m_sensitivity->setCurrentIndex(
        m_sensitivity->findData(int(store.integer(QStringLiteral("pre.sensitivity")).value_or(1))));
    connect(m_sensitivity, &QComboBox::activated, this, [this](int index) {
        m_state.preferences().setValue(
            QStringLiteral("pre.sensitivity"), m_sensitivity->itemData(index).toLongLong());
    });
    repeatsLayout->addRow(QStringLiteral("Agrupar"), m_sensitivity);
    auto *stepperRow = new QHBoxLayout;
    const qint64 perGroup = store.integer(QStringLiteral("pre.perGroup")).value_or(1);
    m_perGroup = new QSpinBox(repeats);
    m_perGroup->setObjectName(QStringLiteral("pre.perGroup"));
    m_perGroup->setRange(1, 3);
    // Clamped as a 64-bit number before the cast, so a huge stored value becomes 3 instead of
    // wrapping. It is set before valueChanged is connected: a stored 7 shows as 3 while the
    // preference stays 7 until the user changes the box.
    m_perGroup->setValue(int(std::clamp<qint64>(perGroup, 1, 3)));
    // The label names what the stepper shows, also for a stored value outside its range.
    m_perGroupLabel = new QLabel(perGroupLabel(m_perGroup->value()), repeats);
    m_perGroupLabel->setObjectName(QStringLiteral("perGroupLabel"));
    connect(m_perGroup, &QSpinBox::valueChanged, this, [this](int value) {
        m_state.preferences().setValue(QStringLiteral("pre.perGroup"), qint64(value));
        m_perGroupLabel->setText(perGroupLabel(value));
    });
    stepperRow->addWidget(m_perGroupLabel, 1);
    stepperRow->addWidget(m_perGroup);
    repeatsLayout->addRow(stepperRow);
    column->addWidget(new SSection(QStringLiteral("Repetidas"), std::nullopt, repeats, form));

    auto *discards = new QWidget(form);
    auto *discardsLayout = new QVBoxLayout(discards);
    discardsLayout->addWidget(toggle(QStringLiteral("Apartar las desenfocadas o movidas"),
        QStringLiteral("pre.dropBlurry"), true, discards));
    discardsLayout->addWidget(toggle(QStringLiteral("Apartar las de ojos cerrados"),
        QStringLiteral("pre.dropEyes"), true, discards));
    discardsLayout->addWidget(
        toggle(QStringLiteral("Si todo un grupo falla, elegir igualmente la mejor"),
            QStringLiteral("pre.alwaysOne"), true, discards));
    column->addWidget(new SSection(QStringLiteral("Descartes"), std::nullopt, discards, form));

    auto *colors = new QWidget(form);
    auto *colorsLayout = new QFormLayout(colors);
    // With nothing stored, chosen photos get label 3 and the other two outcomes get 0, "No
    // marcar". This picker is also kept in a member because refreshShowChosen() depends on its
    // value.
    m_chosenColor = colorPicker(QStringLiteral("pre.chosenColor"), 3, colors);
    colorsLayout->addRow(QStringLiteral("Elegidas"), m_chosenColor);
    colorsLayout->addRow(QStringLiteral("Resto de repetidas"),
        colorPicker(QStringLiteral("pre.restColor"), 0, colors));
    colorsLayout->addRow(
        QStringLiteral("Descartadas"), colorPicker(QStringLiteral("pre.rejectColor"), 0, colors));
    colorsLayout->addRow(toggle(QStringLiteral("No cambiar las que ya tienen color"),
        QStringLiteral("pre.keepExisting"), true, colors));
    m_showChosen = toggle(QStringLiteral("Al terminar, mostrar solo las elegidas"),
        QStringLiteral("pre.showChosen"), true, colors);
    colorsLayout->addRow(m_showChosen);
    column->addWidget(new SSection(QStringLiteral("Colores"), std::nullopt, colors, form));
    column->addStretch(1);
    // Reads m_chosenColor and writes m_showChosen, so it has to wait until both exist.
    refreshShowChosen();

    scroll->setWidget(form);
    return scroll;
}

QWidget *PreselectSheet::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 16, 16, 16);
    QLabel *note = textLabel(QStringLiteral("Usa la nitidez ya medida y mide la que falte. Las "
                                            "imágenes con caras se juzgan por los ojos."),
        10, QFont::Normal, true, footer);
    note->setWordWrap(true);
    row->addWidget(note, 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), footer);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default, so without this Return would press "Cancelar"
    // while it has the focus.
    cancel->setAutoDefault(false);
    // Rejecting closes the dialog but undoes no setting, since each was written when it changed.
    connect(cancel, &QAbstractButton::clicked, &m_dialog, &QDialog::reject);
    row->addWidget(cancel);
    auto *start = new QPushButton(QStringLiteral("Preseleccionar"), footer);
    start->setObjectName(QStringLiteral("start"));
    DialogButtons::takesReturn(*start);
    connect(start, &QAbstractButton::clicked, this, &PreselectSheet::start);
    row->addWidget(start);
    m_start = start;
    return footer;
}

bool PreselectSheet::onlySelection() const
{
    return m_selectionChoice->isChecked();
}

QString PreselectSheet::perGroupLabel(qint64 perGroup)
{
    return QStringLiteral("Elegir ")
        + (perGroup == 1
                ? QStringLiteral("la mejor")
                : QStringLiteral("las ") + QString::number(perGroup) + QStringLiteral(" mejores"))
        + QStringLiteral(" de cada grupo");
}

void PreselectSheet::start()
{
    // start() can be called without a click, so the button's state serves as the guard:
    // refreshCounts() disables it while no photo is visible.
    if (!m_start->isEnabled())
        return;
    PreselectOptions options = PreselectOptions::fromSettings(m_state.preferences());
    // The size is tested again because a checked radio button stays checked when the selection
    // shrinks. If "La selección" was proposed for 3 photos and 1 is left, the run takes the
    // visible ones.
    options.onlySelection = onlySelection() && m_state.selection().size() >= 2;
    runPreselection(m_state.app(), options);
}

// Proposes the selection when it holds two or more photos and the visible ones otherwise. This
// happens at the first show only, so a later show event does not overwrite what the user picked.
void PreselectSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_proposed)
        return;
    m_proposed = true;
    (m_state.selection().size() >= 2 ? m_selectionChoice : m_visibleChoice)->setChecked(true);
}

void PreselectSheet::refreshCounts()
{
    m_visibleChoice->setText(QStringLiteral("Las que se ven (")
        + QString::number(m_state.visible().size()) + QLatin1Char(')'));
    m_selectionChoice->setText(QStringLiteral("La selección (")
        + QString::number(m_state.selection().size()) + QLatin1Char(')'));
    // With 0 or 1 selected photo there is nothing to choose between, so both buttons and their
    // label are dimmed. The checked button is left as it is; start() allows for that.
    const bool choosable = m_state.selection().size() >= 2;
    m_visibleChoice->setEnabled(choosable);
    m_selectionChoice->setEnabled(choosable);
    m_imagesLabel->setEnabled(choosable);
    m_start->setEnabled(!m_state.visible().isEmpty());
}

void PreselectSheet::refreshLabelNames()
{
    for (QComboBox *picker : std::as_const(m_colorPickers)) {
        // Starts at 1 because entry 0 is the fixed "No marcar". Changing the text in place keeps
        // the current entry and its data.
        for (int i = 1; i < picker->count(); ++i)
            picker->setItemText(i, colorEntry(picker->itemData(i).toInt()));
    }
}

void PreselectSheet::refreshShowChosen()
{
    // Showing just the chosen photos needs a colour to find them by, so 0 disables the box. At
    // index -1 currentData() is invalid and also converts to 0; the second test keeps the box
    // enabled then, because a stored colour the picker does not list is still used by the run.
    m_showChosen->setEnabled(
        m_chosenColor->currentData().toInt() != 0 || m_chosenColor->currentIndex() < 0);
}
