/*
 * Draws the button that toggles the launcher and runs its pulse. A pulse starts when the selection
 * grows from under two images to two or more; it is a chain of single-shot timers, each holding
 * the generation it was made for, so raising m_generation cancels all that still wait. The
 * animations only write m_beatScale, m_ringScale and m_ringOpacity. From these the button paints
 * the tile inside its edges, while a helper widget in the ring host calls paintPulse for the ring
 * and the overflow.
 */
#include "app/LauncherButton.h"

#include "app/LauncherItems.h"
#include "model/CoreState.h"
#include "platform/prefs/Preferences.h"
#include "views/bars/PanelMotion.h"
#include "views/common/Accent.h"

#include <QEasingCurve>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

const QString kLearnedKey = QStringLiteral("launcher.pulseLearned");
// Counts 0 to 7 still pulse; the eighth counted opening makes it 8, and startPulse refuses from
// then on.
constexpr qint64 kOfferedWhileAtMost = 7;
constexpr double kRingGrowth = 1.45;

// The layer behind the button, in the ring's host: the spreading ring and the part of the
// beating tile that lies past the button's edges.
class PulseRing final : public QWidget
{
public:
    // Holds a plain reference to the button, which is why the button's destructor deletes this
    // widget.
    PulseRing(const LauncherButton &button, QWidget *parent)
        : QWidget(parent)
        , m_button(button)
    {
        // The layer reaches past the button, so clicks must pass through it to the widgets it
        // overlaps.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // mapTo below needs the parent to be an ancestor of the button.
        if (!parentWidget()->isAncestorOf(&m_button))
            return;
        QPainter painter(this);
        // Moves the origin to the button's corner. With a 40 x 34 button at (100, 8) in the host,
        // placeRing puts this layer at (85, -5), so the shift is (15, 13).
        painter.translate(m_button.mapTo(parentWidget(), QPoint(0, 0)) - pos());
        m_button.paintPulse(painter);
    }

private:
    const LauncherButton &m_button;
};

} // namespace

LauncherButton::LauncherButton(CoreState &state, QWidget *parent)
    : ChromeButton(Look { QSize(40, 34), 10, 17, false }, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("LauncherButton"));
    // Last seen values, against which the handlers tell which way a change went.
    m_selectionCount = m_state.selection().size();
    m_launcherShown = m_state.showLauncher();

    m_beat = new QVariantAnimation(this);
    m_beat->setObjectName(QStringLiteral("LauncherBeat"));
    // The grown tile is painted partly by the button and partly by the ring layer, so both must
    // repaint.
    connect(m_beat, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_beatScale = value.toDouble();
        update();
        if (m_ringView)
            m_ringView->update();
    });
    m_ring = new QVariantAnimation(this);
    m_ring->setObjectName(QStringLiteral("LauncherRing"));
    m_ring->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_ring, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // t is already eased. At 0.5 the ring stands at scale 1.225 and opacity 0.275; at 1 it is
        // 1.45 times the tile and invisible.
        const double t = value.toDouble();
        m_ringScale = 1.0 + (kRingGrowth - 1.0) * t;
        m_ringOpacity = 0.55 * (1.0 - t);
        if (m_ringView)
            m_ringView->update();
    });
    m_reset = new QVariantAnimation(this);
    m_reset->setEasingCurve(QEasingCurve::OutCubic);

    connect(this, &QAbstractButton::clicked, this, [this] {
        stopPulse();
        PanelMotions::with(PanelMotion::spring, [this] {
            m_state.setShowRecents(false);
            m_state.setShowLauncher(!m_state.showLauncher());
        });
    });
    connect(&m_state, &CoreState::selectionChanged, this, &LauncherButton::onSelectionChanged);
    connect(&m_state, &CoreState::showLauncherChanged, this, &LauncherButton::onLauncherChanged);
    refreshToolTip();
}

LauncherButton::~LauncherButton()
{
    // The layer is a child of the host, not of this button, and would outlive it with a dead
    // reference. If the host has already deleted it, the pointer is null and this does nothing.
    delete m_ringView;
}

bool LauncherButton::isOpen() const
{
    return m_state.showLauncher();
}

QString LauncherButton::symbol() const
{
    return symbolFor(isOpen());
}

QString LauncherButton::symbolFor(bool open)
{
    return open ? QStringLiteral("xmark") : QStringLiteral("square.grid.3x3.fill");
}

qint64 LauncherButton::learnedCount() const
{
    return m_state.preferences().integer(kLearnedKey).value_or(0);
}

void LauncherButton::refreshToolTip()
{
    const QString keys = linuxShortcutText(QStringLiteral("⌘K"));
    const qsizetype count = m_state.selection().size();
    // Both texts go in with a single arg call, so nothing inside the first can be taken for the
    // second's place marker.
    if (count >= 2)
        setToolTip(QStringLiteral("Funciones para las %1 imágenes seleccionadas (%2)")
                       .arg(QString::number(count), keys));
    else
        setToolTip(QStringLiteral("Funciones de Kavlo (%1)").arg(keys));
}

// Only crossing the limit of two starts a pulse: 1 to 3 starts one, 3 to 5 leaves it alone, 3 to 1
// or 1 to 0 stops it, and swapping one single image for another does neither.
void LauncherButton::onSelectionChanged()
{
    const qsizetype before = m_selectionCount;
    m_selectionCount = m_state.selection().size();
    refreshToolTip();
    if (before < 2 && m_selectionCount >= 2)
        startPulse();
    else if (m_selectionCount <= 1 && before != m_selectionCount)
        stopPulse();
}

void LauncherButton::onLauncherChanged()
{
    const bool shown = m_state.showLauncher();
    const bool opened = shown && !m_launcherShown;
    m_launcherShown = shown;
    // Passes on the symbol of the state just left.
    followOpen(symbolFor(!shown));
    if (!opened)
        return;
    stopPulse();
    // This follows the state's signal and not the click, so an opening by any route counts.
    if (m_state.selection().size() >= 2)
        m_state.preferences().setValue(kLearnedKey, learnedCount() + 1);
}

void LauncherButton::startPulse()
{
    if (reducesMotion() || learnedCount() > kOfferedWhileAtMost || m_state.showLauncher())
        return;
    // A new generation also voids the steps of an earlier pulse.
    const int generation = ++m_generation;
    m_pulsing = true;
    // A reset still running would write the same scale and opacity as the beats.
    m_reset->stop();
    // The host is settled when the layer is made; while the layer exists, a later setRingHost does
    // not move it.
    QWidget *host = m_ringHost ? m_ringHost.data() : parentWidget();
    if (!m_ringView && host) {
        m_ringView = new PulseRing(*this, host);
        m_ringView->setObjectName(QStringLiteral("LauncherPulseRing"));
        m_ringView->show();
    }
    placeRing();
    // Three beats, 1.59 s apart, after 0.7 s; the reset after the last one.
    after(700, generation, [this, generation] { beat(generation); });
    after(2290, generation, [this, generation] { beat(generation); });
    after(3880, generation, [this, generation] { beat(generation); });
    // The last beat starts at 3880 ms; its tile rests at 4650 and its ring at 4980, so everything
    // is still by now.
    after(5470, generation, [this] {
        m_pulsing = false;
        resetPulse(200);
    });
}

void LauncherButton::stopPulse()
{
    // Every step still waiting belongs to an older generation from now on.
    ++m_generation;
    const bool wasPulsing = m_pulsing;
    m_pulsing = false;
    // Called on every hide and on clicks as well, so an idle button at rest starts no animation.
    if (wasPulsing || m_beatScale != 1.0 || m_ringOpacity > 0)
        resetPulse(200);
}

// Runs step after ms unless the pulse has moved on: a step made for generation 4 is dropped once
// stopPulse has made it 5. With this as the timer's context, destroying the button drops it too.
void LauncherButton::after(int ms, int generation, const std::function<void()> &step)
{
    QTimer::singleShot(ms, this, [this, generation, step] {
        if (generation == m_generation)
            step();
    });
}

void LauncherButton::animateBeat(double to, int ms, int curve)
{
    m_beat->stop();
    // Starts from the present scale, not the last target, so an interrupted beat does not jump.
    m_beat->setStartValue(m_beatScale);
    m_beat->setEndValue(to);
    m_beat->setDuration(ms);
    m_beat->setEasingCurve(QEasingCurve::Type(curve));
    m_beat->start();
}

void LauncherButton::beat(int generation)
{
    // The ring spreads and fades over 1.1 s while the tile beats, strongly then weakly.
    placeRing();
    m_ring->stop();
    m_ring->setStartValue(0.0);
    m_ring->setEndValue(1.0);
    m_ring->setDuration(1100);
    m_ring->start();
    animateBeat(1.07, 130, QEasingCurve::OutCubic);
    // Times count from the start of the beat, and each move ends before the next begins: up until
    // 130, down 140 to 300, up 360 to 480, down 490 to 770.
    after(140, generation, [this] { animateBeat(1.0, 160, QEasingCurve::InCubic); });
    after(360, generation, [this] { animateBeat(1.04, 120, QEasingCurve::OutCubic); });
    after(490, generation, [this] { animateBeat(1.0, 280, QEasingCurve::InOutCubic); });
}

void LauncherButton::resetPulse(int ms)
{
    // Both write the fields the reset is about to bring back, so they stop before the values are
    // read.
    m_beat->stop();
    m_ring->stop();
    const double fromScale = m_beatScale;
    const double fromOpacity = m_ringOpacity;
    m_reset->stop();
    // Each reset captures its own start values; an older connection left in place would write its
    // values on every tick too.
    m_reset->disconnect(this);
    connect(m_reset, &QVariantAnimation::valueChanged, this,
        [this, fromScale, fromOpacity](const QVariant &value) {
            // From scale 1.07, t = 0.5 gives 1.035. m_ringScale is left as it is, since at opacity
            // 0 the ring is not drawn.
            const double t = value.toDouble();
            m_beatScale = fromScale + (1.0 - fromScale) * t;
            m_ringOpacity = fromOpacity * (1.0 - t);
            update();
            if (m_ringView)
                m_ringView->update();
        });
    m_reset->setStartValue(0.0);
    m_reset->setEndValue(1.0);
    m_reset->setDuration(ms);
    m_reset->start();
}

void LauncherButton::setRingHost(QWidget *host)
{
    m_ringHost = host;
}

void LauncherButton::paintPulse(QPainter &painter) const
{
    const QRectF tile = tileRect();
    if (m_ringOpacity > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_ringOpacity);
        // Multiplied, so the ring swells along with the beating tile.
        const double scale = m_ringScale * m_beatScale;
        QRectF ring(QPointF(0, 0), tile.size() * scale);
        ring.moveCenter(tile.center());
        painter.setPen(QPen(accentColor(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the 1.5 px pen, so the stroke stays within the ring's size.
        painter.drawRoundedRect(ring.adjusted(0.75, 0.75, -0.75, -0.75), 11 * scale, 11 * scale);
        painter.restore();
    }
    if (m_beatScale > 1.0) {
        // The button draws the tile inside its edges; this draws the rest, pixel for pixel.
        QRectF grown(QPointF(0, 0), tile.size() * m_beatScale);
        grown.moveCenter(tile.center());
        painter.save();
        // At scale 1.07 a 40 px wide tile is 42.8 wide, which leaves a 1.4 px strip on each side
        // for this layer.
        painter.setClipRegion(QRegion(grown.toAlignedRect()) - QRegion(rect()));
        paintTile(painter, m_beatScale);
        painter.restore();
    }
}

void LauncherButton::placeRing()
{
    QWidget *host = m_ringView ? m_ringView->parentWidget() : nullptr;
    if (!host || !host->isAncestorOf(this))
        return;
    // Room for the largest ring, with 1.1 to cover the 1.07 beat, and 4 px to spare: 68 x 58.
    const QSize room(qRound(40 * kRingGrowth * 1.1) + 4, qRound(34 * kRingGrowth * 1.1) + 4);
    const QPoint centre = mapTo(host, rect().center());
    m_ringView->setGeometry(
        QRect(QPoint(0, 0), room).translated(centre - QPoint(room.width() / 2, room.height() / 2)));
    // Behind the host's child that holds the button, and so behind the tile.
    QWidget *holder = this;
    // Ends because the host was found to be an ancestor above. stackUnder works between siblings
    // only, so the host's direct child is needed.
    while (holder->parentWidget() != host)
        holder = holder->parentWidget();
    m_ringView->stackUnder(holder);
}

void LauncherButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter, m_beatScale);
}

void LauncherButton::moveEvent(QMoveEvent *event)
{
    ChromeButton::moveEvent(event);
    // Only moves within the button's own parent arrive here; beat() places the ring again and so
    // catches moves of the widgets in between.
    placeRing();
}

void LauncherButton::showEvent(QShowEvent *event)
{
    ChromeButton::showEvent(event);
    // The layer has another parent, so it does not follow the button's visibility by itself.
    if (m_ringView)
        m_ringView->show();
}

void LauncherButton::hideEvent(QHideEvent *event)
{
    ChromeButton::hideEvent(event);
    // Leaving the screen ends a pulse.
    stopPulse();
    if (m_ringView)
        m_ringView->hide();
}
