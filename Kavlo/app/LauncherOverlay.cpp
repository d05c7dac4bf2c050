#include "app/LauncherOverlay.h"

#include "app/LauncherPanel.h"
#include "model/CoreState.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// The spring is well damped: it settles without a visible overshoot, so it is drawn as a
// decelerating curve of its response time.
constexpr int kSpringMs = 320;
constexpr int kEaseOutMs = 200;
constexpr int kQuickEaseOutMs = 180;
constexpr int kMinPanelHeight = 118;
constexpr int kShadowRoom = 34;

// The motion of the change running inside LauncherOverlay::withMotion, on the main thread.
std::optional<LauncherOverlay::Motion> &currentMotion()
{
    static std::optional<LauncherOverlay::Motion> motion;
    return motion;
}

int motionLength(LauncherOverlay::Motion motion)
{
    switch (motion) {
    case LauncherOverlay::Motion::spring:
        return kSpringMs;
    case LauncherOverlay::Motion::easeOut:
        return kEaseOutMs;
    case LauncherOverlay::Motion::quickEaseOut:
        return kQuickEaseOutMs;
    }
    return kQuickEaseOutMs;
}

} // namespace

void LauncherOverlay::withMotion(Motion motion, const std::function<void()> &change)
{
    const std::optional<Motion> outer = currentMotion();
    currentMotion() = motion;
    change();
    currentMotion() = outer;
}

int LauncherOverlay::motionMs() const
{
    return m_animation->duration();
}

LauncherOverlay::LauncherOverlay(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("LauncherOverlay"));
    m_panel = new LauncherPanel(state, this);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.5));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 10);
    m_panel->setGraphicsEffect(shadow);

    m_animation = new QVariantAnimation(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        layOutPanel();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_state.showLauncher())
            hide();
    });
    connect(&m_state, &CoreState::showLauncherChanged, this, &LauncherOverlay::follow);
    // What the tiles can work on changes with the photos, the selection and the sheets.
    for (auto signal :
        { &CoreState::photosChanged, &CoreState::visibleChanged, &CoreState::selectionChanged,
            &CoreState::currentIndexChanged, &CoreState::activeSheetChanged,
            &CoreState::progressChanged, &CoreState::folderChanged }) {
        connect(&m_state, signal, this, [this] {
            if (isVisible())
                m_panel->refresh();
        });
    }
    hide();
}

QSize LauncherOverlay::sizeHint() const
{
    return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void LauncherOverlay::follow()
{
    const bool open = m_state.showLauncher();
    if (open) {
        m_panel->refresh();
        show();
        raise();
    }
    m_animation->stop();
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(open ? 1.0 : 0.0);
    const Motion motion = currentMotion().value_or(open ? Motion::spring : Motion::quickEaseOut);
    m_animation->setDuration(motionLength(motion));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->start();
}

void LauncherOverlay::layOutPanel()
{
    const int height = qMax(int(0.15 * this->height()), kMinPanelHeight);
    const int hidden = height + kShadowRoom;
    m_panel->setGeometry(0, -qRound(hidden * (1.0 - m_shown)), width(), height);
}

void LauncherOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutPanel();
}

void LauncherOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(0.32 * m_shown)));
}

void LauncherOverlay::mousePressEvent(QMouseEvent *event)
{
    // The dimmed window: a click closes the palette and goes no further.
    event->accept();
    withMotion(Motion::easeOut, [this] { m_state.setShowLauncher(false); });
}
