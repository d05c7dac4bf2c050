/*
 * Lets the user crop and straighten one photo and stores the result through AppState. The
 * constructor copies the stored crop into m_editor, then builds the canvas and the controls, which
 * both work on that one editor: controls write to it and repaint the canvas, while drags on the
 * canvas change it directly. load() puts a cached image on the canvas and replaces it when the
 * requested preview arrives. Until a button calls apply(), the edits live in m_editor alone, so
 * cancelling just rejects the dialog. The photo is fixed at opening, but the selection is read
 * again at the moment of applying.
 */
#include "zoom/ui/CropSheet.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/FocusScreen.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "zoom/ui/CropCanvas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QLabel *symbolLabel(const QString &name, const QColor &color, int px, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Rendered for the parent's pixel ratio, because the new label may not be on a screen yet.
    label->setPixmap(Symbol::pixmap(name, color, px, parent->devicePixelRatioF()));
    return label;
}

} // namespace

CropSheet::CropSheet(AppState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("cropSheet"));
    // No taller or wider than the screen: a laptop's is 768 pixels high.
    openAtSize(*this, boundedByFocusScreen(sheetSize), &dialog);
    // Has to come before the widgets are made: the header reads m_photo, and the slider takes its
    // first position from the frame's angle. Without a stored crop the editor keeps its default,
    // the whole picture at angle 0.
    m_photo = state.current();
    if (m_photo && m_photo->crop())
        m_editor.frame = *m_photo->crop();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(faintDivider(this));
    // The canvas keeps a reference to m_editor, not a copy, so what is dragged there is what
    // "Aplicar" stores.
    m_canvas = new CropCanvas(m_editor, this);
    layout->addWidget(m_canvas, 1);
    layout->addWidget(faintDivider(this));
    layout->addWidget(makeControls());
    // Comes last because a cached image is handed to m_canvas at once, within this call.
    load();
}

CropSheet::~CropSheet() = default;

QWidget *CropSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    QLabel *symbol = symbolLabel(
        QStringLiteral("crop.rotate"), Palette::accent(), SymbolDrawing::pixels(20), header);
    symbol->setObjectName(QStringLiteral("cropSymbol"));
    row->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("Recortar y enderezar"), header);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(18);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    row->addWidget(title);
    if (m_photo) {
        // A long file name gives way first, shortened in the middle so its number and
        // extension stay, and the note beside it stays whole.
        auto *name = new ElidedLabel(header, ElidedText::inMiddle);
        name->setText(m_photo->name());
        name->setObjectName(QStringLiteral("cropPhotoName"));
        setTextColor(name, secondaryTextColor());
        row->addWidget(name);
    }
    row->addStretch(1);
    auto *note = new QLabel(
        QStringLiteral("No se toca el original: se aplica al exportar y al enviar por FTP"),
        header);
    note->setObjectName(QStringLiteral("cropNote"));
    note->setFont(captionFont(note->font()));
    setTextColor(note, secondaryTextColor());
    row->addWidget(note);
    row->addWidget(new HelpButton(
        QStringLiteral("recortar"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *CropSheet::makeControls()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(16);

    auto *ratioLabel = new QLabel(QStringLiteral("Proporción"), bar);
    m_ratio = new QComboBox(bar);
    m_ratio->setObjectName(QStringLiteral("cropRatio"));
    // The items follow CropRatios::all(), and the handler below turns the chosen index back into a
    // preset through the same list. Adding or sorting items separately would select the wrong
    // preset.
    for (const CropRatio ratio : CropRatios::all())
        m_ratio->addItem(CropRatios::label(ratio), CropRatios::rawValue(ratio));
    ratioLabel->setBuddy(m_ratio);
    row->addWidget(ratioLabel);
    row->addWidget(m_ratio);

    // The segments have no text, only the icons set below; their values 0 and 1 stand for
    // horizontal and vertical.
    m_orientation = new SegmentedPicker({ { QString(), 0 }, { QString(), 1 } }, bar);
    m_orientation->setToolTip(QStringLiteral("Recorte horizontal o vertical"));
    m_orientation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QStringList symbols { QStringLiteral("rectangle"), QStringLiteral("rectangle.portrait") };
    const QStringList names { QStringLiteral("cropHorizontal"), QStringLiteral("cropVertical") };
    for (int index = 0; index < 2; ++index) {
        QAbstractButton *segment = m_orientation->segment(index);
        segment->setObjectName(names.at(index));
        segment->setIcon(Symbol::icon(symbols.at(index), Qt::white, 16));
        segment->setToolTip(m_orientation->toolTip());
    }
    m_orientation->setValue(m_editor.vertical ? 1 : 0);
    row->addWidget(m_orientation);

    QFrame *separator = faintDivider(bar);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedHeight(22);
    row->addWidget(separator);
    row->addWidget(symbolLabel(QStringLiteral("level"), Palette::accentMuted(), 16, bar));
    m_angle = new QSlider(Qt::Horizontal, bar);
    m_angle->setObjectName(QStringLiteral("cropAngle"));
    // Tenths of a degree.
    m_angle->setRange(-450, 450);
    // 220 wide when the bar has the room; narrower before the controls after it overlap. The
    // slider's stretch and the flexible space's none give it the bar's room first, up to 220.
    m_angle->setMinimumWidth(120);
    m_angle->setMaximumWidth(220);
    // Set before valueChanged is connected, so opening the sheet doesn't round the stored angle.
    // An angle of 2.54 puts the slider at 25, yet the editor keeps 2.54 until the slider is moved.
    m_angle->setValue(int(std::lround(m_editor.frame.angle * 10)));
    row->addWidget(m_angle, 1);
    m_angleText = new QLabel(bar);
    m_angleText->setObjectName(QStringLiteral("cropAngleText"));
    m_angleText->setFixedWidth(56);
    m_angleText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_angleText->setFont(EqualDigits::font(m_angleText->font()));
    row->addWidget(m_angleText);
    auto *level = new QToolButton(bar);
    level->setObjectName(QStringLiteral("cropLevel"));
    level->setAutoRaise(true);
    level->setIcon(Symbol::icon(QStringLiteral("arrow.counterclockwise"), Qt::white, 16));
    level->setToolTip(QStringLiteral("Sin enderezar"));
    row->addWidget(level);
    row->addStretch();

    m_applyToAll = new QCheckBox(bar);
    m_applyToAll->setObjectName(QStringLiteral("cropApplyToAll"));
    row->addWidget(m_applyToAll);
    // Gives the box its first text and visibility; the connections below act only on later
    // changes.
    showSelectedCount();
    // The selection can change while the sheet is open (files that vanish leave it).
    for (const auto changed : { &CoreState::selectionChanged, &CoreState::visibleChanged,
             &CoreState::currentIndexChanged }) {
        connect(&m_state, changed, this, &CropSheet::showSelectedCount);
    }
    auto *remove = new QPushButton(QStringLiteral("Quitar el recorte"), bar);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), bar);
    auto *confirm = new QPushButton(QStringLiteral("Aplicar"), bar);
    confirm->setObjectName(QStringLiteral("cropApply"));
    // A QDialog makes an auto-default button the default one when it gets the focus, so without
    // this Return could remove the crop or cancel.
    for (QPushButton *button : { remove, cancel })
        button->setAutoDefault(false);
    DialogButtons::takesReturn(*confirm);
    row->addWidget(remove);
    row->addWidget(cancel);
    row->addWidget(confirm);

    // Also captured by the preset handler, so the picker's state is worked out in the same way at
    // opening and after each choice of preset.
    const auto orientationChanged
        = [this] { m_orientation->setEnabled(m_editor.orientationEnabled()); };
    orientationChanged();
    showAngle();
    connect(m_ratio, &QComboBox::currentIndexChanged, this, [this, orientationChanged](int index) {
        // An index outside the list, such as the −1 of a combo box without a choice, becomes the
        // free preset.
        m_editor.ratio = CropRatios::all().value(index, CropRatio::free);
        orientationChanged();
        // Needs the new ratio already in the editor. It replaces a frame placed by hand with the
        // largest centred one; with the free preset the frame stays as it is.
        m_editor.applyRatio();
        m_canvas->update();
    });
    connect(m_orientation, &SegmentedPicker::chosen, this, [this](double value) {
        const bool vertical = value == 1;
        // Choosing the form already in use must not reach applyRatio(), which would throw away a
        // frame the user has moved or resized.
        if (vertical == m_editor.vertical)
            return;
        m_editor.vertical = vertical;
        m_editor.applyRatio();
        m_canvas->update();
    });
    connect(m_angle, &QSlider::valueChanged, this, [this](int tenths) {
        m_editor.frame.angle = tenths / 10.0;
        showAngle();
        m_canvas->update();
    });
    // A stored angle of less than a twentieth of a degree leaves the slider at 0 already.
    connect(level, &QAbstractButton::clicked, this, [this] {
        // QSlider emits valueChanged only when its value changes. A stored 0.04° is rounded to 0
        // on the slider, so setValue(0) would emit nothing and the angle would stay at 0.04; hence
        // the angle, the text and the canvas are also updated here.
        m_editor.frame.angle = 0;
        m_angle->setValue(0);
        showAngle();
        m_canvas->update();
    });
    // No value means no crop at all, unlike "Aplicar", which stores the editor's frame even when
    // it covers the whole picture.
    connect(remove, &QAbstractButton::clicked, this, [this] { apply(std::nullopt); });
    connect(confirm, &QAbstractButton::clicked, this, [this] { apply(m_editor.frame); });
    connect(cancel, &QAbstractButton::clicked, &m_dialog, &QDialog::reject);
    return bar;
}

void CropSheet::showSelectedCount()
{
    const qsizetype count = m_state.selectedPhotos().size();
    m_applyToAll->setText(QStringLiteral("Aplicar a las ") + QString::number(count)
        + QStringLiteral(" seleccionadas"));
    // Hiding the box doesn't uncheck it, which is why targets() looks at the size of the selection
    // again.
    m_applyToAll->setVisible(count >= 2);
}

void CropSheet::showAngle()
{
    m_angleText->setText(CropEditor::angleText(m_editor.frame.angle));
}

void CropSheet::load()
{
    // Without a photo no image is ever set, and the canvas goes on showing its spinner.
    if (!m_photo)
        return;
    ImagePipeline &pipeline = ImagePipeline::shared();
    // The preview is tried first and the thumbnail only when it isn't cached. Swapping the image
    // later doesn't disturb an edit already begun, since the frame is held in fractions.
    QImage quick
        = ImageBox::rotatedImage(pipeline.previewCache().object(m_photo->previewURL()), *m_photo);
    if (quick.isNull())
        quick = ImageBox::rotatedImage(
            pipeline.thumbCache().object(ImagePipeline::thumbKey(*m_photo)), *m_photo);
    if (!quick.isNull())
        m_canvas->setImage(quick);
    // The watcher dies with the sheet: a preview that comes after it has closed lands nowhere.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A future can also finish without a result, for example when it is cancelled, and
        // result() may not be called then. In that case, or with a null preview, the quick image
        // stays.
        const QImage preview = watcher->future().isValid() && watcher->future().resultCount() > 0
            ? watcher->result()
            : QImage();
        if (!preview.isNull())
            m_canvas->setImage(preview);
    });
    // Set after connecting, so that the signal of a future which has already finished isn't
    // missed.
    watcher->setFuture(pipeline.preview(m_photo, QueuePriority::veryHigh));
}

QList<std::shared_ptr<Photo>> CropSheet::targets() const
{
    if (m_applyToAll && m_applyToAll->isChecked()) {
        const QList<std::shared_ptr<Photo>> selected = m_state.selectedPhotos();
        // A checked box counts only while at least two photos are selected. If the selection
        // shrinks to one while the sheet is open, the crop goes to the photo the sheet was opened
        // with, even if another one is selected.
        if (selected.size() >= 2)
            return selected;
    }
    if (!m_photo)
        return {};
    return { m_photo };
}

void CropSheet::apply(const std::optional<CropSpec> &crop)
{
    // The targets are worked out now, at the click, so they match the count last shown beside the
    // box. Without a photo or a checked selection the list is empty.
    m_state.setCrop(crop, targets());
    m_dialog.accept();
}
