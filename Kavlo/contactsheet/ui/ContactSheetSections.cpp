// The option sections of the contact-sheet window: what each control shows and which field of
// the working options it writes.

#include "contactsheet/ui/ContactSheetView.h"

#include "contactsheet/ui/ContactSheetView_p.h"
#include "model/CoreState.h"
#include "model/GroupedNumber.h"
#include "model/ThumbField.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using ContactSheetLook::setSecondary;

namespace {

// A whole number cut toward zero, in plain digits; "" for a value outside the int range.
QString whole(double value)
{
    // The limit lies just inside the int range (2147483647), and NaN and infinity are turned away
    // too, because converting a double that does not fit an integer is undefined. Cutting is not
    // rounding: 12.7 gives "12" and -0.5 gives "0".
    if (!std::isfinite(value) || std::fabs(value) > 2e9)
        return {};
    return QString::number(qint64(std::trunc(value)));
}

// A field of decimals, written and read in Spanish ("12,0") whatever the process locale.
QDoubleSpinBox *decimalField(QWidget *parent)
{
    auto *field = new QDoubleSpinBox(parent);
    // The locale governs both the text shown and the text accepted; without it the box would
    // follow the default locale and might write "12.0".
    field->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    return field;
}

// A section's form. Its rows use the section box's margins; a field too wide to sit beside its
// label goes under it, so that the column never grows past its width.
QWidget *box(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QFormLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    return widget;
}

// The cast is unchecked, so this is only for widgets made by box(), whose layout is a QFormLayout.
QFormLayout *formOf(QWidget *widget)
{
    return static_cast<QFormLayout *>(widget->layout());
}

} // namespace

// Sets the pattern the other sections follow. The controls are built once; an edit by the user is
// passed on to the view, and a closure added to m_syncs copies the current state back into the
// controls when it is run. Those closures hold plain pointers to the controls, so they must not be
// run once the section has been destroyed.
QWidget *ContactSheetView::scopeSection()
{
    auto *section = new QWidget(this);
    auto *layout = new QHBoxLayout(section);
    layout->addWidget(plainLabel(QStringLiteral("Incluir"), section));
    auto *choices = new QVBoxLayout;
    auto *visible = new QRadioButton(section);
    visible->setObjectName(QStringLiteral("contactScopeVisible"));
    auto *selected = new QRadioButton(section);
    selected->setObjectName(QStringLiteral("contactScopeSelection"));
    // The ids carry the meaning: 1 is the selection, 0 the visible photos. idClicked comes from
    // clicks and not from setChecked(), so the sync below can set the buttons without calling
    // setOnlySelection() again.
    m_scope = new QButtonGroup(section);
    m_scope->addButton(visible, 0);
    m_scope->addButton(selected, 1);
    choices->addWidget(visible);
    choices->addWidget(selected);
    layout->addLayout(choices, 1);
    connect(m_scope, &QButtonGroup::idClicked, this, [this](int id) { setOnlySelection(id == 1); });
    m_syncs.append([this, visible, selected, section] {
        visible->setText(QStringLiteral("Las que se ven (%1)").arg(m_state.visible().size()));
        selected->setText(QStringLiteral("La selección (%1)").arg(m_state.selection().size()));
        (m_onlySelection ? selected : visible)->setChecked(true);
        // The same threshold as in ContactSheetRun::photos(): with one photo selected and 40
        // visible, the sheet takes the 40 whatever the choice, so there is nothing to choose.
        section->setEnabled(m_state.selection().size() >= 2);
    });
    return section;
}

// The pointer to member lets one builder serve both the header logo and the watermark logo. It is
// captured by value in every handler, so each row reads and writes its own path in the working
// options.
QWidget *ContactSheetView::logoPicker(QString ContactOptions::*field, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The file name shortened in its middle to the room the row leaves, so that its extension
    // stays in sight.
    auto *name = new ElidedLabel(row, ElidedText::inMiddle);
    setSecondary(name);
    // An ignored width hint keeps a long file name from widening the column; the label takes what
    // the two buttons leave, through its stretch of 1.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *choose = new QPushButton(QStringLiteral("Elegir…"), row);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a text field
    // could then open the file chooser.
    choose->setAutoDefault(false);
    auto *clear = new QToolButton(row);
    clear->setAutoRaise(true);
    clear->setIcon(Symbol::icon(QStringLiteral("xmark.circle.fill"), secondaryTextColor(), 16));
    layout->addWidget(name, 1);
    layout->addWidget(choose);
    layout->addWidget(clear);
    connect(choose, &QPushButton::clicked, this, [this, field] {
        auto *panel = new QFileDialog(this);
        panel->setFileMode(QFileDialog::ExistingFile);
        // Both letter cases: a chooser of the desktop may match the patterns case-sensitively,
        // and a logo saved as "LOGO.PNG" is as good as "logo.png".
        panel->setNameFilter(QStringLiteral("Imágenes (*.png *.PNG *.jpg *.jpeg *.JPG *.JPEG "
                                            "*.tif *.tiff *.TIF *.TIFF)"));
        // open() returns at once, so the panel has to outlive this handler and delete itself on
        // closing. Without the attribute each click would leave one more hidden dialog as a child
        // of the view.
        panel->setAttribute(Qt::WA_DeleteOnClose);
        // The inner lambda takes `file` by reference, so change() has to run it before returning.
        // The other handlers that pass `[&]` lambdas rely on the same thing.
        connect(panel, &QFileDialog::fileSelected, this, [this, field](const QString &file) {
            if (!file.isEmpty())
                change([&](ContactOptions &o) { o.*field = file; });
        });
        panel->open();
    });
    connect(clear, &QToolButton::clicked, this,
        [this, field] { change([&](ContactOptions &o) { (o.*field).clear(); }); });
    m_syncs.append([this, field, name, clear] {
        const QString &path = m_o.*field;
        const QString shown
            = path.isEmpty() ? QStringLiteral("Ninguno") : QFileInfo(path).fileName();
        name->setText(shown);
        name->setToolTip(PlainText::toolTip(shown));
        // The label may draw a shortened name, so assistive tools are given the whole one.
        name->setAccessibleName(shown);
        clear->setVisible(!path.isEmpty());
    });
    return row;
}

QWidget *ContactSheetView::headerFooterSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    // Builds one line of text bound to a string option. textEdited is sent for the user's typing
    // and not for setText(), so filling the field from the options does not come back as a change.
    auto text = [this, section, form](
                    const QString &label, QString ContactOptions::*field, const QString &name) {
        auto *edit = new QLineEdit(section);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &value) {
            change([&](ContactOptions &o) { o.*field = value; });
        });
        // Setting the text moves the cursor to the end, even when the text is the same. Without
        // the comparison, a letter typed in the middle of a title would send the cursor to its end
        // if the sync ran after that edit.
        m_syncs.append([this, edit, field] {
            if (edit->text() != m_o.*field)
                edit->setText(m_o.*field);
        });
        form->addRow(plainLabel(label, section), edit);
    };
    // Unlike textEdited, toggled is also sent when setChecked() alters the box. The sync can
    // therefore reach change(), but with the value the field already holds, and setting the same
    // state again sends nothing, so the exchange ends there.
    auto toggle = [this, section, form](const QString &label, bool ContactOptions::*field) {
        auto *box = new QCheckBox(label, section);
        connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { change([&](ContactOptions &o) { o.*field = on; }); });
        m_syncs.append([this, box, field] { box->setChecked(m_o.*field); });
        form->addRow(box);
    };
    text(QStringLiteral("Título"), &ContactOptions::title, QStringLiteral("contactTitle"));
    text(QStringLiteral("Cliente o evento"), &ContactOptions::subtitle,
        QStringLiteral("contactSubtitle"));
    toggle(QStringLiteral("Fecha"), &ContactOptions::showDate);
    toggle(QStringLiteral("Número de imágenes"), &ContactOptions::showCount);
    form->addRow(plainLabel(QStringLiteral("Logo en la cabecera"), section),
        logoPicker(&ContactOptions::logoPath, section));
    text(QStringLiteral("Pie de página (p. ej. tu web y teléfono)"), &ContactOptions::footer,
        QStringLiteral("contactFooter"));
    auto *numbers = new QComboBox(section);
    numbers->setObjectName(QStringLiteral("contactPageNumbers"));
    // The position in this list is what gets stored, by way of ContactEnums::pageNumbers(), so
    // both must keep the same order and length.
    const QStringList numberLabels { QStringLiteral("No"), QStringLiteral("En el centro"),
        QStringLiteral("A la derecha") };
    for (int i = 0; i < numberLabels.size(); ++i)
        numbers->addItem(numberLabels.at(i));
    // Connected after the items are added, because the first item added to an empty combo box
    // moves its index from -1 to 0 and sends this signal. Connected earlier, it would pass the
    // first choice to change() before the stored one had been shown. The other combo boxes keep
    // this order too.
    connect(numbers, &QComboBox::currentIndexChanged, this, [this](int index) {
        // value() gives a default-constructed entry for an index outside the list, such as the -1
        // of a combo box with no current item, where at() would require a valid one.
        change(
            [&](ContactOptions &o) { o.pageNumbers = ContactEnums::pageNumbers().value(index); });
    });
    m_syncs.append([this, numbers] {
        numbers->setCurrentIndex(int(ContactEnums::pageNumbers().indexOf(m_o.pageNumbers)));
    });
    form->addRow(plainLabel(QStringLiteral("Número de página"), section), numbers);
    return section;
}

QWidget *ContactSheetView::pageSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    auto *paper = new QComboBox(section);
    paper->setObjectName(QStringLiteral("contactPaper"));
    // These labels pair by position with ContactEnums::papers(); a paper added or moved there
    // needs the same change here.
    paper->addItems({ QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("Carta"),
        QStringLiteral("Legal"), QStringLiteral("Tabloide") });
    connect(paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        change([&](ContactOptions &o) { o.paper = ContactEnums::papers().value(index); });
    });
    form->addRow(plainLabel(QStringLiteral("Tamaño"), section), paper);
    auto *orientation = new SegmentedPicker(
        SegmentedPicker::indexed({ QStringLiteral("Vertical"), QStringLiteral("Horizontal") }),
        section);
    orientation->setObjectName(QStringLiteral("contactOrientation"));
    // The picker reports the segment's index as a double: 0 is "Vertical" and 1 is "Horizontal",
    // which alone sets landscape.
    connect(orientation, &SegmentedPicker::chosen, this,
        [this](double index) { change([&](ContactOptions &o) { o.landscape = index == 1; }); });
    form->addRow(plainLabel(QStringLiteral("Orientación"), section), orientation);
    auto *marginLabel = new QLabel(section);
    marginLabel->setObjectName(QStringLiteral("contactMarginLabel"));
    auto *margin = decimalField(section);
    margin->setObjectName(QStringLiteral("contactMarginLabelStepper"));
    // The range is set before the signal is connected. A new spin box holds 0, so this call moves
    // it to 5 and sends valueChanged; with the handler already in place, a stored margin of 12
    // would be offered to change() as 5.
    margin->setRange(5, 30);
    margin->setSingleStep(1);
    margin->setDecimals(1);
    connect(margin, &QDoubleSpinBox::valueChanged, this,
        [this](double value) { change([&](ContactOptions &o) { o.marginMM = value; }); });
    form->addRow(marginLabel, margin);
    // The segments follow the order of ContactEnums::backgrounds(), which turns an index into a
    // background and, in the sync, a background into an index.
    auto *background = new SegmentedPicker(SegmentedPicker::indexed({ QStringLiteral("Blanco"),
                                               QStringLiteral("Gris"), QStringLiteral("Negro") }),
        section);
    background->setObjectName(QStringLiteral("contactBackground"));
    connect(background, &SegmentedPicker::chosen, this, [this](double index) {
        change([&](ContactOptions &o) {
            o.background = ContactEnums::backgrounds().value(qsizetype(index));
        });
    });
    form->addRow(plainLabel(QStringLiteral("Fondo"), section), background);
    m_syncs.append([this, paper, orientation, marginLabel, margin, background] {
        paper->setCurrentIndex(int(ContactEnums::papers().indexOf(m_o.paper)));
        orientation->setValue(m_o.landscape ? 1 : 0);
        // The label cuts the margin to whole millimetres while the box keeps one decimal: a margin
        // of 12.5 reads "Márgenes: 12 mm" beside "12,5".
        marginLabel->setText(
            QStringLiteral("Márgenes: ") + whole(m_o.marginMM) + QStringLiteral(" mm"));
        margin->setValue(m_o.marginMM);
        background->setValue(double(ContactEnums::backgrounds().indexOf(m_o.background)));
    });
    return section;
}

QWidget *ContactSheetView::gridSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    // A stepper: the label that says the value, and the spin box that changes it. A field held
    // in tenths (a spacing of 2.5 mm from a template) is stepped from its own value, whatever its
    // step; whole-number fields hold whole numbers.
    auto stepper = [this, section, form](const QString &name, double low, double high, double step,
                       const std::function<double(const ContactOptions &)> &get,
                       const std::function<void(ContactOptions &, double)> &set,
                       const std::function<QString(double)> &text, bool tenths) {
        // The label takes `name` as its object name and the box the same name plus "Stepper", so
        // "contactRowsLabel" goes with "contactRowsLabelStepper".
        auto *label = new QLabel(section);
        label->setObjectName(name);
        auto *spin = decimalField(section);
        spin->setObjectName(name + QStringLiteral("Stepper"));
        // Range and decimals come before the connection, as for the margin: a low of 1 already
        // moves a new box from 0 and sends its signal.
        spin->setRange(low, high);
        spin->setSingleStep(step);
        spin->setDecimals(tenths ? 1 : 0);
        connect(spin, &QDoubleSpinBox::valueChanged, this,
            [this, set](double value) { change([&](ContactOptions &o) { set(o, value); }); });
        // `get` and `text` arrive as references to temporaries that end with the stepper() call,
        // so the closure has to keep its own copies. Capturing them by reference would leave it
        // calling destroyed functions.
        m_syncs.append([this, label, spin, get, text] {
            label->setText(text(get(m_o)));
            spin->setValue(get(m_o));
        });
        form->addRow(label, spin);
    };
    auto toggle = [this, section, form](const QString &label, bool ContactOptions::*field) {
        auto *box = new QCheckBox(label, section);
        connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { change([&](ContactOptions &o) { o.*field = on; }); });
        m_syncs.append([this, box, field] { box->setChecked(m_o.*field); });
        form->addRow(box);
    };
    // The conversion to int loses nothing, since the box has no decimals and holds only 1 to 12.
    stepper(
        QStringLiteral("contactColumnsLabel"), 1, 12, 1,
        [](const ContactOptions &o) { return double(o.columns); },
        [](ContactOptions &o, double v) { o.columns = int(v); },
        [](double v) -> QString { return whole(v) + QStringLiteral(" columnas"); }, false);
    // Zero is a value of its own here, leaving the number of rows to the page, so the range starts
    // at 0 and the label changes its wording: 0 reads "Filas: las que quepan" and 5 reads "5
    // filas".
    stepper(
        QStringLiteral("contactRowsLabel"), 0, 15, 1,
        [](const ContactOptions &o) { return double(o.rows); },
        [](ContactOptions &o, double v) { o.rows = int(v); },
        [](double v) -> QString {
            return v == 0 ? QStringLiteral("Filas: las que quepan")
                          : whole(v) + QStringLiteral(" filas");
        },
        false);
    // Stored in tenths but labelled in whole millimetres: 2.5 reads "Separación: 2 mm" while the
    // box shows "2,5".
    stepper(
        QStringLiteral("contactSpacingLabel"), 0, 15, 1,
        [](const ContactOptions &o) { return o.spacingMM; },
        [](ContactOptions &o, double v) { o.spacingMM = v; },
        [](double v) -> QString {
            return QStringLiteral("Separación: ") + whole(v) + QStringLiteral(" mm");
        },
        true);
    toggle(QStringLiteral("Celdas cuadradas"), &ContactOptions::squareCells);
    toggle(QStringLiteral("Llenar la celda (recorta los bordes)"), &ContactOptions::fillCells);
    toggle(QStringLiteral("Girar para aprovechar el sitio"), &ContactOptions::rotateToFit);
    // The step is half a point, so the label needs its decimal; whole() would turn a border of 0.5
    // into "0". An exact 0 gets its own words.
    stepper(
        QStringLiteral("contactBorderLabel"), 0, 4, 0.5,
        [](const ContactOptions &o) { return o.border; },
        [](ContactOptions &o, double v) { o.border = v; },
        [](double v) -> QString {
            return v == 0
                ? QStringLiteral("Sin borde")
                : QStringLiteral("Borde de ") + groupedDecimal(v, 1) + QStringLiteral(" pt");
        },
        true);
    return section;
}

QList<ContactSheetView::CaptionChoice> ContactSheetView::captionFieldChoices()
{
    // The first two choices have no section and so stand above the first heading. The third member
    // is the value stored in the options; the second is only what the user reads.
    QList<CaptionChoice> choices { { {}, QStringLiteral("Nada"), QStringLiteral("none") },
        { {}, QStringLiteral("Número"), QStringLiteral("number") } };
    // The fields of a group are added one after another and the picker starts a heading whenever
    // the section changes, so splitting a group would repeat its title.
    for (const ThumbFields::Group &group : ThumbFields::groups()) {
        for (const ThumbField thumbField : group.fields)
            choices.append(
                { group.title, ThumbFields::title(thumbField), ThumbFields::rawValue(thumbField) });
    }
    return choices;
}

QString ContactSheetView::watermarkPlaceLabel(ContactWMPlace place)
{
    switch (place) {
    case ContactWMPlace::diagonal:
        return QStringLiteral("En diagonal sobre cada imagen");
    case ContactWMPlace::center:
        return QStringLiteral("Centrada en cada imagen");
    case ContactWMPlace::bottomRight:
        return QStringLiteral("Abajo a la derecha de cada imagen");
    case ContactWMPlace::page:
        return QStringLiteral("Una grande por página");
    }
    // Reached only by a value outside the enumeration. With no default case above, a compiler can
    // warn when a new place has no label.
    return {};
}

QWidget *ContactSheetView::captionSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    auto linePicker = [this, section, form](const QString &label, const QString &name,
                          QString ContactOptions::*field) {
        auto *picker = new QComboBox(section);
        picker->setObjectName(name);
        // Starts empty to match the section of the first two choices, which therefore get no
        // heading. The rows run "Nada" 0, "Número" 1, a separator 2, the first heading 3 and its
        // first field 4. Row numbers thus differ from positions in the choice list, and fields are
        // stored and found by their data instead.
        QString heading;
        for (const CaptionChoice &choice : captionFieldChoices()) {
            if (choice.section != heading) {
                heading = choice.section;
                picker->insertSeparator(picker->count());
                // Added without data, unlike the real choices. The role Qt::UserRole - 1 used
                // below is where the combo box's standard model keeps an item's flags, and 0 there
                // leaves it neither enabled nor selectable.
                picker->addItem(heading);
                // A section title heads its fields and cannot be chosen.
                picker->setItemData(picker->count() - 1, 0, Qt::UserRole - 1);
            }
            picker->addItem(choice.text, choice.value);
        }
        connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, field](int index) {
            // Invalid for a heading, a separator or the index -1, none of which carries a value,
            // so these leave the option as it is.
            const QVariant value = picker->itemData(index);
            if (value.isValid())
                change([&](ContactOptions &o) { o.*field = value.toString(); });
        });
        // findData() gives -1 for a stored value that is not among the choices. The picker then
        // shows no choice, and the handler above ignores the -1, so showing an unknown value does
        // not overwrite it.
        m_syncs.append(
            [this, picker, field] { picker->setCurrentIndex(picker->findData(m_o.*field)); });
        form->addRow(plainLabel(label, section), picker);
    };
    linePicker(QStringLiteral("Línea 1"), QStringLiteral("contactLine1"), &ContactOptions::line1);
    linePicker(QStringLiteral("Línea 2"), QStringLiteral("contactLine2"), &ContactOptions::line2);
    auto *numbers = new QComboBox(section);
    numbers->addItem(QStringLiteral("El del nombre de archivo (DSC_0612 → 612)"));
    numbers->addItem(QStringLiteral("Correlativo (1, 2, 3…)"));
    // The index is a yes or no: 0 takes the number from the file name and 1 counts in sequence.
    // The sync makes the same mapping backwards, so the two items cannot be swapped alone.
    connect(numbers, &QComboBox::currentIndexChanged, this,
        [this](int index) { change([&](ContactOptions &o) { o.fileNumbers = index == 0; }); });
    m_syncs.append([this, numbers] { numbers->setCurrentIndex(m_o.fileNumbers ? 0 : 1); });
    form->addRow(plainLabel(QStringLiteral("Número"), section), numbers);
    for (const auto &[label, field] :
        { std::pair {
              QStringLiteral("Punto del color de la etiqueta"), &ContactOptions::showColor },
            std::pair { QStringLiteral("Estrellas"), &ContactOptions::showStars } }) {
        auto *box = new QCheckBox(label, section);
        // `field` is a structured binding, which a lambda could not capture directly before C++20,
        // so it is copied into a capture of the same name.
        connect(box, &QCheckBox::toggled, this,
            [this, field = field](bool on) { change([&](ContactOptions &o) { o.*field = on; }); });
        m_syncs.append([this, box, field = field] { box->setChecked(m_o.*field); });
        form->addRow(box);
    }
    auto *sizeLabel = new QLabel(section);
    sizeLabel->setObjectName(QStringLiteral("contactCaptionSizeLabel"));
    auto *size = decimalField(section);
    size->setObjectName(QStringLiteral("contactCaptionSizeLabelStepper"));
    // Set before connecting for the same reason as the margin: a new box would jump from 0 to 5
    // and report it as an edit.
    size->setRange(5, 12);
    size->setSingleStep(0.5);
    size->setDecimals(1);
    connect(size, &QDoubleSpinBox::valueChanged, this,
        [this](double value) { change([&](ContactOptions &o) { o.captionSize = value; }); });
    m_syncs.append([this, sizeLabel, size] {
        // Half-point steps need the decimal, so the size is not passed through whole(), which
        // would show 7.5 as 7.
        sizeLabel->setText(QStringLiteral("Tamaño del texto: ") + groupedDecimal(m_o.captionSize, 1)
            + QStringLiteral(" pt"));
        size->setValue(m_o.captionSize);
    });
    form->addRow(sizeLabel, size);
    form->addRow(new Hint(QStringLiteral("Con el número del nombre de archivo, el cliente puede "
                                         "contestar con una lista que Kavlo entiende en Imágenes "
                                         "› Selección del cliente."),
        section));
    return section;
}

QWidget *ContactSheetView::watermarkSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    auto *text = new QLineEdit(section);
    text->setObjectName(QStringLiteral("contactWatermark"));
    connect(text, &QLineEdit::textEdited, this,
        [this](const QString &value) { change([&](ContactOptions &o) { o.watermark = value; }); });
    // Compared first, as in the header's text fields, to leave the cursor where the user is
    // typing.
    m_syncs.append([this, text] {
        if (text->text() != m_o.watermark)
            text->setText(m_o.watermark);
    });
    form->addRow(plainLabel(QStringLiteral("Texto (vacío = sin marca)"), section), text);
    // Text and logo may both be filled in, as neither handler clears the other;
    // ContactSheet::drawWatermark() is described as preferring the image.
    auto *logo = logoPicker(&ContactOptions::wmLogoPath, section);
    logo->setObjectName(QStringLiteral("contactWatermarkLogo"));
    form->addRow(plainLabel(QStringLiteral("O un logo (PNG con transparencia)"), section), logo);
    auto *place = new QComboBox(section);
    place->setObjectName(QStringLiteral("contactWatermarkPlace"));
    // The labels are made from the same list that the handler and the sync index, so a new place
    // needs only its text in watermarkPlaceLabel().
    for (const ContactWMPlace wmPlace : ContactEnums::wmPlaces())
        place->addItem(watermarkPlaceLabel(wmPlace));
    connect(place, &QComboBox::currentIndexChanged, this, [this](int index) {
        change([&](ContactOptions &o) { o.wmPlace = ContactEnums::wmPlaces().value(index); });
    });
    form->addRow(plainLabel(QStringLiteral("Dónde"), section), place);
    // Sliders in thousandths, as close to continuous as a slider goes.
    auto *size = new QSlider(Qt::Horizontal, section);
    // A slider holds only integers, so the size is kept times 1000: 4000 to 30000 stands for 4 to
    // 30, and position 12345 gives 12.345. The range is set before connecting, since it moves a
    // new slider from 0 to 4000 and sends valueChanged.
    size->setRange(4000, 30000);
    connect(size, &QSlider::valueChanged, this,
        [this](int value) { change([&](ContactOptions &o) { o.wmSize = value / 1000.0; }); });
    form->addRow(plainLabel(QStringLiteral("Tamaño"), section), size);
    auto *opacityRow = new QWidget(section);
    auto *opacityLayout = new QHBoxLayout(opacityRow);
    opacityLayout->setContentsMargins(0, 0, 0, 0);
    auto *opacity = new QSlider(Qt::Horizontal, opacityRow);
    // The same scale as the size: 100 to 900 is an opacity of 0.1 to 0.9, so the mark can be made
    // neither invisible nor fully opaque from here.
    opacity->setRange(100, 900);
    auto *percent = new QLabel(opacityRow);
    percent->setObjectName(QStringLiteral("contactOpacityLabel"));
    // A fixed width keeps the slider beside it from changing length as the percentage changes.
    percent->setFixedWidth(44);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percent->setFont(EqualDigits::font(percent->font()));
    opacityLayout->addWidget(opacity, 1);
    opacityLayout->addWidget(percent);
    connect(opacity, &QSlider::valueChanged, this,
        [this](int value) { change([&](ContactOptions &o) { o.wmOpacity = value / 1000.0; }); });
    form->addRow(plainLabel(QStringLiteral("Opacidad"), section), opacityRow);
    m_syncs.append([this, place, size, opacity, percent] {
        place->setCurrentIndex(int(ContactEnums::wmPlaces().indexOf(m_o.wmPlace)));
        // Rounded rather than cut, because the product may fall a hair below a whole number.
        // Position 12345 is stored as 12.345 and comes back as 12345, so a sync after a drag does
        // not push the slider one step down.
        if (size->value() != qRound(m_o.wmSize * 1000))
            size->setValue(qRound(m_o.wmSize * 1000));
        if (opacity->value() != qRound(m_o.wmOpacity * 1000))
            opacity->setValue(qRound(m_o.wmOpacity * 1000));
        // Cut to a whole percentage: the slider at 355 stores 0.355 and shows "35 %".
        percent->setText(whole(m_o.wmOpacity * 100) + QStringLiteral(" %"));
    });
    return section;
}

QWidget *ContactSheetView::pdfSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    struct Toggle
    {
        QString label;
        bool ContactOptions::*field;
        QString help;
    };
    // Each row joins a label, the option it switches and its tool tip, so a new PDF switch needs
    // only an entry here. ContactSheetRun::start() works on its own copy of the options, so
    // changing "Abrir el PDF al terminar" does not affect a sheet already being written.
    const QList<Toggle> toggles {
        { QStringLiteral("Más calidad (pesa más)"), &ContactOptions::highQuality, {} },
        // Preview is the macOS reader: here the hint names the readers a Linux user has.
        { QStringLiteral("Pedir que no se copien las imágenes"), &ContactOptions::preventCopy,
            QStringLiteral("Acrobat y muchos lectores de PDF no dejan copiar las imágenes, pero es "
                           "una restricción del PDF, no un cifrado: hay programas que la ignoran. "
                           "Para proteger de verdad, usa la marca de agua.") },
        { QStringLiteral("Abrir el PDF al terminar"), &ContactOptions::openWhenDone, {} },
    };
    for (const Toggle &toggle : toggles) {
        auto *box = new QCheckBox(toggle.label, section);
        box->setToolTip(toggle.help);
        // The pointer to member is copied out because `toggle` refers into a list that ends with
        // this function, while the handlers below live on with the section.
        const auto field = toggle.field;
        connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { change([&](ContactOptions &o) { o.*field = on; }); });
        m_syncs.append([this, box, field] { box->setChecked(m_o.*field); });
        form->addRow(box);
    }
    return section;
}
