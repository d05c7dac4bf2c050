#pragma once

#include <functional>
#include <optional>

// How the function palette and the recent-folders drawer come and go: on a spring (the
// top-bar buttons and the palette's command, both ways), on an ease-out (their own close
// buttons and dimmed areas, a chosen recent folder), on a quicker ease-out (Esc, a tile of the
// palette, anything else that closes them), or at once (the settings button closing them).
enum class PanelMotion {
    spring,
    easeOut,
    quickEaseOut,
    instant,
};

namespace PanelMotions {

// Runs `change`, in which the state's showLauncher or showRecents changes, with the panels that
// follow it moving by `motion`. Outside of it a panel opens on the spring and closes on the quick
// ease-out.
void with(PanelMotion motion, const std::function<void()> &change);
// The motion of the change running now, if it was given one; main thread only.
std::optional<PanelMotion> current();
// How what follows the panels moves as one opens (`opening`) or closes now: by the current
// motion, else on the spring to open and on the quick ease-out to close.
PanelMotion now(bool opening);
// How long a movement lasts, in milliseconds. The springs are well damped: they settle without
// a visible overshoot, so they are drawn as a decelerating curve of their response time.
int length(PanelMotion motion);

} // namespace PanelMotions
