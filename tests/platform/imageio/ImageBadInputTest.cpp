// Files that are empty, cut short, random or hostile give no source, no properties or no image,
// and never a crash, a hang or an unbounded allocation (the suite runs under AddressSanitizer
// and UndefinedBehaviorSanitizer).

#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageTestSupport.h"
#include "platform/imageio/ImageType.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace ImageProperty;
using namespace ImageTestSupport;

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so a caller that needs
// real bytes has to check the size, as TruncatedFilesGiveNoImage does.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Draws from the caller's generator and moves it on, so the bytes depend on every draw before
// them. With a fixed seed a run repeats exactly, but a case added in the middle changes the bytes
// of those after it.
QByteArray randomBytes(QRandomGenerator &random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Every operation of a source; what they answer is for the callers to check.
struct Answers
{
    // The defaults are the answers of a refused file: false flags and null images. exercise can
    // therefore return early and its callers still check the same fields.
    bool source = false;
    bool properties = false;
    QString type;
    QImage image;
    QImage subsampled;
    QImage thumbnail;
    QImage fullThumbnail;
};

// Puts one file through the source's operations in a fixed order on a single object, so that
// whatever state a failed call leaves behind meets the next call too.
Answers exercise(const QString &path)
{
    Answers answers;
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
    if (!source)
        return answers;
    answers.source = true;
    answers.type = source->typeIdentifier();
    // The count is dropped: the call only has to return. So does properties(1) below, whose index
    // is past the end in a file with one image.
    source->count();
    answers.properties = source->properties(0).has_value();
    source->properties(1);
    answers.image = source->image(0);
    ImageDecodeOptions eighth;
    eighth.subsampleFactor = 8;
    answers.subsampled = source->image(0, eighth);
    ThumbnailOptions options;
    options.maxPixelSize = 64;
    options.withTransform = true;
    answers.thumbnail = source->thumbnail(0, options);
    // The other options stay as set, so the two thumbnails differ only in where their pixels may
    // come from. A RAW file can answer the first from its preview, while this one has to decode
    // the full image.
    options.source = ThumbnailSource::FullImageAlways;
    answers.fullThumbnail = source->thumbnail(0, options);
    return answers;
}

// Lays out a chunk as PNG wants it: big-endian length, four-letter type, data, checksum. The
// length counts the data alone while the checksum covers type and data, so a 13-byte IHDR says 13
// and takes 4 + 4 + 13 + 4 = 25 bytes.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    // CRC-32 of type and data.
    quint32 crc = 0xFFFFFFFFu;
    // Bit by bit, lowest bit first, from all ones and inverted at the end. The checksum has to be
    // right, or a reader could refuse the chunk for its damage and never get to the size it
    // claims.
    for (const char byte : body) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(crc ^ 0xFFFFFFFFu, tail.data());
    return chunk + tail;
}

// A PNG whose header claims 100,000 by 100,000 pixels.
QByteArray hugePng()
{
    // Width and height take the first eight bytes, depth and colour type the next two; the last
    // three stay zero for the default compression, filter and no interlacing. At three bytes a
    // pixel the claim comes to 30 GB, from a file of 73 bytes.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(100000, header.data());
    qToBigEndian<quint32>(100000, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", QByteArray(16, '\0')) + pngChunk("IEND", {});
}

// A TIFF whose one strip of ten bytes claims to be 100,000 by 100,000 grey pixels.
QByteArray hugeTiff()
{
    // The length is given because the literal holds zero bytes, at which a plain conversion would
    // stop. The header puts the directory at offset 8, right behind itself.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // Each pair is a tag and its field type, 3 for 16 bits and 4 for 32. TIFF wants the tags in
    // ascending order, so a new one goes in its place here and at the same index in values.
    const quint16 entries[][2] = { { 256, 4 }, { 257, 4 }, { 258, 3 }, { 259, 3 }, { 262, 3 },
        { 273, 4 }, { 277, 3 }, { 278, 4 }, { 279, 4 } };
    // The 0 at index 5 only holds the place of tag 273, the strip's offset, which the loop fills
    // in once the directory's size is known.
    const quint32 values[] = { 100000, 100000, 8, 1, 1, 0, 1, 100000, 10 };
    const int count = int(sizeof(values) / sizeof(values[0]));
    // A two-byte count, twelve bytes per entry and a four-byte link to the next directory: 2 + 12
    // * 9 + 4 = 114. The link stays zero, which ends the chain, and the strip starts at 8 + 114 =
    // 122.
    QByteArray ifd(2 + 12 * count + 4, '\0');
    qToLittleEndian<quint16>(quint16(count), ifd.data());
    const quint32 stripOffset = quint32(8 + ifd.size());
    for (int i = 0; i < count; ++i) {
        char *entry = ifd.data() + 2 + 12 * i;
        qToLittleEndian<quint16>(entries[i][0], entry);
        qToLittleEndian<quint16>(entries[i][1], entry + 2);
        // One value per entry, so each fits in the entry's own last four bytes and needs no offset
        // to data elsewhere.
        qToLittleEndian<quint32>(1, entry + 4);
        const quint32 value = entries[i][0] == 273 ? stripOffset : values[i];
        if (entries[i][1] == 3)
            qToLittleEndian<quint16>(quint16(value), entry + 8);
        else
            qToLittleEndian<quint32>(value, entry + 8);
    }
    // These ten bytes are the strip, as long as tag 279 says. They must come straight after the
    // directory for stripOffset to hold.
    return tiff + ifd + QByteArray(10, '\x7f');
}

// A real JPEG whose frame header is changed to claim 65,535 by 65,535 pixels, the most its
// 16-bit fields can say.
QByteArray hugeJpeg(const QByteArray &jpeg)
{
    QByteArray bytes = jpeg;
    // Starts behind the two-byte start marker and looks at every position, not segment by segment.
    // The bound keeps i + 8, the last byte written below, inside the array.
    for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
        const uchar marker = uchar(bytes.at(i + 1));
        if (uchar(bytes.at(i)) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // After the marker come two bytes of length and one of precision, so height is at 5
            // and 6 and width at 7 and 8. Only the first frame header is changed; without one the
            // bytes go back as they came.
            bytes[i + 5] = char(0xFF);
            bytes[i + 6] = char(0xFF);
            bytes[i + 7] = char(0xFF);
            bytes[i + 8] = char(0xFF);
            break;
        }
    }
    return bytes;
}

// The kind is a file extension: it names the copies the tests write and labels their failures.
struct SoundFile
{
    QString kind;
    QByteArray bytes;
    bool hasPicture = true; // false for RAW samples without a usable preview or sensor data
};

// Sample files of every kind, made here or shared.
QList<SoundFile> soundFiles(const TempDir &dir)
{
    // The list depends on the system: the kinds made by convert, and HEIC, are left out where the
    // tool or the encoder is missing, and the tests then run on the rest.
    QList<SoundFile> files;
    const QImage picture = photoLike(300, 200);
    const QString jpeg = dir.filePath(QStringLiteral("sound.jpg"));
    picture.save(jpeg, "JPG", 90);
    files.append({ QStringLiteral("jpg"), readFile(jpeg) });
    for (const char *format : { "png", "tiff", "bmp" }) {
        const QString path = dir.filePath(QStringLiteral("sound.") + QLatin1String(format));
        picture.save(path, format);
        files.append({ QString::fromLatin1(format), readFile(path) });
    }
    if (hasTool(QStringLiteral("convert"))) {
        for (const char *name : { "progressive.jpg", "sound.webp", "sound.gif" }) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            runTool(QStringLiteral("convert"),
                { jpeg, QStringLiteral("-interlace"), QStringLiteral("Plane"), path });
            // The kind is what follows the last dot, so progressive.jpg is one more "jpg" in the
            // list. A conversion that left no file gives empty bytes, which the size check in
            // TruncatedFilesGiveNoImage reports.
            files.append(
                { QString::fromLatin1(name).section(QLatin1Char('.'), -1), readFile(path) });
        }
    }
    if (const std::unique_ptr<ImageDestination> heic
        = ImageDestination::createWithData(QString(ImageType::heic))) {
        // An orientation other than upright, so that reading this sample also has a turn to deal
        // with.
        heic->addImage(picture, { { Orientation, 6 } });
        if (heic->finalize())
            files.append({ QStringLiteral("heic"), heic->data() });
    }
    for (const char *name : { "raw-with-preview/preview1600.cr2",
             "raw-with-preview/preview1600.dng", "raw-with-preview/jpgfromraw1600.rw2",
             "exiftool/FujiFilm.raf", "exiftool/CanonRaw.cr3", "exiftool/Nikon.nef" }) {
        const QString file = QString::fromLatin1(name);
        files.append({ file.section(QLatin1Char('.'), -1), readFile(fixturePath(file)),
            !file.endsWith(QLatin1String(".cr3")) && !file.endsWith(QLatin1String(".nef")) });
    }
    return files;
}

} // namespace

TEST(ImageBadInput, NothingOrNoImageFromEmptyMissingAndNonFiles)
{
    TempDir dir;
    EXPECT_FALSE(ImageSource::createWithFile(dir.write(QStringLiteral("empty.jpg"), {})));
    EXPECT_FALSE(ImageSource::createWithFile(dir.filePath(QStringLiteral("missing.jpg"))));
    EXPECT_FALSE(ImageSource::createWithFile(dir.path()));
    // A device that never ends: it has to be refused for what it is, since reading it to the end
    // would never finish.
    EXPECT_FALSE(ImageSource::createWithFile(QStringLiteral("/dev/zero")));
    EXPECT_FALSE(ImageSource::createWithData({}));
    // The extension promises a JPEG but the contents are plain text, so the name alone must not be
    // enough for a source.
    EXPECT_FALSE(
        ImageSource::createWithFile(dir.write(QStringLiteral("text.jpg"), "Hola, mundo\n")));
    const Answers oneByte = exercise(dir.write(QStringLiteral("one.jpg"), "\xFF"));
    EXPECT_FALSE(oneByte.source);
}

TEST(ImageBadInput, RandomBytesGiveNoImage)
{
    TempDir dir;
    // A fixed seed, so that a failing file can be made again by running the test again.
    QRandomGenerator random(20240506);
    // Random data, alone and behind the signature of each kind of file.
    const QList<QByteArray> signatures {
        {},
        QByteArray("\xFF\xD8\xFF\xE0", 4),
        QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\x10\x00\x10\x00\x03", 12),
        QByteArray("\x89PNG\r\n\x1a\n", 8),
        QByteArray("GIF89a"),
        QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16),
        QByteArray("II*\0\x08\0\0\0", 8),
        QByteArray("MM\0*\0\0\0\x08", 8),
        QByteArray("II*\0\x10\0\0\0CR\x02\0", 12),
        QByteArray("\0\0\0\x18"
                   "ftypheic\0\0\0\0mif1heic",
            24),
        QByteArray("\0\0\0\x18"
                   "ftypcrx \0\0\0\0crx isom",
            24),
        QByteArray("FUJIFILMCCD-RAW 0201FF393101"),
        QByteArray("II\x1a\0\0\0HEAPCCDR", 14),
        QByteArray("\0MRM\0\0\0\x20", 8),
        QByteArray("FOVb"),
        QByteArray("IIRO\x08\0\0\0", 8),
        QByteArray("IIU\0\x18\0\0\0", 8),
        QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18),
    };
    for (int i = 0; i < signatures.size(); ++i) {
        // The sizes run from less than many headers need to enough for a reader to get well into
        // the data. The signature comes on top: behind PNG's 8 bytes the smallest file has 72.
        for (const qsizetype size : { qsizetype(64), qsizetype(4096), qsizetype(300000) }) {
            SCOPED_TRACE(i);
            SCOPED_TRACE(size);
            const QString path = dir.write(QStringLiteral("random%1-%2.bin").arg(i).arg(size),
                signatures.at(i) + randomBytes(random, size));
            const Answers answers = exercise(path);
            // Whether there is a source is left open, since a signature may be enough for one;
            // what must not come out is pixels. The type in the message tells which reader took
            // the file.
            EXPECT_TRUE(answers.image.isNull()) << answers.type.toStdString();
            EXPECT_TRUE(answers.subsampled.isNull());
            EXPECT_TRUE(answers.fullThumbnail.isNull());
        }
    }
}

TEST(ImageBadInput, TruncatedFilesGiveNoImage)
{
    TempDir dir;
    for (const SoundFile &sound : soundFiles(dir)) {
        const QString &kind = sound.kind;
        const QByteArray &bytes = sound.bytes;
        SCOPED_TRACE(kind.toStdString());
        // Stops the test on a sample that could not be read or made; its cuts would give no image
        // either and seem to pass.
        ASSERT_GT(bytes.size(), 100);
        // The whole file decodes (for RAW files, whose sensor data is cut away in the samples,
        // its preview does).
        const Answers whole = exercise(dir.write(QStringLiteral("whole.") + kind, bytes));
        EXPECT_TRUE(whole.source);
        // Compared both ways: a sample marked as having no picture must give none, so the mark has
        // to change if a reader learns to show it.
        EXPECT_EQ(whole.thumbnail.isNull(), !sound.hasPicture);
        // Taken from the whole file, because a cut one may no longer give any type.
        const bool raw = ImageType::isRaw(whole.type);
        for (const double fraction : { 0.1, 0.5, 0.9 }) {
            SCOPED_TRACE(fraction);
            const QString path = dir.write(
                QStringLiteral("cut.") + kind, bytes.left(qsizetype(bytes.size() * fraction)));
            const Answers cut = exercise(path);
            // Holds for RAW files as well: a preview that survives the cut may serve as a
            // thumbnail, but not stand in for the image.
            EXPECT_TRUE(cut.image.isNull());
            EXPECT_TRUE(cut.subsampled.isNull());
            // A RAW file cut after its preview still has the preview.
            if (!raw) {
                EXPECT_TRUE(cut.thumbnail.isNull());
                EXPECT_TRUE(cut.fullThumbnail.isNull());
            }
        }
    }
}

TEST(ImageBadInput, ImagesClaimingHugeSizesAreRefusedQuickly)
{
    TempDir dir;
    const QString jpegPath = dir.filePath(QStringLiteral("small.jpg"));
    ASSERT_TRUE(photoLike(64, 48).save(jpegPath, "JPG"));
    const QList<QPair<QString, QByteArray>> hostile {
        { QStringLiteral("huge.jpg"), hugeJpeg(readFile(jpegPath)) },
        { QStringLiteral("huge.png"), hugePng() },
        { QStringLiteral("huge.tif"), hugeTiff() },
    };
    for (const auto &[name, bytes] : hostile) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.write(name, bytes);
        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
        // Unlike random bytes, these headers are well formed, so a source is expected and the
        // refusal has to come at decoding.
        ASSERT_TRUE(source);
        // What the header says may be read; nothing is decoded.
        const std::optional<ImagePropertyDictionary> properties = source->properties(0);
        if (properties) {
            // Having no properties is accepted, but a size that is given must be the one claimed,
            // not a reduced one. The bound is the JPEG's, the smallest of the three; 65535 * 65535
            // = 4,294,836,225 does not fit in an int, hence the 64 bits.
            EXPECT_GE(qint64(properties->value(PixelWidth).toInt())
                    * properties->value(PixelHeight).toInt(),
                qint64(65535) * 65535);
        }
        const Answers answers = exercise(path);
        EXPECT_TRUE(answers.image.isNull());
        EXPECT_TRUE(answers.subsampled.isNull());
        EXPECT_TRUE(answers.thumbnail.isNull());
        EXPECT_TRUE(answers.fullThumbnail.isNull());
    }
}

TEST(ImageBadInput, DamagedFilesAreSurvived)
{
    TempDir dir;
    // One generator serves all the files, so the damage done to one depends on which kinds came
    // before it in the list.
    QRandomGenerator random(77);
    for (const SoundFile &sound : soundFiles(dir)) {
        const QString &kind = sound.kind;
        const QByteArray &bytes = sound.bytes;
        SCOPED_TRACE(kind.toStdString());
        for (int copy = 0; copy < 12; ++copy) {
            // Each copy starts from the sound bytes, so damage does not pile up from one copy to
            // the next. The first write detaches it from the shared original.
            QByteArray damaged = bytes;
            // Bytes changed after the signature, so that the same reader meets them.
            for (int change = 0; change < 8; ++change) {
                // Gives positions from 16 to the last byte; for 116 bytes, 16 to 115. The file
                // must be longer than 16 bytes. A position may come up twice, so at most eight
                // bytes differ.
                const qsizetype at = 16 + random.bounded(damaged.size() - 16);
                damaged[at] = char(random.bounded(256));
            }
            // No answer is required, as a changed pixel or tag may still decode. A null image
            // counts as 0 by 0 and passes the limit below.
            const Answers answers = exercise(dir.write(QStringLiteral("damaged.") + kind, damaged));
            // Whatever comes out is within the pixel budget.
            for (const QImage &image :
                { answers.image, answers.subsampled, answers.thumbnail, answers.fullThumbnail })
                EXPECT_LE(qint64(image.width()) * image.height(), ImageSource::maximumPixels);
        }
    }
}
