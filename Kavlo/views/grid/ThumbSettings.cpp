/*
 * Builds the settings page for the thumbnail grid and maps its choices to and from the stored
 * preferences. makeForm() creates the controls once; from then on a user action writes to
 * Preferences or to the cell size in CoreState, and the change signals lead back to refresh(),
 * which sets the controls from the stored values. The controls therefore hold no settings of their
 * own, and refresh() has to set them without setting off another write. The static functions read
 * and write the four caption lines without needing a page. PresetCard and PresetGrid draw the
 * presets and arrange them in columns that follow the page's width.
 */
#include "views/grid/ThumbSettings.h"

#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/ThumbPreset.h"
#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/FormRows.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/grid/GridLookMotion.h"
#include "views/grid/ThumbCell.h"
#include "views/grid/ThumbSettingsPreview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStandardItemModel>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Index i holds the key of line i + 1. The line pickers also take these strings as their object
// names.
const QString kLineKeys[] = { QStringLiteral("thumbLine1"), QStringLiteral("thumbLine2"),
    QStringLiteral("thumbLine3"), QStringLiteral("thumbLine4") };
const QString kShowThumbInfo = QStringLiteral("showThumbInfo");
const QString kShowThumbNames = QStringLiteral("showThumbNames");
const QString kInfoFont = QStringLiteral("thumbInfoFont");
const QString kFirstBright = QStringLiteral("thumbFirstBright");
const QString kSpacing = QStringLiteral("thumbSpacing");
const QString kBoxes = QStringLiteral("thumbBoxes");
const QString kOnlyImage = QStringLiteral("thumbOnlyImage");
const QString kGridFolders = QStringLiteral("gridFolders");
const QString kGridOtherFiles = QStringLiteral("gridOtherFiles");
const QString kLoupeSize = QStringLiteral("loupeSize");
const QString kLoupeZoom = QStringLiteral("loupeZoom");
// Used when no spacing is stored, when the stored one is not a finite number, and in the hint that
// names the usual value.
constexpr double kDefaultSpacing = 14;

// The stored text assumed for a line without a stored value: only the first line shows something.
// The statics outlive the call, so returning a reference is sound.
const QString &lineDefault(int index)
{
    static const QString first = QStringLiteral("dimsSize");
    static const QString other = QStringLiteral("none");
    return index == 0 ? first : other;
}

// Takes the font by value, so the caller's font stays as it is and only the size and weight of the
// copy change.
QFont sizedFont(QFont font, double points, QFont::Weight weight = QFont::Normal)
{
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The fixed width keeps the slider beside the label from changing length when the number goes from
// two digits to three.
QLabel *numberLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedWidth(50);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(EqualDigits::font(label->font()));
    return label;
}

// A preset as a card: its symbol on a tile, its name and description; the accent marks the
// preset whose lines are the current ones. The name wraps onto as many lines as it needs and the
// description onto two at most, the second ending in "…" when the text goes on; the card is as
// tall as its texts at its width.
class PresetCard final : public QAbstractButton
{
public:
    // The card paints itself, so the button's text is not drawn by the base class; it still gives
    // the button its name for accessibility.
    PresetCard(const ThumbPreset &preset, QWidget *parent)
        : QAbstractButton(parent)
        , m_preset(preset)
    {
        setObjectName(preset.name);
        setText(preset.name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The same 150 that PresetGrid counts its columns with, so a column it allows for is never
        // narrower than a card's minimum.
        setMinimumWidth(150);
        // The card may widen with its column, but its height is not free: it follows from the
        // width through heightForWidth().
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setProperty("active", false);
    }

    // refresh() calls this for every card after any preference change, so an unchanged state
    // returns early and causes no repaint. The "active" property mirrors the member for code that
    // sees the card only as a QAbstractButton.
    void setActive(bool active)
    {
        if (m_active == active)
            return;
        m_active = active;
        setProperty("active", active);
        update();
    }
    bool isActive() const { return m_active; }

    QSize sizeHint() const override { return QSize(150, heightForWidth(150)); }
    bool hasHeightForWidth() const override { return true; }
    // Padding of 8 above and below, around the taller of the 28 point tile and the texts. With a
    // name 15 high and two detail lines of 12, the texts take 15 + 2 + 24 = 41 and the card 57;
    // with texts of only 20 the tile decides and the card is 44. Rounding up keeps the last line
    // from being cut by a fraction.
    int heightForWidth(int width) const override
    {
        const double text = nameHeight(width) + 2 + detailLines(width).size() * detailLineHeight();
        return int(std::ceil(8 + std::max(28.0, text) + 8));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so that the one pixel wide outline lies wholly inside the widget
        // instead of being cut at its edges.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, m_active ? 0.10f : 0.04f));
        painter.setPen(QPen(m_active ? accentColor() : QColor::fromRgbF(1, 1, 1, 0.08f), 1));
        painter.drawRoundedRect(card, 9, 9);

        const QRectF tile(8, 8, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_active ? accentColor() : withOpacity(accentColor(), 0.15));
        painter.drawRoundedRect(tile, 7, 7);
        painter.setPen(m_active ? QColor(Qt::white) : accentColor());
        painter.setFont(Symbol::font(SymbolDrawing::pixels(15)));
        painter.drawText(tile, Qt::AlignCenter, Symbol::glyph(m_preset.icon));

        const double x = textLeft;
        const double width = textWidth(this->width());
        // The text positions come from the same nameHeight() and detailLines() that
        // heightForWidth() uses. A change to the gaps here has to be made there too, or the texts
        // no longer fit the card.
        const double nameBottom = 8 + nameHeight(this->width());
        painter.setFont(nameFont());
        painter.setPen(palette().color(QPalette::WindowText));
        // The same font, width and flags as in nameHeight(); otherwise the name could wrap
        // differently from how it was measured and run into the description.
        painter.drawText(QRectF(x, 8, width, nameBottom - 8),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_preset.name);
        painter.setFont(detailFont());
        painter.setPen(secondaryTextColor());
        const QStringList lines = detailLines(this->width());
        // The lines are already broken and shortened, so each is drawn by itself without word
        // wrap.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            painter.drawText(
                QRectF(x, nameBottom + 2 + i * detailLineHeight(), width, detailLineHeight()),
                Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
        }
    }

private:
    // The texts start after the padding, the tile and the gap, and keep the padding on the right.
    static constexpr double textLeft = 8 + 28 + 8;
    // A card 150 wide leaves 150 - 44 - 8 = 98 for the texts. The lower bound of 1 keeps the width
    // positive for a card narrower than its own padding and tile.
    static double textWidth(int width) { return std::max(1.0, width - textLeft - 8); }

    QFont nameFont() const { return sizedFont(font(), 12, QFont::DemiBold); }
    QFont detailFont() const { return sizedFont(font(), 10); }
    double detailLineHeight() const { return QFontMetricsF(detailFont()).height(); }

    // The height of 100000 only gives the text room to wrap downwards; the bounding rectangle that
    // comes back has the height really needed.
    double nameHeight(int width) const
    {
        return QFontMetricsF(nameFont())
            .boundingRect(QRectF(0, 0, textWidth(width), 100000),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_preset.name)
            .height();
    }

    // Lets QTextLayout find the line breaks and returns one or two lines. heightForWidth() counts
    // them and paintEvent() draws them, so both have to ask with the same card width.
    QStringList detailLines(int width) const
    {
        const double room = textWidth(width);
        QTextLayout layout(m_preset.detail, detailFont());
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it has to be set before the
            // line's length is read and before the next line is created.
            line.setLineWidth(room);
            if (lines.size() == 1) {
                // The second line takes the rest of the text, shortened to the width.
                lines.append(QFontMetricsF(detailFont())
                                 .elidedText(m_preset.detail.mid(line.textStart()).trimmed(),
                                     Qt::ElideRight, room));
                // Leaves before a third line is made, which holds the description to two lines;
                // the layout is still closed after the loop.
                break;
            }
            lines.append(m_preset.detail.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }

    ThumbPreset m_preset;
    bool m_active = false;
};

// The preset cards in as many columns of at least 150 points as fit.
class PresetGrid final : public QWidget
{
public:
    explicit PresetGrid(QWidget *parent)
        : QWidget(parent)
        , m_layout(new QGridLayout(this))
    {
        m_layout->setContentsMargins(0, 4, 0, 4);
        m_layout->setSpacing(8);
    }

    // Places the card at once. The column count may be unchanged, but relayout() also compares the
    // number of placed cards and so notices the new one.
    void addCard(QAbstractButton *card)
    {
        m_cards.append(card);
        relayout(width());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        relayout(width());
    }

private:
    // Columns are counted with one gap added to the width, since n columns have only n - 1 gaps.
    // At 466 wide, (466 + 8) / 158 gives 3 columns, which need exactly 3 * 150 + 2 * 8; at 465
    // only 2 fit. A width below 150 still gets one column.
    void relayout(int width)
    {
        const int columns = std::max(1, (width + 8) / (150 + 8));
        // Most resizes leave the column count alone; returning here avoids taking the layout apart
        // on each of them.
        if (columns == m_columns && m_layout->count() == m_cards.size())
            return;
        m_columns = columns;
        // The cards leave the layout before they are placed again, as a widget must not be in it
        // twice. Removing them neither deletes nor hides them.
        for (QAbstractButton *card : std::as_const(m_cards))
            m_layout->removeWidget(card);
        // Fills row by row: with 3 columns, card 4 goes to row 1, column 1.
        for (qsizetype i = 0; i < m_cards.size(); ++i)
            m_layout->addWidget(m_cards.at(i), int(i / columns), int(i % columns));
        // The grid layout remembers a column's stretch even when the column is empty, and it would
        // go on taking a share of the width. So among the first eight columns those no longer used
        // are set back to 0.
        for (int column = 0; column < 8; ++column)
            m_layout->setColumnStretch(column, column < columns ? 1 : 0);
    }

    QGridLayout *m_layout;
    QList<QAbstractButton *> m_cards;
    int m_columns = 0;
};

// Stored text that is not among the picker's entries gives index -1, which leaves the picker
// without a selection instead of showing a wrong one.
void selectStored(QComboBox *picker, const QString &stored)
{
    const int index = picker->findData(stored);
    picker->setCurrentIndex(index);
}

} // namespace

// Takes each value as stored, or its default when there is none. Nothing is limited to a range
// here: refresh() does that only for what the sliders show.
ThumbSettings::Values ThumbSettings::Values::read(const Preferences &preferences)
{
    Values values;
    values.lines = ThumbSettings::lines(preferences);
    values.showThumbInfo = preferences.boolValue(kShowThumbInfo).value_or(true);
    values.showThumbNames = preferences.boolValue(kShowThumbNames).value_or(true);
    values.infoFont = preferences.doubleValue(kInfoFont).value_or(9.5);
    values.firstBright = preferences.boolValue(kFirstBright).value_or(true);
    values.spacing = preferences.doubleValue(kSpacing).value_or(kDefaultSpacing);
    values.boxes = preferences.boolValue(kBoxes).value_or(true);
    values.onlyImage = preferences.boolValue(kOnlyImage).value_or(false);
    values.showFolders = preferences.boolValue(kGridFolders).value_or(true);
    values.showOthers = preferences.boolValue(kGridOtherFiles).value_or(false);
    values.loupeSize = preferences.integer(kLoupeSize).value_or(1);
    values.loupeZoom = preferences.doubleValue(kLoupeZoom).value_or(100);
    return values;
}

// The captions to be drawn, from the top. Lines set to none are left out and the others close up,
// so dimsSize, none, none and a fourth field give two lines. Switching the data off or showing
// only the image gives an empty list, while the stored lines remain for later.
QList<ThumbField> ThumbSettings::Values::shownLines() const
{
    QList<ThumbField> shown;
    if (!showThumbInfo || onlyImage)
        return shown;
    for (const ThumbField field : lines) {
        if (field != ThumbField::none)
            shown.append(field);
    }
    return shown;
}

// Gives exactly four fields, with none kept in its place, so index i is always line i + 1.
// isActive() and refreshValueRows() rely on that.
QList<ThumbField> ThumbSettings::lines(const Preferences &preferences)
{
    QList<ThumbField> fields;
    for (int i = 0; i < 4; ++i)
        fields.append(
            ThumbFields::fromStored(preferences.string(kLineKeys[i]).value_or(lineDefault(i))));
    return fields;
}

// The photo whose data the page shows as an example: the current one, else the first visible one.
// Null when there is neither, so callers have to check.
std::shared_ptr<Photo> ThumbSettings::samplePhoto(const CoreState &state)
{
    if (std::shared_ptr<Photo> current = state.current())
        return current;
    if (!state.visible().isEmpty())
        return state.visible().first();
    return nullptr;
}

// Stores at most four fields. An empty list changes nothing, and a list shorter than four leaves
// the remaining lines as they were stored, so a caller that wants a line gone has to pass none for
// it.
void ThumbSettings::applyLines(Preferences &preferences, const QList<ThumbField> &fields)
{
    const qsizetype count = std::min<qsizetype>(fields.size(), 4);
    if (count == 0)
        return;
    // The grids move to the cells' new height gradually, as after a look toggle's click.
    const GridLookMotion::Scope gradually;
    for (qsizetype i = 0; i < count; ++i)
        preferences.setValue(kLineKeys[i], ThumbFields::rawValue(fields.at(i)));
    // Choosing lines while the data is switched off would otherwise have no visible effect. A list
    // of nothing but none leaves the switch as it is, and the image-only setting is not touched in
    // either case.
    if (std::any_of(fields.cbegin(), fields.cend(),
            [](ThumbField field) { return field != ThumbField::none; }))
        preferences.setValue(kShowThumbInfo, true);
}

// Compares all four places in order, none included: the same fields on other lines do not count as
// the preset. refresh() marks the cards by the same comparison.
bool ThumbSettings::isActive(const ThumbPreset &preset, const Preferences &preferences)
{
    return lines(preferences) == preset.lines;
}

ThumbSettings::ThumbSettings(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_preferences(state.preferences())
{
    setObjectName(QStringLiteral("ThumbSettings"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    // Makes the form as wide as the scroll area, so the preset cards get rearranged when the page
    // is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // makeForm() returns a widget without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(makeForm());
    layout->addWidget(scroll, 1);

    m_preview = new ThumbSettingsPreview(m_state, this);
    layout->addWidget(m_preview);

    // Connected only after the controls exist, because refresh() uses them without checking for
    // null. A preference or the cell size can affect any control, while another current photo or
    // another set of visible photos touches just the example values.
    connect(&m_preferences, &Preferences::valueChanged, this, &ThumbSettings::refresh);
    connect(&m_state, &CoreState::cellSizeChanged, this, &ThumbSettings::refresh);
    connect(&m_state, &CoreState::currentIndexChanged, this, &ThumbSettings::refreshValueRows);
    connect(&m_state, &CoreState::visibleChanged, this, &ThumbSettings::refreshValueRows);
    // The form comes out of makeForm() without the stored values, so this first call fills it.
    refresh();
}

// Creates the sections from top to bottom and connects each control to the setting it writes. The
// order in which controls are appended to the member lists matters, since refresh() and the
// accessors find them by index.
QWidget *ThumbSettings::makeForm()
{
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    // Tamaño.
    auto *size = new QWidget(form);
    auto *sizeLayout = new QVBoxLayout(size);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    auto *sizeControl = new QWidget(size);
    auto *sizeRow = new QHBoxLayout(sizeControl);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    m_sizeSlider = new QSlider(Qt::Horizontal, sizeControl);
    m_sizeSlider->setObjectName(QStringLiteral("SizeSlider"));
    // In steps of 10 points: the slider holds tens.
    m_sizeSlider->setRange(11, 32);
    m_sizeLabel = numberLabel(sizeControl);
    sizeRow->addWidget(m_sizeSlider, 1);
    sizeRow->addWidget(m_sizeLabel);
    sizeLayout->addWidget(labelledRow(QStringLiteral("Tamaño de la miniatura"), sizeControl, size));
    m_quickSizes = new SegmentedPicker(
        { { QStringLiteral("Pequeñas"), 130 }, { QStringLiteral("Medianas"), 170 },
            { QStringLiteral("Grandes"), 230 }, { QStringLiteral("Enormes"), 300 } },
        size);
    sizeLayout->addWidget(labelledRow(QStringLiteral("Tamaños rápidos"), m_quickSizes, size));
    layout->addWidget(new SSection(QStringLiteral("Tamaño"), std::nullopt, size, form));
    // Position 17 sets a cell size of 170. The size belongs to CoreState, not to a preference of
    // this page, and comes back through cellSizeChanged.
    connect(m_sizeSlider, &QSlider::valueChanged, this,
        [this](int tens) { m_state.setCellSize(tens * 10.0); });
    connect(m_quickSizes, &SegmentedPicker::chosen, this,
        [this](double value) { m_state.setCellSize(value); });

    // Presentación.
    auto *presentation = new QWidget(form);
    auto *presentationLayout = new QVBoxLayout(presentation);
    presentationLayout->setContentsMargins(0, 0, 0, 0);
    // The order is shared with the array of stored values in refresh() and with the index of
    // presentationSwitch(); a new switch has to be added at the same place in both arrays.
    const std::pair<QString, QString> switches[] = {
        { QStringLiteral("Recuadros: cada miniatura en su recuadro"), kBoxes },
        { QStringLiteral("Solo imagen: sin nombre ni líneas de datos"), kOnlyImage },
        { QStringLiteral("Subcarpetas en la rejilla, delante de las imágenes"), kGridFolders },
        { QStringLiteral("Mostrar también otros archivos (PDF, documentos, zip…), al final"),
            kGridOtherFiles },
    };
    for (const auto &[text, key] : switches) {
        auto *toggle = new QCheckBox(text, presentation);
        toggle->setObjectName(key);
        // The lambda takes its own copy of the key, since the array ends with this function while
        // the connection lives on.
        const QString stored = key;
        connect(toggle, &QCheckBox::toggled, this,
            [this, stored](bool on) { m_preferences.setValue(stored, on); });
        m_presentation.append(toggle);
        presentationLayout->addWidget(toggle);
    }
    presentationLayout->addWidget(new Hint(
        QStringLiteral("Recuadros y Solo imagen también están a mano en la barra superior, junto "
                       "al tamaño. Con Solo imagen se mantienen las marcas: la línea de color y "
                       "las estrellas. Las subcarpetas aparecen en la vista de una carpeta, sin "
                       "filtros ni búsqueda; un clic las elige y doble clic (o Intro) entra. Los "
                       "otros archivos no cuentan para las flechas, marcas ni filtros: doble clic "
                       "los abre con su app y el botón derecho los copia, mueve, renombra o "
                       "tira."),
        presentation));
    layout->addWidget(new SSection(QStringLiteral("Presentación"),
        QStringLiteral("squareshape.split.2x2"), presentation, form));

    // Lupa.
    auto *loupe = new QWidget(form);
    auto *loupeLayout = new QVBoxLayout(loupe);
    loupeLayout->setContentsMargins(0, 0, 0, 0);
    m_loupeZoom = new SegmentedPicker(
        { { QStringLiteral("50 %"), 50 }, { QStringLiteral("100 % (tamaño real)"), 100 },
            { QStringLiteral("200 %"), 200 }, { QStringLiteral("300 %"), 300 } },
        loupe);
    m_loupeSize
        = new SegmentedPicker({ { QStringLiteral("Pequeña"), 0 }, { QStringLiteral("Mediana"), 1 },
                                  { QStringLiteral("Grande"), 2 } },
            loupe);
    loupeLayout->addWidget(labelledRow(QStringLiteral("Ampliación"), m_loupeZoom, loupe));
    loupeLayout->addWidget(labelledRow(QStringLiteral("Tamaño de la lupa"), m_loupeSize, loupe));
    connect(m_loupeZoom, &SegmentedPicker::chosen, this,
        [this](double value) { m_preferences.setValue(kLoupeZoom, value); });
    // The picker hands over a double, but this setting is read back with integer(), so it is
    // stored as a whole number.
    connect(m_loupeSize, &SegmentedPicker::chosen, this,
        [this](double value) { m_preferences.setValue(kLoupeSize, qint64(value)); });
    loupeLayout->addWidget(new Hint(
        QStringLiteral("Con la herramienta Lupa de la barra superior (tecla L), mantén pulsado el "
                       "clic sobre una miniatura: aparece ampliada justo en ese punto, con la "
                       "forma de la imagen (horizontal o vertical). Mueve el ratón sin soltar "
                       "para recorrerla; al soltar desaparece. 100 % es el tamaño real: un píxel "
                       "de la imagen por píxel de la pantalla, como la tecla Z."),
        loupe));
    layout->addWidget(
        new SSection(QStringLiteral("Lupa"), QStringLiteral("magnifyingglass"), loupe, form));

    // Espaciado.
    auto *spacing = new QWidget(form);
    auto *spacingLayout = new QVBoxLayout(spacing);
    spacingLayout->setContentsMargins(0, 0, 0, 0);
    auto *spacingControl = new QWidget(spacing);
    auto *spacingRow = new QHBoxLayout(spacingControl);
    spacingRow->setContentsMargins(0, 0, 0, 0);
    m_spacingSlider = new QSlider(Qt::Horizontal, spacingControl);
    m_spacingSlider->setObjectName(QStringLiteral("SpacingSlider"));
    // In steps of 2 points from 2 to 40: the slider holds pairs.
    m_spacingSlider->setRange(1, 20);
    m_spacingLabel = numberLabel(spacingControl);
    spacingRow->addWidget(m_spacingSlider, 1);
    spacingRow->addWidget(m_spacingLabel);
    spacingLayout->addWidget(
        labelledRow(QStringLiteral("Espacio entre miniaturas"), spacingControl, spacing));
    m_quickSpacings = new SegmentedPicker(
        { { QStringLiteral("Juntas"), 6 }, { QStringLiteral("Normal"), 14 },
            { QStringLiteral("Amplias"), 24 }, { QStringLiteral("Muy amplias"), 36 } },
        spacing);
    spacingLayout->addWidget(labelledRow(QStringLiteral("Rápido"), m_quickSpacings, spacing));
    // Position 7 stores a spacing of 14. The quick choices below store their number directly, and
    // all of them are even, so the slider can show each exactly.
    connect(m_spacingSlider, &QSlider::valueChanged, this,
        [this](int pairs) { m_preferences.setValue(kSpacing, pairs * 2.0); });
    connect(m_quickSpacings, &SegmentedPicker::chosen, this,
        [this](double value) { m_preferences.setValue(kSpacing, value); });
    spacingLayout->addWidget(new Hint(
        QStringLiteral("Separación entre una miniatura y la siguiente, a lo ancho y a lo alto "
                       "(también en las carpetas del centro). Más espacio = menos miniaturas por "
                       "fila. Lo de siempre: ")
            + QString::number(kDefaultSpacing) + QStringLiteral(" pt."),
        spacing));
    layout->addWidget(new SSection(
        QStringLiteral("Espaciado"), QStringLiteral("rectangle.split.3x3"), spacing, form));

    // Líneas de datos.
    auto *dataLines = new QWidget(form);
    auto *dataLayout = new QVBoxLayout(dataLines);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    m_showInfo = new QCheckBox(QStringLiteral("Mostrar datos bajo las miniaturas"), dataLines);
    m_showInfo->setObjectName(kShowThumbInfo);
    connect(m_showInfo, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(kShowThumbInfo, on); });
    dataLayout->addWidget(m_showInfo);
    // Holds the four rows in one widget, so that refresh() can enable or disable them together.
    m_lineRows = new QWidget(dataLines);
    auto *rowsLayout = new QVBoxLayout(m_lineRows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    // Each pass appends one entry to each of the lists for pickers, value rows, texts and notes,
    // which keeps the same index for the same line in all four.
    for (int line = 0; line < 4; ++line) {
        auto *row = new QVBoxLayout;
        row->setSpacing(4);
        auto *picker = new QComboBox(m_lineRows);
        picker->setObjectName(kLineKeys[line]);
        picker->addItem(QStringLiteral("Nada"), QStringLiteral("none"));
        // Only a standard item model lets single entries be changed. Without one the group titles
        // are still added, just not styled or blocked.
        auto *model = qobject_cast<QStandardItemModel *>(picker->model());
        for (const ThumbFields::Group &group : ThumbFields::groups()) {
            picker->addItem(group.title);
            if (model) {
                QStandardItem *header = model->item(picker->count() - 1);
                // Without flags the title can be neither selected nor activated, so it serves as a
                // heading inside the list.
                header->setFlags(Qt::NoItemFlags);
                QFont bold = header->font();
                bold.setBold(true);
                header->setFont(bold);
            }
            for (const ThumbField field : group.fields)
                picker->addItem(ThumbFields::title(field), ThumbFields::rawValue(field));
        }
        const QString key = kLineKeys[line];
        // activated comes only from a choice by the user, not from setCurrentIndex(), so showing a
        // stored value does not write it again.
        connect(picker, &QComboBox::activated, this, [this, picker, key](int index) {
            const QVariant raw = picker->itemData(index);
            // Group titles carry no data; an entry without data must not be stored as an empty
            // field name.
            if (raw.isValid())
                m_preferences.setValue(key, raw.toString());
        });
        m_linePickers.append(picker);
        row->addWidget(labelledRow(QStringLiteral("Línea %1").arg(line + 1), picker, m_lineRows));

        auto *valueRow = new QWidget(m_lineRows);
        auto *valueLayout = new QHBoxLayout(valueRow);
        valueLayout->setContentsMargins(0, 0, 0, 0);
        valueLayout->setSpacing(6);
        auto *icon = new QLabel(valueRow);
        icon->setPixmap(Symbol::pixmap(
            QStringLiteral("text.below.photo"), accentColor(), 13, valueRow->devicePixelRatioF()));
        valueLayout->addWidget(icon);
        auto *text = new QLabel(valueRow);
        // The text can come from the photo's own data; as plain text, characters such as < are
        // shown as they are and not read as markup.
        text->setTextFormat(Qt::PlainText);
        text->setFont(EqualDigits::font(sizedFont(text->font(), 11)));
        valueLayout->addWidget(text);
        auto *note = new QLabel(QStringLiteral("(esta imagen no lo tiene)"), valueRow);
        note->setFont(captionFont(note->font()));
        QPalette notePalette = note->palette();
        notePalette.setColor(QPalette::WindowText, tertiaryTextColor());
        note->setPalette(notePalette);
        valueLayout->addWidget(note);
        valueLayout->addStretch(1);
        row->addWidget(valueRow);
        m_valueRows.append(valueRow);
        m_valueTexts.append(text);
        m_valueNotes.append(note);
        rowsLayout->addLayout(row);
    }
    dataLayout->addWidget(m_lineRows);
    dataLayout->addWidget(
        new Hint(QStringLiteral("Cada línea muestra un dato o una combinación. Con «Nada» la línea "
                                "desaparece y la miniatura es más baja. Todos los datos salen de "
                                "lo que Kavlo ya ha leído: no frenan la carga."),
            dataLines));
    layout->addWidget(new SSection(
        QStringLiteral("Líneas de datos"), QStringLiteral("text.alignleft"), dataLines, form));

    // Plantillas rápidas.
    auto *presets = new QWidget(form);
    auto *presetsLayout = new QVBoxLayout(presets);
    presetsLayout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new PresetGrid(presets);
    // Cards are appended in the order of ThumbPreset::all(); refresh() pairs card i with preset i
    // and depends on it.
    for (const ThumbPreset &preset : ThumbPreset::all()) {
        auto *card = new PresetCard(preset, grid);
        const QList<ThumbField> lines = preset.lines;
        connect(card, &QAbstractButton::clicked, this,
            [this, lines] { applyLines(m_preferences, lines); });
        m_presetCards.append(card);
        grid->addCard(card);
    }
    presetsLayout->addWidget(grid);
    auto *reset
        = new QPushButton(QStringLiteral("Volver a lo de siempre (dimensiones · peso)"), presets);
    reset->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Passes all four lines, the last three as none, because applyLines() would leave lines it is
    // not given unchanged. These are the same fields that lineDefault() gives.
    connect(reset, &QPushButton::clicked, this, [this] {
        applyLines(m_preferences,
            { ThumbField::dimsSize, ThumbField::none, ThumbField::none, ThumbField::none });
    });
    m_reset = reset;
    presetsLayout->addWidget(reset, 0, Qt::AlignLeft);
    layout->addWidget(
        new SSection(QStringLiteral("Plantillas rápidas"), std::nullopt, presets, form));

    // Texto.
    auto *text = new QWidget(form);
    auto *textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    m_font = new SegmentedPicker(
        { { QStringLiteral("Pequeña"), 8.5 }, { QStringLiteral("Normal"), 9.5 },
            { QStringLiteral("Grande"), 10.5 }, { QStringLiteral("Muy grande"), 11.5 } },
        text);
    connect(m_font, &SegmentedPicker::chosen, this,
        [this](double value) { m_preferences.setValue(kInfoFont, value); });
    textLayout->addWidget(labelledRow(QStringLiteral("Tamaño de letra"), m_font, text));
    m_firstBright = new QCheckBox(QStringLiteral("Primera línea más destacada"), text);
    m_firstBright->setObjectName(kFirstBright);
    connect(m_firstBright, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(kFirstBright, on); });
    textLayout->addWidget(m_firstBright);
    m_names = new QCheckBox(QStringLiteral("Nombre de archivo y estrellas debajo de la línea de "
                                           "color"),
        text);
    m_names->setObjectName(kShowThumbNames);
    connect(m_names, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(kShowThumbNames, on); });
    textLayout->addWidget(m_names);
    layout->addWidget(new SSection(QStringLiteral("Texto"), std::nullopt, text, form));
    // Takes up the spare height, so the sections stay together at the top when the page is taller
    // than its contents.
    layout->addStretch(1);
    return form;
}

// Counted from 0 in the order the switches were made; null outside that range.
QCheckBox *ThumbSettings::presentationSwitch(int index) const
{
    return index >= 0 && index < m_presentation.size() ? m_presentation.at(index) : nullptr;
}

// Lines count from 1 to 4 here, as in their labels, while the lists count from 0. Any other number
// gives null; the same holds for the three accessors that follow.
QComboBox *ThumbSettings::linePicker(int line) const
{
    return line >= 1 && line <= 4 ? m_linePickers.at(line - 1) : nullptr;
}

QWidget *ThumbSettings::valueRow(int line) const
{
    return line >= 1 && line <= 4 ? m_valueRows.at(line - 1) : nullptr;
}

// Shows the sample photo's value for the line, or the field's sample text when there is no such
// value.
QLabel *ThumbSettings::valueText(int line) const
{
    return line >= 1 && line <= 4 ? m_valueTexts.at(line - 1) : nullptr;
}

// Visible only when there is a sample photo and it lacks the line's value.
QLabel *ThumbSettings::valueNote(int line) const
{
    return line >= 1 && line <= 4 ? m_valueNotes.at(line - 1) : nullptr;
}

// Counted from 0 in the order of ThumbPreset::all(); null outside that range.
QAbstractButton *ThumbSettings::presetCard(int index) const
{
    return index >= 0 && index < m_presetCards.size() ? m_presetCards.at(index) : nullptr;
}

// Sets the whole page from the stored values, whichever of them changed. It may run while the user
// is moving one of its own sliders, since the move stores a value and the change signal leads
// here.
void ThumbSettings::refresh()
{
    const Values values = Values::read(m_preferences);
    // Controls are set silently: showing a value never stores it (the sliders hold whole
    // steps while the stored numbers may lie between them).
    const double cellSize = m_state.cellSize();
    {
        const QSignalBlocker blocker(m_sizeSlider);
        // A cell size of 174 puts the slider at 17, which stands for 170. Without the blocker
        // above, that move would set the size to 170. Sizes outside 110 to 320 are shown at the
        // nearer end of the slider and stay as they are.
        m_sizeSlider->setValue(int(std::lround(std::clamp(cellSize, 110.0, 320.0) / 10)));
    }
    // Shows the real size without its decimals, not the slider's step: 174.6 reads "174 pt" with
    // the slider at 17.
    m_sizeLabel->setText(QString::number(std::trunc(cellSize), 'f', 0) + QStringLiteral(" pt"));
    m_quickSizes->setValue(cellSize);

    // In the order in which makeForm() created the switches, since they are matched by index.
    const bool stored[] = { values.boxes, values.onlyImage, values.showFolders, values.showOthers };
    for (qsizetype i = 0; i < m_presentation.size(); ++i) {
        const QSignalBlocker blocker(m_presentation.at(i));
        m_presentation.at(i)->setChecked(stored[i]);
    }
    m_loupeZoom->setValue(values.loupeZoom);
    m_loupeSize->setValue(double(values.loupeSize));

    // A value that is not finite could not be rounded to a slider step. The default stands in for
    // it on the page only; the stored value is left alone.
    const double spacing = std::isfinite(values.spacing) ? values.spacing : kDefaultSpacing;
    {
        const QSignalBlocker blocker(m_spacingSlider);
        // A spacing of 15 gives 7.5, which rounds to position 8, standing for 16, while the label
        // still says 15.
        m_spacingSlider->setValue(int(std::lround(std::clamp(spacing, 2.0, 40.0) / 2)));
    }
    m_spacingLabel->setText(QString::number(std::trunc(spacing), 'f', 0) + QStringLiteral(" pt"));
    m_quickSpacings->setValue(spacing);

    {
        const QSignalBlocker blocker(m_showInfo);
        m_showInfo->setChecked(values.showThumbInfo);
    }
    // The image-only setting hides the data whatever this switch says, so the switch is disabled
    // but keeps showing its stored state. The line rows need both: data switched on and image-only
    // off.
    m_showInfo->setEnabled(!values.onlyImage);
    m_lineRows->setEnabled(values.showThumbInfo && !values.onlyImage);
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker blocker(m_linePickers.at(i));
        // Looks for the stored text itself and not for the field parsed from it, because the
        // picker's entries carry that text as their data.
        selectStored(
            m_linePickers.at(i), m_preferences.string(kLineKeys[i]).value_or(lineDefault(i)));
    }
    for (qsizetype i = 0; i < m_presetCards.size(); ++i) {
        // The cast holds because makeForm() puts nothing but PresetCard objects into this list.
        // Several cards are marked if their presets have the same lines.
        static_cast<PresetCard *>(m_presetCards.at(i))
            ->setActive(values.lines == ThumbPreset::all().at(i).lines);
    }
    m_font->setValue(values.infoFont);
    {
        const QSignalBlocker blocker(m_firstBright);
        m_firstBright->setChecked(values.firstBright);
    }
    {
        const QSignalBlocker blocker(m_names);
        m_names->setChecked(values.showThumbNames);
    }
    refreshValueRows();
}

// Fills in the example under each line picker. It runs at the end of refresh(), when the current
// or the visible photos change, and when the followed sample photo reports a change.
void ThumbSettings::refreshValueRows()
{
    const QList<ThumbField> fields = lines(m_preferences);
    const std::shared_ptr<Photo> photo = samplePhoto(m_state);
    // The values follow the sample photo's own changes too (its data read, a rename, marks).
    if (photo != m_sample) {
        m_sample = photo;
        // Replacing the watcher deletes the previous one, and Qt drops the connections tied to a
        // deleted object. Each sample photo gets a watcher of its own, so changes of the former
        // one no longer arrive through it. With no photo the new watcher simply stays unused.
        m_sampleWatch = std::make_unique<QObject>();
        if (photo)
            ThumbCell::followCaptions(*photo, m_sampleWatch.get(), [this] { refreshValueRows(); });
    }
    for (int i = 0; i < 4; ++i) {
        const ThumbField field = fields.at(i);
        // A line set to none has no example; its row is hidden and its old text stays unseen until
        // a field is chosen again.
        m_valueRows.at(i)->setVisible(field != ThumbField::none);
        if (field == ThumbField::none)
            continue;
        const std::optional<QString> text
            = photo ? ThumbFields::text(field, *photo) : std::optional<QString>();
        // Three cases follow. A photo with the value shows it; a photo without it shows the
        // field's sample text, dimmed and with the note; with no photo at all the sample text
        // appears in the normal colour and without the note, as no image can be said to lack it.
        const bool missing = photo && !text;
        m_valueTexts.at(i)->setText(text ? *text : ThumbFields::sample(field));
        QPalette palette = m_valueTexts.at(i)->palette();
        // Set on each pass in both cases, so a row dimmed for one photo returns to the full colour
        // for the next.
        palette.setColor(QPalette::WindowText,
            missing ? withOpacity(secondaryTextColor(), 0.6) : secondaryTextColor());
        m_valueTexts.at(i)->setPalette(palette);
        m_valueNotes.at(i)->setVisible(missing);
    }
}
