#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// The moving part of the tiles' looks in one view (the folder tiles, and the cells of the other
// files): how far each tile is into its hover look and into its drop look, from 0 to 1. Whenever
// the tile under the pointer or the tile a drag is over changes, the tiles concerned move from
// where they are towards their new look along an ease-out curve in 0.12 s, and the view is asked
// to repaint them meanwhile. The other files' kind badge changes its colour along the same curve
// in 0.15 s. Main thread only.
class FolderTileMotion final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDurationMs = 120;
    static constexpr int kBadgeDurationMs = 150;
    // Milliseconds of a steady clock (tests give their own).
    using Clock = std::function<qint64()>;

    explicit FolderTileMotion(QObject *parent = nullptr);
    ~FolderTileMotion() override;

    // The tile under the pointer, and the tile a drag of files is over; empty for none.
    void setHovered(const QString &url);
    void setDropTarget(const QString &url);
    const QString &hovered() const { return m_hovered; }
    const QString &dropTarget() const { return m_dropTarget; }

    // How far a tile is into each look now, eased.
    double hover(const QString &url) const;
    double drop(const QString &url) const;
    // How far a tile's kind badge is into its hover colour now, eased over kBadgeDurationMs.
    double badgeHover(const QString &url) const;
    // Whether some tile is still on its way.
    bool isMoving() const;

    // The ease-out curve (the cubic Bézier from (0, 0) through (0.58, 1) to (1, 1)): the share
    // of the way done after a share of the time.
    static double eased(double progress);

    void setClock(Clock clock);

Q_SIGNALS:
    // A tile's look moved: it wants repainting.
    void changed(const QString &url);

private:
    // One look's move of one tile: from a value towards a target, started at a time.
    struct Move
    {
        double from = 0;
        double to = 0;
        qint64 start = 0;
    };
    using Moves = QHash<QString, Move>;

    double value(const Moves &moves, const QString &url, int durationMs) const;
    void retarget(Moves &moves, const QString &url, double to);
    void tick();

    Clock m_clock;
    QTimer *m_timer = nullptr;
    QString m_hovered;
    QString m_dropTarget;
    Moves m_hover;
    Moves m_drop;
};
