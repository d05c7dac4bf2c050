#pragma once

#include <QSize>

#include <optional>

class QByteArray;
class QImage;
class QJsonObject;
class QJsonValue;

// A crop: the kept rectangle in fractions of the displayed image (the decoded image upright, then
// turned by the photo's quarter turns; origin top-left, y downwards) and the straightening angle
// in degrees, positive clockwise on screen, -45 to 45. The rectangle is measured in the
// straightened picture, which keeps the image's width and height: it is turned about its centre
// and enlarged just enough to fill its frame again. One record fits every resolution of the same
// picture. No aspect ratio is kept: the presets only guide the crop sheet.
struct CropSpec
{
    double x = 0;
    double y = 0;
    double w = 1;
    double h = 1;
    double angle = 0;

    // No crop: |angle| below 0.01, x and y at most 0.0001, w and h at least 0.9999. Such a record
    // is never stored: setting it removes a photo's crop.
    bool isIdentity() const;

    // The record of the five numbers as read, each absent when it was missing, null, of another
    // type or not finite: absent numbers take the full frame's values, then x and y are kept
    // within 0 to 0.99, w and h within 0.01 and the room left by x and y, the angle within -45
    // to 45.
    static CropSpec repaired(std::optional<double> x, std::optional<double> y,
        std::optional<double> w, std::optional<double> h, std::optional<double> angle);
    // The lenient reading of a JSON object; nothing only when the value is not an object.
    static std::optional<CropSpec> fromJson(const QJsonValue &value);
    // The object with the five keys, values as they are (no rounding, no clamping).
    QJsonObject toJson() const;
    // The same as compact JSON text, keys in the order x, y, w, h, angle; empty when a number is
    // not finite.
    QByteArray toJsonText() const;

    // The image cut (and straightened) by the crop: the same image when there is no crop, it is
    // the identity or its rectangle keeps less than one pixel. Otherwise a new RGBA image, in the
    // image's colour space (sRGB when it has none), of the rectangle widened to whole pixels.
    // Pure: any thread, several at once.
    static QImage apply(const QImage &image, const std::optional<CropSpec> &crop);
    // The size apply() gives an image of width × height, give or take a pixel (the rectangle's
    // sides rounded half away from zero, at least 1); the input size without a crop.
    static QSize pixelSize(int width, int height, const std::optional<CropSpec> &crop);
    // The enlargement that makes a picture of width × height turned by `angle` degrees cover its
    // own frame again; 1 when a side is not positive.
    static double coverScale(double width, double height, double angle);

    friend bool operator==(const CropSpec &, const CropSpec &) = default;
};
