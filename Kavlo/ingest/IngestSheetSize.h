#pragma once

#include <QSize>

#include <optional>

// The import sheet's starting size, in points, from the visible frame of the screen it opens
// on (the screen less its panels and docks): 80 narrower and 70 lower than the frame, held to
// 980..1340 wide and 680..940 high (lowered to the upper bound first, then raised to the lower
// one). Without a screen, 1360 × 830 held the same way.
QSize ingestSheetSize(const std::optional<QSize> &visibleFrame);
