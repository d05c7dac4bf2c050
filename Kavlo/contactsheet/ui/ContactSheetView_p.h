#pragma once

#include <QColor>

class QWidget;

// The look shared by the window's frame and its option sections.
namespace ContactSheetLook {

// Gives the widget's text the secondary colour: summaries, file names.
void setSecondary(QWidget *widget);

} // namespace ContactSheetLook
