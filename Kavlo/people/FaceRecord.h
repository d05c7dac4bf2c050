#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// One face found in a photo: its box as fractions of the upright analysed image (origin at the
// lower-left corner, y upward), the archive of its FeaturePrint and a 112 x 112 JPEG of it.
struct FaceRecord
{
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    QByteArray print;
    QByteArray thumb;

    // {"x","y","w","h","print","thumb"}, the bytes as standard Base64.
    QJsonObject toJson() const;
    // None unless all six members are there with the right types and the Base64 decodes.
    static std::optional<FaceRecord> fromJson(const QJsonObject &object);

    friend bool operator==(const FaceRecord &, const FaceRecord &) = default;
};
