#pragma once

class QApplication;

// The look of every window: the Fusion style with a dark palette.
namespace KavloStyle {

void apply(QApplication &application);

} // namespace KavloStyle
