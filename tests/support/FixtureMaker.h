#pragma once

#include <QColor>
#include <QMap>
#include <QSize>
#include <QString>

// Writes small real image files for tests.
namespace FixtureMaker {

struct JpegOptions
{
    QSize size = QSize(64, 48);
    QColor fill = QColor(0x40, 0x60, 0x80);
    int quality = 90;
    // Full Exiv2 keys with values in Exiv2's text form: {"Exif.Image.Orientation", "6"},
    // {"Exif.Photo.FNumber", "28/10"}, {"Iptc.Application2.City", "Lugo"}, {"Xmp.xmp.Rating", "3"}.
    QMap<QString, QString> tags;
};

// A baseline JPEG whose top-left quadrant is pure red (so that orientation can be told), the
// rest `fill`, carrying the given tags. Returns false when anything failed.
bool writeJpeg(const QString &path, const JpegOptions &options);

} // namespace FixtureMaker
