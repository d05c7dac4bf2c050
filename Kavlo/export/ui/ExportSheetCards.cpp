// The bodies of the export sheet's seven setting cards and its preview column: controls bound
// to the model's settings, and their part of the sheet's refresh.

#include "export/ui/ExportSheet.h"

#include "export/ExportSheetModel.h"
#include "export/ui/ExportSheetWidgets.h"
#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/FacetFormat.h"
#include "naming/ui/NamePatternEditor.h"
#include "navigation/FolderPath.h"
#include "settings/Palette.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace ExportSheetWidgets;

namespace {

// The size rows cast the combo's index straight to SizeMode and back, so these six texts have to
// stand in the order of the enum's values. A text added or moved here without the enum would store
// a different mode from the one read on screen.
QStringList modeNames()
{
    return { QStringLiteral("Tamaño original"), QStringLiteral("Lado largo"),
        QStringLiteral("Lado corto"), QStringLiteral("Ancho"), QStringLiteral("Alto"),
        QStringLiteral("Porcentaje") };
}

// The sliders hold ten (watermark) or a hundred (quality) steps per unit.
constexpr int qualityScale = 100;
constexpr int wmScale = 10;

// A whole-number field: right-aligned, no arrows, no digit grouping in any locale.
QSpinBox *numberField(int minimum, int maximum, int width, QWidget *parent)
{
    // A new spin box holds 0, so a minimum of 1 already moves its value while the range is set.
    // The callers connect valueChanged afterwards, which keeps that first change out of the
    // settings.
    auto *field = new QSpinBox(parent);
    field->setRange(minimum, maximum);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setGroupSeparatorShown(false);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedWidth(width);
    return field;
}

// Setting the range can move the value to the minimum, as with quality, which starts at 3000.
// Connect to the slider after this returns, as the callers do, or building the sheet would
// overwrite the stored setting.
QSlider *slider(int minimum, int maximum, QWidget *parent)
{
    auto *made = new QSlider(Qt::Horizontal, parent);
    made->setRange(minimum, maximum);
    return made;
}

// The fixed width keeps the slider beside the label at one length while the number gains or loses
// a digit, so the handle does not shift under the pointer during a drag.
QLabel *valueText(int width, QWidget *parent)
{
    QLabel *label = plainLabel(QString(), parent);
    label->setFont(EqualDigits::font(label->font()));
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// The way into the settings for the controls of these cards. Several callers capture a signal's
// argument by reference (the text, the path, the pattern), so the change has to run before this
// returns; it must not be stored or queued.
void ExportSheet::edit(const std::function<void(ExportSettings &)> &change)
{
    m_model->edit(change);
}

// Finds the size by id and not by row index, because the handlers outlive changes to the list.
// When no size has the id, the loop changes nothing.
void ExportSheet::editSize(const QUuid &id, const std::function<void(ExportSize &)> &change)
{
    edit([&](ExportSettings &settings) {
        for (ExportSize &size : settings.sizes) {
            if (size.id == id)
                change(size);
        }
    });
}

void ExportSheet::removeSize(const QUuid &id)
{
    // A field being edited commits first; the row goes after its focus-out has run.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The click comes from a button inside the row that is going away, and refreshSizes deletes
    // rows outright, so the removal waits for the event loop instead of running inside the
    // button's own signal. The id is copied because the parameter may be gone by then, and with
    // the sheet as context the call is dropped if the sheet dies first.
    QMetaObject::invokeMethod(
        this, [this, id] { m_model->removeSize(id); }, Qt::QueuedConnection);
}

// ---- Sizes ---------------------------------------------------------------------------------

QWidget *ExportSheet::makeSizesBody()
{
    // Builds the fixed parts of the card once. The rows themselves come from refreshSizes, which
    // fills m_sizeRowsLayout and takes this body as their parent through m_noUpscale, so this has
    // to run before the first refresh.
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The rows get a layout of their own above the button, so rebuilt rows can simply be appended
    // and still land in the right place.
    m_sizeRowsLayout = new QVBoxLayout;
    m_sizeRowsLayout->setSpacing(8);
    layout->addLayout(m_sizeRowsLayout);

    auto *add = new QToolButton(body);
    add->setObjectName(QStringLiteral("addSize"));
    add->setText(QStringLiteral("Añadir otro tamaño"));
    add->setIcon(Symbol::icon(QStringLiteral("plus"), palette().color(QPalette::ButtonText), 14));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(add);
    // The text is what the menu shows; the other three go to the model as the new size. The value
    // is read in the unit of its mode: 2048 with longSide is pixels, 50 with percent is a
    // percentage.
    struct Entry
    {
        QString text;
        QString name;
        SizeMode mode;
        qint64 value;
    };
    // The original mode takes no number from the user: its row hides the value field, though the
    // entry still carries 100.
    const QList<Entry> entries {
        { QStringLiteral("Web · lado largo 2048 px"), QStringLiteral("Web"), SizeMode::longSide,
            2048 },
        { QStringLiteral("Redes · lado corto 1080 px"), QStringLiteral("Redes"),
            SizeMode::shortSide, 1080 },
        { QStringLiteral("Tamaño original"), QStringLiteral("Alta"), SizeMode::original, 100 },
        { QStringLiteral("Miniatura · lado largo 600 px"), QStringLiteral("Mini"),
            SizeMode::longSide, 600 },
        { QStringLiteral("Mitad · 50 %"), QStringLiteral("Media"), SizeMode::percent, 50 },
    };
    // Each action keeps its own copy of the entry, since the list is a local that is gone long
    // before the menu is used.
    for (const Entry &entry : entries) {
        connect(menu->addAction(entry.text), &QAction::triggered, this,
            [this, entry] { m_model->addSize(entry.name, entry.mode, entry.value); });
    }
    add->setMenu(menu);
    layout->addWidget(add, 0, Qt::AlignLeft);

    m_noUpscale = new QCheckBox(
        QStringLiteral("No ampliar nunca (si la imagen es más pequeña, se deja como está)"), body);
    // toggled also fires when code calls setChecked, not just on a click. That is why refreshCards
    // blocks this box, and the other check boxes of the cards, while it writes the settings into
    // them.
    connect(m_noUpscale, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](ExportSettings &s) { s.noUpscale = on; }); });
    layout->addWidget(m_noUpscale);
    QLabel *hint = secondaryLabel(
        QStringLiteral("Puedes exportar varios tamaños a la vez: cada imagen se lee una sola vez."),
        body, 12);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    return body;
}

// Works in two passes. The first compares the ids on screen with those in the settings and
// rebuilds the rows if they differ; the second writes the current values into the rows, rebuilt or
// not. Typing a name changes no id, so the field being typed in survives.
void ExportSheet::refreshSizes()
{
    const QList<ExportSize> &sizes = m_model->settings().sizes;
    QList<QUuid> ids;
    for (const ExportSize &size : sizes)
        ids.append(size.id);
    QList<QUuid> shown;
    for (const SizeRow &row : std::as_const(m_sizeRows))
        shown.append(row.id);
    // The comparison covers order as well as content. Going from sizes A, B to B alone, or to B,
    // A, deletes both rows and makes new ones; changing a value within A deletes none.
    if (ids != shown) {
        // Rows live as long as their sizes, so that a field keeps its focus while typing.
        for (const SizeRow &row : std::as_const(m_sizeRows))
            delete row.row;
        // Deleting a row widget also deletes its fields, drops its connections and takes it out of
        // the layout, so the stored pointers are dead from here on and have to be cleared before
        // anything reads them.
        m_sizeRows.clear();
        QWidget *parent = m_noUpscale->parentWidget();
        for (const ExportSize &size : sizes) {
            SizeRow row;
            row.id = size.id;
            row.row = new QWidget(parent);
            row.row->setObjectName(QStringLiteral("sizeRow"));
            // The effect is installed once per row and belongs to the row widget. The second pass
            // casts the row's effect back to this class without a check, so a row must not be
            // given another kind.
            row.row->setGraphicsEffect(new QGraphicsOpacityEffect(row.row));
            auto *layout = new QHBoxLayout(row.row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(10);
            row.enabled = new QCheckBox(row.row);
            row.name = new QLineEdit(row.row);
            row.name->setPlaceholderText(QStringLiteral("Nombre"));
            row.name->setFixedWidth(110);
            row.mode = new QComboBox(row.row);
            row.mode->addItems(modeNames());
            row.mode->setFixedWidth(150);
            row.value = numberField(1, int(ExportSize::maximumSide), 70, row.row);
            row.unit = secondaryLabel(QString(), row.row, 13);
            row.remove = new QToolButton(row.row);
            row.remove->setAutoRaise(true);
            row.remove->setIcon(
                Symbol::icon(QStringLiteral("xmark.circle.fill"), secondaryTextColor(this), 16));
            row.remove->setToolTip(QStringLiteral("Quitar este tamaño"));
            for (QWidget *widget : { static_cast<QWidget *>(row.enabled),
                     static_cast<QWidget *>(row.name), static_cast<QWidget *>(row.mode),
                     static_cast<QWidget *>(row.value), static_cast<QWidget *>(row.unit) })
                layout->addWidget(widget);
            layout->addStretch(1);
            layout->addWidget(row.remove);
            // The handlers need their own copy of the id: the size is a reference into the model's
            // list, which edits can change after this loop.
            const QUuid id = size.id;
            connect(row.enabled, &QCheckBox::toggled, this,
                [this, id](bool on) { editSize(id, [on](ExportSize &s) { s.enabled = on; }); });
            // textEdited fires for typing and not for setText, so the refresh can write the name
            // without blocking the field's signals.
            connect(row.name, &QLineEdit::textEdited, this, [this, id](const QString &text) {
                editSize(id, [&text](ExportSize &s) { s.name = text; });
            });
            // activated fires when the user picks an item and not when the refresh sets the index,
            // so this combo needs no blocker either.
            connect(row.mode, &QComboBox::activated, this, [this, id](int index) {
                editSize(id, [index](ExportSize &s) { s.mode = SizeMode(index); });
            });
            // The field reports each keystroke: typing 600 into an empty field stores 6, then 60,
            // then 600. It also fires on setValue, so the second pass blocks it.
            connect(row.value, &QSpinBox::valueChanged, this, [this, id](int value) {
                editSize(id, [value](ExportSize &s) { s.value = value; });
            });
            connect(row.remove, &QToolButton::clicked, this, [this, id] { removeSize(id); });
            m_sizeRowsLayout->addWidget(row.row);
            // A widget created under a parent that is already visible stays hidden until it is
            // shown, which matters for rows added while the sheet is open.
            row.row->show();
            m_sizeRows.append(row);
        }
    }
    // After the first pass the rows and the sizes have the same length and order, so one index
    // serves both. The sizes are a reference into the model, and the loop relies on nothing here
    // editing the settings while it runs.
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        const ExportSize &size = sizes.at(index);
        const SizeRow &row = m_sizeRows.at(index);
        const QSignalBlocker blockEnabled(row.enabled);
        // Without this, showing a value would store it. A stored 0 appears as 1, the field's
        // minimum, and the blocked signal leaves the 0 in the settings until the user edits the
        // field.
        const QSignalBlocker blockValue(row.value);
        row.enabled->setChecked(size.enabled);
        // setText moves the cursor to the end, so it is called just when the text differs. While
        // the user types in the middle of a name, the two already match and the cursor stays.
        if (row.name->text() != size.name)
            row.name->setText(size.name);
        row.mode->setCurrentIndex(int(size.mode));
        // True for percent too, despite the name: it tells whether the mode has a number to show.
        // The unit text below then separates percent from pixels.
        const bool pixels = size.mode != SizeMode::original;
        row.value->setVisible(pixels);
        row.unit->setVisible(pixels);
        // Values outside the field's range, from old files or presets, show held to it.
        if (row.value->value() != size.value)
            row.value->setValue(int(std::clamp<qint64>(size.value, 1, ExportSize::maximumSide)));
        row.unit->setText(
            size.mode == SizeMode::percent ? QStringLiteral("%") : QStringLiteral("px"));
        // The last remaining size offers no remove button, so the user cannot empty the list from
        // here.
        row.remove->setVisible(sizes.size() >= 2);
        static_cast<QGraphicsOpacityEffect *>(row.row->graphicsEffect())
            ->setOpacity(size.enabled ? 1.0 : 0.5);
    }
}

// ---- Format and naming ---------------------------------------------------------------------

QWidget *ExportSheet::makeFormatBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    QStringList formats;
    // The segments follow the order of this list, and the handler captures a copy of it so that an
    // index leads back to the format whose text was put there. refreshCards does the reverse with
    // indexOf, which gives -1 for a format that is not in the list.
    const QList<ExportFormat> available = ExportFormats::available();
    for (const ExportFormat format : available)
        formats.append(ExportSheetModel::shortName(format));
    m_format = segmented(formats, body);
    connect(m_format, &SegmentedPicker::chosen, this, [this, available](double index) {
        const ExportFormat format = available.at(int(index));
        edit([format](ExportSettings &s) { s.format = format; });
    });
    layout->addWidget(labelledRow(QStringLiteral("Formato"), { m_format }, body, true));

    // Positions run from 3000 to 10000 for qualities 30 to 100, so a drag moves smoothly although
    // the setting holds whole numbers.
    m_quality = slider(30 * qualityScale, 100 * qualityScale, body);
    m_quality->setObjectName(QStringLiteral("quality"));
    // Dragging is continuous; an arrow key moves one whole quality, Page Up and Down ten.
    m_quality->setSingleStep(qualityScale);
    m_quality->setPageStep(10 * qualityScale);
    m_qualityText = valueText(34, body);
    connect(m_quality, &QSlider::valueChanged, this, [this](int value) {
        // Rounds to the nearest whole quality: position 8549 stores 85 and 8550 stores 86. The
        // handle may rest at 8530 while the setting says 85; refreshCards makes the same rounding
        // before it decides to move the slider, or the handle would jump to 8500 in mid-drag.
        const qint64 quality = std::llround(double(value) / qualityScale);
        edit([quality](ExportSettings &s) { s.quality = quality; });
    });
    m_qualityRow = labelledRow(QStringLiteral("Calidad"), { m_quality, m_qualityText }, body);
    layout->addWidget(m_qualityRow);

    m_limit = new QCheckBox(body);
    connect(m_limit, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](ExportSettings &s) { s.limitKB = on; }); });
    // No file fits a cap under 1 KB, and one above 10 GB caps nothing: the field takes what lies
    // between, as typed.
    m_maxKB = numberField(1, 10'000'000, 80, body);
    m_maxKB->setObjectName(QStringLiteral("maxKB"));
    connect(m_maxKB, &QSpinBox::valueChanged, this,
        [this](int value) { edit([value](ExportSettings &s) { s.maxKB = value; }); });
    m_limitRow = labelledRow(QStringLiteral("Peso máximo"),
        { m_limit, m_maxKB, secondaryLabel(QStringLiteral("KB por archivo"), body, 13) }, body,
        true);
    layout->addWidget(m_limitRow);

    m_color = new QComboBox(body);
    m_color->addItems({ QStringLiteral("sRGB (web y redes)"), QStringLiteral("Display P3"),
        QStringLiteral("Adobe RGB (imprenta)"), QStringLiteral("El de la imagen") });
    m_color->setMaximumWidth(260);
    // The index is cast to OutputColor, so the items above must keep the enum's order. The same
    // rule binds the sharpening and RAW segments below to Sharpen and RawMode.
    connect(m_color, &QComboBox::activated, this,
        [this](int index) { edit([index](ExportSettings &s) { s.color = OutputColor(index); }); });
    layout->addWidget(labelledRow(QStringLiteral("Color"), { m_color }, body, true));

    m_sharpen = segmented({ QStringLiteral("No"), QStringLiteral("Suave"), QStringLiteral("Normal"),
                              QStringLiteral("Fuerte") },
        body);
    // The picker reports its choice as a double, which is made an int first and then the enum
    // value.
    connect(m_sharpen, &SegmentedPicker::chosen, this, [this](double index) {
        edit([index](ExportSettings &s) { s.sharpen = Sharpen(int(index)); });
    });
    layout->addWidget(
        labelledRow(QStringLiteral("Enfoque para pantalla"), { m_sharpen }, body, true));

    m_rawMode = segmented({ QStringLiteral("JPEG de la cámara (rápido)"),
                              QStringLiteral("Revelar el RAW (más lento)") },
        body);
    connect(m_rawMode, &SegmentedPicker::chosen, this, [this](double index) {
        edit([index](ExportSettings &s) { s.rawMode = RawMode(int(index)); });
    });
    layout->addWidget(labelledRow(QStringLiteral("Archivos RAW"), { m_rawMode }, body, true));

    layout->addWidget(secondaryLabel(
        QStringLiteral("Con pareja RAW+JPG se usa el JPG, salvo que elijas revelar el RAW."), body,
        12));
    return body;
}

QWidget *ExportSheet::makeNamingBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_rename = new QCheckBox(QStringLiteral("Renombrar las copias"), body);
    connect(m_rename, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](ExportSettings &s) { s.rename = on; }); });
    layout->addWidget(m_rename);
    m_editor = new NamePatternEditor(body);
    m_editor->setKinds({ NameToken::Kind::text, NameToken::Kind::original, NameToken::Kind::counter,
        NameToken::Kind::date, NameToken::Kind::time, NameToken::Kind::camera,
        NameToken::Kind::folder });
    m_editor->setMonochrome(false);
    m_editor->setShowPresets(true);
    // The editor's pattern, start number and digit count are three separate settings with a signal
    // each. refreshCards hands the same three back to the editor with its signals blocked, so a
    // refresh does not return as an edit.
    connect(m_editor, &NamePatternEditor::patternChanged, this, [this](const NamePattern &pattern) {
        edit([&pattern](ExportSettings &s) { s.pattern = pattern; });
    });
    connect(m_editor, &NamePatternEditor::startNumberChanged, this,
        [this](qint64 start) { edit([start](ExportSettings &s) { s.start = start; }); });
    connect(m_editor, &NamePatternEditor::digitsChanged, this,
        [this](qint64 digits) { edit([digits](ExportSettings &s) { s.digits = digits; }); });
    layout->addWidget(m_editor);
    // Empty until refreshCards writes the example name into it.
    m_keepName = secondaryLabel(QString(), body, 12.5);
    m_keepName->setObjectName(QStringLiteral("keepName"));
    // Hidden while renaming, its line stays: the switch below it does not move.
    QSizePolicy keepRoom = m_keepName->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_keepName->setSizePolicy(keepRoom);
    layout->addWidget(m_keepName);
    m_sizeSuffix = new QCheckBox(
        QStringLiteral("Añadir el nombre del tamaño al final (p. ej. Boda_001_Web)"), body);
    connect(m_sizeSuffix, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](ExportSettings &s) { s.sizeSuffix = on; }); });
    layout->addWidget(m_sizeSuffix);
    return body;
}

// ---- Watermark, metadata, destination, after -----------------------------------------------

QWidget *ExportSheet::makeWatermarkBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_wmKind = segmented(
        { QStringLiteral("Sin marca"), QStringLiteral("Texto"), QStringLiteral("Logo (PNG)") },
        body);
    // The segment index becomes the WatermarkKind, so the order of the three texts above is the
    // order of the enum. refreshCards then decides from the kind which of the rows below apply.
    connect(m_wmKind, &SegmentedPicker::chosen, this, [this](double index) {
        edit([index](ExportSettings &s) { s.wmKind = WatermarkKind(int(index)); });
    });
    layout->addWidget(m_wmKind);

    m_wmText = new QLineEdit(body);
    connect(m_wmText, &QLineEdit::textEdited, this,
        [this](const QString &text) { edit([&text](ExportSettings &s) { s.wmText = text; }); });
    m_wmTextRow = labelledRow(QStringLiteral("Texto"), { m_wmText }, body);
    layout->addWidget(m_wmTextRow);
    // This box stands outside the text row, so refreshCards has to enable it separately, under the
    // same condition.
    m_wmDark = new QCheckBox(QStringLiteral("Texto oscuro (para imágenes muy claras)"), body);
    connect(m_wmDark, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](ExportSettings &s) { s.wmDark = on; }); });
    layout->addWidget(m_wmDark);

    // A long file name keeps its start and its extension.
    m_logoName = new ElidedLabel(body, ElidedText::inMiddle);
    m_logoName->setObjectName(QStringLiteral("logoName"));
    // With the Ignored policy the length of the name does not count in the row's width, so a long
    // one is shortened instead of widening the column.
    m_logoName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPushButton *chooseLogo = button(QStringLiteral("Elegir PNG…"), body);
    connect(chooseLogo, &QPushButton::clicked, this, &ExportSheet::chooseLogo);
    m_logoRow = labelledRow(QStringLiteral("Logo"), { m_logoName, chooseLogo }, body);
    // Gives the spare width to item 1 of the row, the name, and leaves the button at its own size.
    // The cast is unchecked: it relies on labelledRow using a QHBoxLayout.
    static_cast<QHBoxLayout *>(m_logoRow->layout())->setStretch(1, 1);
    layout->addWidget(m_logoRow);

    // One line of the table describes a whole slider row. The slider and text entries are
    // references to the sheet's own pointers, so the loop that builds the widgets also fills the
    // members that refreshCards uses later.
    struct SliderRow
    {
        QString label;
        QSlider *&slider;
        QLabel *&text;
        double minimum;
        double maximum;
        double ExportSettings::*field;
        // What an arrow key moves: one step of the value as it is shown.
        double step;
    };
    const QList<SliderRow> rows {
        { QStringLiteral("Tamaño"), m_wmSize, m_wmSizeText, 1, 15, &ExportSettings::wmSize, 1 },
        { QStringLiteral("Opacidad"), m_wmOpacity, m_wmOpacityText, 10, 100,
            &ExportSettings::wmOpacity, 1 },
        { QStringLiteral("Margen"), m_wmMargin, m_wmMarginText, 0, 10, &ExportSettings::wmMargin,
            0.1 },
    };
    // Traced through the scale of 10: size runs over 10 to 150 with a step of 10, opacity over 100
    // to 1000 with a step of 10, and margin over 0 to 100 with a step of 1, which is 0.1 as shown.
    // A page is ten steps, so 10 for size and opacity and 1.0 for margin.
    for (const SliderRow &row : rows) {
        row.slider = slider(int(row.minimum * wmScale), int(row.maximum * wmScale), body);
        row.slider->setSingleStep(int(std::lround(row.step * wmScale)));
        row.slider->setPageStep(10 * row.slider->singleStep());
        row.text = valueText(44, body);
        // Copied out of the row because the table is a local: the handler runs long after it is
        // gone. The pointer to member lets one handler serve three settings, so position 25 of the
        // margin slider stores 2.5 in wmMargin.
        const auto field = row.field;
        connect(row.slider, &QSlider::valueChanged, this, [this, field](int value) {
            edit([field, value](ExportSettings &s) { s.*field = double(value) / wmScale; });
        });
        // Collected so that refreshCards can switch the rows shared by text and logo marks
        // together; the position row joins the same list below.
        QWidget *made = labelledRow(row.label, { row.slider, row.text }, body);
        m_wmRows.append(made);
        layout->addWidget(made);
    }

    auto *grid = new QWidget(body);
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(4);
    // One cell is filled at a time: a click on the filled one leaves it filled.
    auto *exclusive = new QButtonGroup(grid);
    // Cells are numbered in reading order, and the number is cast to WMPosition: index 5 is row 1,
    // column 2, the middle of the right edge. The enum has to follow the same order.
    for (int index = 0; index < 9; ++index) {
        auto *cell = new QPushButton(grid);
        // Push buttons in a dialog are auto-default, and a focused one would take the Return key
        // from the sheet's default button.
        cell->setAutoDefault(false);
        cell->setFixedSize(26, 18);
        cell->setCheckable(true);
        cell->setObjectName(QStringLiteral("positionCell"));
        // clicked comes from the user and not from setChecked, so the refresh can mark the current
        // cell without blocking these buttons.
        connect(cell, &QPushButton::clicked, this, [this, index] {
            edit([index](ExportSettings &s) { s.wmPosition = WMPosition(index); });
        });
        cells->addWidget(cell, index / 3, index % 3);
        exclusive->addButton(cell);
        m_positions.append(cell);
    }
    // The accent colour is read once, while the grid is built, and becomes part of the style text.
    // The selector by object name limits the style to the nine cells.
    const QColor accent = Palette::accent();
    grid->setStyleSheet(QStringLiteral("#positionCell { background: rgba(255,255,255,31); "
                                       "border: none; border-radius: 3px; }"
                                       "#positionCell:checked { background: %1; }")
                            .arg(accent.name()));
    QWidget *positionRow = labelledRow(QStringLiteral("Posición"), { grid }, body, true);
    m_wmRows.append(positionRow);
    layout->addWidget(positionRow);
    return body;
}

QWidget *ExportSheet::makeMetadataBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_webpNote = secondaryLabel(
        QStringLiteral("En WebP solo se guarda el perfil de color (como hacen la mayoría de webs): "
                       "sin EXIF, GPS ni copyright."),
        body, 12);
    m_webpNote->setObjectName(QStringLiteral("webpNote"));
    m_webpNote->setWordWrap(true);
    layout->addWidget(m_webpNote);
    m_metadata = segmented({ QStringLiteral("Todos"), QStringLiteral("Solo autor y copyright"),
                               QStringLiteral("Ninguno") },
        body);
    connect(m_metadata, &SegmentedPicker::chosen, this, [this](double index) {
        edit([index](ExportSettings &s) { s.metadata = MetadataMode(int(index)); });
    });
    layout->addWidget(m_metadata);
    m_removeGPS = new QCheckBox(QStringLiteral("Quitar la ubicación GPS"), body);
    m_removeGPS->setObjectName(QStringLiteral("removeGPS"));
    connect(m_removeGPS, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](ExportSettings &s) { s.removeGPS = on; }); });
    layout->addWidget(m_removeGPS);
    m_author = new QLineEdit(body);
    m_author->setPlaceholderText(QStringLiteral("Tu nombre"));
    connect(m_author, &QLineEdit::textEdited, this,
        [this](const QString &text) { edit([&text](ExportSettings &s) { s.author = text; }); });
    m_authorRow = labelledRow(QStringLiteral("Autor"), { m_author }, body);
    layout->addWidget(m_authorRow);
    m_copyright = new QLineEdit(body);
    m_copyright->setPlaceholderText(QStringLiteral("© 2026 Tu nombre"));
    connect(m_copyright, &QLineEdit::textEdited, this,
        [this](const QString &text) { edit([&text](ExportSettings &s) { s.copyright = text; }); });
    m_copyrightRow = labelledRow(QStringLiteral("Copyright"), { m_copyright }, body);
    layout->addWidget(m_copyrightRow);
    return body;
}

QWidget *ExportSheet::makeDestinationBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_destKind = segmented(
        { QStringLiteral("Junto a cada imagen"), QStringLiteral("En otra carpeta") }, body);
    // Unlike the other pickers this one stands for a bool: segment 0 means the source folder and
    // segment 1 another one. refreshCards maps it back the same way.
    connect(m_destKind, &SegmentedPicker::chosen, this, [this](double index) {
        edit([index](ExportSettings &s) { s.useSourceFolder = index == 0; });
    });
    layout->addWidget(m_destKind);
    // A long path keeps its last folders; it is shortened at the width the row gives it.
    m_folderPath = new ElidedLabel(body, ElidedText::atStart);
    m_folderPath->setObjectName(QStringLiteral("folderPath"));
    m_folderPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPushButton *choose = button(QStringLiteral("Elegir…"), body);
    connect(choose, &QPushButton::clicked, this, &ExportSheet::chooseFolder);
    m_folderRow = labelledRow(QStringLiteral("Carpeta"), { m_folderPath, choose }, body);
    // As in the logo row, item 1 takes the spare width; with the Ignored policy above, the path
    // gets whatever the label and the button leave.
    static_cast<QHBoxLayout *>(m_folderRow->layout())->setStretch(1, 1);
    layout->addWidget(m_folderRow);
    m_subfolder = new QLineEdit(body);
    m_subfolder->setPlaceholderText(QStringLiteral("vacío = sin subcarpeta"));
    m_subfolder->setMaximumWidth(240);
    connect(m_subfolder, &QLineEdit::textEdited, this,
        [this](const QString &text) { edit([&text](ExportSettings &s) { s.subfolder = text; }); });
    layout->addWidget(labelledRow(QStringLiteral("Subcarpeta"), { m_subfolder }, body, true));
    m_perSize = new QCheckBox(QStringLiteral("Una subcarpeta por tamaño (Web, Alta…)"), body);
    m_perSize->setObjectName(QStringLiteral("perSize"));
    connect(m_perSize, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](ExportSettings &s) { s.subfolderPerSize = on; }); });
    layout->addWidget(m_perSize);
    m_conflict = new QComboBox(body);
    m_conflict->addItems({ QStringLiteral("Mantener ambos (-2, -3…)"), QStringLiteral("Reemplazar"),
        QStringLiteral("Omitir") });
    m_conflict->setMaximumWidth(260);
    // The index is cast to ConflictMode, so the three items above must keep the enum's order.
    connect(m_conflict, &QComboBox::activated, this, [this](int index) {
        edit([index](ExportSettings &s) { s.conflict = ConflictMode(index); });
    });
    layout->addWidget(labelledRow(QStringLiteral("Si ya existe"), { m_conflict }, body, true));
    return body;
}

QWidget *ExportSheet::makeAfterBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_reveal = new QCheckBox(QStringLiteral("Mostrar las copias en el gestor de archivos"), body);
    connect(m_reveal, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](ExportSettings &s) { s.revealWhenDone = on; }); });
    layout->addWidget(m_reveal);
    m_markColor = new QComboBox(body);
    m_markColor->setObjectName(QStringLiteral("markColor"));
    m_markColor->setMaximumWidth(200);
    // Fills the combo before its first use and reads the stored colour from the model, so the
    // model must exist when this body is built.
    refreshMarkColors();
    // The items show the user's label names, so a renamed label rebuilds them even while the sheet
    // is open.
    connect(
        &Appearance::shared(), &Appearance::labelsChanged, this, &ExportSheet::refreshMarkColors);
    // Stores the item's data and not its index: the colour numbers come from ColorClasses and need
    // not match the positions in the list.
    connect(m_markColor, &QComboBox::activated, this, [this](int index) {
        const qint64 color = m_markColor->itemData(index).toLongLong();
        edit([color](ExportSettings &s) { s.markColor = color; });
    });
    layout->addWidget(
        labelledRow(QStringLiteral("Marcar las exportadas"), { m_markColor }, body, true));
    return body;
}

// Rebuilds the items from scratch and then picks the stored colour again, since clearing the combo
// loses the selection.
void ExportSheet::refreshMarkColors()
{
    const QSignalBlocker blocker(m_markColor);
    m_markColor->clear();
    m_markColor->addItem(QStringLiteral("No marcar"), qint64(0));
    for (const ColorClass color : ColorClasses::allColors()) {
        const int value = ColorClasses::rawValue(color);
        m_markColor->addItem(Appearance::shared().labelName(value), qint64(value));
    }
    // findData gives -1 for a stored colour that has no item. The combo then shows the first one,
    // "No marcar", and the setting keeps its value until the user picks something.
    m_markColor->setCurrentIndex(std::max(0, m_markColor->findData(m_model->settings().markColor)));
}

// open() returns at once, so the dialog lives on the heap, deletes itself when closed and delivers
// its result through fileSelected. Cancelling sends no such signal, and the previous logo stays.
void ExportSheet::chooseLogo()
{
    auto *dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Imágenes (*.png *.PNG *.tif *.tiff *.TIF *.TIFF "
                                         "*.jpg *.jpeg *.JPG *.JPEG)"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Usar como logo"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!path.isEmpty())
            edit([&path](ExportSettings &s) { s.wmImagePath = path; });
    });
    dialog->open();
}

// Follows the same pattern as chooseLogo, but for a directory: the path arrives later through
// fileSelected, and cancelling leaves destPath as it was.
void ExportSheet::chooseFolder()
{
    auto *dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Elegir"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!path.isEmpty())
            edit([&path](ExportSettings &s) { s.destPath = path; });
    });
    dialog->open();
}

// ---- The preview column --------------------------------------------------------------------

QWidget *ExportSheet::makePreviewColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    layout->addWidget(capsHeader(QStringLiteral("ASÍ QUEDARÁ"), column));
    m_previewBox = new ExportPreviewBox(column);
    // The stretch gives the preview box the spare height; the info text and the file list take
    // what they need.
    layout->addWidget(m_previewBox, 1);
    m_previewInfo = secondaryLabel(QString(), column, 12.5);
    m_previewInfo->setObjectName(QStringLiteral("previewInfo"));
    m_previewInfo->setWordWrap(true);
    layout->addWidget(m_previewInfo);
    auto *files = new QFrame(column);
    files->setObjectName(QStringLiteral("fileList"));
    // The selector names the frame, so the labels inside it do not get the dark background and
    // rounded corners too.
    files->setStyleSheet(
        QStringLiteral("#fileList { background: rgba(0,0,0,51); border-radius: 8px; }"));
    m_fileRows = new QVBoxLayout(files);
    m_fileRows->setContentsMargins(12, 12, 12, 12);
    m_fileRows->setSpacing(4);
    QLabel *heading = secondaryLabel(QStringLiteral("Archivos"), files, 12);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    // The heading is the first item of m_fileRows, the layout that also holds the file rows. Code
    // that clears or refills the list has to leave this item in place.
    m_fileRows->addWidget(heading);
    layout->addWidget(files);
    return column;
}

// ---- The cards' part of the refresh --------------------------------------------------------

void ExportSheet::refreshCards()
{
    // Copies the settings into the controls and must not cause edits while doing so. It reads
    // members from all seven cards without null checks, so each body has to be built before the
    // first call.
    const ExportSettings &s = m_model->settings();
    // These are the controls whose change signals also answer to code, such as toggled and
    // valueChanged, plus the name editor. A new check box, slider or spin box bound to the
    // settings belongs in this list. Line edits, combos and position cells stay out because their
    // handlers listen to user-only signals.
    const QList<QObject *> controls { m_noUpscale, m_quality, m_limit, m_maxKB, m_rename, m_editor,
        m_sizeSuffix, m_wmDark, m_wmSize, m_wmOpacity, m_wmMargin, m_removeGPS, m_perSize,
        m_reveal };
    // QSignalBlocker cannot be copied, so the list holds shared pointers to them. They are
    // released together when the method returns, which keeps the controls silent throughout the
    // refresh.
    QList<std::shared_ptr<QSignalBlocker>> blockers;
    for (QObject *control : controls)
        blockers.append(std::make_shared<QSignalBlocker>(control));

    m_noUpscale->setChecked(s.noUpscale);

    const QList<ExportFormat> available = ExportFormats::available();
    m_format->setValue(int(available.indexOf(s.format)));
    const bool lossy = ExportFormats::isLossy(s.format);
    // What a choice does not use is disabled, never hidden, so that no row moves under the
    // pointer: the next click lands where the user aims.
    setApplicable(m_qualityRow, lossy);
    setApplicable(m_limitRow, lossy);
    // A slider between two whole qualities stays where the user holds it.
    if (std::llround(double(m_quality->value()) / qualityScale) != s.quality)
        m_quality->setValue(int(std::clamp<qint64>(s.quality, 30, 100) * qualityScale));
    // Shows the stored number and not the slider's: a stored 20 puts the handle at 30, the lowest
    // position, but still reads 20.
    m_qualityText->setText(QString::number(s.quality));
    m_limit->setChecked(s.limitKB);
    if (m_maxKB->value() != s.maxKB)
        m_maxKB->setValue(int(std::clamp<qint64>(s.maxKB, 1, m_maxKB->maximum())));
    // Two conditions meet here: the row depends on a lossy format, the field on its check box. Qt
    // keeps the children of a disabled widget disabled, so enabling the field does not override
    // the row.
    m_maxKB->setEnabled(s.limitKB);
    m_color->setCurrentIndex(int(s.color));
    m_sharpen->setValue(int(s.sharpen));
    m_rawMode->setValue(int(s.rawMode));

    m_rename->setChecked(s.rename);
    setApplicable(m_editor, s.rename);
    m_keepName->setVisible(!s.rename);
    // Computed once and used twice, in the line shown when names are kept and in the editor's
    // example.
    const QString example = m_model->exampleFileName();
    m_keepName->setText(QStringLiteral("Se mantiene el nombre de cada imagen: ") + example);
    m_editor->setPattern(s.pattern);
    m_editor->setStartNumber(s.start);
    m_editor->setDigits(s.digits);
    m_editor->setSample(m_model->namingSample());
    m_editor->setExample(example);
    m_sizeSuffix->setChecked(s.sizeSuffix);

    m_wmKind->setValue(int(s.wmKind));
    const bool text = s.wmKind == WatermarkKind::text;
    setApplicable(m_wmTextRow, text);
    setApplicable(m_wmDark, text);
    setApplicable(m_logoRow, s.wmKind == WatermarkKind::image);
    for (QWidget *row : std::as_const(m_wmRows))
        setApplicable(row, s.wmKind != WatermarkKind::none);
    if (m_wmText->text() != s.wmText)
        m_wmText->setText(s.wmText);
    m_wmDark->setChecked(s.wmDark);
    // An empty path is shown in orange as something still to choose. Both branches set the colour,
    // or the orange would remain after a file is picked.
    if (s.wmImagePath.isEmpty()) {
        m_logoName->setText(QStringLiteral("Sin elegir"));
        setTextColor(m_logoName, orange());
    } else {
        m_logoName->setText(FolderPath::lastComponent(s.wmImagePath));
        setTextColor(m_logoName, palette().color(QPalette::WindowText));
    }
    // Rounds to the nearest slider step: a stored 2.53 puts the handle at 25. Unblocked, the
    // slider would send that back as 2.5 and change the setting merely by showing it.
    m_wmSize->setValue(int(std::lround(s.wmSize * wmScale)));
    m_wmOpacity->setValue(int(std::lround(s.wmOpacity * wmScale)));
    m_wmMargin->setValue(int(std::lround(s.wmMargin * wmScale)));
    // As printf writes them: an exact half rounds to even (2.5 shows "2 %").
    m_wmSizeText->setText(formatFixed(s.wmSize, 0) + QStringLiteral(" %"));
    m_wmOpacityText->setText(formatFixed(s.wmOpacity, 0) + QStringLiteral(" %"));
    m_wmMarginText->setText(formatFixed(s.wmMargin, 1) + QStringLiteral(" %"));
    // Clearing the checked cell of an exclusive group has no effect in Qt; checking another is
    // what clears it. Going from cell 2 to cell 6, the false sent to cell 2 is ignored, and cell 2
    // goes out when the loop reaches 6.
    for (qsizetype index = 0; index < m_positions.size(); ++index)
        m_positions.at(index)->setChecked(int(s.wmPosition) == index);

    // WebP keeps no metadata: the note says so, and the metadata choices do not apply.
    const bool webp = s.format == ExportFormat::webp;
    setApplicable(m_webpNote, webp);
    m_metadata->setValue(int(s.metadata));
    setApplicable(m_metadata, !webp);
    // The box is switched off in the other modes, but its check mark still follows the setting, so
    // the user's choice is there again on returning to the first mode.
    setApplicable(m_removeGPS, !webp && s.metadata == MetadataMode::all);
    m_removeGPS->setChecked(s.removeGPS);
    setApplicable(m_authorRow, !webp && s.metadata != MetadataMode::none);
    setApplicable(m_copyrightRow, !webp && s.metadata != MetadataMode::none);
    if (m_author->text() != s.author)
        m_author->setText(s.author);
    if (m_copyright->text() != s.copyright)
        m_copyright->setText(s.copyright);

    m_destKind->setValue(s.useSourceFolder ? 0 : 1);
    setApplicable(m_folderRow, !s.useSourceFolder);
    if (s.destPath.isEmpty()) {
        m_folderPath->setText(QStringLiteral("Sin elegir"));
        setTextColor(m_folderPath, orange());
    } else {
        m_folderPath->setText(s.destPath);
        setTextColor(m_folderPath, palette().color(QPalette::WindowText));
    }
    if (m_subfolder->text() != s.subfolder)
        m_subfolder->setText(s.subfolder);
    // Counts the enabled sizes and not the listed ones: with three rows and one of them checked,
    // the box does not apply. Its stored value is kept all the same.
    setApplicable(m_perSize, s.enabledSizes().size() >= 2);
    m_perSize->setChecked(s.subfolderPerSize);
    m_conflict->setCurrentIndex(int(s.conflict));

    m_reveal->setChecked(s.revealWhenDone);
    m_markColor->setCurrentIndex(std::max(0, m_markColor->findData(s.markColor)));
}
