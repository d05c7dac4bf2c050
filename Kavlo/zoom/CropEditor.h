#pragma once

#include "marks/CropSpec.h"
#include "zoom/CropRatio.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The editing state of the crop sheet and its geometry, without widgets: the frame being edited
// in fractions of the shown picture, the aspect preset with its vertical form, and the gestures
// that change the frame. The picture is shown in a box of boxSize points; every gesture turns its
// translation into fractions by dividing by the box's sides, so the frame keeps its place when a
// larger image of the same picture replaces the shown one.
class CropEditor final
{
public:
    enum class Corner { tl, tr, bl, br };

    // The smallest side a corner drag gives the frame, in fractions of the picture.
    static constexpr double minimumSide = 0.05;

    CropSpec frame;
    CropRatio ratio = CropRatio::free;
    bool vertical = false;
    // The pixel size of the shown image; empty without one.
    QSizeF imageSize;

    // The box the picture takes within `available` (its proportions kept); empty without an
    // image or room.
    QSizeF fittedSize(QSizeF available) const;
    // The frame in the box's points (origin at the box's top-left corner).
    QRectF frameRect(QSizeF box) const;
    // Whether the vertical form can be chosen: not for the free and square presets.
    bool orientationEnabled() const;

    // Moves the frame by the drag's total translation, within the picture, keeping its size.
    void moveFrame(QPointF translation, QSizeF box);
    // Resizes the frame from a corner by the drag's total translation: the opposite corner stays,
    // no side goes below minimumSide unless the picture's edge leaves less room, a preset keeps
    // its shape (the width leads when the pointer makes the frame wider than the shape), and the
    // frame never flips over its fixed corner.
    void dragCorner(Corner corner, QPointF translation, QSizeF box);
    // Ends the running drag: the next one starts from the frame as it is then.
    void endDrag() { m_dragStart.reset(); }
    bool isDragging() const { return m_dragStart.has_value(); }
    // Resets the frame to the largest centred one of the preset's shape, keeping the angle;
    // nothing without an image or with the free preset.
    void applyRatio();

    // The angle as the sheet shows it: "+2,5°", "-3,2°", "+0,0°".
    static QString angleText(double angle);
    // The guides drawn across the frame: thirds while level, sixths while straightening.
    int guideDivisions() const;

private:
    std::optional<CropSpec> m_dragStart;

    const CropSpec &startDrag();
};
