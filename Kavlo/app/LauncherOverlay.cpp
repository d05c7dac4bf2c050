/*
 * Dims its area and slides the launcher panel in from above. The panel's position and the dimming
 * both derive from m_shown, which runs from 0 (gone) to 1 (open). The state decides: a click only
 * changes showLauncher, whose signal brings follow() to animate m_shown towards the new end. While
 * the overlay is visible, changes in the state or in the current photo's burst refresh the panel.
 */
#include "app/LauncherOverlay.h"

#include "app/LauncherPanel.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "views/bars/PanelMotion.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int kMinPanelHeight = 118;
// Matches the shadow set in the constructor, a blur of 24 plus an offset of 10, so no shadow shows
// below the top edge when closed.
constexpr int kShadowRoom = 34;

} // namespace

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
    // Opening finishes here as well, so the state is asked before hiding. An animation stopped
    // halfway by follow() does not emit finished.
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
        connect(&m_state, signal, this, &LauncherOverlay::refreshShown);
    }
    // Bursts are grouped after a folder has loaded, while the palette may already be shown.
    for (auto signal : { &CoreState::visibleChanged, &CoreState::currentIndexChanged })
        connect(&m_state, signal, this, &LauncherOverlay::watchCurrent);
    // A photo may already be current, and no signal would announce it.
    watchCurrent();
    hide();
}

void LauncherOverlay::refreshShown()
{
    // Nothing is missed while hidden, since follow() refreshes the panel before showing it.
    if (isVisible())
        m_panel->refresh();
}

void LauncherOverlay::watchCurrent()
{
    // The old link goes first: a photo no longer current must not refresh the palette, and
    // watching the same one twice would double the refresh. With no current photo nothing stays
    // connected.
    disconnect(m_currentBurst);
    if (const std::shared_ptr<Photo> photo = m_state.current())
        m_currentBurst
            = connect(photo.get(), &Photo::burstIDChanged, this, &LauncherOverlay::refreshShown);
}

QSize LauncherOverlay::sizeHint() const
{
    return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void LauncherOverlay::follow()
{
    const bool open = m_state.showLauncher();
    // On its way out the palette takes no more clicks: they reach what lies below, and a second
    // click on a tile runs nothing again.
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    if (open) {
        m_panel->refresh();
        show();
        raise();
    }
    m_animation->stop();
    // Closing at 0.6 runs from 0.6 to 0, so reversing halfway does not jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(open ? 1.0 : 0.0);
    m_animation->setDuration(PanelMotions::length(PanelMotions::now(open)));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->start();
}

void LauncherOverlay::layOutPanel()
{
    // In an overlay 1000 px high the panel is 150 high and its y goes from -184 through -92 at
    // m_shown 0.5 to 0. At 600 px, 15 percent would be 90, so the minimum of 118 applies.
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
    // Nothing is hidden here; the overlay goes once the closing animation has finished.
    PanelMotions::with(PanelMotion::easeOut, [this] { m_state.setShowLauncher(false); });
}
