/*
 * Builds a settings form whose controls write straight to the preference store, and shows the
 * stored values in them. A change by the user goes from the control's signal to setValue(); the
 * store's valueChanged then leads to refresh(), which reads all the values again and hands them to
 * the controls, the swatch and the sample. The controls are set with their signals blocked, so the
 * round ends there. The sample paints from the four values last given to setValues(). The form
 * must be built before the first refresh(), which uses the control pointers unchecked.
 */
#include "settings/ui/PreviewSettings.h"

#include "model/Appearance.h"
#include "model/CoreState.h"
#include "model/Prefs.h"
#include "platform/prefs/Preferences.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/FormRows.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/SSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSet>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These strings are both the stored keys and the object names of the controls, so a renamed one
// loses the user's stored value as well as the name the control is found by.
const QString kLabelCircle = QStringLiteral("labelCircle");
const QString kLabelCircleSize = QStringLiteral("labelCircleSize2");
const QString kPreviewGray = QStringLiteral("previewGray");
const QString kShowInfoBar = QStringLiteral("showInfoBar");
// This key and the next are written here but read through Prefs, so both sides must use the same
// strings.
const QString kKeepZoom = QStringLiteral("keepZoom");
const QString kZoomKeyPercent = QStringLiteral("zoomKeyPercent");

// Limits of the slider, not of the setting: a stored size outside them still reaches the value
// label and the sample as it is.
constexpr double kMinCircleSize = 48;
constexpr double kMaxCircleSize = 200;
// The right end of the slider only. A stored level of 0.8 puts the handle at this end, while the
// swatch and the sample show 0.8.
constexpr double kMaxGray = 0.5;
// The sliders are continuous: they hold tenths of a point and thousandths of the white level.
constexpr double kSizeSteps = 10;
constexpr double kGraySteps = 1000;

constexpr double kSampleWidth = 200;
constexpr double kSampleHeight = 130;
constexpr double kSampleBand = 40;
constexpr double kSampleInsetY = 14;

QColor grayColor(double level)
{
    // A level outside 0 to 1 becomes plain black or white: -0.2 gives 0 and 3 gives 1. A NaN would
    // pass through the clamp, so refresh() replaces it beforehand.
    const float white = float(std::clamp(level, 0.0, 1.0));
    return QColor::fromRgbF(white, white, white);
}

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setFont(captionFont(label->font()));
    setTextColor(label, secondaryTextColor());
    return label;
}

void showValue(QCheckBox *toggle, bool on)
{
    // Without the blocker setChecked() would emit toggled, and the connected lambda would turn a
    // default that is merely shown into a stored setting.
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(on);
}

} // namespace

PreviewSettings::Values PreviewSettings::Values::read(const Preferences &preferences)
{
    Values values;
    // The fallbacks here repeat the member initialisers of Values and must stay equal to them,
    // because refresh() and sizeText() take their own fallback from a default-constructed Values.
    values.labelCircle = preferences.boolValue(kLabelCircle).value_or(true);
    values.labelCircleSize = preferences.doubleValue(kLabelCircleSize).value_or(110);
    values.previewGray = preferences.doubleValue(kPreviewGray).value_or(0.07);
    values.showInfoBar = preferences.boolValue(kShowInfoBar).value_or(true);
    values.keepZoom = Prefs::keepZoom(preferences);
    values.zoomKeyPercent = Prefs::zoomKeyPercent(preferences);
    return values;
}

QString PreviewSettings::sizeText(double size)
{
    // 110.9 gives "110 pt", -0.4 gives "0 pt", and NaN or infinity gives "110 pt".
    const double shown = std::isfinite(size) ? size : Values().labelCircleSize;
    // Adding zero turns the -0 of a small negative size into 0.
    return QString::number(std::trunc(shown) + 0.0, 'f', 0) + QStringLiteral(" pt");
}

PreviewSettings::PreviewSettings(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_preferences(state.preferences())
{
    setObjectName(QStringLiteral("PreviewSettings"));
    scrolledPage(this, makeForm());

    // The store outlives the pane, which the window discards when another is chosen. With this as
    // the context object the connection ends with the pane, and the lambda can't run on a deleted
    // one.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        // A setting added to Values needs its key here too, or a change made elsewhere would not
        // reach the pane.
        static const QSet<QString> keys { kLabelCircle, kLabelCircleSize, kPreviewGray,
            kShowInfoBar, kKeepZoom, kZoomKeyPercent };
        if (keys.contains(key))
            refresh();
    });
    // The sample's label colour comes from Appearance, so none of the keys above announces a
    // change to it.
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, &PreviewSettings::refresh);
    // The connections report later changes only; this call gives the controls their first values.
    refresh();
}

QWidget *PreviewSettings::makeForm()
{
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    // Etiqueta de color: the controls on the left, the live preview on the right.
    auto *circle = new QWidget(form);
    auto *circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(0, 0, 0, 0);
    circleRow->setSpacing(24);
    auto *circleControls = new QWidget(circle);
    auto *controls = new QVBoxLayout(circleControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    m_labelCircle = new QCheckBox(QStringLiteral("Círculo de color con el número, centrado en "
                                                 "el hueco a la izquierda de la imagen"),
        circleControls);
    m_labelCircle->setObjectName(kLabelCircle);
    connect(m_labelCircle, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(kLabelCircle, on); });
    controls->addWidget(m_labelCircle);

    auto *sizeControl = new QWidget(circleControls);
    auto *sizeLayout = new QHBoxLayout(sizeControl);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    m_sizeSlider = new QSlider(Qt::Horizontal, sizeControl);
    m_sizeSlider->setObjectName(kLabelCircleSize);
    // The range has to be set before the connection. Raising the minimum to 480 moves the slider
    // from its initial 0 and emits valueChanged, which would otherwise store 48 as the size each
    // time the pane is built.
    m_sizeSlider->setRange(int(kMinCircleSize * kSizeSteps), int(kMaxCircleSize * kSizeSteps));
    // kSizeSteps is a double, so the division keeps the tenths: 1105 is stored as 110.5.
    connect(m_sizeSlider, &QSlider::valueChanged, this,
        [this](int tenths) { m_preferences.setValue(kLabelCircleSize, tenths / kSizeSteps); });
    m_sizeLabel = plainLabel(QString(), sizeControl);
    m_sizeLabel->setObjectName(QStringLiteral("labelCircleSizeText"));
    // A fixed width keeps the slider from changing length under the pointer as the text goes from
    // "98 pt" to "102 pt".
    m_sizeLabel->setFixedWidth(46);
    m_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_sizeLabel->setFont(EqualDigits::font(m_sizeLabel->font()));
    sizeLayout->addWidget(m_sizeSlider, 1);
    sizeLayout->addWidget(m_sizeLabel);
    // The row is kept as one widget so that refresh() can disable title, slider and value
    // together.
    m_sizeRow = labelledRow(QStringLiteral("Tamaño del círculo"), sizeControl, circleControls);
    controls->addWidget(m_sizeRow);
    controls->addWidget(
        new Hint(QStringLiteral("Debajo del círculo aparecen las estrellas, si las tiene."),
            circleControls));
    circleRow->addWidget(circleControls, 1, Qt::AlignVCenter);
    m_sample = new PreviewSettingsSample(circle);
    circleRow->addWidget(m_sample, 0, Qt::AlignVCenter);
    layout->addWidget(
        new SSection(QStringLiteral("Etiqueta de color"), std::nullopt, circle, form));

    // Fondo.
    auto *background = new QWidget(form);
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    auto *grayControl = new QWidget(background);
    auto *grayLayout = new QHBoxLayout(grayControl);
    grayLayout->setContentsMargins(0, 0, 0, 0);
    m_graySlider = new QSlider(Qt::Horizontal, grayControl);
    m_graySlider->setObjectName(kPreviewGray);
    m_graySlider->setRange(0, int(kMaxGray * kGraySteps));
    connect(m_graySlider, &QSlider::valueChanged, this, [this](int thousandths) {
        m_preferences.setValue(kPreviewGray, thousandths / kGraySteps);
    });
    m_swatch = new QFrame(grayControl);
    // The style sheet in refresh() selects the swatch by this name, so the two must change
    // together.
    m_swatch->setObjectName(QStringLiteral("previewGraySwatch"));
    m_swatch->setFixedSize(34, 20);
    grayLayout->addWidget(captionLabel(QStringLiteral("Negro"), grayControl));
    grayLayout->addWidget(m_graySlider, 1);
    grayLayout->addWidget(captionLabel(QStringLiteral("Gris medio"), grayControl));
    grayLayout->addWidget(m_swatch);
    backgroundLayout->addWidget(
        labelledRow(QStringLiteral("Tono del fondo"), grayControl, background));
    backgroundLayout->addWidget(new Hint(QStringLiteral("Un gris neutro ayuda a valorar mejor la "
                                                        "exposición; el negro hace que la imagen "
                                                        "destaque más."),
        background));
    layout->addWidget(new SSection(QStringLiteral("Fondo"), std::nullopt, background, form));

    // Información.
    auto *information = new QWidget(form);
    auto *informationLayout = new QVBoxLayout(information);
    informationLayout->setContentsMargins(0, 0, 0, 0);
    m_showInfoBar = new QCheckBox(
        QStringLiteral("Barra inferior con nombre, etiqueta y posición"), information);
    m_showInfoBar->setObjectName(kShowInfoBar);
    connect(m_showInfoBar, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(kShowInfoBar, on); });
    informationLayout->addWidget(m_showInfoBar);
    layout->addWidget(new SSection(QStringLiteral("Información"), std::nullopt, information, form));

    // Zoom.
    auto *zoom = new QWidget(form);
    auto *zoomLayout = new QVBoxLayout(zoom);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    m_zoomKey = new QComboBox(zoom);
    m_zoomKey->setObjectName(kZoomKeyPercent);
    // The number beside each text is what gets stored and what refresh() looks for; the text is
    // only shown.
    m_zoomKey->addItem(QStringLiteral("50 %"), 50.0);
    m_zoomKey->addItem(QStringLiteral("100 % (tamaño real)"), 100.0);
    m_zoomKey->addItem(QStringLiteral("200 %"), 200.0);
    // Unlike currentIndexChanged, activated comes from a choice by the user and not from
    // setCurrentIndex(). It also comes when the same entry is picked again, so picking a level
    // shown by default stores it.
    connect(m_zoomKey, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(kZoomKeyPercent, m_zoomKey->itemData(index).toDouble());
    });
    zoomLayout->addWidget(labelledRow(QStringLiteral("La tecla Z amplía al"), m_zoomKey, zoom));
    m_keepZoom
        = new QCheckBox(QStringLiteral("Mantener el zoom y la zona al pasar de imagen"), zoom);
    m_keepZoom->setObjectName(kKeepZoom);
    connect(m_keepZoom, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(kKeepZoom, on); });
    zoomLayout->addWidget(m_keepZoom);
    zoomLayout->addWidget(new Hint(QStringLiteral("Útil para comparar el foco en una ráfaga: "
                                                  "pasas de imagen y sigues viendo la misma zona "
                                                  "ampliada."),
        zoom));
    layout->addWidget(new SSection(QStringLiteral("Zoom"), std::nullopt, zoom, form));
    // The stretch takes the spare height, so the sections stay together at the top.
    layout->addStretch(1);
    return form;
}

// Reads everything afresh whichever key changed, so the pane needs no copy that could go stale.
// The sliders get clamped values; the label, swatch and sample get the stored ones as long as they
// are finite.
void PreviewSettings::refresh()
{
    const Values values = Values::read(m_preferences);
    // Controls are set silently: showing a value never stores it.
    showValue(m_labelCircle, values.labelCircle);
    // Turning the circle off disables the row but leaves the stored size alone, so it is there
    // again when the circle comes back.
    m_sizeRow->setEnabled(values.labelCircle);
    // lround has no defined result for NaN, which the clamp would let through, so the slider is
    // set from a finite size only.
    if (std::isfinite(values.labelCircleSize)) {
        const QSignalBlocker blocker(m_sizeSlider);
        // A stored 300 puts the handle at 2000, its right end, and stays 300 until the user moves
        // it. Rounding instead of cutting off brings a value just stored by a drag back to the
        // same step, so the handle does not jump.
        m_sizeSlider->setValue(int(std::lround(
            std::clamp(values.labelCircleSize, kMinCircleSize, kMaxCircleSize) * kSizeSteps)));
    }
    m_sizeLabel->setText(sizeText(values.labelCircleSize));

    const double gray
        = std::isfinite(values.previewGray) ? values.previewGray : Values().previewGray;
    {
        const QSignalBlocker blocker(m_graySlider);
        m_graySlider->setValue(int(std::lround(std::clamp(gray, 0.0, kMaxGray) * kGraySteps)));
    }
    const QColor swatch = grayColor(gray);
    m_swatch->setStyleSheet(QStringLiteral("#previewGraySwatch { background: %1;"
                                           " border: 1px solid rgba(255, 255, 255, 51);"
                                           " border-radius: 4px; }")
                                .arg(swatch.name()));

    showValue(m_showInfoBar, values.showInfoBar);
    {
        const QSignalBlocker blocker(m_zoomKey);
        // A level that matches none of the entries makes findData() return -1, and the box then
        // shows no choice instead of a wrong one.
        m_zoomKey->setCurrentIndex(m_zoomKey->findData(values.zoomKeyPercent));
    }
    showValue(m_keepZoom, values.keepZoom);

    // The sample stores what it is given without checking, so a size that is not finite is
    // replaced here.
    const double size
        = std::isfinite(values.labelCircleSize) ? values.labelCircleSize : Values().labelCircleSize;
    m_sample->setValues(values.labelCircle, size, gray, Appearance::shared().labelColor(1));
}

PreviewSettingsSample::PreviewSettingsSample(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewSettingsSample"));
    setFixedSize(int(kSampleWidth), int(kSampleHeight));
}

void PreviewSettingsSample::setValues(
    bool circle, double circleSize, double gray, const QColor &labelColor)
{
    m_circle = circle;
    m_size = circleSize;
    m_gray = gray;
    m_labelColor = labelColor;
    // update() only schedules a paint, so several calls in a row end in one repaint.
    update();
}

double PreviewSettingsSample::circleDiameter(double size)
{
    // A size of 110 gives 33. The limit is reached at 120, where 36 leaves 2 points free on each
    // side of the 40-point band.
    return std::min(0.3 * size, 36.0);
}

double PreviewSettingsSample::digitSize(double diameter)
{
    return 0.48 * diameter;
}

QRectF PreviewSettingsSample::circleRect() const
{
    if (!m_circle)
        return {};
    // A negative size ends as a rectangle of zero width, which counts as empty, so paintEvent()
    // draws no circle for it either.
    const double diameter = std::max(0.0, circleDiameter(m_size));
    const QPointF centre(kSampleBand / 2, kSampleHeight / 2);
    // For a size of 110 this is a 33 by 33 square at (3.5, 48.5), around the centre (20, 65).
    return QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
}

QFont PreviewSettingsSample::digitFont() const
{
    QFont font = this->font();
    // At least a tenth of a point: a point size must be positive.
    font.setPointSizeF(std::max(0.1, digitSize(circleDiameter(m_size))));
    font.setWeight(QFont::DemiBold);
    return font;
}

QRectF PreviewSettingsSample::placeholderRect() const
{
    // The band is left free on the right as well, which centres the placeholder: 120 by 102 at
    // (40, 14).
    return QRectF(kSampleBand, kSampleInsetY, kSampleWidth - 2 * kSampleBand,
        kSampleHeight - 2 * kSampleInsetY);
}

QSize PreviewSettingsSample::sizeHint() const
{
    return QSize(int(kSampleWidth), int(kSampleHeight));
}

// Paints from back to front: background, placeholder, shadow, disc, digit.
void PreviewSettingsSample::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 4, 4);
    // The clip comes before the fill because it is what rounds the corners of fillRect(); it also
    // cuts off any shadow that reaches past the edge.
    painter.setClipPath(frame);
    painter.fillRect(rect(), grayColor(m_gray));

    const QRectF placeholder = placeholderRect();
    QLinearGradient gradient(placeholder.topLeft(), placeholder.bottomLeft());
    gradient.setColorAt(0, grayColor(0.45));
    gradient.setColorAt(1, grayColor(0.2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(placeholder, 2, 2);

    const QRectF circle = circleRect();
    if (circle.isEmpty())
        return;
    // The shadow: black at 40 %, blurred 4 points around the disc.
    const double radius = circle.width() / 2;
    // With the widest disc this is 22, more than half the band, so the shadow falls over the edge
    // of the placeholder painted before it.
    const double outer = radius + 4;
    QRadialGradient shadow(circle.center(), outer);
    shadow.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.4f));
    // Gradient positions must lie in 0 to 1, and radius - 2 is negative for a disc narrower than
    // 4. For a disc of 33 the stops are at about 0.71, 0.80 and 1.
    shadow.setColorAt(std::max(0.0, (radius - 2) / outer), QColor::fromRgbF(0, 0, 0, 0.4f));
    shadow.setColorAt(radius / outer, QColor::fromRgbF(0, 0, 0, 0.2f));
    shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.setBrush(shadow);
    painter.drawEllipse(circle.center(), outer, outer);
    painter.setBrush(m_labelColor);
    painter.drawEllipse(circle);

    painter.setFont(digitFont());
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, QStringLiteral("1"));
}
