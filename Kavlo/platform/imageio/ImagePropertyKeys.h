/*
 * Names the entries of an image's property dictionary as compile-time Latin-1 constants, and
 * defines that dictionary as a plain QVariantMap. The top level holds facts about the picture as
 * delivered, while each braced name leads to a nested map with the fields of one metadata
 * standard. Some texts occur in more than one group, so a key has its meaning only together with
 * the map it is looked up in. Readers fill such maps and writers take them back, so a changed
 * spelling breaks both sides without a compile error.
 */
#pragma once

#include <QLatin1String>
#include <QVariantMap>

// The keys of an image's property dictionary, spelt as the desktop image framework spells them,
// so that code written against its dictionaries reads the same here. A dictionary is a
// QVariantMap: numbers are int or double (rationals arrive as doubles), texts QString, lists
// QVariantList and the sub-dictionaries ("{Exif}", "{TIFF}", ...) nested QVariantMaps.
using ImagePropertyDictionary = QVariantMap;

namespace ImageProperty {

// Top level.
inline constexpr QLatin1String PixelWidth { "PixelWidth" };
inline constexpr QLatin1String PixelHeight { "PixelHeight" };
// An Exif value from 1 to 8 that tells how the delivered pixels still have to be turned. For HEIF
// pictures it is set to 1, because their decoder has already turned them, while "{TIFF}" can still
// hold the recorded value.
inline constexpr QLatin1String Orientation { "Orientation" };
// The description text of the embedded ICC profile. The entry is left out when the profile yields
// no name, so a missing key doesn't prove that there is no profile.
inline constexpr QLatin1String ProfileName { "ProfileName" };
// Dots per inch whatever unit the file uses: a JFIF density of 118 per centimetre is stored as 118
// * 2.54 = 299.72.
inline constexpr QLatin1String DPIWidth { "DPIWidth" };
inline constexpr QLatin1String DPIHeight { "DPIHeight" };
// Bits per colour component, not per pixel: an 8-bit RGBA picture has 8 here, not 32.
inline constexpr QLatin1String Depth { "Depth" };
inline constexpr QLatin1String ColorModel { "ColorModel" };
// Set for HEIF pictures and those read by Qt's plugins. JPEG and RAW dictionaries lack it, and a
// missing QVariant converts to false.
inline constexpr QLatin1String HasAlpha { "HasAlpha" };
inline constexpr QLatin1String IsFloat { "IsFloat" };

// The next three are values stored under ColorModel, not keys.
inline constexpr QLatin1String ColorModelRGB { "RGB" };
inline constexpr QLatin1String ColorModelGray { "Gray" };
inline constexpr QLatin1String ColorModelCMYK { "CMYK" };

// Sub-dictionaries.
inline constexpr QLatin1String ExifDictionary { "{Exif}" };
inline constexpr QLatin1String ExifAuxDictionary { "{ExifAux}" };
inline constexpr QLatin1String TIFFDictionary { "{TIFF}" };
inline constexpr QLatin1String GPSDictionary { "{GPS}" };
inline constexpr QLatin1String IPTCDictionary { "{IPTC}" };
// Filled only for JPEG files with a JFIF header; its own keys are spelt out where it is built.
inline constexpr QLatin1String JFIFDictionary { "{JFIF}" };
inline constexpr QLatin1String PNGDictionary { "{PNG}" };
inline constexpr QLatin1String HEIFDictionary { "{HEIF}" };
inline constexpr QLatin1String RawDictionary { "{Raw}" };

// {Exif}
inline constexpr QLatin1String ExifExposureTime { "ExposureTime" };
inline constexpr QLatin1String ExifFNumber { "FNumber" };
inline constexpr QLatin1String ExifExposureProgram { "ExposureProgram" };
inline constexpr QLatin1String ExifISOSpeedRatings { "ISOSpeedRatings" };
inline constexpr QLatin1String ExifVersion { "ExifVersion" };
inline constexpr QLatin1String ExifDateTimeOriginal { "DateTimeOriginal" };
inline constexpr QLatin1String ExifDateTimeDigitized { "DateTimeDigitized" };
inline constexpr QLatin1String ExifOffsetTime { "OffsetTime" };
inline constexpr QLatin1String ExifOffsetTimeOriginal { "OffsetTimeOriginal" };
inline constexpr QLatin1String ExifOffsetTimeDigitized { "OffsetTimeDigitized" };
inline constexpr QLatin1String ExifSubsecTime { "SubsecTime" };
inline constexpr QLatin1String ExifSubsecTimeOriginal { "SubsecTimeOriginal" };
inline constexpr QLatin1String ExifSubsecTimeDigitized { "SubsecTimeDigitized" };
inline constexpr QLatin1String ExifExposureBiasValue { "ExposureBiasValue" };
inline constexpr QLatin1String ExifSubjectDistance { "SubjectDistance" };
inline constexpr QLatin1String ExifMeteringMode { "MeteringMode" };
inline constexpr QLatin1String ExifFlash { "Flash" };
inline constexpr QLatin1String ExifFocalLength { "FocalLength" };
// Shorter than the Exif tag's own name, FocalLengthIn35mmFilm; a lookup by the tag name finds
// nothing.
inline constexpr QLatin1String ExifFocalLenIn35mmFilm { "FocalLenIn35mmFilm" };
inline constexpr QLatin1String ExifWhiteBalance { "WhiteBalance" };
// The size that the Exif block states. It can differ from the top-level PixelWidth, which comes
// from the image data or the decoder.
inline constexpr QLatin1String ExifPixelXDimension { "PixelXDimension" };
inline constexpr QLatin1String ExifPixelYDimension { "PixelYDimension" };
inline constexpr QLatin1String ExifCameraOwnerName { "CameraOwnerName" };
inline constexpr QLatin1String ExifBodySerialNumber { "BodySerialNumber" };
inline constexpr QLatin1String ExifLensMake { "LensMake" };
inline constexpr QLatin1String ExifLensModel { "LensModel" };
inline constexpr QLatin1String ExifLensSerialNumber { "LensSerialNumber" };
inline constexpr QLatin1String ExifLensSpecification { "LensSpecification" };
inline constexpr QLatin1String ExifUserComment { "UserComment" };

// {ExifAux}: what camera maker notes tell beyond the standard tags.
inline constexpr QLatin1String ExifAuxLensModel { "LensModel" };
inline constexpr QLatin1String ExifAuxLensID { "LensID" };
inline constexpr QLatin1String ExifAuxLensInfo { "LensInfo" };
inline constexpr QLatin1String ExifAuxSerialNumber { "SerialNumber" };
// The same text as ExifLensSerialNumber; only the enclosing dictionary separates the two.
inline constexpr QLatin1String ExifAuxLensSerialNumber { "LensSerialNumber" };
inline constexpr QLatin1String ExifAuxImageNumber { "ImageNumber" };
inline constexpr QLatin1String ExifAuxOwnerName { "OwnerName" };
inline constexpr QLatin1String ExifAuxFirmware { "Firmware" };
inline constexpr QLatin1String ExifAuxFlashCompensation { "FlashCompensation" };

// {TIFF}
inline constexpr QLatin1String TIFFMake { "Make" };
inline constexpr QLatin1String TIFFModel { "Model" };
inline constexpr QLatin1String TIFFSoftware { "Software" };
inline constexpr QLatin1String TIFFDateTime { "DateTime" };
inline constexpr QLatin1String TIFFArtist { "Artist" };
inline constexpr QLatin1String TIFFCopyright { "Copyright" };
// The same text as the top-level Orientation, yet a separate entry that can hold a different
// value.
inline constexpr QLatin1String TIFFOrientation { "Orientation" };
inline constexpr QLatin1String TIFFImageDescription { "ImageDescription" };
inline constexpr QLatin1String TIFFXResolution { "XResolution" };
inline constexpr QLatin1String TIFFYResolution { "YResolution" };
// In TIFF, 2 stands for inches and 3 for centimetres; without it XResolution and YResolution can't
// be turned into dots per inch.
inline constexpr QLatin1String TIFFResolutionUnit { "ResolutionUnit" };

// {GPS}: latitude and longitude in decimal degrees, their hemisphere in the references.
inline constexpr QLatin1String GPSVersion { "GPSVersion" };
inline constexpr QLatin1String GPSLatitude { "Latitude" };
// "N" or "S". A latitude of 33.5 with "S" lies at -33.5 degrees, so the number alone is ambiguous.
inline constexpr QLatin1String GPSLatitudeRef { "LatitudeRef" };
inline constexpr QLatin1String GPSLongitude { "Longitude" };
inline constexpr QLatin1String GPSLongitudeRef { "LongitudeRef" };
inline constexpr QLatin1String GPSAltitude { "Altitude" };
// Exif uses 0 for above and 1 for below sea level, so the altitude itself carries no sign.
inline constexpr QLatin1String GPSAltitudeRef { "AltitudeRef" };
inline constexpr QLatin1String GPSTimeStamp { "TimeStamp" };
inline constexpr QLatin1String GPSDateStamp { "DateStamp" };
inline constexpr QLatin1String GPSImgDirection { "ImgDirection" };
// "T" for true north or "M" for magnetic north, as Exif defines them.
inline constexpr QLatin1String GPSImgDirectionRef { "ImgDirectionRef" };

// {IPTC}: the fields of the IPTC information interchange model. Repeatable fields (keywords,
// by-line, contacts, categories) are lists of texts.
inline constexpr QLatin1String IPTCObjectName { "ObjectName" };
inline constexpr QLatin1String IPTCKeywords { "Keywords" };
// Several IPTC names contain hyphens, spaces or slashes, which are part of the key and must match
// exactly.
inline constexpr QLatin1String IPTCByline { "By-line" };
inline constexpr QLatin1String IPTCBylineTitle { "By-line Title" };
inline constexpr QLatin1String IPTCCity { "City" };
inline constexpr QLatin1String IPTCSubLocation { "SubLocation" };
inline constexpr QLatin1String IPTCProvinceState { "Province/State" };
inline constexpr QLatin1String IPTCCountryPrimaryLocationCode { "Country/PrimaryLocationCode" };
inline constexpr QLatin1String IPTCCountryPrimaryLocationName { "Country/PrimaryLocationName" };
inline constexpr QLatin1String IPTCOriginalTransmissionReference {
    "OriginalTransmissionReference"
};
inline constexpr QLatin1String IPTCHeadline { "Headline" };
inline constexpr QLatin1String IPTCCredit { "Credit" };
inline constexpr QLatin1String IPTCSource { "Source" };
inline constexpr QLatin1String IPTCCopyrightNotice { "CopyrightNotice" };
inline constexpr QLatin1String IPTCContact { "Contact" };
inline constexpr QLatin1String IPTCCaptionAbstract { "Caption/Abstract" };
inline constexpr QLatin1String IPTCWriterEditor { "Writer/Editor" };
inline constexpr QLatin1String IPTCSpecialInstructions { "SpecialInstructions" };
inline constexpr QLatin1String IPTCRightsUsageTerms { "RightsUsageTerms" };
inline constexpr QLatin1String IPTCDateCreated { "DateCreated" };
inline constexpr QLatin1String IPTCTimeCreated { "TimeCreated" };
inline constexpr QLatin1String IPTCCategory { "Category" };
inline constexpr QLatin1String IPTCSupplementalCategory { "SupplementalCategory" };
inline constexpr QLatin1String IPTCUrgency { "Urgency" };
inline constexpr QLatin1String IPTCStarRating { "StarRating" };

} // namespace ImageProperty

// Options of an image destination that travel in the property dictionary of an added image.
namespace ImageDestinationProperty {

// A double from 0 (smallest file) to 1 (best quality), for JPEG and HEIC.
inline constexpr QLatin1String LossyCompressionQuality {
    "kCGImageDestinationLossyCompressionQuality"
};

} // namespace ImageDestinationProperty
