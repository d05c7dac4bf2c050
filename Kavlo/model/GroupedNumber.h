#pragma once

#include <QString>
#include <QtGlobal>

// A whole number as the Spanish counts of the window write it: grouped by thousands with the
// full stop from four digits on ("999", "1.234", "12.345", "1.234.567", "-1.234.567").
// QLocale's own Spanish formatting is not used: Qt 6.4 leaves the leading group of a number of
// seven digits or more whole ("1234.567").
QString groupedNumber(qint64 number);

// A number with `decimals` decimals (0 to 16) as the Spanish texts of the window write it: a
// decimal comma, and the whole part grouped as groupedNumber does ("1,51", "12,0", "1.234,5",
// "-0,25"). Rounded from the exact binary value, exact halves to even, as printf's "%.Nf"
// does; "—" when the value is not finite.
QString groupedDecimal(double value, int decimals);
