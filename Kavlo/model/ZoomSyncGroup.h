#pragma once

#include <QList>

class Preferences;
class ZoomTarget;

// Links the zoom and scrolling of the compare panes; the state makes one and keeps it. The views
// it links join it when the compare view is built and leave it when they go; it holds them
// without owning them, in the order they joined.
class ZoomSyncGroup final
{
public:
    // `linked` starts from the stored setting "compareLinked" (on when unset or not a Boolean).
    explicit ZoomSyncGroup(const Preferences &preferences);
    ~ZoomSyncGroup();
    ZoomSyncGroup(const ZoomSyncGroup &) = delete;
    ZoomSyncGroup &operator=(const ZoomSyncGroup &) = delete;

    bool linked() const { return m_linked; }
    void setLinked(bool linked) { m_linked = linked; }
    // True while a change is being copied to the other panes.
    bool applying() const { return m_applying; }
    void setApplying(bool applying) { m_applying = applying; }

    // A view joins one group at a time; joining another leaves the first.
    void join(ZoomTarget &view);
    void leave(ZoomTarget &view);
    QList<ZoomTarget *> views() const { return m_views; }
    // The first view marked active, else the first view; none in an empty group.
    ZoomTarget *activeView() const;

    // While linked, gives every other view the source's zoom (a percentage, or each view's own
    // fit) and puts the same place of each image in the middle. Calls that arrive while a copy
    // is under way (the targets' own scrolling) do nothing.
    void propagate(ZoomTarget &source);

private:
    QList<ZoomTarget *> m_views;
    bool m_linked = true;
    bool m_applying = false;
};
