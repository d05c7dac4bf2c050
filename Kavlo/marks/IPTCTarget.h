#pragma once

#include <QString>
#include <QStringList>

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

struct _xmlDoc;

// The files of one photo that receive its IPTC fields: every file (both files of a RAW and JPEG
// pair) and the main one, after which the sidecar is named and from which reading starts.
struct IPTCTarget
{
    QStringList files;
    QString primary;

    // The sidecar named after the main file: its last extension replaced by "xmp"
    // ("IMG_0012.CR2" gives "IMG_0012.xmp" in the same folder).
    static QString sidecarPath(const QString &primary);
};

// Applies `change` to the photo's XMP: its sidecar (created when missing) when it has a file other
// than a JPEG, and the packet of each JPEG file, which is written back in place. A packet that is
// there but cannot be read safely is left alone. One line per file that failed, beginning with its
// name; empty when all went well. Blocks; off the main thread.
QStringList editTargetXMP(const IPTCTarget &target, const std::function<bool(_xmlDoc *)> &change);

// Applies `change` to the packet of one JPEG file and, in the same write, `exifEdit` (when set)
// to its EXIF segment (see writeJPEGXMP()). Why it failed, in the user's words; nothing when it
// was written. Blocks; off the main thread.
std::optional<QString> editJPEGXMP(const QString &path,
    const std::function<bool(_xmlDoc *)> &change,
    const std::function<std::optional<QByteArray>(QByteArrayView)> &exifEdit);

// How many files editTargetXMP() writes for the target: each JPEG file, and one sidecar when the
// target has a file other than a JPEG. editTargetXMP() gives at most this many lines.
qsizetype targetXMPFileCount(const IPTCTarget &target);
