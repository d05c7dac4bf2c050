#pragma once

#include <QByteArray>

// Small files that are costly to decode, made in memory for the tests of the decoders' limits.
namespace HostileImages {

// A black 8-bit RGB PNG of the given size, non-interlaced. Its pixel data is one deflate block
// of back-references, so 14,000 x 14,000 pixels take about 570 KB.
QByteArray blackPng(int width, int height);

// A progressive grey JPEG of the given size whose last scan is repeated until the stream holds
// `scans` scans. Each repeat is a few dozen bytes but makes the decoder pass over the whole image
// once more. With `progressive` false the JPEG is a baseline one, whose single scan is repeated.
QByteArray repeatedScanJpeg(int width, int height, int scans, bool progressive = true);

// The number of start-of-scan markers in a JPEG stream (found by walking its segments).
int jpegScanCount(const QByteArray &jpeg);

} // namespace HostileImages
