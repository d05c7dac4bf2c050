#pragma once

#include <QString>
#include <QStringList>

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
