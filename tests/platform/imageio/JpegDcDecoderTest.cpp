// The 1/8-size decode from the blocks' DC coefficients against libjpeg's own 1/8 decode: the
// same size and the same pixels in every layout it serves (grey, 4:4:4, 4:2:2, 4:4:0, 4:2:0),
// with and without restart intervals. Streams it does not serve go through libjpeg, and on
// damaged data (cut short, bits flipped, markers misplaced, bad tables) JpegCodec's answer is
// libjpeg's: an image exactly when libjpeg gives one (the suite runs under the sanitizers).

#include "platform/imageio/DecodeBudget.h"
#include "platform/imageio/ImageTestSupport.h"
#include "platform/imageio/JpegCodec.h"
#include "platform/imageio/JpegDcDecoder.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Handed to every JpegCodec call as its last argument: 2^30 is 1073741824, while the 640x480 test
// picture has 307200 pixels.
constexpr qint64 dcTestPixels = qint64(1) << 30;

struct DcTestErrors
{
    // Has to stay the first member: the callbacks get a pointer to this manager and cast it to the
    // whole DcTestErrors to reach jump and truncated.
    jpeg_error_mgr manager {};
    std::jmp_buf jump {};
    bool truncated = false;
};

// libjpeg requires that error_exit does not return. The jump lands in the setjmp of
// dcTestRunLibjpeg or dcTestRunDc, which then returns false; no destructors run for the frames in
// between.
void dcTestError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<DcTestErrors *>(info->err)->jump, 1);
}

// Negative levels are warnings, after which libjpeg carries on. When the data runs out it supplies
// an end-of-image marker of its own and still delivers rows, so this flag is the only sign of a
// cut stream. Other warnings leave the image valid here.
void dcTestMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<DcTestErrors *>(info->err)->truncated = true;
}

void dcTestSilence(j_common_ptr) { }

// State that lives outside the frame that calls setjmp.
struct DcTestDecode
{
    // Zeroed, so that jpeg_destroy_decompress finds no memory manager to free if the setup fails
    // before one exists.
    jpeg_decompress_struct info {};
    DcTestErrors errors;
    QImage image;
    bool served = false;
    // Stays Refused when the run ends before decode(), so an unread header or an unserved frame
    // counts as a refusal.
    JpegDcDecoder::Result result = JpegDcDecoder::Result::Refused;
};

// Call it only after setjmp, because creating the decompressor can already raise an error. The
// error manager goes in first for the same reason. jpeg_mem_src keeps a pointer and copies
// nothing, so bytes must outlive the decode.
void dcTestStart(DcTestDecode *decode, const QByteArray &bytes)
{
    jpeg_std_error(&decode->errors.manager);
    decode->errors.manager.error_exit = dcTestError;
    decode->errors.manager.emit_message = dcTestMessage;
    decode->errors.manager.output_message = dcTestSilence;
    decode->info.err = &decode->errors.manager;
    jpeg_create_decompress(&decode->info);
    jpeg_mem_src(&decode->info, reinterpret_cast<const unsigned char *>(bytes.constData()),
        static_cast<unsigned long>(bytes.size()));
}

// True only when every row was read and the data did not end early. Whether it fails by a return
// or by a jump, it leaves destroying info to libjpegEighth.
bool dcTestRunLibjpeg(DcTestDecode *decode, const QByteArray &bytes)
{
    // Returns 0 when first called and 1 when dcTestError jumps back, so every later libjpeg error
    // ends in this return.
    if (setjmp(decode->errors.jump))
        return false;
    dcTestStart(decode, bytes);
    jpeg_decompress_struct *info = &decode->info;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    // JpegCodec's refusal of data far too short for its frame, before any decoding.
    const qint64 blocks
        = ((qint64(info->image_width) + 7) / 8) * ((qint64(info->image_height) + 7) / 8);
    // A 640x480 frame has 80 x 60 = 4800 blocks, so fewer than 75 bytes are refused. Arithmetic
    // coding is exempt from the check.
    if (!info->arith_code && bytes.size() < blocks / 64)
        return false;
    // One pixel per 8x8 block, with the size rounded up: 203x157 becomes 26x20. The scale and the
    // colour space must be set after the header is read and before the decompressor starts.
    info->scale_num = 1;
    info->scale_denom = 8;
    const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
    // BGRX is the byte order of Format_RGB32 on a little-endian machine, so the rows go straight
    // into the QImage without conversion.
    info->out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_start_decompress(info);
    // A progressive stream is read whole inside jpeg_start_decompress, so a cut can already show
    // here, before the first row.
    if (decode->errors.truncated)
        return false;
    // output_width and output_height are final only once the decompressor has started.
    decode->image = QImage(int(info->output_width), int(info->output_height),
        grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = decode->image.scanLine(int(info->output_scanline));
        // The flag is checked after each row because libjpeg fills what is missing and still
        // reports one row read.
        if (jpeg_read_scanlines(info, &row, 1) != 1 || decode->errors.truncated)
            return false;
    }
    return true;
}

// libjpeg's 1/8 decode as JpegCodec made it before the DC decoder: null on an error or when the
// data ends early.
QImage libjpegEighth(const QByteArray &bytes)
{
    // On the heap, since locals changed between setjmp and longjmp have no defined value after the
    // jump.
    auto decode = std::make_unique<DcTestDecode>();
    const bool ok = dcTestRunLibjpeg(decode.get(), bytes);
    // Runs after success, refusal and jump alike, as the run function never frees info itself.
    jpeg_destroy_decompress(&decode->info);
    return ok ? decode->image : QImage();
}

// libjpeg only reads the header here; readFrame then takes that header with the same bytes, and
// decode fills the picture. The return value can be ignored, as served and result tell how far it
// got.
bool dcTestRunDc(DcTestDecode *decode, const QByteArray &bytes)
{
    if (setjmp(decode->errors.jump))
        return false;
    dcTestStart(decode, bytes);
    if (jpeg_read_header(&decode->info, TRUE) != JPEG_HEADER_OK)
        return false;
    JpegDcDecoder::Frame frame;
    decode->served = JpegDcDecoder::readFrame(
        decode->info, reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), &frame);
    if (!decode->served)
        return false;
    // The caller allocates the picture, and decode writes into it. The size rounds up as libjpeg's
    // does: 17x9 gives (17+7)/8 = 3 by (9+7)/8 = 2.
    decode->image = QImage((frame.width + 7) / 8, (frame.height + 7) / 8,
        frame.componentCount == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    decode->result = JpegDcDecoder::decode(frame, decode->image);
    return true;
}

// The DC decoder alone on a stream whose header libjpeg read.
struct DcOutcome
{
    bool served = false;
    JpegDcDecoder::Result result = JpegDcDecoder::Result::Refused;
    QImage image;
};

DcOutcome dcEighth(const QByteArray &bytes)
{
    auto decode = std::make_unique<DcTestDecode>();
    dcTestRunDc(decode.get(), bytes);
    jpeg_destroy_decompress(&decode->info);
    DcOutcome outcome;
    outcome.served = decode->served;
    outcome.result = decode->result;
    // A refused or stopped decode may have filled part of the picture, so the image stays null
    // unless the result is Decoded.
    if (outcome.result == JpegDcDecoder::Result::Decoded)
        outcome.image = decode->image;
    return outcome;
}

// The tests fill this by position, so the order of the fields matters: { 2, 2, false, 1 } is 4:2:0
// in colour with a restart after every MCU. The defaults give a sequential Huffman-coded 4:4:4
// stream.
struct DcTestEncoding
{
    int horizontal = 1; // the luma's sampling
    int vertical = 1;
    bool grey = false;
    int restartInterval = 0; // MCUs
    bool progressive = false;
    bool arithmetic = false;
    int quality = 90;
    int chroma = 1; // both sampling factors of the chroma
};

QByteArray dcTestEncode(const QImage &picture, const DcTestEncoding &encoding)
{
    // Makes a pixel one byte in grey and four in colour, which must agree with input_components
    // below.
    const QImage source
        = picture.convertToFormat(encoding.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The standard handler ends the process on an error, so a wrong encoding setup stops the whole
    // test run instead of failing one test.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(source.width());
    info.image_height = JDIMENSION(source.height());
    info.input_components = encoding.grey ? 1 : 4;
    info.in_color_space = encoding.grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    // Reads in_color_space and resets the sampling, tables and restart interval, so it must come
    // after the former and before each setting below.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, encoding.quality, TRUE);
    if (!encoding.grey) {
        // The ratio of luma to chroma makes the layout: 2x1 over 1x1 is 4:2:2, and 2x2 over 1x1 is
        // 4:2:0.
        info.comp_info[0].h_samp_factor = encoding.horizontal;
        info.comp_info[0].v_samp_factor = encoding.vertical;
        for (int i = 1; i < 3; ++i) {
            info.comp_info[i].h_samp_factor = encoding.chroma;
            info.comp_info[i].v_samp_factor = encoding.chroma;
        }
    }
    // Counted in MCUs. A 160x120 picture in 4:2:0 has 10 x 8 = 80 MCUs of 16x16 pixels, so an
    // interval of 1 puts 79 restart markers in the data.
    info.restart_interval = unsigned(encoding.restartInterval);
    info.arith_code = encoding.arithmetic ? TRUE : FALSE;
    if (encoding.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(source.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and its length are final only after jpeg_finish_compress. libjpeg allocated it
    // with malloc, so the bytes are copied before std::free.
    const QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(length));
    std::free(buffer);
    return bytes;
}

// A file that cannot be opened comes back empty, so callers assert on that before using the bytes.
QByteArray dcTestFixture(const QString &name)
{
    QFile file(QStringLiteral(KAVLO_FIXTURES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Nulls are ruled out first, because two null images compare equal. A failed ASSERT leaves only
// this function; the calling test goes on.
void expectSameAsLibjpeg(const QImage &dc, const QImage &reference)
{
    ASSERT_FALSE(dc.isNull());
    ASSERT_FALSE(reference.isNull());
    ASSERT_EQ(dc.size(), reference.size());
    ASSERT_EQ(dc.format(), reference.format());
    EXPECT_TRUE(dc == reference);
}

TEST(JpegDcDecoder, MatchesLibjpegAtAnEighthInEveryLayout)
{
    struct Layout
    {
        const char *name;
        DcTestEncoding encoding;
    };
    const Layout layouts[] = {
        { "4:4:4", { 1, 1 } },
        { "4:2:2", { 2, 1 } },
        { "4:4:0", { 1, 2 } },
        { "4:2:0", { 2, 2 } },
        { "grey", { 1, 1, true } },
    };
    // 8x8 is exactly one block, 1x1 a small part of one, and 17x9 goes one pixel past a block both
    // ways. 203x157 ends inside a block, while 640x480 fills whole MCUs in every layout.
    const QSize sizes[] = { { 203, 157 }, { 8, 8 }, { 1, 1 }, { 17, 9 }, { 640, 480 } };
    for (const Layout &layout : layouts) {
        // No restarts, one after every MCU, and one after every 7. In 4:2:0 a 640 pixel row has 40
        // MCUs, which 7 does not divide, so intervals run across row ends.
        for (const int restart : { 0, 1, 7 }) {
            for (const QSize size : sizes) {
                SCOPED_TRACE(testing::Message() << layout.name << " restart " << restart << " "
                                                << size.width() << "x" << size.height());
                DcTestEncoding encoding = layout.encoding;
                encoding.restartInterval = restart;
                const QByteArray bytes = dcTestEncode(
                    ImageTestSupport::photoLike(size.width(), size.height()), encoding);
                const DcOutcome dc = dcEighth(bytes);
                ASSERT_TRUE(dc.served);
                ASSERT_EQ(dc.result, JpegDcDecoder::Result::Decoded);
                expectSameAsLibjpeg(dc.image, libjpegEighth(bytes));
                // JpegCodec takes this route at 1/8, and for decodeEighths(1).
                const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
                EXPECT_TRUE(JpegCodec::decode(data, bytes.size(), 8, dcTestPixels) == dc.image);
                EXPECT_TRUE(
                    JpegCodec::decodeEighths(data, bytes.size(), 1, dcTestPixels) == dc.image);
            }
        }
    }
}

TEST(JpegDcDecoder, MatchesLibjpegOnRealPhotos)
{
    // 4:2:0, 4:2:2, 4:4:4 and grey photos, and camera files' own small JPEGs.
    const char *const photos[] = { "faces/party.jpg", "faces/astronaut-small-dark.jpg",
        "faces/couple.jpg", "faces/portrait-orange.jpg", "faces/astronaut-1024.jpg",
        "faces/cameraman.jpg", "exiftool/GPS.jpg", "exiftool/NikonD70.jpg", "exiftool/Canon.jpg" };
    for (const char *photo : photos) {
        SCOPED_TRACE(photo);
        const QByteArray bytes = dcTestFixture(QString::fromLatin1(photo));
        ASSERT_FALSE(bytes.isEmpty());
        const DcOutcome dc = dcEighth(bytes);
        // Decoded is reached only past the served check in dcTestRunDc, so this one assertion
        // covers both.
        ASSERT_EQ(dc.result, JpegDcDecoder::Result::Decoded);
        expectSameAsLibjpeg(dc.image, libjpegEighth(bytes));
    }
}

TEST(JpegDcDecoder, LeavesOtherStreamsToLibjpeg)
{
    const QImage picture = ImageTestSupport::photoLike(150, 110);
    struct Stream
    {
        const char *name;
        DcTestEncoding encoding;
    };
    // The fifth value is progressive and the sixth arithmetic. The last entry has to repeat the
    // default quality of 90 to reach the chroma factor.
    const Stream streams[] = {
        { "progressive", { 2, 2, false, 0, true } },
        { "progressive grey", { 1, 1, true, 0, true } },
        { "arithmetic", { 2, 2, false, 0, false, true } },
        { "luma 1x1, chroma 2x2", { 1, 1, false, 0, false, false, 90, 2 } },
    };
    for (const Stream &stream : streams) {
        SCOPED_TRACE(stream.name);
        const QByteArray bytes = dcTestEncode(picture, stream.encoding);
        EXPECT_FALSE(dcEighth(bytes).served);
        const QImage reference = libjpegEighth(bytes);
        // Without this the comparison below would also pass if both decodes failed.
        ASSERT_FALSE(reference.isNull());
        const QImage decoded = JpegCodec::decode(
            reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), 8, dcTestPixels);
        EXPECT_TRUE(decoded == reference);
    }
}

// Where the scan's coded data begins: after the first start-of-scan header.
qsizetype dcTestScanStart(const QByteArray &bytes)
{
    const qsizetype scan = bytes.indexOf("\xFF\xDA");
    if (scan < 0 || scan + 4 > bytes.size())
        return -1;
    // The two bytes after the marker hold the header's length, high byte first, and count
    // themselves. With a length of 00 0C the data begins at scan + 2 + 12.
    return scan + 2 + (qsizetype(uchar(bytes[scan + 2])) << 8 | uchar(bytes[scan + 3]));
}

TEST(JpegDcDecoder, AnswersDamagedDataAsLibjpegDoes)
{
    struct Source
    {
        const char *name;
        QByteArray bytes;
    };
    const QImage picture = ImageTestSupport::photoLike(160, 120);
    const Source sources[] = {
        { "party.jpg (4:2:0)", dcTestFixture(QStringLiteral("faces/party.jpg")) },
        { "couple.jpg (4:2:2)", dcTestFixture(QStringLiteral("faces/couple.jpg")) },
        { "4:4:4 restarts", dcTestEncode(picture, { 1, 1, false, 2 }) },
        { "4:2:0 restarts", dcTestEncode(picture, { 2, 2, false, 1 }) },
        { "grey restarts", dcTestEncode(picture, { 1, 1, true, 5 }) },
        { "party.jpg again, 4:2:0 with restarts",
            dcTestEncode(QImage(QStringLiteral(KAVLO_FIXTURES_DIR "/faces/party.jpg")),
                { 2, 2, false, 1, false, false, 80 }) },
    };
    // A fixed seed makes the same damage on every run, so a failing case named in the trace can be
    // repeated.
    QRandomGenerator random(71);
    int decoded = 0;
    int refused = 0;
    int cases = 0;
    for (const Source &source : sources) {
        ASSERT_FALSE(source.bytes.isEmpty()) << source.name;
        const QByteArray &good = source.bytes;
        const qsizetype scan = dcTestScanStart(good);
        ASSERT_GT(scan, 0) << source.name;
        std::vector<std::pair<QString, QByteArray>> damaged;
        // Cut short: in the headers, through the coded data, around the end-of-image marker.
        for (int i = 1; i <= 40; ++i) {
            // The first 8 cuts step through the headers, the eighth ending right where the data
            // begins. The other 32 step through the data in 33rds: with scan at 600 and 33600
            // bytes in all, i = 9 cuts at 1600 and i = 40 at 32600, never at the full size.
            const qsizetype at = i <= 8 ? scan * i / 8 : scan + (good.size() - scan) * (i - 8) / 33;
            damaged.emplace_back(QStringLiteral("cut at %1").arg(at), good.left(at));
        }
        for (const qsizetype fromEnd : { 1, 2, 3, 5 })
            damaged.emplace_back(
                QStringLiteral("cut %1 from the end").arg(fromEnd), good.chopped(fromEnd));
        // Single bits flipped in the coded data and in the headers.
        for (int i = 0; i < 70; ++i) {
            QByteArray bytes = good;
            // The first 60 flips fall in the coded data and the last 10 in the headers. Offsets
            // start at 2 to keep the start-of-image marker whole.
            const qsizetype at = i < 60 ? scan + qsizetype(random.bounded(int(good.size() - scan)))
                                        : 2 + qsizetype(random.bounded(int(scan - 2)));
            bytes[at] = char(uchar(bytes[at]) ^ (1u << random.bounded(8)));
            damaged.emplace_back(QStringLiteral("bit flipped at %1").arg(at), bytes);
        }
        // Up to four bits flipped anywhere.
        for (int i = 0; i < 150; ++i) {
            QByteArray bytes = good;
            const int flips = 1 + int(random.bounded(4));
            for (int flip = 0; flip < flips; ++flip) {
                // The same bit can be drawn twice and flip back, so fewer bits than the name says
                // may differ.
                const qsizetype at = 2 + qsizetype(random.bounded(int(good.size() - 2)));
                bytes[at] = char(uchar(bytes[at]) ^ (1u << random.bounded(8)));
            }
            damaged.emplace_back(
                QStringLiteral("%1 bits flipped, case %2").arg(flips).arg(i), bytes);
        }
        // A marker in the middle of the data: end-of-image, a restart, a start-of-scan.
        for (const char *marker : { "\xFF\xD9", "\xFF\xD3", "\xFF\xDA" }) {
            QByteArray bytes = good;
            const qsizetype at = scan + (good.size() - scan) / 3;
            // Overwrites two bytes instead of inserting them, so the length and everything after
            // the marker stay in place.
            bytes.replace(at, 2, QByteArray(marker, 2));
            damaged.emplace_back(
                QStringLiteral("marker %1 in the data").arg(uchar(marker[1])), bytes);
        }
        // Restart markers out of order, or one taken out.
        const qsizetype restart = good.indexOf("\xFF\xD0", scan);
        if (restart > 0) {
            QByteArray wrong = good;
            wrong[restart + 1] = char(0xD4);
            damaged.emplace_back(QStringLiteral("restart marker out of order"), wrong);
            QByteArray missing = good;
            missing.remove(restart, 2);
            damaged.emplace_back(QStringLiteral("restart marker missing"), missing);
        }
        // Junk between the data and the end-of-image marker.
        QByteArray junk = good;
        junk.insert(good.lastIndexOf("\xFF\xD9"), QByteArray("\x12\x34\x56", 3));
        damaged.emplace_back(QStringLiteral("junk before the end"), junk);
        // A Huffman table with more codes of one length than there is room for.
        const qsizetype table = good.indexOf("\xFF\xC4");
        if (table > 0 && table + 6 < scan) {
            QByteArray overfull = good;
            overfull[table + 6] = char(3); // three codes of one bit
            damaged.emplace_back(QStringLiteral("overfull Huffman table"), overfull);
        }
        for (const auto &[name, bytes] : damaged) {
            SCOPED_TRACE(testing::Message() << source.name << ": " << name.toStdString());
            ++cases;
            const QImage reference = libjpegEighth(bytes);
            const QImage image = JpegCodec::decode(
                reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), 8, dcTestPixels);
            // Holds whichever route JpegCodec took. The pixels are compared only further down,
            // once the DC decoder has read the stream to its end.
            EXPECT_EQ(image.isNull(), reference.isNull());
            const DcOutcome dc = dcEighth(bytes);
            // Counts streams whose header failed, frames not served and decodes given up midway
            // alike.
            if (dc.result != JpegDcDecoder::Result::Decoded) {
                ++refused;
                continue;
            }
            ++decoded;
            // The DC decoder reads a stream to its end only as libjpeg reads it.
            ASSERT_FALSE(reference.isNull());
            EXPECT_TRUE(image == dc.image);
            expectSameAsLibjpeg(dc.image, reference);
        }
    }
    RecordProperty("cases", cases);
    RecordProperty("decoded", decoded);
    RecordProperty("refused", refused);
    // Each source gives at least 40 + 4 + 70 + 150 + 3 + 1 = 268 cases, so six give 1608 even
    // without the restart and table cases.
    EXPECT_GT(cases, 1500);
    // Both routes were taken: flips within magnitude bits leave streams that still decode.
    EXPECT_GT(decoded, 20);
    EXPECT_GT(refused, 200);
}

TEST(JpegDcDecoderDeathTest, EndsWhenTheDecodesAreStopped)
{
    // Runs the death test in a freshly started process, so stopping the shared budget there does
    // not reach the other tests of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray bytes = dcTestEncode(ImageTestSupport::photoLike(64, 48), { 2, 2 });
    // The child exits with 0 only if the DC decoder reports Stopped and JpegCodec gives no image.
    // _Exit leaves at once, without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            DecodeBudget::shared().stop();
            const DcOutcome dc = dcEighth(bytes);
            const QImage image = JpegCodec::decode(
                reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), 8, dcTestPixels);
            std::_Exit(dc.result == JpegDcDecoder::Result::Stopped && image.isNull() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
