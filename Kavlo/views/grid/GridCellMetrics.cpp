#include "views/grid/GridCellMetrics.h"

#include "platform/prefs/Preferences.h"

#include <QString>

#include <cmath>

namespace {

const QString kShowThumbInfo = QStringLiteral("showThumbInfo");
const QString kLines[] = { QStringLiteral("thumbLine1"), QStringLiteral("thumbLine2"),
    QStringLiteral("thumbLine3"), QStringLiteral("thumbLine4") };
const QString kInfoFont = QStringLiteral("thumbInfoFont");
const QString kOnlyImage = QStringLiteral("thumbOnlyImage");

ThumbField storedLine(const Preferences &preferences, int index, ThumbField fallback)
{
    const std::optional<QString> stored = preferences.string(kLines[index]);
    return stored ? ThumbFields::fromStored(stored) : fallback;
}

} // namespace

GridCellMetrics GridCellMetrics::read(const Preferences &preferences)
{
    GridCellMetrics metrics;
    metrics.showThumbInfo = preferences.boolValue(kShowThumbInfo).value_or(true);
    metrics.line1 = storedLine(preferences, 0, ThumbField::dimsSize);
    metrics.line2 = storedLine(preferences, 1, ThumbField::none);
    metrics.line3 = storedLine(preferences, 2, ThumbField::none);
    metrics.line4 = storedLine(preferences, 3, ThumbField::none);
    metrics.infoFont = preferences.doubleValue(kInfoFont).value_or(9.5);
    metrics.onlyImage = preferences.boolValue(kOnlyImage).value_or(false);
    return metrics;
}

bool GridCellMetrics::isMetricsSetting(const QString &key)
{
    for (const QString &line : kLines) {
        if (key == line)
            return true;
    }
    return key == kShowThumbInfo || key == kInfoFont || key == kOnlyImage;
}

int GridCellMetrics::captionLines() const
{
    if (!showThumbInfo || onlyImage)
        return 0;
    int lines = 0;
    for (const ThumbField field : { line1, line2, line3, line4 }) {
        if (field != ThumbField::none)
            ++lines;
    }
    return lines;
}

double GridCellMetrics::height(double width) const
{
    return imageHeight(width) + kFrameExtra + captionHeight(captionLines(), infoFont);
}

double GridCellMetrics::imageHeight(double width)
{
    return std::round(0.75 * (width - 8));
}

double GridCellMetrics::lineHeight(double infoFont)
{
    return std::round(infoFont + 3);
}

double GridCellMetrics::captionHeight(int lines, double infoFont)
{
    if (lines <= 0)
        return 0;
    return lines * lineHeight(infoFont) + 3 + (lines - 1);
}

QColor cellBoxFill()
{
    return QColor(56, 56, 56);
}
