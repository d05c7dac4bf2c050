/*
 * Sizes the import sheet from the screen's visible frame: a 1440 × 900 frame gives 1340 × 830.
 */
#include "ingest/IngestSheetSize.h"

#include <algorithm>

QSize ingestSheetSize(const std::optional<QSize> &visibleFrame)
{
    const int width = visibleFrame ? visibleFrame->width() - 80 : 1360;
    const int height = visibleFrame ? visibleFrame->height() - 70 : 830;
    return QSize(std::max(std::min(width, 1340), 980), std::max(std::min(height, 940), 680));
}
