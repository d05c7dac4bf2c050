#pragma once

#include <QPointF>
#include <QUuid>

#include <optional>

// The face or point the large view centres its zoom on: `point` in fractions of the displayed
// image, shown at `percent`.
struct FocusTarget
{
    QUuid id;
    QPointF point;
    double percent = 100;
    std::optional<double> faceHeight;

    friend bool operator==(const FocusTarget &, const FocusTarget &) = default;
};
