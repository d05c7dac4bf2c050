#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Small widgets and helpers shared by the people window's pages.
namespace PeopleWidgets {

// A push button that Return never presses unless it is made the default one.
QPushButton *button(const QString &text, QWidget *parent);
// Plain text at a point size (0 keeps the font's), semibold or not, in the secondary colour or
// not.
enum class Tone { primary, secondary };
QLabel *label(const QString &text, qreal pointSize, bool semibold, Tone tone, QWidget *parent);
// A tooltip that shows the text as typed, whatever it holds.
QString plainToolTip(const QString &text);

} // namespace PeopleWidgets
