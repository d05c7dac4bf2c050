/*
 * Keeps one shared "motion running now", set for the duration of a callback, which code reached
 * from that callback can read.
 */
#include "views/bars/PanelMotion.h"

namespace {

std::optional<PanelMotion> &running()
{
    static std::optional<PanelMotion> motion;
    return motion;
}

} // namespace

namespace PanelMotions {

void with(PanelMotion motion, const std::function<void()> &change)
{
    // The previous motion is put back afterwards, so a nested call leaves the outer one's motion
    // in force.
    const std::optional<PanelMotion> outer = running();
    running() = motion;
    change();
    running() = outer;
}

std::optional<PanelMotion> current()
{
    return running();
}

PanelMotion now(bool opening)
{
    return running().value_or(opening ? PanelMotion::spring : PanelMotion::quickEaseOut);
}

int length(PanelMotion motion)
{
    switch (motion) {
    case PanelMotion::spring:
        return 320;
    case PanelMotion::easeOut:
        return 200;
    case PanelMotion::quickEaseOut:
        return 180;
    case PanelMotion::instant:
        return 0;
    }
    return 180;
}

} // namespace PanelMotions
