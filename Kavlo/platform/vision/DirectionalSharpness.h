#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How crisp the edges of a grey picture are in the direction where they are least crisp. At
// every pixel the second derivatives (along the rows, down the columns and across) are taken at
// three spacings, 1, 2 and 4 pixels; their products summed over a rectangle give, for any
// direction, the energy of the second derivative along it at each spacing. The ratio of the
// energy at spacing 1 to that at spacing 2 is a measure of sharpness that does not depend on
// the picture's contrast: about 1/16 for a smooth picture, 1 for pixel noise. A picture shaken
// along one direction is smooth along it and crisp across it; a defocused one is smooth in every
// direction. Plain loops over bytes, free of state, callable from any thread.
namespace DirectionalSharpness {

// Sums of the second-derivative products of one rectangle at the three spacings.
struct Moments
{
    // [spacing][xx·xx, yy·yy, xy·xy, xx·yy, xx·xy, yy·xy]
    double sums[3][6] = {};
};

// The moments over columns x0 ..< x1 and rows y0 ..< y1 of an 8-bit plane of width x height
// bytes, `row` bytes apart; the pixels closer than 4 to the plane's edges are left out.
Moments moments(const std::uint8_t *plane, std::ptrdiff_t row, int width, int height, int x0,
    int y0, int x1, int y1);

// The crispness of the rectangle along its weakest and its strongest direction: over the
// directions along which the rectangle has detail (second-derivative energy at spacing 4 of at
// least a sixth of the strongest direction's), the lowest and the highest ratio of spacing-1 to
// spacing-2 energy, rescaled so that a smooth picture gives 0 and pixel noise 1. Both 0 when the
// rectangle has no detail. weakestAngle is the weakest direction in radians, 0 to pi, counted
// from the rows towards the columns (downwards).
struct CrispnessRange
{
    double weakest = 0;
    double strongest = 0;
    double weakestAngle = 0;
};
CrispnessRange crispnessRange(const Moments &moments);

// The crispness range of a picture judged part by part and pooled per direction: along each
// direction, of the parts with detail along it (at least a sixth of the part's own strongest
// direction's, as above), the `count` with the most spacing-4 detail there add their spacing-1
// and spacing-2 energies, whose ratio is the picture's crispness along that direction. A part
// whose edges all run one way says nothing about the direction along them, yet the parts that
// have detail that way do: a shake along the edges of the sharpest parts still shows on the
// edges across it elsewhere. Both 0 when no part has detail.
CrispnessRange pooledCrispnessRange(const std::vector<Moments> &parts, int count);

} // namespace DirectionalSharpness
