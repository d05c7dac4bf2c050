/*
 * Keeps what is fixed about the crop presets in one table, looks them up by enum value or stored
 * name, and computes the aspect that a crop frame measured in fractions must have.
 */
#include "zoom/CropRatio.h"

namespace {

struct Entry
{
    CropRatio ratio;
    const char *raw;
    const char *label;
    // Width ÷ height in landscape form; 0 where the image or nothing decides.
    double shape;
};

// The order here is the order all() returns, and the first entry is also what entryOf() falls back
// to.
const Entry entries[] = {
    { CropRatio::free, "free", "Libre", 0 },
    { CropRatio::original, "original", "Original", 0 },
    { CropRatio::square, "square", "1:1", 1 },
    { CropRatio::r45, "r45", "5:4 · 4:5", 1.25 },
    { CropRatio::r32, "r32", "3:2 · 2:3", 1.5 },
    { CropRatio::r43, "r43", "4:3 · 3:4", 4.0 / 3.0 },
    { CropRatio::r169, "r169", "16:9", 16.0 / 9.0 },
};

const Entry &entryOf(CropRatio ratio)
{
    for (const Entry &entry : entries) {
        if (entry.ratio == ratio)
            return entry;
    }
    return entries[0];
}

} // namespace

QList<CropRatio> CropRatios::all()
{
    QList<CropRatio> ratios;
    for (const Entry &entry : entries)
        ratios.append(entry.ratio);
    return ratios;
}

QString CropRatios::rawValue(CropRatio ratio)
{
    return QString::fromLatin1(entryOf(ratio).raw);
}

std::optional<CropRatio> CropRatios::fromRaw(const QString &raw)
{
    for (const Entry &entry : entries) {
        if (raw == QLatin1String(entry.raw))
            return entry.ratio;
    }
    return std::nullopt;
}

QString CropRatios::label(CropRatio ratio)
{
    return QString::fromUtf8(entryOf(ratio).label);
}

std::optional<double> CropRatios::aspect(
    CropRatio ratio, QSizeF shown, QSizeF imagePixels, bool vertical)
{
    if (ratio == CropRatio::free || imagePixels.isEmpty() || shown.isEmpty())
        return std::nullopt;
    double shape = entryOf(ratio).shape;
    if (ratio == CropRatio::original)
        shape = imagePixels.width() / imagePixels.height();
    if (vertical && ratio != CropRatio::square)
        shape = 1 / shape;
    // Fractions count against different side lengths, so the shape is corrected by the picture's
    // own. For 1:1 on a picture shown 600 × 400 this gives 1 · 400 / 600 = 0.667: a frame 0.667
    // wide and 1 high covers 400 × 400 points.
    return shape * shown.height() / shown.width();
}
