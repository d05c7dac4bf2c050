#pragma once

#include "model/FacetValue.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The small number formatters of facet labels, shared with the info panel, the IPTC template
// variables and the exposure strip of the zoom view. All are pure and may run on any thread.

// The number with `digits` decimals and a full stop, as printf's "%.Nf" writes it in the C
// locale: rounded from the exact binary value, exact halves to even (0.125 gives "0.12").
QString formatFixed(double value, int digits);
// "50 mm": the focal length rounded (halves away from zero); "—" when not finite or 1,000,000
// or more in magnitude.
QString formatFocal(double millimetres);
// The number with `digits` decimals and a full stop, trailing zeros and a bare stop removed:
// 2.5 → "2.5", 8.0 → "8", 10 → "10".
QString formatDecimal(int digits, double value);
// "1/250" below 0.3 s; from 0.3 s the seconds and a double quote ("2.5\""); "—" unless above
// 0.000001 s and finite.
QString formatShutter(double seconds);
// The name of an EXIF metering mode (1 to 6) or exposure program (1 to 8); nothing outside.
std::optional<QString> meteringName(qint64 mode);
std::optional<QString> programName(qint64 program);

// The aspect ratio of a width and a height (both at least 1): a known ratio ("3:2", "2:3") or
// the ratio to one ("1,47:1", "1:1,47"); landscape and square ratios order before portrait ones.
FacetValue aspectRatioValue(qint64 width, qint64 height);
// The day of a date in local time: its label ("jue 4 dic 2003") ordered by the start of the day;
// the no-data value without a date.
QList<FacetValue> dayValue(const std::optional<QDateTime> &date);
// The bucket of a focus distance in metres: "Menos de 1 m" ... "Más de 30 m", "Infinito".
FacetValue distanceValue(double metres);
