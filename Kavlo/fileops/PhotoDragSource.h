#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>

// The source of photos dragged out of the grid; `onEnd` runs when such a drag ends. The state
// makes one without an action and keeps it.
//
// The system is offered a copy only: a file manager handed a move would take a photo away from
// its sidecar and its marks. The application's own folder targets decide between moving and
// copying themselves.
class PhotoDragSource final
{
public:
    // Starts a drag in place of the system's (tests).
    using Starter = std::function<void(
        const QStringList &files, const QImage &pile, QPoint hotSpot, Qt::DropActions actions)>;

    const std::function<void()> &onEnd() const { return m_onEnd; }
    void setOnEnd(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }
    void setStarter(Starter starter) { m_starter = std::move(starter); }

    // Drags the files from `source` with the pile under the pointer, held at `hotSpot`; returns
    // when the drag has ended, after running `onEnd`.
    void start(QObject *source, const QStringList &files, const QImage &pile, QPoint hotSpot);

private:
    std::function<void()> m_onEnd;
    Starter m_starter;
};
