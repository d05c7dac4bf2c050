#pragma once

#include <QImage>

// The inspection overlay of the large view, one transparent image stretched over the shown one:
// focus peaking marks pixels on sharp edges in green; the clipping display marks blown highlights
// in red and blocked shadows in blue (a clipping mark wins over a peaking mark). At most 2400
// pixels on the long side, never larger than the image, never under 8 pixels a side. Pure: any
// thread.
//
// The result is premultiplied RGBA (QImage::Format_RGBA8888_Premultiplied); null when both
// flags are off or the bitmaps cannot be made.
QImage focusPeakingOverlay(const QImage &image, bool clipping, bool peaking);
