/*
 * Checks image metadata and pixels against two outside programs, exiftool and ImageMagick's
 * convert. A table pairs exiftool tags with dictionary paths; the comparison walks it, looks up
 * each value in the properties of image 0 and picks a way of comparing by the row's kind.
 * References come from running exiftool and parsing its JSON, either on the spot or beforehand for
 * many files. The pixel helpers work on plain QImages and share no state with the metadata part.
 */
#include "platform/imageio/ImageTestSupport.h"

#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageType.h"

#include "support/Tools.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include <gtest/gtest.h>

using namespace ImageProperty;

namespace {

// Selects the comparison in expectSameValue: Number allows a small tolerance, Text compares
// trimmed strings, List compares whole lists in order, and FirstNumber takes the first entry of a
// list.
enum class Kind { Number, Text, List, FirstNumber };

struct Row
{
    const char *exiftoolTag; // "Group:Tag" as `exiftool -G1` names it
    QStringList path; // sub-dictionary (or none) and key
    Kind kind;
};

const QList<Row> &rows()
{
    // Built once, on the first call, and shared by later ones. A path with one key sits at the top
    // level of the dictionary; a path with two goes through a sub-dictionary.
    static const QList<Row> table {
        { "IFD0:Orientation", { QString(Orientation) }, Kind::Number },
        { "ExifIFD:DateTimeOriginal", { ExifDictionary, ExifDateTimeOriginal }, Kind::Text },
        { "ExifIFD:SubSecTimeOriginal", { ExifDictionary, ExifSubsecTimeOriginal }, Kind::Text },
        { "ExifIFD:OffsetTimeOriginal", { ExifDictionary, ExifOffsetTimeOriginal }, Kind::Text },
        { "IFD0:Make", { TIFFDictionary, TIFFMake }, Kind::Text },
        { "IFD0:Model", { TIFFDictionary, TIFFModel }, Kind::Text },
        { "ExifIFD:LensModel", { ExifDictionary, ExifLensModel }, Kind::Text },
        { "ExifIFD:SerialNumber", { ExifDictionary, ExifBodySerialNumber }, Kind::Text },
        { "ExifIFD:FNumber", { ExifDictionary, ExifFNumber }, Kind::Number },
        { "ExifIFD:ExposureTime", { ExifDictionary, ExifExposureTime }, Kind::Number },
        { "ExifIFD:ISO", { ExifDictionary, ExifISOSpeedRatings }, Kind::FirstNumber },
        { "ExifIFD:ExposureCompensation", { ExifDictionary, ExifExposureBiasValue }, Kind::Number },
        { "ExifIFD:Flash", { ExifDictionary, ExifFlash }, Kind::Number },
        { "ExifIFD:FocalLength", { ExifDictionary, ExifFocalLength }, Kind::Number },
        { "ExifIFD:FocalLengthIn35mmFormat", { ExifDictionary, ExifFocalLenIn35mmFilm },
            Kind::Number },
        { "GPS:GPSLatitude", { GPSDictionary, GPSLatitude }, Kind::Number },
        { "GPS:GPSLatitudeRef", { GPSDictionary, GPSLatitudeRef }, Kind::Text },
        { "GPS:GPSLongitude", { GPSDictionary, GPSLongitude }, Kind::Number },
        { "GPS:GPSLongitudeRef", { GPSDictionary, GPSLongitudeRef }, Kind::Text },
        { "GPS:GPSAltitude", { GPSDictionary, GPSAltitude }, Kind::Number },
        { "GPS:GPSAltitudeRef", { GPSDictionary, GPSAltitudeRef }, Kind::Number },
        { "IPTC:Keywords", { IPTCDictionary, IPTCKeywords }, Kind::List },
        { "IPTC:City", { IPTCDictionary, IPTCCity }, Kind::Text },
        { "IPTC:Country-PrimaryLocationName", { IPTCDictionary, IPTCCountryPrimaryLocationName },
            Kind::Text },
        { "IPTC:By-line", { IPTCDictionary, IPTCByline }, Kind::List },
        { "IPTC:Headline", { IPTCDictionary, IPTCHeadline }, Kind::Text },
        { "IPTC:Caption-Abstract", { IPTCDictionary, IPTCCaptionAbstract }, Kind::Text },
    };
    return table;
}

} // namespace

QVariant ImageTestSupport::propertyAt(
    const ImagePropertyDictionary &properties, const QStringList &path)
{
    // Starts at the whole dictionary and descends one key per round, so an empty path gives back
    // the dictionary itself.
    QVariant value = properties;
    for (const QString &key : path) {
        // A value that is not a map converts to an empty one, so a path that runs on past a leaf
        // ends as missing at the next check.
        const QVariantMap map = value.toMap();
        if (!map.contains(key))
            return {};
        value = map.value(key);
    }
    return value;
}

// exiftool prints texts that look like numbers as numbers; both sides become text for texts.
QString ImageTestSupport::jsonText(const QJsonValue &value)
{
    // Fifteen significant digits keep long numbers whole: 1234567 stays "1234567", where the
    // default of six would give "1.23457e+06".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return value.toVariant().toString().trimmed();
}

namespace {

void expectSameNumber(double expected, const QVariant &actual)
{
    bool ok = false;
    const double number = actual.toDouble(&ok);
    ASSERT_TRUE(ok) << actual.toString().toStdString();
    // The fixed part keeps a usable tolerance around zero, the relative part grows with the value:
    // for an expected 100 the two add up to 0.000101.
    EXPECT_NEAR(number, expected, 1e-6 + std::fabs(expected) * 1e-6);
}

void expectSameValue(const Row &row, const QJsonValue &expected, const QVariant &actual)
{
    switch (row.kind) {
    case Kind::Number:
        expectSameNumber(expected.toDouble(), actual);
        break;
    case Kind::FirstNumber: {
        // The dictionary holds a list here, while exiftool may give an array or a bare number.
        // Only the first entries are compared, so a list holding 100 matches both 100 and [100].
        const QVariantList list = actual.toList();
        ASSERT_FALSE(list.isEmpty());
        expectSameNumber(
            expected.isArray() ? expected.toArray().first().toDouble() : expected.toDouble(),
            list.first());
        break;
    }
    case Kind::Text: {
        const QString text = actual.toString().trimmed();
        // A text such as "1.50" can arrive from exiftool as the number 1.5. Compared as strings
        // the two would differ, so the dictionary's text is parsed and compared as a number.
        if (expected.isDouble()) {
            bool ok = false;
            const double number = text.toDouble(&ok);
            ASSERT_TRUE(ok) << text.toStdString();
            EXPECT_DOUBLE_EQ(number, expected.toDouble());
        } else {
            EXPECT_EQ(text, ImageTestSupport::jsonText(expected));
        }
        break;
    }
    case Kind::List: {
        // A single entry comes from exiftool as a bare value rather than an array, so it is
        // wrapped into a list of one. Order and duplicates count in the comparison.
        QStringList wanted;
        if (expected.isArray()) {
            for (const QJsonValue &item : expected.toArray())
                wanted.append(ImageTestSupport::jsonText(item));
        } else {
            wanted.append(ImageTestSupport::jsonText(expected));
        }
        QStringList got;
        for (const QVariant &item : actual.toList())
            got.append(item.toString().trimmed());
        EXPECT_EQ(got, wanted);
        break;
    }
    }
}

// Every row that exiftool reads must be in the dictionary with the same value; with MustMatch,
// a row exiftool does not read must be missing from the dictionary too.
} // namespace

void ImageTestSupport::expectPropertiesMatchExiftool(
    const QString &path, Absence absence, const QStringList &skipped)
{
    expectPropertiesMatch(path, exiftool(path), absence, skipped);
}

void ImageTestSupport::expectPropertiesMatch(
    const QString &path, const QJsonObject &reference, Absence absence, const QStringList &skipped)
{
    SCOPED_TRACE(path.toStdString());
    // An empty reference means there is no reading to compare with. Without this check,
    // MayHaveMore would pass over every row as unread.
    ASSERT_FALSE(reference.isEmpty());
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
    ASSERT_TRUE(source);
    const std::optional<ImagePropertyDictionary> properties = source->properties(0);
    ASSERT_TRUE(properties);
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.exiftoolTag);
        const QVariant actual = propertyAt(*properties, row.path);
        const QString tag = QString::fromLatin1(row.exiftoolTag);
        if (skipped.contains(tag))
            continue;
        // exiftool has no value for this row, so there is nothing to compare; only MustMatch then
        // demands that the dictionary lacks it too.
        if (!reference.contains(tag)) {
            if (absence == Absence::MustMatch) {
                EXPECT_FALSE(actual.isValid()) << actual.toString().toStdString();
            }
            continue;
        }
        // A missing value ends the whole comparison here, whereas a failed assertion inside
        // expectSameValue only leaves that helper and the loop goes on with the next row.
        ASSERT_TRUE(actual.isValid());
        expectSameValue(row, reference.value(tag), actual);
    }
    // The size of the stored picture, never Exif's PixelXDimension.
    if (!ImageType::isRaw(source->typeIdentifier())) {
        // With -n exiftool gives the size as two numbers with a space between, such as "6000
        // 4000". The reference must therefore be a -n reading; the printed form "6000x4000" would
        // not split into two.
        const QStringList size = reference.value(QStringLiteral("Composite:ImageSize"))
                                     .toString()
                                     .split(QLatin1Char(' '));
        ASSERT_EQ(size.size(), 2);
        EXPECT_EQ(properties->value(PixelWidth).toInt(), size.at(0).toInt());
        EXPECT_EQ(properties->value(PixelHeight).toInt(), size.at(1).toInt());
    }
}

QJsonObject ImageTestSupport::exiftool(const QString &path, const QStringList &extraArguments)
{
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        QStringList { QStringLiteral("-n"), QStringLiteral("-j"), QStringLiteral("-G1") }
            + extraArguments + QStringList { path });
    if (!result.started)
        return {};
    // Output that does not parse as a JSON array gives an empty array, and so an empty object
    // below.
    const QJsonArray array = QJsonDocument::fromJson(result.out).array();
    return array.isEmpty() ? QJsonObject() : array.first().toObject();
}

QHash<QString, QJsonObject> ImageTestSupport::exiftoolMany(const QStringList &paths)
{
    QHash<QString, QJsonObject> result;
    const ToolResult run = runTool(QStringLiteral("exiftool"),
        QStringList { QStringLiteral("-n"), QStringLiteral("-j"), QStringLiteral("-G1") } + paths);
    if (!run.started)
        return result;
    const QJsonArray array = QJsonDocument::fromJson(run.out).array();
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        // The key is the path as exiftool reports it, so a lookup must spell it the same way. A
        // file without an entry in the output has no key.
        result.insert(object.value(QStringLiteral("SourceFile")).toString(), object);
    }
    return result;
}

QJsonObject ImageTestSupport::exiftoolPrinted(const QString &path)
{
    // Leaving out -n is what makes exiftool apply its print conversions.
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        QStringList { QStringLiteral("-j"), QStringLiteral("-G1"), path });
    if (!result.started)
        return {};
    const QJsonArray array = QJsonDocument::fromJson(result.out).array();
    return array.isEmpty() ? QJsonObject() : array.first().toObject();
}

bool ImageTestSupport::exiftoolWrite(const QString &path, const QStringList &arguments)
{
    // Without -overwrite_original exiftool would leave a backup copy next to the file it changes.
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        QStringList { QStringLiteral("-q"), QStringLiteral("-overwrite_original") } + arguments
            + QStringList { path });
    return result.started && result.exitCode == 0;
}

QColor ImageTestSupport::quadrantColour(const QImage &image, int quadrant)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int halfWidth = rgb.width() / 2;
    const int halfHeight = rgb.height() / 2;
    // The low bit of the quadrant picks the column and the high bit the row: quadrant 2 gives x0 =
    // 0 and y0 = halfHeight. With an odd size the last column or row belongs to no quadrant.
    const int x0 = (quadrant % 2) * halfWidth;
    const int y0 = (quadrant / 2) * halfHeight;
    // A quarter of the quadrant is left out on each side. For a width of 100, halfWidth is 50 and
    // the margin 12, so quadrant 1 averages columns 62 to 87.
    const int marginX = halfWidth / 4;
    const int marginY = halfHeight / 4;
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = y0 + marginY; y < y0 + halfHeight - marginY; ++y) {
        for (int x = x0 + marginX; x < x0 + halfWidth - marginX; ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    }
    // Happens when the image is null or less than two pixels wide or high. The invalid colour
    // returned has zero channels, so redQuadrant does not take it for red.
    if (count == 0)
        return {};
    return QColor(int(red / count), int(green / count), int(blue / count));
}

int ImageTestSupport::redQuadrant(const QImage &image)
{
    int found = -1;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const QColor colour = quadrantColour(image, quadrant);
        if (colour.red() > 200 && colour.green() < 60 && colour.blue() < 60) {
            // A second red quadrant makes the answer ambiguous, so the search stops at once.
            if (found >= 0)
                return -1;
            found = quadrant;
        }
    }
    return found;
}

double ImageTestSupport::meanDifference(const QImage &a, const QImage &b)
{
    // Two null images have equal sizes, so they need their own check; it also keeps the division
    // at the end from having zero pixels.
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    // Both images get the same 32-bit layout, so that their scan lines can be read as QRgb; alpha
    // plays no part in the result.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            total += std::abs(qRed(l[x]) - qRed(r[x])) + std::abs(qGreen(l[x]) - qGreen(r[x]))
                + std::abs(qBlue(l[x]) - qBlue(r[x]));
        }
    }
    return total / (3.0 * left.width() * left.height());
}

QImage ImageTestSupport::imageMagickRead(const QString &path, const QStringList &options)
{
    // The options follow the input path, so convert applies them to the image it has read before
    // writing PNG to standard output.
    const ToolResult result = runTool(QStringLiteral("convert"),
        QStringList { path } + options + QStringList { QStringLiteral("png:-") });
    if (!result.started || result.exitCode != 0)
        return {};
    return QImage::fromData(result.out, "PNG");
}

QImage ImageTestSupport::photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed start value makes the picture the same on each run for a given size. The sequence
    // runs on from row to row, so another width changes the grain.
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain lies between -8 and 7.
            const int grain = int(noise >> 28) - 8;
            // Red rises from left to right and green from top to bottom. At width 101, x = 50
            // gives 50 * 255 / 100 = 127 before grain; qMax avoids dividing by zero for a width of
            // one.
            const int r = (x * 255 / qMax(1, width - 1) + grain);
            const int g = (y * 255 / qMax(1, height - 1) + grain);
            // Blue alternates between 180 and 60 in blocks of 37 by 23 pixels, which adds hard
            // edges to the gradients: x = 40, y = 10 gives 1 + 0, odd, so 180.
            const int b = (((x / 37) + (y / 23)) % 2 ? 180 : 60) + grain;
            // Grain can push the ends of the gradients to -8 or 262, hence the clamping.
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    return image;
}
