/*
 * Shows the zoom of the large image and passes the user's changes on to the application state.
 * Control runs in a circle: a button or the slider calls AppState::zoomTo, and the state's signals
 * call follow(), which rewrites the text, the slider's range and position, and the enabled look.
 * The widget keeps no zoom of its own, so whatever else changes the state's zoom shows here in the
 * same way. It holds the state by reference, and the state must outlive it.
 */
#include "zoom/ui/ZoomControl.h"

#include "model/AppState.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ZoomControl::ZoomControl(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ZoomControl"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    // The symbol is drawn at the title's size, as a symbol beside its text is.
    constexpr double titlePoints = 11;
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ZoomSymbol"));
    icon->setPixmap(Symbol::pixmap(QStringLiteral("magnifyingglass"), secondaryTextColor(),
        SymbolDrawing::pixels(titlePoints), devicePixelRatioF()));
    auto *title = new QLabel(QStringLiteral("Zoom"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titlePoints);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    // Only the enabled look is secondary: without a photo the title dims with the rest.
    QPalette secondary = title->palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive })
        secondary.setColor(group, QPalette::WindowText, secondaryTextColor());
    title->setPalette(secondary);
    m_zoomText = new QLabel(this);
    m_zoomText->setObjectName(QStringLiteral("ZoomText"));
    QFont zoomFont = m_zoomText->font();
    zoomFont.setPointSizeF(13);
    zoomFont.setWeight(QFont::DemiBold);
    // Digits of one width: the title does not jitter while the slider is dragged.
    m_zoomText->setFont(EqualDigits::font(zoomFont));
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_zoomText);
    column->addLayout(titleRow);

    auto *controlRow = new QHBoxLayout;
    controlRow->setSpacing(10);
    m_fit = new QToolButton(this);
    m_fit->setIcon(Symbol::icon(QStringLiteral("arrow.down.right.and.arrow.up.left"),
        palette().color(QPalette::ButtonText), 14));
    m_fit->setFixedWidth(18);
    m_fit->setAutoRaise(true);
    m_fit->setToolTip(QStringLiteral("Ajustar a la ventana"));
    m_slider = new QSlider(Qt::Horizontal, this);
    // In slider units: a single step is 10, or 1 %, and a page step 100, or 10 %.
    m_slider->setSingleStep(kSliderSteps);
    m_slider->setPageStep(10 * kSliderSteps);
    m_actual = new QToolButton(this);
    m_actual->setText(QStringLiteral("100 %"));
    QFont actualFont = m_actual->font();
    actualFont.setPointSizeF(11);
    actualFont.setWeight(QFont::Medium);
    m_actual->setFont(actualFont);
    m_actual->setToolTip(QStringLiteral("Tamaño real (Z)"));
    controlRow->addWidget(m_fit);
    controlRow->addWidget(m_slider, 1);
    controlRow->addWidget(m_actual);
    column->addLayout(controlRow);

    // No value stands for fit, which follows the window; a number is a fixed percentage.
    connect(m_fit, &QToolButton::clicked, this, [this] { m_state.zoomTo(std::nullopt); });
    connect(m_actual, &QToolButton::clicked, this, [this] { m_state.zoomTo(100.0); });
    // Back from slider units to percent: 1255 becomes 125.5.
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int value) { m_state.zoomTo(double(value) / kSliderSteps); });
    // One loop can serve the four signals because they share a signature. A change of photo counts
    // too, since follow() also sets the enabled look.
    for (auto signal : { &AppState::zoomChanged, &AppState::zoomFitChanged,
             &AppState::currentIndexChanged, &AppState::visibleChanged }) {
        connect(&m_state, signal, this, &ZoomControl::follow);
    }
    // Takes over the state as it is now, before any signal. It uses the label and the slider, so
    // it has to come after they are made.
    follow();
}

QString ZoomControl::zoomText() const
{
    return m_zoomText->text();
}

void ZoomControl::follow()
{
    const std::optional<double> zoom = m_state.zoom();
    const double fit = m_state.zoomFit();
    const double shown = zoom.value_or(fit);
    m_zoomText->setText(zoom ? QString::number(std::llround(shown)) + QStringLiteral(" %")
                             : QStringLiteral("Ajustar"));
    // The range holds both 100 % and fit: a fit of 23.4 gives 23.4 to 400, a fit of 450 gives 100
    // to 451. The upper end is at least 400 and the lower at most 100, as std::clamp needs.
    const double lower = std::min(100.0, fit);
    const double upper = std::max(fit + 1, 400.0);
    {
        // Following the state is not a request.
        const QSignalBlocker blocker(m_slider);
        // The range goes first, because setValue() limits the value to the range then in force.
        // Changing the range can move the value too, so the blocker covers both calls; otherwise a
        // view at fit could be turned into a fixed zoom.
        m_slider->setRange(
            int(std::lround(lower * kSliderSteps)), int(std::lround(upper * kSliderSteps)));
        // Only the position is limited to the range. With a fit of 30 and a zoom of 20 the slider
        // stands at 300, while the text still says "20 %".
        m_slider->setValue(int(std::lround(std::clamp(shown, lower, upper) * kSliderSteps)));
    }
    setEnabled(m_state.current() != nullptr);
}

void ZoomControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.05f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.06f), 1));
    // The painter has no brush set, so this draws just the border over the fill.
    painter.drawPath(shape);
}
