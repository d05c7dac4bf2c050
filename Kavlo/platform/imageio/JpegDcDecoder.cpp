#include "platform/imageio/JpegDcDecoder.h"

#include "platform/imageio/DecodeBudget.h"

#include <QtEndian>

#include <algorithm>
#include <cstdio> // before jpeglib.h, which uses FILE
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// Bits looked up at once: codes up to this length are decoded by one look-up, longer ones (rare:
// the least used symbols) by a walk over the code lengths. AC symbols are first looked up several
// at a time in the next acGroupBits bits (on camera photos at high quality a symbol with its
// magnitude bits takes under 5 bits on average); 13 bits, 16 KB a table, measured fastest.
constexpr int dcLookupBits = 9;
constexpr int acLookupBits = 11;
constexpr int acGroupBits = 13;
// The most bits one symbol takes: a 16-bit code and 15 magnitude bits. The bit buffer holds at
// least this many before each symbol is read.
constexpr int symbolBits = 31;
// A block's end in the AC look-up's count of coefficients: past 63 whatever the position.
constexpr int endOfBlock = 128;

// A Huffman table's decoding form, checked as libjpeg checks it.
struct HuffmanCodes
{
    // Per code length 1..16 (index 17 a sentinel): the largest code of that length (-1 for none)
    // and the offset from a code to its symbol's index.
    std::array<qint32, 18> maximumCode {};
    std::array<qint32, 18> symbolOffset {};
    std::array<quint8, 256> symbols {};
    int symbolCount = 0;
};

bool buildCodes(const JpegDcDecoder::HuffmanTable &table, bool dc, HuffmanCodes *codes)
{
    if (!table.counts || !table.symbols)
        return false;
    int total = 0;
    for (int length = 1; length <= 16; ++length)
        total += table.counts[length];
    if (total > 256)
        return false;
    codes->symbolCount = total;
    std::memcpy(codes->symbols.data(), table.symbols, size_t(total));
    // Canonical codes: consecutive within a length, doubled at each longer length. A table whose
    // codes run out of room at some length (libjpeg's "bogus Huffman table") is refused.
    qint32 code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = table.counts[length];
        if (count > 0) {
            codes->symbolOffset[length] = index - code;
            index += count;
            code += count;
            codes->maximumCode[length] = code - 1;
            if (code >= (qint32(1) << length))
                return false;
        } else {
            codes->maximumCode[length] = -1;
        }
        code <<= 1;
    }
    codes->maximumCode[17] = 0x7FFFFFFF;
    // DC symbols are magnitude categories; libjpeg refuses a DC table with one above 15.
    if (dc) {
        for (int i = 0; i < total; ++i) {
            if (codes->symbols[i] > 15)
                return false;
        }
    }
    return true;
}

// The symbol whose code begins the 64 bits, and its code length; -1 when no code of the table
// does.
int slowSymbol(const HuffmanCodes &codes, quint64 bits, int *length)
{
    for (int l = 1; l <= 16; ++l) {
        const qint32 code = qint32(bits >> (64 - l));
        if (code <= codes.maximumCode[l]) {
            *length = l;
            return codes.symbols[size_t(code + codes.symbolOffset[l])];
        }
    }
    return -1;
}

// Fills the look-up of the codes of at most `bits` bits: `entry(length, symbol)` for each of the
// prefixes a code begins; 0 (the slow walk) for the others.
template<typename Entry, typename Make>
void fillLookup(const HuffmanCodes &codes, const JpegDcDecoder::HuffmanTable &table, int bits,
    Entry *lookup, Make entry)
{
    std::fill(lookup, lookup + (size_t(1) << bits), Entry(0));
    qint32 code = 0;
    int index = 0;
    for (int length = 1; length <= bits; ++length) {
        for (int i = 0; i < table.counts[length]; ++i, ++code, ++index) {
            const int spare = bits - length;
            const size_t first = size_t(code) << spare;
            std::fill(lookup + first, lookup + first + (size_t(1) << spare),
                entry(length, codes.symbols[size_t(index)]));
        }
        code <<= 1;
    }
}

// A DC table: the look-up gives the code length (low byte) and the magnitude category.
struct DcTable
{
    HuffmanCodes codes;
    std::array<quint16, 1 << dcLookupBits> lookup {};

    bool build(const JpegDcDecoder::HuffmanTable &table)
    {
        if (!buildCodes(table, true, &codes))
            return false;
        fillLookup(codes, table, dcLookupBits, lookup.data(),
            [](int length, int symbol) { return quint16(length | symbol << 8); });
        return true;
    }
};

// An AC table, with two look-ups. The first takes as many whole symbols (code and magnitude
// bits) as the next `acGroupBits` bits hold, up to the block's end: the bits they take (low 4
// bits) and how far they move the coefficient index (bits 4 to 10: a run of zeros and the
// coefficient each, 16 for a run of sixteen zeros), with bit 11 set when the block's end-of-block
// code ends them. The group holds when the index plus the move is at most 64 (less than 64
// before an end-of-block code): otherwise a block ending at its 63rd coefficient, with no
// end-of-block code, ends within the group, and the symbols after it are the next block's.
// A group entry with no whole symbol moves by 127, which never holds. The second look-up takes
// one symbol, its code up to `acLookupBits` bits: the bits to drop (low 5 bits) and the move
// (the rest, endOfBlock at the block's end).
struct AcTable
{
    HuffmanCodes codes;
    std::array<quint16, 1 << acGroupBits> groups {};
    std::array<quint16, 1 << acLookupBits> lookup {};
    // For blocks whose coefficients are wanted: the code length (low byte) and the symbol.
    std::array<quint16, 1 << acLookupBits> symbols {};

    bool build(const JpegDcDecoder::HuffmanTable &table)
    {
        if (!buildCodes(table, false, &codes))
            return false;
        fillLookup(codes, table, acLookupBits, symbols.data(),
            [](int length, int symbol) { return quint16(length | symbol << 8); });
        fillLookup(codes, table, acLookupBits, lookup.data(), [](int length, int symbol) {
            const int run = symbol >> 4;
            const int magnitude = symbol & 15;
            return quint16((length + magnitude) | advance(run, magnitude) << 5);
        });
        // Each group symbol by symbol through the one-symbol look-up: a symbol counts when its
        // code and magnitude bits all lie within the group's bits (the look-up's window past
        // them reads zeros, which a code within the group does not depend on).
        static_assert(acGroupBits >= acLookupBits);
        constexpr quint32 groupMask = (quint32(1) << acGroupBits) - 1;
        for (quint32 prefix = 0; prefix < groups.size(); ++prefix) {
            int used = 0;
            int moved = 0;
            bool ended = false;
            while (moved < 64 && !ended) {
                const quint16 entry = lookup[size_t(
                    ((prefix << used) & groupMask) >> (acGroupBits - acLookupBits))];
                const int bits = entry & 31;
                if (entry == 0 || used + bits > acGroupBits)
                    break;
                used += bits;
                const int step = entry >> 5;
                if (step == endOfBlock) {
                    ended = true;
                    ++moved;
                } else {
                    moved += step;
                }
            }
            if (used == 0)
                moved = 127;
            groups[prefix] = quint16(used | moved << 4 | (ended ? 1 << 11 : 0));
        }
        return true;
    }

    // As libjpeg reads a symbol: a coefficient after `run` zeros; with no magnitude, sixteen
    // zeros (run 15) or else the block's end.
    static int advance(int run, int magnitude)
    {
        if (magnitude != 0)
            return run + 1;
        return run == 15 ? 16 : endOfBlock;
    }
};

// The entropy-coded bytes as a stream of bits: a 64-bit buffer, its first `count` bits valid,
// filled eight bytes at a time where none of them is 0xFF (a stuffed zero after a data byte
// 0xFF, or a marker) and byte by byte otherwise. At a marker, or at the end of the bytes, the
// buffer is filled with zero bits counted in `padding`: reading into them means the data was cut
// short, which `withinData` tells.
struct BitReader
{
    quint64 bits = 0;
    int count = 0;
    qint64 padding = 0;
    const uchar *next = nullptr;
    const uchar *end = nullptr;
    bool atMarker = false;

    void fill()
    {
        if (end - next >= 8) {
            quint64 word;
            std::memcpy(&word, next, 8);
            word = qFromBigEndian(word);
            // Whether any byte is 0xFF: the inverted word then has a zero byte.
            const quint64 inverted = ~word;
            constexpr quint64 ones = 0x0101010101010101ULL;
            constexpr quint64 highs = 0x8080808080808080ULL;
            if (((inverted - ones) & ~inverted & highs) == 0) {
                // The bits past `count` already in the buffer came from these same bytes.
                bits |= word >> count;
                next += (63 - count) >> 3;
                count |= 56;
                return;
            }
        }
        fillBytes();
    }

    void fillBytes()
    {
        while (count <= 56) {
            quint64 byte = 0;
            if (!atMarker && next < end) {
                byte = *next;
                if (byte != 0xFF) {
                    ++next;
                } else if (end - next >= 2 && next[1] == 0x00) {
                    next += 2;
                } else {
                    // A marker: left unread, zero bits in its place.
                    atMarker = true;
                    byte = 0;
                    padding += 8;
                }
            } else {
                padding += 8;
            }
            bits |= byte << (56 - count);
            count += 8;
        }
    }

    void drop(int n)
    {
        bits <<= n;
        count -= n;
    }

    bool withinData() const { return count >= padding; }

    // At the end of an interval or of the scan: the bits left are the fill of the last byte, and
    // the marker `code` follows. Then reading starts over after it.
    bool takeMarker(int code)
    {
        if (!withinData() || count - padding >= 8)
            return false;
        if (end - next < 2 || next[0] != 0xFF || next[1] != code)
            return false;
        next += 2;
        bits = 0;
        count = 0;
        padding = 0;
        atMarker = false;
        return true;
    }
};

// libjpeg's 1x1 inverse DCT output: the sample of (DC * q + 4) >> 3 through its range limit,
// which clamps to 0..255 around 128 and wraps past +-512 (index & 1023).
struct SampleLimit
{
    std::array<quint8, 1024> values {};

    SampleLimit()
    {
        for (int i = 0; i < 1024; ++i) {
            if (i < 128)
                values[size_t(i)] = quint8(i + 128);
            else if (i < 512)
                values[size_t(i)] = 255;
            else if (i < 896)
                values[size_t(i)] = 0;
            else
                values[size_t(i)] = quint8(i - 896);
        }
    }
};

const SampleLimit &sampleLimit()
{
    static const SampleLimit limit;
    return limit;
}

struct ComponentState
{
    const DcTable *dc = nullptr;
    const AcTable *ac = nullptr;
    int quantizer = 1;
    const quint16 *quantizers = nullptr; // the whole table, in natural order
    bool transformed = false; // 2x2 samples from a 2x2 inverse DCT
    int predictor = 0;
    int horizontal = 1;
    int vertical = 1;
    uchar *plane = nullptr;
    qsizetype stride = 0;
};

// The next symbol of a table whose `lookup` holds (symbol << 8 | length) for codes of at most
// `lookupBits` bits, read past; -1 when no code of the table begins the bits.
inline int readSymbol(
    BitReader &in, const quint16 *lookup, int lookupBits, const HuffmanCodes &codes)
{
    int length;
    int symbol;
    const quint16 entry = lookup[size_t(in.bits >> (64 - lookupBits))];
    if (entry != 0) {
        length = entry & 0xFF;
        symbol = entry >> 8;
    } else {
        symbol = slowSymbol(codes, in.bits, &length);
        if (symbol < 0)
            return -1;
    }
    in.drop(length);
    return symbol;
}

// The signed value of `bits` magnitude bits `raw`, as the coded data holds it.
inline int extend(int raw, int bits)
{
    return raw < (1 << (bits - 1)) ? raw - (1 << bits) + 1 : raw;
}

// A block's DC value, into the component's predictor.
inline bool decodeDc(BitReader &in, ComponentState &component)
{
    if (in.count < symbolBits)
        in.fill();
    const int category
        = readSymbol(in, component.dc->lookup.data(), dcLookupBits, component.dc->codes);
    if (category < 0)
        return false;
    if (category != 0) {
        // Eleven bits hold any 8-bit frame's DC difference.
        if (category > 11)
            return false;
        const int raw = int(in.bits >> (64 - category));
        in.drop(category);
        component.predictor += extend(raw, category);
        if (component.predictor > 2047 || component.predictor < -2047)
            return false;
    }
    return true;
}

// One block: its DC value into `*out`, its AC coefficients read past.
inline bool decodeBlock(BitReader &in, ComponentState &component, const quint8 *limit, uchar *out)
{
    if (!decodeDc(in, component))
        return false;
    *out = limit[((component.predictor * component.quantizer + 4) >> 3) & 1023];

    int length;
    const quint16 *groups = component.ac->groups.data();
    const quint16 *lookup = component.ac->lookup.data();
    int k = 1;
    do {
        if (in.count < symbolBits)
            in.fill();
        const int group = groups[size_t(in.bits >> (64 - acGroupBits))];
        const int move = group >> 4;
        if (k + (move & 127) <= 64) {
            in.drop(group & 15);
            // Past 127 once an end-of-block code was in the group.
            k += move;
            continue;
        }
        const quint16 entry = lookup[size_t(in.bits >> (64 - acLookupBits))];
        if (entry != 0) {
            in.drop(entry & 31);
            k += entry >> 5;
        } else {
            const int symbol = slowSymbol(component.ac->codes, in.bits, &length);
            if (symbol < 0)
                return false;
            const int magnitude = symbol & 15;
            in.drop(length + magnitude);
            k += AcTable::advance(symbol >> 4, magnitude);
        }
    } while (k < 64);
    // A run of zeros past the block's last coefficient.
    return k == 64 || k >= endOfBlock;
}

// The natural (row-major) position of each coefficient in the order the data holds them.
constexpr std::array<quint8, 64> naturalOrder
    = { 0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27,
          20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63 };

// One block's coefficients, for the 2x2 inverse DCT: read as libjpeg reads them, into
// coefficients that are all zero but the DC; the positions written are listed in `written`
// (their count returned through `writtenCount`), for the caller to clear again.
inline bool decodeCoefficients(BitReader &in, ComponentState &component, qint16 *coefficients,
    quint8 *written, int *writtenCount)
{
    *writtenCount = 0;
    if (!decodeDc(in, component))
        return false;
    coefficients[0] = qint16(component.predictor);
    const quint16 *lookup = component.ac->symbols.data();
    int k = 1;
    while (k < 64) {
        if (in.count < symbolBits)
            in.fill();
        const int symbol = readSymbol(in, lookup, acLookupBits, component.ac->codes);
        if (symbol < 0)
            return false;
        const int run = symbol >> 4;
        const int magnitude = symbol & 15;
        if (magnitude == 0) {
            if (run != 15)
                return true;
            k += 16;
            continue;
        }
        k += run;
        if (k > 63)
            return false;
        const int raw = int(in.bits >> (64 - magnitude));
        in.drop(magnitude);
        const quint8 at = naturalOrder[size_t(k)];
        coefficients[at] = qint16(extend(raw, magnitude));
        written[(*writtenCount)++] = at;
        ++k;
    }
    // A run of zeros past the block's last coefficient.
    return k == 64;
}

// libjpeg's 2x2 inverse DCT (jpeg_idct_2x2, the reduced IDCT it runs on chroma sampled 2x2 at 1/8
// of the size): rows and columns 0, 1, 3, 5 and 7 of the dequantised coefficients, the samples
// clamped to 0..255 as its SIMD version (the one it runs) clamps them. False for a dequantised
// coefficient or a first pass's value past 16 bits, which no undamaged stream holds and where
// that version, working in 16 bits, gives other pixels.
bool inverseDct2x2(const qint16 *coefficients, const quint16 *quantizers, const quint8 *written,
    int writtenCount, uchar *out, qsizetype stride)
{
    constexpr int constBits = 13;
    constexpr int pass1Bits = 2;
    constexpr qint64 fix0720959822 = 5906;
    constexpr qint64 fix0850430095 = 6967;
    constexpr qint64 fix1272758580 = 10426;
    constexpr qint64 fix3624509785 = 29692;
    const auto descale = [](qint64 x, int n) { return (x + (qint64(1) << (n - 1))) >> n; };
    const auto odd = [](qint64 c1, qint64 c3, qint64 c5, qint64 c7) {
        return c7 * -fix0720959822 + c5 * fix0850430095 + c3 * -fix1272758580 + c1 * fix3624509785;
    };
    // With every dequantised coefficient within +-2900 (undamaged data stays within +-2048), no
    // value of the first pass passes 16 bits either: 4 * 2900 + 6.47 * 2900 < 32768.
    int largest = std::abs(int(coefficients[0]) * int(quantizers[0]));
    for (int i = 0; i < writtenCount; ++i) {
        const int at = written[i];
        largest = std::max(largest, std::abs(int(coefficients[at]) * int(quantizers[at])));
    }
    const bool checked = largest > 2900;
    qint64 work[2][8];
    for (const int column : { 0, 1, 3, 5, 7 }) {
        const auto values = [&](int row) {
            const int at = row * 8 + column;
            return qint64(int(coefficients[at]) * int(quantizers[at]));
        };
        const qint64 even = values(0) * (qint64(1) << (constBits + 2));
        const qint64 sum = odd(values(1), values(3), values(5), values(7));
        work[0][column] = descale(even + sum, constBits - pass1Bits + 2);
        work[1][column] = descale(even - sum, constBits - pass1Bits + 2);
        if (checked) {
            for (const qint64 w : { work[0][column], work[1][column], values(0), values(1),
                     values(3), values(5), values(7) }) {
                if (w > 32767 || w < -32768)
                    return false;
            }
        }
    }
    for (int row = 0; row < 2; ++row) {
        const qint64 *w = work[row];
        const qint64 even = w[0] * (qint64(1) << (constBits + 2));
        const qint64 sum = odd(w[1], w[3], w[5], w[7]);
        constexpr int shift = constBits + pass1Bits + 3 + 2;
        out[row * stride] = uchar(std::clamp(int(descale(even + sum, shift)) + 128, 0, 255));
        out[row * stride + 1] = uchar(std::clamp(int(descale(even - sum, shift)) + 128, 0, 255));
    }
    return true;
}

// libjpeg's YCbCr to RGB conversion, its tables and rounding.
struct ColourTables
{
    std::array<int, 256> crToRed {};
    std::array<int, 256> cbToBlue {};
    std::array<qint32, 256> crToGreen {};
    std::array<qint32, 256> cbToGreen {};

    ColourTables()
    {
        constexpr int scaleBits = 16;
        constexpr qint32 half = qint32(1) << (scaleBits - 1);
        const auto fix = [](double x) { return qint32(x * (1 << scaleBits) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const qint32 x = i - 128;
            crToRed[size_t(i)] = int((fix(1.40200) * x + half) >> scaleBits);
            cbToBlue[size_t(i)] = int((fix(1.77200) * x + half) >> scaleBits);
            crToGreen[size_t(i)] = -fix(0.71414) * x;
            cbToGreen[size_t(i)] = -fix(0.34414) * x + half;
        }
    }

    QRgb rgb(int y, int cb, int cr) const
    {
        const int red = std::clamp(y + crToRed[size_t(cr)], 0, 255);
        const int green
            = std::clamp(y + ((cbToGreen[size_t(cb)] + crToGreen[size_t(cr)]) >> 16), 0, 255);
        const int blue = std::clamp(y + cbToBlue[size_t(cb)], 0, 255);
        return 0xFF000000u | QRgb(red) << 16 | QRgb(green) << 8 | QRgb(blue);
    }
};

const ColourTables &colourTables()
{
    static const ColourTables tables;
    return tables;
}

// A chroma plane's row at the luma's size: each sample repeated along the luma's sampling.
void chromaRow(const uchar *plane, qsizetype stride, int y, int horizontal, int vertical, int width,
    uchar *out)
{
    const uchar *source = plane + (vertical == 2 ? y >> 1 : y) * stride;
    for (int x = 0; x < width; ++x)
        out[x] = source[horizontal == 2 ? x >> 1 : x];
}

} // namespace

bool JpegDcDecoder::readFrame(
    const jpeg_decompress_struct &info, const uchar *data, qsizetype size, Frame *frame)
{
    if (info.progressive_mode || info.arith_code || info.data_precision != 8)
        return false;
    if (info.comps_in_scan != info.num_components || info.Ss != 0 || info.Se != DCTSIZE2 - 1
        || info.Ah != 0 || info.Al != 0)
        return false;
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    const bool colour = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr;
    if (!grey && !colour)
        return false;
    frame->width = int(info.image_width);
    frame->height = int(info.image_height);
    frame->componentCount = info.num_components;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info &source = info.comp_info[i];
        Component &component = frame->components[size_t(i)];
        const JQUANT_TBL *quantizer
            = source.quant_tbl_no >= 0 && source.quant_tbl_no < NUM_QUANT_TBLS
            ? info.quant_tbl_ptrs[source.quant_tbl_no]
            : nullptr;
        const JHUFF_TBL *dc = source.dc_tbl_no >= 0 && source.dc_tbl_no < NUM_HUFF_TBLS
            ? info.dc_huff_tbl_ptrs[source.dc_tbl_no]
            : nullptr;
        const JHUFF_TBL *ac = source.ac_tbl_no >= 0 && source.ac_tbl_no < NUM_HUFF_TBLS
            ? info.ac_huff_tbl_ptrs[source.ac_tbl_no]
            : nullptr;
        if (!quantizer || !dc || !ac)
            return false;
        component.horizontalSampling = source.h_samp_factor;
        component.verticalSampling = source.v_samp_factor;
        component.dcQuantizer = quantizer->quantval[0];
        component.quantizers = quantizer->quantval;
        component.dcTable = { dc->bits, dc->huffval };
        component.acTable = { ac->bits, ac->huffval };
    }
    for (int i = 0; i < info.comps_in_scan; ++i)
        frame->scanOrder[size_t(i)] = int(info.cur_comp_info[i] - info.comp_info);
    frame->restartInterval = int(info.restart_interval);
    frame->data = info.src->next_input_byte;
    frame->end = data + size;
    return frame->data >= data && frame->data <= frame->end && supports(*frame);
}

bool JpegDcDecoder::supports(const Frame &frame)
{
    if (frame.width <= 0 || frame.height <= 0 || !frame.data || frame.end < frame.data)
        return false;
    if (frame.restartInterval < 0)
        return false;
    if (frame.componentCount == 1)
        return frame.scanOrder[0] == 0;
    if (frame.componentCount != 3)
        return false;
    std::array<bool, 3> seen {};
    for (int index : frame.scanOrder) {
        if (index < 0 || index > 2 || seen[size_t(index)])
            return false;
        seen[size_t(index)] = true;
    }
    const Component &luma = frame.components[0];
    if (luma.horizontalSampling < 1 || luma.horizontalSampling > 2 || luma.verticalSampling < 1
        || luma.verticalSampling > 2)
        return false;
    for (int i = 1; i < 3; ++i) {
        if (frame.components[size_t(i)].horizontalSampling != 1
            || frame.components[size_t(i)].verticalSampling != 1)
            return false;
    }
    return true;
}

JpegDcDecoder::Result JpegDcDecoder::decode(const Frame &frame, QImage &image)
{
    if (!supports(frame))
        return Result::Refused;
    const int outWidth = (frame.width + 7) / 8;
    const int outHeight = (frame.height + 7) / 8;
    const bool grey = frame.componentCount == 1;
    if (image.width() != outWidth || image.height() != outHeight
        || image.format() != (grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32))
        return Result::Refused;

    // Tables: one decoding form per distinct table of the file.
    struct Tables
    {
        std::array<DcTable, 3> dc;
        std::array<AcTable, 3> ac;
    };
    auto tables = std::make_unique<Tables>();
    std::array<ComponentState, 3> states;
    for (int i = 0; i < frame.componentCount; ++i) {
        const Component &component = frame.components[size_t(i)];
        int same = 0;
        while (same < i
            && (frame.components[size_t(same)].dcTable.counts != component.dcTable.counts
                || frame.components[size_t(same)].dcTable.symbols != component.dcTable.symbols))
            ++same;
        if (same == i && !tables->dc[size_t(i)].build(component.dcTable))
            return Result::Refused;
        states[size_t(i)].dc = &tables->dc[size_t(same)];
        same = 0;
        while (same < i
            && (frame.components[size_t(same)].acTable.counts != component.acTable.counts
                || frame.components[size_t(same)].acTable.symbols != component.acTable.symbols))
            ++same;
        if (same == i && !tables->ac[size_t(i)].build(component.acTable))
            return Result::Refused;
        states[size_t(i)].ac = &tables->ac[size_t(same)];
        states[size_t(i)].quantizer = component.dcQuantizer;
        states[size_t(i)].quantizers = component.quantizers;
    }

    // The block grid: a scan of one component goes block by block over that component's blocks;
    // an interleaved scan goes by MCUs, each holding every component's blocks of one area.
    int mcuColumns;
    int mcuRows;
    if (grey) {
        mcuColumns = outWidth;
        mcuRows = outHeight;
        states[0].horizontal = 1;
        states[0].vertical = 1;
    } else {
        const int lumaH = frame.components[0].horizontalSampling;
        const int lumaV = frame.components[0].verticalSampling;
        mcuColumns = (frame.width + 8 * lumaH - 1) / (8 * lumaH);
        mcuRows = (frame.height + 8 * lumaV - 1) / (8 * lumaV);
        for (int i = 0; i < 3; ++i) {
            states[size_t(i)].horizontal = frame.components[size_t(i)].horizontalSampling;
            states[size_t(i)].vertical = frame.components[size_t(i)].verticalSampling;
        }
        // Chroma sampled 2x2 gives 2x2 samples a block, as libjpeg's reduced inverse DCT does.
        if (lumaH == 2 && lumaV == 2) {
            for (int i = 1; i < 3; ++i) {
                if (!frame.components[size_t(i)].quantizers)
                    return Result::Refused;
                states[size_t(i)].transformed = true;
            }
        }
    }
    std::array<std::vector<uchar>, 3> planes;
    for (int i = 0; i < frame.componentCount; ++i) {
        ComponentState &state = states[size_t(i)];
        const int scale = state.transformed ? 2 : 1;
        state.stride = qsizetype(mcuColumns) * state.horizontal * scale;
        planes[size_t(i)].resize(
            size_t(state.stride) * size_t(mcuRows) * size_t(state.vertical * scale));
        state.plane = planes[size_t(i)].data();
    }
    std::array<qint16, 64> coefficients {};
    std::array<quint8, 64> written {};

    const quint8 *limit = sampleLimit().values.data();
    BitReader in;
    in.next = frame.data;
    in.end = frame.end;
    int mcusLeft = frame.restartInterval;
    int restart = 0;
    const DecodeBudget &budget = DecodeBudget::shared();
    for (int row = 0; row < mcuRows; ++row) {
        if (budget.isStopped())
            return Result::Stopped;
        if (!in.withinData())
            return Result::Refused;
        for (int column = 0; column < mcuColumns; ++column) {
            if (frame.restartInterval > 0) {
                if (mcusLeft == 0) {
                    if (!in.takeMarker(0xD0 + restart))
                        return Result::Refused;
                    restart = (restart + 1) & 7;
                    for (ComponentState &state : states)
                        state.predictor = 0;
                    mcusLeft = frame.restartInterval;
                }
                --mcusLeft;
            }
            for (int s = 0; s < frame.componentCount; ++s) {
                ComponentState &state = states[size_t(frame.scanOrder[size_t(s)])];
                if (state.transformed) {
                    int count = 0;
                    if (!decodeCoefficients(in, state, coefficients.data(), written.data(), &count))
                        return Result::Refused;
                    if (!inverseDct2x2(coefficients.data(), state.quantizers, written.data(), count,
                            state.plane + qsizetype(row) * 2 * state.stride + qsizetype(column) * 2,
                            state.stride))
                        return Result::Refused;
                    for (int i = 0; i < count; ++i)
                        coefficients[written[size_t(i)]] = 0;
                    continue;
                }
                for (int v = 0; v < state.vertical; ++v) {
                    uchar *out = state.plane + (qsizetype(row) * state.vertical + v) * state.stride
                        + qsizetype(column) * state.horizontal;
                    for (int h = 0; h < state.horizontal; ++h) {
                        if (!decodeBlock(in, state, limit, out + h))
                            return Result::Refused;
                    }
                }
            }
        }
    }
    if (!in.takeMarker(0xD9))
        return Result::Refused;

    if (grey) {
        for (int y = 0; y < outHeight; ++y)
            std::memcpy(
                image.scanLine(y), states[0].plane + y * states[0].stride, size_t(outWidth));
        return Result::Decoded;
    }
    const ColourTables &colour = colourTables();
    // Chroma planes at the luma's size already, or repeated along its sampling.
    const int repeatH = states[1].transformed ? 1 : states[0].horizontal;
    const int repeatV = states[1].transformed ? 1 : states[0].vertical;
    std::vector<uchar> cb(static_cast<size_t>(outWidth));
    std::vector<uchar> cr(static_cast<size_t>(outWidth));
    for (int y = 0; y < outHeight; ++y) {
        chromaRow(states[1].plane, states[1].stride, y, repeatH, repeatV, outWidth, cb.data());
        chromaRow(states[2].plane, states[2].stride, y, repeatH, repeatV, outWidth, cr.data());
        const uchar *luma = states[0].plane + y * states[0].stride;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < outWidth; ++x)
            out[x] = colour.rgb(luma[x], cb[size_t(x)], cr[size_t(x)]);
    }
    return Result::Decoded;
}
