#pragma once

#include <QByteArrayView>

// Whether an uploaded RAW file holds all that its own structure names: a file cut short by a
// camera that closed the data connection early does not. Both checks read only within the bytes,
// do a bounded amount of work and never recurse, whatever the bytes hold.
namespace FTP {

// Fewer bytes than a header, which begin as a TIFF or an ISO media header does.
bool isCutRawHeader(QByteArrayView bytes);

// The bytes start with a TIFF header of the kinds RAW files use (classic TIFF as in CR2, NEF,
// ARW, DNG, PEF, IIQ; Olympus's "IIRO"/"IIRS"/"MMOR"; Panasonic's "IIU").
bool hasTiffRawHeader(QByteArrayView bytes);
// A TIFF-based RAW is whole when every IFD of the chain and every IFD it names (SubIFDs, the Exif,
// GPS and interoperability IFDs) lies within the bytes, with each entry's value, each strip and
// tile (offset plus byte count) and the embedded JPEG (JPEGInterchangeFormat plus its length).
bool isWholeTiffRaw(QByteArrayView bytes);

// The bytes start with an ISO media "ftyp" box (CR3, HEIC, HEIF).
bool hasIsoMediaHeader(QByteArrayView bytes);
// An ISO media file is whole when its top-level boxes add up exactly to its size, the first
// being "ftyp", when it has an index ("moov" or "meta") and when the places the index names lie
// within the bytes: the extents of the items of a "meta" box's "iloc" stored in the file, and
// the chunk offsets ("stco", "co64") of every track.
bool isWholeIsoMedia(QByteArrayView bytes);

} // namespace FTP
