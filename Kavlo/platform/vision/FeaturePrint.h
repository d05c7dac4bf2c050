#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <optional>
#include <vector>

// A fixed-length vector that describes a picture (kind `image`) or a face (kind `face`), compared
// by a distance where smaller means more alike. Prints of one kind always have the same length;
// prints of different kinds do not compare.
//
// Distances share one scale, whatever the kind: about 0 for the same picture or face, 0.45 and
// under for copies of one face (mirrored, smaller, darker, recompressed), beyond 0.45 for other
// people; under 0.35 for a recompressed copy of a photo, under 0.5 for a slightly reframed one,
// beyond 0.7 for unrelated scenes.
//
// The archive is little-endian: the magic "KFP1", the kind (1 byte), the element type (1 byte,
// 1 = 32-bit float), two zero bytes, the element count (4 bytes), then the elements.
struct FeaturePrint
{
    enum class Kind : quint8 { image = 1, face = 2 };

    Kind kind = Kind::image;
    std::vector<float> elements;

    // The element type of every print: 1, 32-bit floats.
    static constexpr int elementType = 1;
    // Element counts of the two kinds.
    static constexpr int faceElements = 512;
    static constexpr int imageHashElements = 256; // BlockMeanHash bits, 0 or 1
    static constexpr int imageHistogramElements = 64; // 4 x 4 x 4 RGB bins, summing to 1
    static constexpr int imageElements = imageHashElements + imageHistogramElements;

    QByteArray archive() const;
    // The print stored in `bytes`; none when they are not an archive of a known kind with the
    // kind's element count and finite elements.
    static std::optional<FeaturePrint> unarchive(QByteArrayView bytes);

    // The distance between two prints; none when they differ in kind or length.
    std::optional<float> distance(const FeaturePrint &other) const;

    // The raw measures the distances are made from, and the monotone maps onto the common
    // scale: for faces the cosine distance (0 to 2), for images the mean of the hash's share of
    // differing bits and the histograms' Hellinger distance (0 to 1).
    static float faceScale(float cosineDistance);
    static float imageScale(float raw);

    friend bool operator==(const FeaturePrint &, const FeaturePrint &) = default;
};

// The image print of an upright picture of any size and shape (callers hand in about 512 pixels
// on the long side); none for a null image. Safe from any thread.
std::optional<FeaturePrint> imageFeaturePrint(const QImage &image);
