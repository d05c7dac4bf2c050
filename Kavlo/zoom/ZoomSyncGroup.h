#pragma once

class Preferences;

// Links the zoom and scrolling of the compare panes; the state makes one and keeps it. The views
// it links join it when the compare view is built.
class ZoomSyncGroup final
{
public:
    // `linked` starts from the stored setting "compareLinked" (on when unset or not a Boolean).
    explicit ZoomSyncGroup(const Preferences &preferences);

    bool linked() const { return m_linked; }
    void setLinked(bool linked) { m_linked = linked; }
    // True while a change is being copied to the other panes.
    bool applying() const { return m_applying; }
    void setApplying(bool applying) { m_applying = applying; }

private:
    bool m_linked = true;
    bool m_applying = false;
};
