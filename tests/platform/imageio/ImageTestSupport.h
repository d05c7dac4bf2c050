#pragma once

#include "platform/imageio/ImagePropertyKeys.h"
#include "support/QStringPrinter.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <ostream>

// Helpers shared by the image and video stand-in tests.
namespace ImageTestSupport {

// `exiftool -n -j -G1` of one file: tag values keyed "Group:Tag" ("ExifIFD:FNumber"). Empty when
// exiftool is missing or failed.
QJsonObject exiftool(const QString &path, const QStringList &extraArguments = {});
// The same for many files in one run, keyed by path.
QHash<QString, QJsonObject> exiftoolMany(const QStringList &paths);
// The same with values as exiftool prints them (lens names, formatted serial numbers).
QJsonObject exiftoolPrinted(const QString &path);
// Runs `exiftool -overwrite_original <arguments> path`; true on success.
bool exiftoolWrite(const QString &path, const QStringList &arguments);

// The mean colour of one quadrant (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right),
// leaving a margin so that edges and compression do not blur it.
QColor quadrantColour(const QImage &image, int quadrant);
// Which quadrant is red (red channel high, green and blue low); -1 when none or several.
int redQuadrant(const QImage &image);

// The mean absolute difference of two images of the same size over all channels (0 ... 255);
// a large number when the sizes differ.
double meanDifference(const QImage &a, const QImage &b);

// A value of a property dictionary by its path: {"{Exif}", "FNumber"}; invalid when missing.
QVariant propertyAt(const ImagePropertyDictionary &properties, const QStringList &path);
// A JSON value as text (exiftool prints texts that look like numbers as numbers).
QString jsonText(const QJsonValue &value);

enum class Absence { MustMatch, MayHaveMore };
// Compares the property dictionary of image 0 with exiftool's reading of the same file, for a
// table of keys: sizes, orientation, capture date with sub-seconds and offset, make, model,
// lens, serial, aperture, exposure, ISO, bias, flash, focal lengths, GPS position and
// altitude, IPTC keywords, city, country, by-line, headline and caption. Every key exiftool
// reads must be there with the same value; with MustMatch, a key exiftool does not read must be
// missing too.
// Tags named in `skipped` ("IFD0:Orientation") are left out.
// The same against a reading of exiftool's made beforehand.
void expectPropertiesMatch(const QString &path, const QJsonObject &reference, Absence absence,
    const QStringList &skipped = {});
void expectPropertiesMatchExiftool(
    const QString &path, Absence absence, const QStringList &skipped = {});

// An image read by ImageMagick (`convert FILE png:-`), independent of our decoders.
QImage imageMagickRead(const QString &path, const QStringList &options = {});

// A photograph-like picture: smooth gradients with some texture.
QImage photoLike(int width, int height);

} // namespace ImageTestSupport
