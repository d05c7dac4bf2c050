#include "views/folders/FolderTileMotion.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPointF>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// About one frame.
constexpr int kTickMs = 16;
// How long a move of each look lasts to its end: the hover's badge moves the slowest.
constexpr int kHoverLifeMs = FolderTileMotion::kBadgeDurationMs;
constexpr int kDropLifeMs = FolderTileMotion::kDurationMs;

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

FolderTileMotion::FolderTileMotion(QObject *parent)
    : QObject(parent)
{
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    m_clock = [steady] { return steady->elapsed(); };
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &FolderTileMotion::tick);
}

FolderTileMotion::~FolderTileMotion() = default;

double FolderTileMotion::eased(double progress)
{
    static const QEasingCurve curve = easeOut();
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

void FolderTileMotion::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

double FolderTileMotion::value(const Moves &moves, const QString &url, int durationMs) const
{
    const auto found = moves.constFind(url);
    if (found == moves.cend())
        return 0;
    const Move &move = *found;
    const double progress = double(m_clock() - move.start) / durationMs;
    return move.from + (move.to - move.from) * eased(progress);
}

double FolderTileMotion::hover(const QString &url) const
{
    return value(m_hover, url, kDurationMs);
}

double FolderTileMotion::drop(const QString &url) const
{
    return value(m_drop, url, kDurationMs);
}

double FolderTileMotion::badgeHover(const QString &url) const
{
    return value(m_hover, url, kBadgeDurationMs);
}

bool FolderTileMotion::isMoving() const
{
    const qint64 now = m_clock();
    for (const auto &[moves, life] :
        { std::pair(&m_hover, kHoverLifeMs), std::pair(&m_drop, kDropLifeMs) }) {
        for (const Move &move : *moves) {
            if (now - move.start < life)
                return true;
        }
    }
    return false;
}

void FolderTileMotion::retarget(Moves &moves, const QString &url, double to)
{
    if (url.isEmpty())
        return;
    // From wherever the tile is now, so that a move cut short turns back smoothly.
    const double now = value(moves, url, kDurationMs);
    moves.insert(url, { now, to, m_clock() });
    if (!m_timer->isActive())
        m_timer->start();
    Q_EMIT changed(url);
}

void FolderTileMotion::setHovered(const QString &url)
{
    if (url == m_hovered)
        return;
    retarget(m_hover, std::exchange(m_hovered, url), 0);
    retarget(m_hover, m_hovered, 1);
}

void FolderTileMotion::setDropTarget(const QString &url)
{
    if (url == m_dropTarget)
        return;
    retarget(m_drop, std::exchange(m_dropTarget, url), 0);
    retarget(m_drop, m_dropTarget, 1);
}

void FolderTileMotion::tick()
{
    const qint64 now = m_clock();
    QSet<QString> moved;
    for (const auto &[moves, life] :
        { std::pair(&m_hover, kHoverLifeMs), std::pair(&m_drop, kDropLifeMs) }) {
        for (auto move = moves->begin(); move != moves->end();) {
            const qint64 age = now - move->start;
            // Moving, or finished since the last tick: its last frame is drawn too.
            if (age < life + kTickMs)
                moved.insert(move.key());
            // A finished move back to rest is forgotten; one that rests at its look stays.
            if (age >= life && move->to == 0)
                move = moves->erase(move);
            else
                ++move;
        }
    }
    for (const QString &url : std::as_const(moved))
        Q_EMIT changed(url);
    if (!isMoving())
        m_timer->stop();
}
