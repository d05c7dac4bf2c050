#include "settings/ui/LabelSettings.h"

#include "marks/XMPLabels.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "views/common/ControlColors.h"
#include "views/common/FormRows.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/SSection.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kMarksStorage = QStringLiteral("marksStorage");
const QString kAdobeLabels = QStringLiteral("adobeLabels");
constexpr int kFirstLabel = 1;
constexpr int kLastLabel = 8;
constexpr int kAdobeLabelCount = 5;
constexpr int kFieldWidth = 160;

const QString kFolderFileHint = QStringLiteral(
    "Un solo archivo oculto por carpeta con todas las marcas: lo más rápido y no llena la carpeta "
    "de archivos. Lightroom y Bridge no lo leen; para ellos usa «Exportar a XMP».");
const QString kXmpHint = QStringLiteral(
    "Un .xmp junto a cada imagen: Lightroom, Bridge y Photo Mechanic lo leen directamente.");

// A line in the caption size and the secondary text colour.
QLabel *captionLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setFont(captionFont(label->font()));
    setTextColor(label, secondaryTextColor());
    return label;
}

// The label's number on a faint rounded tile.
QLabel *keyLabel(int label, QWidget *parent)
{
    QLabel *key = plainLabel(QString::number(label), parent, 12, QFont::Bold);
    key->setObjectName(QStringLiteral("LabelKey"));
    key->setAlignment(Qt::AlignCenter);
    key->setFixedSize(22, 22);
    key->setStyleSheet(
        QStringLiteral("#LabelKey { background: rgba(255,255,255,20); border-radius: 5px; }"));
    return key;
}

QLineEdit *textField(const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setFixedWidth(kFieldWidth);
    return field;
}

} // namespace

LabelColorWell::LabelColorWell(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LabelColorWell::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize LabelColorWell::sizeHint() const
{
    return QSize(44, 22);
}

void LabelColorWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, hasFocus() ? 0.6f : 0.25f), 1));
    painter.setBrush(QColor::fromRgbF(1, 1, 1, isDown() ? 0.16f : 0.08f));
    painter.drawRoundedRect(frame, 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(frame.adjusted(4, 4, -4, -4), 3, 3);
}

LabelSettings::LabelSettings(AppState &state, Appearance &appearance, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_appearance(appearance)
    , m_preferences(state.preferences())
    , m_adobe(adobeLabelNames(m_preferences))
{
    QVBoxLayout *column = scrolledColumn(this);
    QWidget *page = column->parentWidget();

    column->addWidget(new SSection(QStringLiteral("Colores (teclas 1–8, 0 quita)"),
        QStringLiteral("paintpalette.fill"), makeColours(), page));
    column->addWidget(new SSection(QStringLiteral("Compatibilidad con Lightroom y Bridge"),
        QStringLiteral("arrow.triangle.2.circlepath"), makeCompatibility(), page));
    column->addWidget(new SSection(QStringLiteral("Dónde se guardan"),
        QStringLiteral("externaldrive.fill"), makeStorage(), page));
    column->addStretch(1);

    // A reset (or any other change of the labels) shows in the wells and name fields.
    connect(&m_appearance, &Appearance::labelsChanged, this, &LabelSettings::showLabels);
    connect(&m_state, &AppState::photosChanged, this,
        [this] { m_export->setEnabled(!m_state.photos().isEmpty()); });
}

QWidget *LabelSettings::makeColours()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *table = new QWidget(content);
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const Qt::Alignment leading = Qt::AlignLeft | Qt::AlignVCenter;
    const QString headings[] = { QStringLiteral("Tecla"), QStringLiteral("Color"),
        QStringLiteral("Nombre en Kavlo"), QStringLiteral("Texto para Lightroom / Bridge") };
    for (int column = 0; column < 4; ++column)
        grid->addWidget(captionLabel(headings[column], table), 0, column, leading);

    for (int label = kFirstLabel; label <= kLastLabel; ++label) {
        const int row = label;
        grid->addWidget(keyLabel(label, table), row, 0, leading);

        auto *well = new LabelColorWell(table);
        well->setObjectName(QStringLiteral("color%1").arg(label));
        well->setColor(m_appearance.labelColor(label));
        connect(well, &QAbstractButton::clicked, this, [this, label] { pickColor(label); });
        grid->addWidget(well, row, 1, leading);
        m_wells.append(well);

        // The entry exactly as stored: an empty one stays empty here.
        QLineEdit *name = textField(m_appearance.names().value(label), table);
        name->setObjectName(QStringLiteral("name%1").arg(label));
        connect(name, &QLineEdit::textEdited, this,
            [this, label](const QString &text) { m_appearance.setName(label, text); });
        grid->addWidget(name, row, 2, leading);
        m_names.append(name);

        if (label <= kAdobeLabelCount) {
            QLineEdit *adobe = textField(m_adobe.value(label - 1), table);
            adobe->setObjectName(QStringLiteral("adobe%1").arg(label));
            connect(adobe, &QLineEdit::textEdited, this, [this, label](const QString &text) {
                m_adobe[label - 1] = text;
                storeAdobe();
            });
            grid->addWidget(adobe, row, 3, leading);
            m_adobeFields.append(adobe);
        } else {
            grid->addWidget(captionLabel(QStringLiteral("Solo en Kavlo"), table), row, 3, leading);
        }
    }
    grid->setColumnStretch(4, 1);
    layout->addWidget(table);

    auto *reset = new QPushButton(QStringLiteral("Restaurar colores y nombres"));
    // Names and colours only: the XMP texts and the storage choice stay as they are.
    connect(reset, &QPushButton::clicked, this, [this] { m_appearance.resetToDefaults(); });
    m_reset = reset;
    layout->addWidget(leadingRow(reset, content));
    return content;
}

QWidget *LabelSettings::makeCompatibility()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(plainLabel(QStringLiteral("Usar los textos de:"), content));
    const QList<AdobeLabelPreset> &presets = adobeLabelPresets();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        auto *button = new QPushButton(presets.at(i).name, content);
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_adobe = adobeLabelPresets().at(i).labels;
            storeAdobe();
            showAdobe();
        });
        row->addWidget(button);
        m_presets.append(button);
    }
    row->addStretch(1);
    layout->addLayout(row);

    layout->addWidget(new Hint(
        QStringLiteral(
            "Lightroom y Bridge reconocen el color por el texto exacto de la etiqueta. Pon aquí "
            "los mismos nombres que tienes en Lightroom (Metadatos › Conjunto de etiquetas de "
            "color) y en Bridge (Ajustes › Etiquetas). Para que los dos lean lo mismo, usa el "
            "mismo conjunto en ambos."),
        content));
    return content;
}

QWidget *LabelSettings::makeStorage()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *picker = new QHBoxLayout;
    picker->setSpacing(12);
    picker->addWidget(plainLabel(QStringLiteral("Guardar marcas en"), content), 0, Qt::AlignTop);
    auto *choices = new QVBoxLayout;
    choices->setSpacing(4);
    // Radio buttons of one parent exclude each other.
    auto *folderFile
        = new QRadioButton(QStringLiteral("Un archivo por carpeta (.kavlo.json)"), content);
    auto *xmp = new QRadioButton(QStringLiteral("Un .xmp junto a cada imagen"), content);
    m_folderFile = folderFile;
    m_xmp = xmp;
    choices->addWidget(folderFile);
    choices->addWidget(xmp);
    picker->addLayout(choices);
    picker->addStretch(1);
    layout->addLayout(picker);

    m_storageHint = new Hint(QString(), content);
    layout->addWidget(m_storageHint);

    // The marks code takes anything but "xmp" for the folder file, and so does the pane.
    const MarksStorage stored
        = MarksStorages::fromRaw(m_preferences.string(kMarksStorage).value_or(QString()))
              .value_or(MarksStorage::folderFile);
    showStorage(stored);
    // Connected after the stored choice is shown: only the user's pick writes.
    for (const MarksStorage storage : { MarksStorage::folderFile, MarksStorage::xmp }) {
        connect(storageChoice(storage), &QAbstractButton::toggled, this, [this, storage](bool on) {
            if (!on)
                return;
            m_preferences.setValue(kMarksStorage, MarksStorages::rawValue(storage));
            showStorage(storage);
        });
    }

    auto *exportButton
        = new QPushButton(QStringLiteral("Exportar marcas de la carpeta actual a XMP"));
    exportButton->setEnabled(!m_state.photos().isEmpty());
    connect(exportButton, &QPushButton::clicked, this, &LabelSettings::exportMarks);
    m_export = exportButton;
    layout->addWidget(leadingRow(exportButton, content));
    return content;
}

LabelColorWell *LabelSettings::colorWell(int label) const
{
    return m_wells.value(label - kFirstLabel);
}

QLineEdit *LabelSettings::nameField(int label) const
{
    return m_names.value(label - kFirstLabel);
}

QLineEdit *LabelSettings::adobeField(int label) const
{
    return m_adobeFields.value(label - kFirstLabel);
}

QAbstractButton *LabelSettings::presetButton(int index) const
{
    return m_presets.value(index);
}

QAbstractButton *LabelSettings::storageChoice(MarksStorage storage) const
{
    return storage == MarksStorage::xmp ? m_xmp : m_folderFile;
}

void LabelSettings::pickColor(int label)
{
    // Window-modal over the settings window; an accepted colour is stored as "#RRGGBB", without
    // opacity.
    auto *dialog = new QColorDialog(m_appearance.labelColor(label), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this, label](const QColor &color) {
        m_appearance.setHex(label, Appearance::hexFromColor(color));
    });
    dialog->open();
}

void LabelSettings::storeAdobe()
{
    m_preferences.setValue(kAdobeLabels, m_adobe);
}

void LabelSettings::showAdobe()
{
    for (qsizetype i = 0; i < m_adobeFields.size(); ++i) {
        if (m_adobeFields.at(i)->text() != m_adobe.value(i))
            m_adobeFields.at(i)->setText(m_adobe.value(i));
    }
}

void LabelSettings::showLabels()
{
    for (int label = kFirstLabel; label <= kLastLabel; ++label) {
        colorWell(label)->setColor(m_appearance.labelColor(label));
        // A field being typed in already holds its entry; setting it again would move the cursor.
        QLineEdit *field = nameField(label);
        const QString name = m_appearance.names().value(label);
        if (field->text() != name)
            field->setText(name);
    }
}

void LabelSettings::showStorage(MarksStorage storage)
{
    storageChoice(storage)->setChecked(true);
    m_storageHint->setText(storage == MarksStorage::folderFile ? kFolderFileHint : kXmpHint);
}

void LabelSettings::exportMarks()
{
    // The state refuses commands while a text field holds the keyboard focus, so that typing
    // never triggers them. A name or text field of this pane may still hold it when the button
    // is pressed (a style whose buttons take no focus on click, a press through accessibility):
    // the press is the user's command, not typing, so the focus moves to the button first.
    m_export->setFocus(Qt::OtherFocusReason);
    m_state.exportMarksToXMP(m_state.photos());
}
