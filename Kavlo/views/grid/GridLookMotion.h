#pragma once

// How the grid moves to a look chosen with the top bar's look toggles or with a caption preset:
// over 0.15 s, easing out. A change of the look settings made while a Scope lives (a toggle's
// click, a preset applied) is shown gradually by every grid, whose rows grow or shrink to their
// new height, and by the toggles, which fade. Any other change (the settings window's other
// controls, the View menu) is shown at once, and so is every change while the desktop asks for
// less motion.
class GridLookMotion final
{
public:
    GridLookMotion() = delete;

    static constexpr int kDurationMs = 150;

    // While one lives, changes of the look settings are shown gradually.
    class Scope final
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    // Whether a change made now is to be shown gradually.
    static bool isActive();

private:
    static int &depth();
};
