#pragma once

#include <QPointF>

#include <optional>

class ZoomSyncGroup;

// What a synchronisation group needs of a zoom view, without seeing a widget. Places are
// normalised: fractions of the image's width and height from its top-left corner. A target
// leaves its group when it is destroyed, and forgets a group that is destroyed first.
class ZoomTarget
{
public:
    ZoomTarget() = default;
    ZoomTarget(const ZoomTarget &) = delete;
    ZoomTarget &operator=(const ZoomTarget &) = delete;
    virtual ~ZoomTarget();

    // The zoom in percent; none at fit.
    virtual std::optional<double> zoomPercent() const = 0;
    // The middle of the visible part of the image; (0.5, 0.5) without an image.
    virtual QPointF visibleCenter() const = 0;
    // The pane that zoom commands address when several views share a group.
    virtual bool isActivePane() const = 0;
    // Shows the zoom (none fits the target's own image) with `center` in the middle and reports
    // it to the target's owner. It tells no group.
    virtual void setZoom(const std::optional<double> &percent, QPointF center) = 0;

    ZoomSyncGroup *syncGroup() const { return m_group; }

private:
    friend class ZoomSyncGroup;
    ZoomSyncGroup *m_group = nullptr;
};
