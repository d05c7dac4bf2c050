#pragma once

#include <QImage>
#include <QtGlobal>

#include <array>

struct jpeg_decompress_struct;

// The 1/8-size picture of a baseline JPEG made from each 8x8 block's DC coefficient alone, the
// mean of its pixels. At that scale libjpeg still decodes every AC coefficient, which is most of
// the work of a camera photo's thumbnail; here each AC coefficient is skipped with one table
// look-up (its code and its magnitude bits at once).
//
// It serves sequential Huffman-coded 8-bit frames of one component, or of three (YCbCr) with the
// luma sampled 1x1, 2x1, 1x2 or 2x2 and the chroma 1x1, whose one scan holds every component:
// what cameras write. Pixels are libjpeg's at 1/8: the same rounding, clamping and colour
// conversion, and for chroma sampled 2x2 (which libjpeg makes from a 2x2 inverse DCT, at the
// luma's size without upsampling) the same inverse DCT on those blocks' coefficients, which are
// decoded for it; only the luma's AC coefficients are skipped.
//
// The decoder only accelerates: anything in the coded data it does not expect (data cut short, a
// marker where data should be, a missing or misplaced restart marker, no end-of-image after the
// last block, a code no table holds, a DC value out of range, a table libjpeg would refuse) makes
// it refuse, and the caller decodes through libjpeg as before.
class JpegDcDecoder final
{
public:
    JpegDcDecoder() = delete;

    // A Huffman table as a JPEG file defines it: the number of codes of each length 1 to 16
    // (`counts[0]` unused) and the symbols in code order.
    struct HuffmanTable
    {
        const quint8 *counts = nullptr; // 17 entries
        const quint8 *symbols = nullptr; // 256 entries
    };

    struct Component
    {
        int horizontalSampling = 1;
        int verticalSampling = 1;
        int dcQuantizer = 1; // the first entry of its quantisation table
        const quint16 *quantizers = nullptr; // the whole table, 64 entries in natural order
        HuffmanTable dcTable;
        HuffmanTable acTable;
    };

    struct Frame
    {
        int width = 0;
        int height = 0;
        int componentCount = 0; // 1 (grey) or 3 (Y, Cb, Cr)
        std::array<Component, 3> components; // in the frame's order
        std::array<int, 3> scanOrder {}; // the scan's components, as indices into components
        int restartInterval = 0; // MCUs between restart markers, 0 for none
        const uchar *data = nullptr; // the scan's coded data, right after its header
        const uchar *end = nullptr; // the end of the file's bytes
    };

    enum class Result {
        Decoded,
        Refused, // the frame or its data is not one this decoder reads to the end
        Stopped, // the process's DecodeBudget was stopped
    };

    // The frame of a stream whose header libjpeg has read (jpeg_read_header, up to the first
    // scan) from `data`: false when the stream is not one the decoder serves (progressive,
    // arithmetic-coded, 12-bit, neither grey nor YCbCr, its components over several scans, a
    // table not defined, a sampling other than those above).
    static bool readFrame(
        const jpeg_decompress_struct &info, const uchar *data, qsizetype size, Frame *frame);
    // Whether the frame's layout (component count and sampling) is one the decoder reads.
    static bool supports(const Frame &frame);

    // Fills `image`, which the caller made at the frame's size divided by 8, each side rounded up:
    // Format_RGB32 for three components, Format_Grayscale8 for one. On Refused or Stopped the
    // image holds no meaningful pixels.
    static Result decode(const Frame &frame, QImage &image);
};
