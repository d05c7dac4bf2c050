#pragma once

class QFont;

// Digits of one width, for counts and values that change in place and must not make the text
// beside them move. Qt 6.4 cannot ask a font for its tabular figures, but the usual desktop
// fonts (DejaVu Sans, Liberation Sans, Noto Sans) draw their digits that way by default.
namespace EqualDigits {

// Whether every digit of `font` has the same advance.
bool holds(const QFont &font);

// `font` itself when its digits are of one width; otherwise the same size and weight in the
// fixed-pitch family, whose digits always are.
QFont font(const QFont &font);

} // namespace EqualDigits
