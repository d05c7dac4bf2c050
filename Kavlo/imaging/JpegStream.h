#pragma once

#include <QByteArrayView>

#include <optional>
#include <utility>

// The end of a JPEG stream found by walking its markers, and the byte search for the longest
// well-formed JPEG stream inside a file (the fallback when a RAW file's structure names no
// preview).
namespace JpegStream {

// The offset one past the end-of-image marker of the JPEG whose start-of-image marker is at
// `start`; none when the markers are malformed or no frame header of a usable kind came first.
std::optional<qint64> jpegEnd(QByteArrayView data, qint64 start);

// The half-open byte range [first, second) of the longest well-formed JPEG stream in the data,
// the first of equally long ones; the search gives up after 32 failed candidates.
std::optional<std::pair<qint64, qint64>> searchJPEG(QByteArrayView data);

} // namespace JpegStream
