#pragma once

#include "model/LoupeState.h"

#include <QPoint>
#include <QtPlugin>

#include <optional>

// A view that shows thumbnails the loupe can open on (the grid). At a press the loupe's mouse
// watch asks the widget under the pointer, or its nearest ancestor that is a LoupeTarget, which
// thumbnail lies under the point.
class LoupeTarget
{
public:
    virtual ~LoupeTarget() = default;

    // The thumbnail at `point` (in the widget's own coordinates): its photo, the point within
    // its cell and the cell's size; nothing over empty space.
    virtual std::optional<LoupeHit> loupeHitAt(QPoint point) const = 0;
};

#define LoupeTarget_iid "com.morvek.kavlo.LoupeTarget"
Q_DECLARE_INTERFACE(LoupeTarget, LoupeTarget_iid)
