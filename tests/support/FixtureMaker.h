#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QSize>
#include <QString>

#include <array>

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
    // JPEG bytes stored as the file's Exif thumbnail (IFD1), as cameras store one; none when
    // empty.
    QByteArray exifThumbnail;
};

// A baseline JPEG whose top-left quadrant is pure red (so that orientation can be told), the
// rest `fill`, carrying the given tags. Returns false when anything failed.
bool writeJpeg(const QString &path, const JpegOptions &options);

struct DngOptions
{
    QSize size = QSize(96, 64);
    int orientation = 1;
    // The colour matrix from XYZ (D65) to the camera, row by row: by default to linear sRGB.
    std::array<double, 9> xyzToCamera { 3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557,
        -0.2040, 1.0570 };
    // Sensor values of the top-left quadrant (red, green, blue) and of the rest (grey).
    std::array<quint16, 3> patch { 40000, 1500, 1500 };
    quint16 rest = 12000;
};

// A small uncompressed DNG that LibRaw can develop: a Bayer mosaic (RGGB) of the picture.
QByteArray dng(const DngOptions &options);

} // namespace FixtureMaker
