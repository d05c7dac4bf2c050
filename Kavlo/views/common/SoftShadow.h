#pragma once

#include <QImage>

// The soft shadow of what `image` draws: its silhouette in black at `opacity`, blurred by a
// Gaussian of deviation `sigma` (in the image's pixels) and moved by `offset` (in its points), on
// a canvas grown by `margin` points on every side. It has the image's device pixel ratio: drawn
// `margin` points up and to the left of where the image is drawn, it lies under the image.
QImage softShadow(const QImage &image, double sigma, double opacity, double margin, QPointF offset);

// `image` blurred by a Gaussian of deviation `sigma` (in its pixels), colour and alpha alike, as
// premultiplied ARGB with the image's device pixel ratio; beyond its edges counts as transparent.
QImage gaussianBlurred(const QImage &image, double sigma);
