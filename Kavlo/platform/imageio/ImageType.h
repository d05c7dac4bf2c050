#pragma once

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

// Uniform type identifiers of image files, as the desktop platform names them, and the
// recognition of a file's type by its content.
namespace ImageType {

inline constexpr QLatin1String jpeg { "public.jpeg" };
inline constexpr QLatin1String png { "public.png" };
inline constexpr QLatin1String tiff { "public.tiff" };
inline constexpr QLatin1String heic { "public.heic" };
inline constexpr QLatin1String heif { "public.heif" };
inline constexpr QLatin1String avif { "public.avif" };
inline constexpr QLatin1String gif { "com.compuserve.gif" };
inline constexpr QLatin1String bmp { "com.microsoft.bmp" };
inline constexpr QLatin1String webp { "org.webmproject.webp" };

// Camera RAW kinds.
inline constexpr QLatin1String canonCR2 { "com.canon.cr2-raw-image" };
inline constexpr QLatin1String canonCR3 { "com.canon.cr3-raw-image" };
inline constexpr QLatin1String canonCRW { "com.canon.crw-raw-image" };
inline constexpr QLatin1String adobeDNG { "com.adobe.raw-image" };
inline constexpr QLatin1String nikonNEF { "com.nikon.raw-image" };
inline constexpr QLatin1String nikonNRW { "com.nikon.nrw-raw-image" };
inline constexpr QLatin1String sonyARW { "com.sony.arw-raw-image" };
inline constexpr QLatin1String sonySR2 { "com.sony.sr2-raw-image" };
inline constexpr QLatin1String sonySRF { "com.sony.raw-image" };
inline constexpr QLatin1String fujiRAF { "com.fuji.raw-image" };
inline constexpr QLatin1String panasonicRW2 { "com.panasonic.rw2-raw-image" };
inline constexpr QLatin1String panasonicRAW { "com.panasonic.raw-image" };
inline constexpr QLatin1String olympusORF { "com.olympus.raw-image" };
inline constexpr QLatin1String pentaxPEF { "com.pentax.raw-image" };
inline constexpr QLatin1String minoltaMRW { "com.konicaminolta.raw-image" };
inline constexpr QLatin1String sigmaX3F { "com.sigma.raw-image" };
inline constexpr QLatin1String phaseOneIIQ { "com.phaseone.raw-image" };
inline constexpr QLatin1String leafMOS { "com.leafamerica.raw-image" };
inline constexpr QLatin1String hasselblad3FR { "com.hasselblad.3fr-raw-image" };
inline constexpr QLatin1String hasselbladFFF { "com.hasselblad.fff-raw-image" };
inline constexpr QLatin1String samsungSRW { "com.samsung.raw-image" };
inline constexpr QLatin1String leicaRAW { "com.leica.raw-image" };
inline constexpr QLatin1String leicaRWL { "com.leica.rwl-raw-image" };
inline constexpr QLatin1String kodakDCR { "com.kodak.raw-image" };
inline constexpr QLatin1String epsonERF { "com.epson.raw-image" };
inline constexpr QLatin1String mamiyaMEF { "com.mamiya.raw-image" };

// The type of the bytes, decided by their content; `extension` (lower or upper case, without the
// dot) only tells apart kinds that share one structure, such as a camera's TIFF-based RAW from
// a plain TIFF, or NEF from NRW. An empty text when the content is no image type known here.
QString identify(const uchar *data, qsizetype size, const QString &extension = {});

// True for the camera RAW kinds above.
bool isRaw(const QString &typeIdentifier);

} // namespace ImageType
