#pragma once

#include <QPointF>

// One face of the photo on screen as face stepping uses it: the point to centre on, level with
// the eyes, in fractions of the shown image (origin top left), and the face's height as a
// fraction of the image height.
struct FaceSpot
{
    QPointF point;
    double height = 0;

    friend bool operator==(const FaceSpot &, const FaceSpot &) = default;
};
