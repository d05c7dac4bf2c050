#pragma once

#include "export/ExportSettings.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QFont;

// The geometry of a watermark on a copy of width × height pixels, in the copy's pixels with y
// running down. Pure.
namespace ExportWatermark {

// The larger side of the copy.
double longSide(qint64 width, qint64 height);
// wmMargin percent of the long side.
double margin(qint64 width, qint64 height, const ExportSettings &settings);
// wmSize percent of the long side, at least 8.
double fontSize(qint64 width, qint64 height, const ExportSettings &settings);
// Four times wmSize percent of the long side wide (no minimum), the logo's aspect kept.
QSizeF logoSize(qint64 width, qint64 height, const ExportSettings &settings, QSizeF logo);
// The box a line of text is placed by, relative to its origin on the baseline: its advance
// wide, from the font's ascent above the baseline to its descent below, whatever its letters
// reach; laid out in `font` and scaled by `scale`.
QRectF lineBox(const QFont &font, const QString &line, double scale);
// The horizontal and vertical place factors (0, 0.5 or 1 from the left and from the top).
QPointF placeFactors(WMPosition position);
// A box of `box` placed by the settings' position and margin: its left edge at
// fx × (W − 2m − w) + m and its top at fy × (H − 2m − h) + m.
QRectF place(qint64 width, qint64 height, const ExportSettings &settings, QSizeF box);

} // namespace ExportWatermark
