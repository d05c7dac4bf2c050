#pragma once

#include <QSize>

#include <optional>

class QImage;
struct PhotoMeta;

// The pixel size a zoom view treats an image as: the full image's when there is one, else the
// stand-in's scaled so that its long side is the metadata's long side (its own orientation and
// shape kept), else the stand-in's own; (0, 0) without either.
QSize imagePixelSize(
    const QImage &provisional, const QImage &full, const std::optional<PhotoMeta> &meta);
