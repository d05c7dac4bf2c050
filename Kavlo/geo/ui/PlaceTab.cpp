/*
 * Builds the tab that places photos on the map and keeps it in step with the sheet. The widgets
 * hold no state of their own: clicks and typing go straight to the sheet, and its changed signal
 * runs refresh(), which writes texts, visibility and enabled states back from the sheet. The
 * constructor builds everything once, with several texts left empty, and ends with a first
 * refresh() to fill them. Because refresh() also sets the check box and the name field, their
 * handlers must not mistake that for user input.
 */
#include "geo/ui/PlaceTab.h"

#include "geo/GeoSheet.h"
#include "geo/ui/GeoForm.h"
#include "marks/IPTCData.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "views/common/Accent.h"
#include "views/common/DialogButtons.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/WrapCheckBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

// An icon and a wrapping text beside it.
QWidget *iconLine(const QString &symbol, const QColor &iconColor, const QString &text,
    const QColor &textColor, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *icon = new QLabel(line);
    icon->setPixmap(Symbol::pixmap(symbol, iconColor, 16));
    icon->setAlignment(Qt::AlignTop);
    // The icon stays level with the first line when the text wraps, and the stretch on the label
    // gives it all the remaining width to wrap in.
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel *label = GeoForm::label(text, line, textColor);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

// A push button whose text ends with a name in guillemets: it asks for room for the whole text
// and, given less, shows the name shortened inside its guillemets (ElidedText::quotedName), so
// that a long photo name never pushes the tab wider than its column. text() stays whole.
class QuotedNameButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit QuotedNameButton(QWidget *parent)
        : QPushButton(parent)
        , m_label(new ElidedLabel(this, ElidedText::quotedName))
    {
        // A push button's usual Minimum policy would hold it at its size hint, the whole text's
        // width. Preferred lets the layout shrink it down to minimumSizeHint().
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
        // The label covers the button's face, so without this it would take the clicks meant for
        // the button.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setAlignment(Qt::AlignCenter);
        // A label writes in WindowText and a button in ButtonText. Copying the colour for each
        // group makes the label look like button text, also when disabled.
        QPalette colours = m_label->palette();
        for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            colours.setColor(
                group, QPalette::WindowText, colours.color(group, QPalette::ButtonText));
        }
        m_label->setPalette(colours);
        // The label stands where the button writes its own text.
        QStyleOptionButton option;
        initStyleOption(&option);
        // The padding is found by asking the style how wide a button gets around a content of this
        // width and taking the content off again. A small width could fall under a style's least
        // button width, and the difference would then be too large.
        constexpr int kWide = 1000;
        const int padding
            = style()
                  ->sizeFromContents(QStyle::CT_PushButton, &option, QSize(kWide, 10), this)
                  .width()
            - kWide;
        auto *row = new QHBoxLayout(this);
        // An odd padding puts its spare pixel on the right: 25 gives 12 and 13.
        row->setContentsMargins(padding / 2, 0, padding - padding / 2, 0);
        row->addWidget(m_label);
    }

    void setQuotedText(const QString &text)
    {
        // The button's own text is not painted, but its size hint is measured from it, so it must
        // change together with the label's.
        setText(PlainText::menuText(text));
        m_label->setText(text);
    }

    // The push button's own least size is its whole text's.
    QSize minimumSizeHint() const override
    {
        // The width comes from the label's layout, so the button may become narrower than its
        // text; the height stays that of an ordinary push button.
        return { layout()->minimumSize().width(), QPushButton::minimumSizeHint().height() };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Draws frame and background only; with the text left in, it would show through under the
        // label.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    ElidedLabel *m_label = nullptr;
};

} // namespace

// Only exactly 1 takes the singular; 0 reads "Situar aquí 0 imágenes", on a button that refresh()
// disables.
QString PlaceTab::placeButtonText(qsizetype movable)
{
    return movable == 1
        ? QStringLiteral("Situar aquí 1 imagen")
        : QStringLiteral("Situar aquí ") + QString::number(movable) + QStringLiteral(" imágenes");
}

QString PlaceTab::lockedText(qsizetype locked)
{
    // Zero or less gives an empty text, and refresh() hides the line in that case.
    if (locked <= 0)
        return {};
    if (locked == 1)
        return QStringLiteral("1 seleccionada tiene el GPS de la cámara: no se moverá.");
    return QString::number(locked)
        + QStringLiteral(" seleccionadas tienen el GPS de la cámara: no se moverán.");
}

// The sixth decimal of a degree is about 0.11 m of latitude.
QString PlaceTab::coordinateText(GeoCoordinate coordinate)
{
    return fixedDecimals(coordinate.lat, 6) + QStringLiteral(", ")
        + fixedDecimals(coordinate.lon, 6);
}

PlaceTab::PlaceTab(GeoSheet &sheet, CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *drag = new QWidget(this);
    auto *dragLines = new QVBoxLayout(drag);
    dragLines->setContentsMargins(0, 0, 0, 0);
    dragLines->addWidget(iconLine(QStringLiteral("photo.on.rectangle.angled"), accentColor(),
        QStringLiteral("Arrastra imágenes de la tira de abajo al punto exacto del mapa. "
                       "Si arrastras una de las seleccionadas, van todas."),
        palette().color(QPalette::WindowText), drag));
    dragLines->addWidget(iconLine(QStringLiteral("lock.fill"), secondaryTextColor(),
        QStringLiteral("Las que tienen el GPS de la cámara (candado) no se mueven. "
                       "Las situadas en Kavlo se corrigen volviéndolas a arrastrar."),
        secondaryTextColor(), drag));
    column->addWidget(new SSection(
        QStringLiteral("Arrastrar y soltar"), QStringLiteral("hand.point.up.left"), drag, this));

    auto *choose = new QWidget(this);
    auto *lines = new QVBoxLayout(choose);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto *pickRow = new QHBoxLayout;
    m_pick = new QPushButton(choose);
    connect(m_pick, &QPushButton::clicked, &m_sheet, &GeoSheet::togglePicking);
    pickRow->addWidget(m_pick);
    pickRow->addStretch(1);
    m_take = new QuotedNameButton(choose);
    m_take->setToolTip(QStringLiteral("Usar la ubicación de la imagen activa para situar otras"));
    // The active photo and its coordinate are read at the click, not when the button's text was
    // written, so a photo that has lost its location since then picks nothing.
    connect(m_take, &QPushButton::clicked, &m_sheet, [this] {
        if (const auto active = m_sheet.activePhoto()) {
            if (const auto at = GeoSheet::photoCoordinate(*active))
                m_sheet.setPicked(at->lat, at->lon);
        }
    });
    pickRow->addWidget(m_take);
    lines->addLayout(pickRow);
    QLabel *also = GeoForm::caption(
        QStringLiteral("También puedes buscarlo arriba (nombre, dirección o coordenadas) "
                       "o elegir uno de «Lugares»."),
        choose);
    also->setWordWrap(true);
    lines->addWidget(also);

    m_point = new QWidget(choose);
    auto *pointLines = new QVBoxLayout(m_point);
    pointLines->setContentsMargins(0, 0, 0, 0);
    pointLines->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_name = plainLabel(QString(), m_point, 13, QFont::DemiBold);
    m_name->setWordWrap(true);
    texts->addWidget(m_name);
    m_coordinate = plainLabel(QString(), m_point, 11.5);
    GeoForm::setColor(m_coordinate, secondaryTextColor());
    m_coordinate->setFont(EqualDigits::font(m_coordinate->font()));
    // Lets the coordinate be marked and copied.
    m_coordinate->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texts->addWidget(m_coordinate);
    pointLines->addLayout(texts);
    // One button a line: side by side they are wider than the column.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    m_startNaming = new QPushButton(QStringLiteral("Guardar en Lugares…"), m_point);
    connect(m_startNaming, &QPushButton::clicked, &m_sheet, &GeoSheet::startNaming);
    buttons->addWidget(m_startNaming, 0, Qt::AlignLeft);
    m_place = new QPushButton(m_point);
    DialogButtons::prominent(*m_place);
    // Hands over the whole strip selection, locked photos included, although the button's number
    // counts the movable ones. The point is checked again because it is optional and reading an
    // empty one is undefined.
    connect(m_place, &QPushButton::clicked, &m_sheet, [this] {
        if (m_sheet.picked)
            m_sheet.placePhotos(
                m_sheet.selectedStripPhotos(), m_sheet.picked->lat, m_sheet.picked->lon);
    });
    buttons->addWidget(m_place, 0, Qt::AlignLeft);
    pointLines->addLayout(buttons);
    m_locked = GeoForm::caption(QString(), m_point);
    m_locked->setWordWrap(true);
    pointLines->addWidget(m_locked);
    m_naming = new QWidget(m_point);
    auto *namingRow = new QHBoxLayout(m_naming);
    namingRow->setContentsMargins(0, 0, 0, 0);
    m_nameField = new QLineEdit(m_naming);
    m_nameField->setPlaceholderText(QStringLiteral("Nombre del lugar"));
    // textEdited comes from typing only, not from the setText() in refresh(), so the sheet's name
    // is not written back to itself. The assignment does not run refresh(), which is why the Save
    // button is switched here. m_save is created further down, but the handler cannot run before
    // the user types.
    connect(m_nameField, &QLineEdit::textEdited, &m_sheet, [this](const QString &text) {
        m_sheet.newPlaceName = text;
        m_save->setEnabled(!trimmingSpaces(text).isEmpty());
    });
    connect(m_nameField, &QLineEdit::returnPressed, &m_sheet, &GeoSheet::savePlace);
    namingRow->addWidget(m_nameField, 1);
    m_save = new QPushButton(QStringLiteral("Guardar"), m_naming);
    connect(m_save, &QPushButton::clicked, &m_sheet, &GeoSheet::savePlace);
    namingRow->addWidget(m_save);
    pointLines->addWidget(m_naming);
    lines->addWidget(m_point);
    column->addWidget(new SSection(
        QStringLiteral("O elige el lugar"), QStringLiteral("mappin.and.ellipse"), choose, this));

    auto *naming = new QWidget(this);
    auto *namingLines = new QVBoxLayout(naming);
    namingLines->setContentsMargins(0, 0, 0, 0);
    m_fill
        = new WrapCheckBox(QStringLiteral("Poner también lugar, ciudad, provincia y país"), naming);
    // toggled also fires when refresh() sets the box from the sheet. The comparison lets through
    // only a change made by the user, and so breaks the circle of setting, signal and refresh.
    connect(m_fill, &QCheckBox::toggled, &m_sheet, [this](bool on) {
        if (on != m_sheet.fillPlace)
            m_sheet.setFillPlace(on);
    });
    namingLines->addWidget(m_fill);
    namingLines->addWidget(new Hint(
        QStringLiteral(
            "En los datos IPTC de cada imagen, con los nombres de OpenStreetMap en español "
            "(p. ej. «Pabellón de Riazor · A Coruña · España»). La ubicación se guarda como hacen "
            "Lightroom y Photo Mechanic: en el .xmp del RAW y dentro del JPG."),
        naming));
    column->addWidget(new SSection(
        QStringLiteral("Nombre del lugar"), QStringLiteral("character.textbox"), naming, this));
    column->addStretch(1);

    connect(&m_sheet, &GeoSheet::changed, this, &PlaceTab::refresh);
    refresh();
}

// Runs after each change of the sheet, so it must be cheap to repeat and must not disturb typing.
// The part above the early return is always brought up to date; the point box is filled only while
// a point is picked, and while hidden it keeps its last texts.
void PlaceTab::refresh()
{
    m_fill->setChecked(m_sheet.fillPlace);
    m_pick->setText(m_sheet.picking ? QStringLiteral("Haz clic en el mapa…")
                                    : QStringLiteral("Elegir en el mapa"));
    const auto active = m_sheet.activePhoto();
    const bool canTake = active && GeoSheet::photoCoordinate(*active);
    m_take->setVisible(canTake);
    // The header knows m_take only as a QPushButton, since its real class is local to this file.
    // The cast holds because the constructor creates no other type for it.
    if (canTake)
        static_cast<QuotedNameButton *>(m_take)->setQuotedText(
            QStringLiteral("Tomar el de «") + active->name() + QStringLiteral("»"));

    m_point->setVisible(m_sheet.picked.has_value());
    if (!m_sheet.picked)
        return;
    // A missing name and an empty one are treated alike and give the general text.
    const bool named = m_sheet.pickedName && !m_sheet.pickedName->isEmpty();
    m_name->setText(named ? *m_sheet.pickedName : QStringLiteral("Lugar elegido"));
    m_coordinate->setText(coordinateText(*m_sheet.picked));
    const qsizetype selected = m_sheet.selectedStripPhotos().size();
    // The locked count is what remains of the selection. With 5 selected and 3 movable, the button
    // reads "Situar aquí 3 imágenes" and the line below speaks of 2.
    const qsizetype movable = m_sheet.movableSelected().size();
    m_place->setText(placeButtonText(movable));
    // Also off while an operation is in progress, even if there are photos to move.
    m_place->setEnabled(movable > 0 && !m_state.progress());
    m_locked->setText(lockedText(selected - movable));
    m_locked->setVisible(selected - movable > 0);
    // Must be read before setVisible() changes it. It is true only when the row goes from hidden
    // to shown, so later refreshes do not pull the focus back. isHidden() looks at the row's own
    // flag, whereas isVisible() would also be false while a parent is hidden.
    const bool opening = m_sheet.naming && m_naming->isHidden();
    m_naming->setVisible(m_sheet.naming);
    // Setting an equal text would still move the cursor to the end and drop the undo history in
    // the middle of typing.
    if (m_nameField->text() != m_sheet.newPlaceName)
        m_nameField->setText(m_sheet.newPlaceName);
    // The name is typed at once, without a click in the field first.
    if (opening)
        m_nameField->setFocus(Qt::OtherFocusReason);
    // Needed here too, because setText() above does not emit textEdited.
    m_save->setEnabled(!trimmingSpaces(m_sheet.newPlaceName).isEmpty());
}

#include "PlaceTab.moc"
