/*
 * Reads, repairs, writes and applies crop records. JSON input passes through finiteNumber() and
 * repaired(), so a damaged record still yields a usable rectangle. apply() turns the fractions
 * into whole pixels and, for a straightened crop, asks coverScale() for the enlargement. The
 * functions share no changing state.
 */
#include "marks/CropSpec.h"

#include "marks/JsonText.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;

std::optional<double> finiteNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

bool CropSpec::isIdentity() const
{
    return std::abs(angle) < 0.01 && x <= 0.0001 && y <= 0.0001 && w >= 0.9999 && h >= 0.9999;
}

CropSpec CropSpec::repaired(std::optional<double> x, std::optional<double> y,
    std::optional<double> w, std::optional<double> h, std::optional<double> angle)
{
    const auto finiteOr = [](std::optional<double> value, double fallback) {
        return value && std::isfinite(*value) ? *value : fallback;
    };
    CropSpec crop;
    // x and y are settled first because they decide the room left for w and h: x 0.75 with w 0.5
    // gives w 0.25. The cap of 0.99 leaves about 0.01 of room, so the smallest side still fits.
    crop.x = std::min(std::max(finiteOr(x, 0), 0.0), 0.99);
    crop.y = std::min(std::max(finiteOr(y, 0), 0.0), 0.99);
    crop.w = std::min(1 - crop.x, std::max(finiteOr(w, 1), 0.01));
    crop.h = std::min(1 - crop.y, std::max(finiteOr(h, 1), 0.01));
    crop.angle = std::min(45.0, std::max(finiteOr(angle, 0), -45.0));
    return crop;
}

std::optional<CropSpec> CropSpec::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    return repaired(finiteNumber(object, "x"), finiteNumber(object, "y"), finiteNumber(object, "w"),
        finiteNumber(object, "h"), finiteNumber(object, "angle"));
}

QJsonObject CropSpec::toJson() const
{
    return QJsonObject {
        { QStringLiteral("x"), x },
        { QStringLiteral("y"), y },
        { QStringLiteral("w"), w },
        { QStringLiteral("h"), h },
        { QStringLiteral("angle"), angle },
    };
}

QByteArray CropSpec::toJsonText() const
{
    QByteArray out;
    out.append('{');
    bool first = true;
    // This array fixes the key order of the text; a QJsonObject, as toJson() returns, keeps its
    // keys sorted instead.
    const std::pair<const char *, double> fields[]
        = { { "x", x }, { "y", y }, { "w", w }, { "h", h }, { "angle", angle } };
    for (const auto &[key, value] : fields) {
        JsonText::appendKey(out, key, first);
        if (!JsonText::appendNumber(out, value))
            return {};
    }
    out.append('}');
    return out;
}

double CropSpec::coverScale(double width, double height, double angle)
{
    if (width <= 0 || height <= 0)
        return 1;
    // The sign is dropped because a turn either way needs the same enlargement. Each term is the
    // side of the box around the turned frame divided by the frame's own side, and the larger one
    // wins. For 300 × 200 at 10 degrees they are about 1.10 and 1.25, so the scale is about 1.25.
    const double theta = std::abs(angle) * pi / 180;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    return std::max((width * c + height * s) / width, (width * s + height * c) / height);
}

QImage CropSpec::apply(const QImage &image, const std::optional<CropSpec> &crop)
{
    if (!crop || crop->isIdentity() || image.isNull())
        return image;
    const double width = image.width();
    const double height = image.height();

    // The kept rectangle with its origin at the bottom-left corner, widened to whole pixels and
    // cut to the image.
    const double left = crop->x * width;
    // y counts from the top, so the bottom edge is what remains below the rectangle. With height
    // 200, y 0.125 and h 0.5, bottom is 75 and top 175; the kept rows then start at 200 - 175 =
    // 25, which is 0.125 of 200.
    const double bottom = (1 - crop->y - crop->h) * height;
    const double right = left + crop->w * width;
    const double top = bottom + crop->h * height;
    const double pixelLeft = std::max(std::floor(left), 0.0);
    const double pixelBottom = std::max(std::floor(bottom), 0.0);
    const double pixelRight = std::min(std::ceil(right), width);
    const double pixelTop = std::min(std::ceil(top), height);
    // The comparisons are negated so that a NaN from a broken record also ends here, since every
    // comparison with NaN is false.
    if (!(pixelRight - pixelLeft >= 1) || !(pixelTop - pixelBottom >= 1))
        return image;
    // The same rectangle in the image's rows, which run from the top.
    const QRect kept(int(pixelLeft), int(height - pixelTop), int(pixelRight - pixelLeft),
        int(pixelTop - pixelBottom));

    QColorSpace colorSpace = image.colorSpace();
    if (!colorSpace.isValid())
        colorSpace = QColorSpace(QColorSpace::SRgb);

    QImage result;
    // Up to this angle the pixels are copied without resampling.
    if (std::abs(crop->angle) > 0.01) {
        QImage canvas(kept.size(), QImage::Format_RGBA8888_Premultiplied);
        if (canvas.isNull())
            return image;
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // With y pointing down, a clockwise turn on screen is a positive rotation.
        const double scale = coverScale(width, height, crop->angle);
        // The calls act on the picture in reverse order: its centre goes to the origin, it is
        // enlarged, turned and moved back, and last it is shifted so that the kept corner lands on
        // the canvas's corner.
        painter.translate(-kept.x(), -kept.y());
        painter.translate(width * 0.5, height * 0.5);
        painter.rotate(crop->angle);
        painter.scale(scale, scale);
        painter.translate(-width * 0.5, -height * 0.5);
        painter.drawImage(QPointF(0, 0), image);
        painter.end();
        result = canvas.convertToFormat(QImage::Format_RGBA8888);
    } else {
        result = image.copy(kept).convertToFormat(QImage::Format_RGBA8888);
    }
    if (result.isNull())
        return image;
    // A painted canvas starts without a colour space. Setting it only labels the pixels and
    // converts none of them.
    result.setColorSpace(colorSpace);
    return result;
}

QSize CropSpec::pixelSize(int width, int height, const std::optional<CropSpec> &crop)
{
    if (!crop || crop->isIdentity())
        return QSize(width, height);
    // The lower limit matters for tiny images: 0.01 of 30 pixels rounds to 0 and is raised to 1.
    const auto side = [](double fraction, int length) {
        return std::max(1, int(std::round(fraction * length)));
    };
    return QSize(side(crop->w, width), side(crop->h, height));
}
