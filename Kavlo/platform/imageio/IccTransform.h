#pragma once

#include <QByteArray>
#include <QColorSpace>
#include <QImage>

// Colour conversion between ICC profiles through lcms2, which reads every kind of profile (matrix
// and curves, lookup tables, grey, CMYK), where QColorSpace reads only the first. An image
// carries its profile as its QColorSpace; a profile that QColorSpace cannot read travels as the
// image's text under `profileKey`, so that it is neither lost nor taken for sRGB.
class IccTransform final
{
public:
    IccTransform() = delete;

    // proPhoto: ProPhoto's primaries with a D65 white and a 1.8 gamma, as LibRaw develops into.
    enum class Space { sRGB, displayP3, adobeRGB, proPhoto };
    enum class Alpha { drop, keep };

    static constexpr QLatin1String profileKey { "kavlo.icc" };

    // The profile of the space, built once ("sRGB IEC61966-2.1", "Display P3",
    // "Adobe RGB (1998)", "ProPhoto RGB D65"), and the QColorSpace made from it.
    static QByteArray profile(Space space);
    static QColorSpace colorSpace(Space space);

    // The profile of the image's pixels: the attached one, else its colour space's; empty when
    // it has neither.
    static QByteArray profileOf(const QImage &image);
    // Tags the image with the profile (as its colour space when QColorSpace reads it).
    static void attach(QImage &image, const QByteArray &profile);
    // Whether the bytes are a profile of an RGB colour space.
    static bool isRgbProfile(const QByteArray &profile);

    // The pixels converted from the profile `from` (sRGB when empty or unreadable; RGB, grey and
    // CMYK profiles) into the RGB profile `to`, with the perceptual intent: Format_RGBX8888, or
    // Format_RGBA8888 with the alpha kept, tagged with `to`. The image itself, reformatted and
    // tagged, when both profiles are the same bytes. Null when `to` is no RGB profile or memory
    // runs out.
    static QImage convert(
        const QImage &image, const QByteArray &from, const QByteArray &to, Alpha alpha);
};
