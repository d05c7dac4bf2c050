#pragma once

#include <optional>

// The marks exchanged with a photo's XMP sidecar.
struct XMPMarkValues
{
    // Colour class number, 0 for none.
    int colorClass = 0;
    // Stars, 0 for none.
    int rating = 0;
    bool tagged = false;
    // Clockwise quarter turns of the photo.
    int rotation = 0;
    // EXIF orientation (1 to 8) of the image as turned by `rotation`; absent when the image's own
    // orientation is not known. Never filled by reading.
    std::optional<int> orientation;

    friend bool operator==(const XMPMarkValues &, const XMPMarkValues &) = default;
};
