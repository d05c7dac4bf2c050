#pragma once

#include <QByteArray>

// One face found in a photo: its rectangle, its feature print and its thumbnail.
struct FaceRecord
{
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    QByteArray print;
    QByteArray thumb;

    friend bool operator==(const FaceRecord &, const FaceRecord &) = default;
};
