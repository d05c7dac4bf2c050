/*
 * Builds the ICC profiles of four RGB spaces and converts images between profiles with lcms2.
 * Profiles travel between the methods as byte arrays and are opened only where lcms needs a
 * handle. `convert` picks a usable input profile, transforms the pixels or merely reformats them,
 * and tags the result through `attach`, whose tag `profileOf` reads back. The built profiles and
 * colour spaces are kept in function statics and shared by later calls.
 */
#include "platform/imageio/IccTransform.h"

#include <lcms2.h>

#include <memory>

namespace {

struct ProfileCloser
{
    void operator()(void *handle) const { cmsCloseProfile(handle); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter
{
    void operator()(void *handle) const { cmsDeleteTransform(handle); }
};
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

// Null for sizes that cannot be a sensible profile: 132 bytes are the 128-byte header and the tag
// count.
ProfileHandle openProfile(const QByteArray &bytes)
{
    if (bytes.size() < 132 || bytes.size() > 64 * 1024 * 1024)
        return nullptr;
    return ProfileHandle(
        cmsOpenProfileFromMemTHR(nullptr, bytes.constData(), cmsUInt32Number(bytes.size())));
}

// A matrix and curves profile of the primaries with a D65 white, or sRGB's own.
QByteArray buildProfile(IccTransform::Space space)
{
    ProfileHandle handle;
    const char *description = "sRGB IEC61966-2.1";
    if (space == IccTransform::Space::sRGB) {
        handle.reset(cmsCreate_sRGBProfileTHR(nullptr));
    } else {
        const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
        cmsCIExyYTRIPLE primaries;
        cmsToneCurve *curve = nullptr;
        if (space == IccTransform::Space::displayP3) {
            description = "Display P3";
            primaries = { { 0.680, 0.320, 1.0 }, { 0.265, 0.690, 1.0 }, { 0.150, 0.060, 1.0 } };
            // sRGB's transfer function.
            const cmsFloat64Number parameters[5]
                = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
            // Type 4 is (aX + b)^g from d upward and cX below it, with the parameters in the order
            // g, a, b, c, d. An input of 0.02 lies below 0.04045 and gives 0.02 / 12.92, about
            // 0.00155.
            curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
        } else if (space == IccTransform::Space::proPhoto) {
            description = "ProPhoto RGB D65";
            primaries
                = { { 0.7347, 0.2653, 1.0 }, { 0.1596, 0.8404, 1.0 }, { 0.0366, 0.0001, 1.0 } };
            curve = cmsBuildGamma(nullptr, 1.8);
        } else {
            description = "Adobe RGB (1998)";
            primaries = { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 }, { 0.15, 0.06, 1.0 } };
            // Adobe RGB's gamma as an exact fraction, 2.19921875.
            curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
        }
        if (!curve)
            return {};
        cmsToneCurve *curves[3] = { curve, curve, curve };
        handle.reset(cmsCreateRGBProfileTHR(nullptr, &white, &primaries, curves));
        // The profile holds its own copies of the curve, so the one shared by the three channels
        // is freed once, whether or not the profile was made.
        cmsFreeToneCurve(curve);
    }
    if (!handle)
        return {};
    // Replaces lcms's own description with the name that `IccProfile::description` will read.
    if (cmsMLU *text = cmsMLUalloc(nullptr, 1)) {
        cmsMLUsetASCII(text, "en", "US", description);
        cmsWriteTag(handle.get(), cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    // The first call only measures; the second fills the buffer of that length.
    cmsUInt32Number length = 0;
    if (!cmsSaveProfileToMem(handle.get(), nullptr, &length) || length == 0)
        return {};
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(handle.get(), bytes.data(), &length))
        return {};
    return bytes;
}

// A grey profile with sRGB's tone curve, for grey pixels that carry no grey profile.
ProfileHandle greyProfile()
{
    const cmsFloat64Number parameters[5]
        = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
    cmsToneCurve *curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    if (!curve)
        return nullptr;
    ProfileHandle handle(cmsCreateGrayProfileTHR(nullptr, cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return handle;
}

bool isGreyFormat(QImage::Format format)
{
    return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
}

} // namespace

QByteArray IccTransform::profile(Space space)
{
    // Built together on the first call, which C++ makes safe between threads. The order must
    // follow the enum, whose value is the index.
    static const QByteArray profiles[4]
        = { buildProfile(Space::sRGB), buildProfile(Space::displayP3),
              buildProfile(Space::adobeRGB), buildProfile(Space::proPhoto) };
    return profiles[int(space)];
}

QColorSpace IccTransform::colorSpace(Space space)
{
    static const QColorSpace spaces[4] = { QColorSpace::fromIccProfile(profile(Space::sRGB)),
        QColorSpace::fromIccProfile(profile(Space::displayP3)),
        QColorSpace::fromIccProfile(profile(Space::adobeRGB)),
        QColorSpace::fromIccProfile(profile(Space::proPhoto)) };
    return spaces[int(space)];
}

// The attached text goes first: it is there only when QColorSpace could not read the profile.
QByteArray IccTransform::profileOf(const QImage &image)
{
    const QString attached = image.text(profileKey);
    if (!attached.isEmpty())
        return QByteArray::fromBase64(attached.toLatin1());
    const QColorSpace space = image.colorSpace();
    return space.isValid() ? space.iccProfile() : QByteArray();
}

// Leaves one carrier at most: setting the colour space clears the text and the other way round, so
// that `profileOf` never finds an earlier profile. The bytes are stored as Base64 because image
// text is a string.
void IccTransform::attach(QImage &image, const QByteArray &profile)
{
    const QColorSpace space = QColorSpace::fromIccProfile(profile);
    if (space.isValid()) {
        image.setColorSpace(space);
        image.setText(profileKey, QString());
        return;
    }
    image.setColorSpace(QColorSpace());
    image.setText(profileKey, QString::fromLatin1(profile.toBase64()));
}

bool IccTransform::isRgbProfile(const QByteArray &profile)
{
    const ProfileHandle handle = openProfile(profile);
    return handle && cmsGetColorSpace(handle.get()) == cmsSigRgbData;
}

QImage IccTransform::convert(
    const QImage &image, const QByteArray &from, const QByteArray &to, Alpha alpha)
{
    if (image.isNull())
        return {};
    const QImage::Format outputFormat
        = alpha == Alpha::keep ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
    const ProfileHandle output = openProfile(to);
    if (!output || cmsGetColorSpace(output.get()) != cmsSigRgbData)
        return {};

    // The pixel format, not the profile, decides which kind of input profile is acceptable.
    const bool grey = isGreyFormat(image.format());
    // For a grey image with an empty `from`, this picks sRGB, whose RGB colour space then fails
    // the test below, and the image ends with the grey profile.
    QByteArray fromBytes = from.isEmpty() ? profile(Space::sRGB) : from;
    ProfileHandle input = openProfile(fromBytes);
    // A profile that does not describe these pixels (a CMYK profile on pixels already turned to
    // RGB) counts as absent: grey pixels then take sRGB's tone curve, RGB ones sRGB.
    if (!input || cmsGetColorSpace(input.get()) != (grey ? cmsSigGrayData : cmsSigRgbData)) {
        fromBytes = grey ? QByteArray() : profile(Space::sRGB);
        input = grey ? greyProfile() : openProfile(fromBytes);
    }
    if (!input)
        return {};

    QImage result;
    // Equal bytes need no transform. Grey pixels always take the other branch, since they have to
    // be expanded to RGB.
    if (!grey && fromBytes == to) {
        result = image.convertToFormat(outputFormat);
    } else {
        // 16-bit grey is reduced to 8 bits here to match TYPE_GRAY_8.
        const QImage source = grey ? image.convertToFormat(QImage::Format_Grayscale8)
                                   : image.convertToFormat(QImage::Format_RGBA8888);
        if (source.isNull())
            return {};
        // lcms converts only the colour channels, so alpha has to be copied by flag; a grey source
        // has none to copy.
        const TransformHandle transform(
            cmsCreateTransformTHR(nullptr, input.get(), grey ? TYPE_GRAY_8 : TYPE_RGBA_8,
                output.get(), TYPE_RGBA_8, INTENT_PERCEPTUAL, grey ? 0 : cmsFLAGS_COPY_ALPHA));
        if (!transform)
            return {};
        result = QImage(source.size(), outputFormat);
        if (result.isNull())
            return {};
        if (grey)
            result.fill(Qt::white); // the alpha byte that lcms leaves alone
        // Both strides are passed because QImage aligns its lines to four bytes: a grey row of 5
        // pixels takes 8 bytes, its RGBA row 20.
        cmsDoTransformLineStride(transform.get(), source.constBits(), result.bits(),
            cmsUInt32Number(source.width()), cmsUInt32Number(source.height()),
            cmsUInt32Number(source.bytesPerLine()), cmsUInt32Number(result.bytesPerLine()), 0, 0);
    }
    if (result.isNull())
        return {};
    attach(result, to);
    return result;
}
