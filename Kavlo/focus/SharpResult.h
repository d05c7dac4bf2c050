#pragma once

#include <QJsonObject>

#include <optional>

class Photo;

// The measure of one photo as it is stored on the photo and in the sharpness cache: the tile
// score of the whole image and, when a face was measured, the eye ratio of its sharpest face,
// whether eyes were closed, the lowest eye openness and where the focus lies.
struct SharpResult
{
    double best = 0; // tile score, 0 or more
    std::optional<double> face; // highest eye ratio; absent without a measured face
    std::optional<bool> eyesClosed; // present exactly when face is
    std::optional<double> eyeOpen;
    std::optional<double> focusX; // fraction of the width from the left
    std::optional<double> focusY; // fraction of the height from the top

    bool operator==(const SharpResult &) const = default;

    // "best" always; the other keys only when present.
    QJsonObject toJson() const;
    // None without a numeric "best"; other keys of the wrong kind read as absent.
    static std::optional<SharpResult> fromJson(const QJsonObject &object);
    // Stores the measure on the photo: its scores, closed eyes (no when unknown), eye openness
    // and focus point (none unless both coordinates are there).
    void applyTo(Photo &photo) const;
};
