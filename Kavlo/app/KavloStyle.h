#pragma once

class QApplication;
class QStyle;

// The look of every window: the Fusion style with a dark palette.
namespace KavloStyle {

void apply(QApplication &application);
// The style alone (Fusion, with rims on check boxes and radio buttons), owned by the caller.
QStyle *create();

} // namespace KavloStyle
