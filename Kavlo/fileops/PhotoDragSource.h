#pragma once

#include <functional>

// The source of photos dragged out of the grid; `onEnd` runs when such a drag ends. The state
// makes one without an action and keeps it.
class PhotoDragSource final
{
public:
    const std::function<void()> &onEnd() const { return m_onEnd; }
    void setOnEnd(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }

private:
    std::function<void()> m_onEnd;
};
