/*
 * Works out an image's size in pixels before its full version is loaded.
 */
#include "zoom/ImagePixelSize.h"

#include "model/PhotoMeta.h"

#include <QImage>

#include <algorithm>
#include <cmath>

QSize imagePixelSize(
    const QImage &provisional, const QImage &full, const std::optional<PhotoMeta> &meta)
{
    if (!full.isNull())
        return full.size();
    if (provisional.isNull())
        return { 0, 0 };
    const int w = provisional.width();
    const int h = provisional.height();
    if (meta && meta->width > 0 && meta->height > 0) {
        const double factor = double(std::max(meta->width, meta->height)) / std::max(w, h);
        return QSize(int(std::lround(w * factor)), int(std::lround(h * factor)));
    }
    return { w, h };
}
