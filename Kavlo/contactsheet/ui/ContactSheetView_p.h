#pragma once

#include <QColor>

class QWidget;

// The look shared by the window's frame and its option sections.
namespace ContactSheetLook {

// White at 55 %: summaries, file names, the logo row's clear button.
QColor secondaryColor();
// Gives the widget's text the secondary colour.
void setSecondary(QWidget *widget);

} // namespace ContactSheetLook
