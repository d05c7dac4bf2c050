#pragma once

#include <QSet>
#include <QString>
#include <QByteArrayView>
#include <QStringView>

// The file-kind vocabulary of the whole application. A file's kind is decided by the last
// extension of its name, lower-cased, against these fixed sets (lower case, no dot). They are
// built once, on first use, and are then read-only from any thread.
namespace FileKinds {

const QSet<QString> &rawExtensions(); // 25 RAW formats
const QSet<QString> &jpegExtensions(); // "jpg", "jpeg"
const QSet<QString> &otherImageExtensions(); // HEIC, PNG, TIFF, WebP, PSD, AVIF, JPEG XL
const QSet<QString> &imageExtensions(); // the three sets above
const QSet<QString> &videoExtensions(); // 7 video formats
const QSet<QString> &mediaExtensions(); // images and videos

// The sidecar extension.
inline QString sidecarExtension()
{
    return QStringLiteral("xmp");
}

enum class Kind {
    other,
    raw,
    jpeg,
    otherImage,
    video,
    sidecar,
};

// The kind of an extension (without the dot), in any letter case; allocates nothing.
Kind kindOfExtension(QStringView extension);
Kind kindOfExtension(QByteArrayView extension);

// The kind of a file name given as bytes, by its last extension.
Kind kindOfName(QByteArrayView name);
// Photos and videos.
inline bool isMedia(Kind kind)
{
    return kind != Kind::other && kind != Kind::sidecar;
}

// The last extension of a file name or path, lower-cased: "IMG_1.CR3" gives "cr3". A name with
// no dot, ending in a dot, or whose only dot starts it (".hidden") has none.
QString lowerExtension(QStringView nameOrPath);

} // namespace FileKinds
