#include "views/grid/GridLookMotion.h"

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
    return depth() > 0;
}

int &GridLookMotion::depth()
{
    static int depth = 0;
    return depth;
}
