#pragma once

// A crop: the kept rectangle in fractions of the image and the straightening angle.
struct CropSpec
{
    double x = 0;
    double y = 0;
    double w = 1;
    double h = 1;
    double angle = 0;

    friend bool operator==(const CropSpec &, const CropSpec &) = default;
};
