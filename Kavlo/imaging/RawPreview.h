#pragma once

#include <QByteArrayView>

#include <QList>

#include <optional>

// Finds the JPEG previews that cameras embed in RAW files by reading the file's own structure
// (TIFF IFDs with their sub-IFDs and EXIF IFD, JPEG interchange tags, single-strip JPEG data,
// Panasonic's JpgFromRaw tag, the fixed header of Fujifilm RAF files), without decoding any image
// data. Every read is checked against the data's size and every walk is bounded by step budgets,
// so a damaged or hostile file cannot make a scan read out of bounds, loop or run long.
namespace RawPreview {

struct Candidate
{
    qint64 start = 0; // offset of the JPEG's start-of-image marker (FF D8)
    qint64 end = 0; // one past the JPEG's last byte
    int width = 0; // from the JPEG frame header
    int height = 0;
    std::optional<int> exifOrientation; // the Orientation of the JPEG's own Exif segment
    bool hasKnownEnd = false; // the end came from a length stored in the file

    int longSide() const { return width > height ? width : height; }
    bool operator==(const Candidate &) const = default;
};

struct ScanResult
{
    QList<Candidate> candidates; // at most 16, in the order found, no two with the same start
    std::optional<int> orientation; // the Orientation tag of the RAW's own first IFD
};

constexpr int kMaxCandidates = 16;

std::optional<ScanResult> scan(QByteArrayView data);

// The smallest candidate whose long side reaches `minimumLongSide` (the earlier on ties), else
// the largest.
std::optional<Candidate> pick(int minimumLongSide, const QList<Candidate> &candidates);
// The candidate with the largest long side, the earlier on ties.
std::optional<Candidate> largest(const QList<Candidate> &candidates);

} // namespace RawPreview
