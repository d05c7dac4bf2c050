#include "views/grid/GridLookMotion.h"

#include "platform/workspace/MotionPreference.h"

GridLookMotion::Scope::Scope()
{
    ++depth();
}

GridLookMotion::Scope::~Scope()
{
    --depth();
}

bool GridLookMotion::isActive()
{
    // A desktop that asks for less motion is shown every new look at once.
    return depth() > 0 && !MotionPreference::shared().reduceMotion();
}

int &GridLookMotion::depth()
{
    static int depth = 0;
    return depth;
}
