/*
 * Checks how embedded previews are found in RAW data, on built files and on stored fixtures.
 * RawPreview::scan walks the TIFF or RAF structure and yields candidates with byte ranges plus an
 * optional orientation, from which pick and largest choose by long side. JpegStream::searchJPEG is
 * the route for data whose structure gives nothing: it looks through the raw bytes for JPEG
 * streams. Several tests therefore first expect scan to fail and then expect the search to
 * succeed. Built files let the tests compare ranges exactly, while fixtures check real layouts.
 */
#include "imaging/JpegStream.h"
#include "imaging/RawPreview.h"

#include "RawFixtures.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using RawFixtures::TiffBuilder;

namespace {

// A file that cannot be opened gives an empty array, so callers need a later check that fails on
// empty data.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(RawPreview, FindsThePreviewsOfAllThreePlacesAndPicksForEachUse)
{
    const RawFixtures::ThreePreviewRaw raw = RawFixtures::threePreviewRaw();
    // An encoder failure shows up as an empty array; stopping here keeps it from looking like a
    // scanning error.
    ASSERT_FALSE(raw.large.isEmpty());
    const auto result = RawPreview::scan(raw.bytes);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->orientation, 6);
    ASSERT_EQ(result->candidates.size(), 3);
    // IFD0's strip first, then the chained IFD1 (pushed last, visited first), then the SubIFD.
    EXPECT_EQ(result->candidates.at(0).longSide(), 6000);
    EXPECT_EQ(result->candidates.at(1).longSide(), 160);
    EXPECT_EQ(result->candidates.at(2).longSide(), 1616);
    for (const RawPreview::Candidate &candidate : result->candidates) {
        // The strip length (279) and the interchange length (514) both state where the stream
        // ends.
        EXPECT_TRUE(candidate.hasKnownEnd);
        EXPECT_EQ(raw.bytes.mid(candidate.start, 2), QByteArray("\xFF\xD8", 2));
    }
    // Comparing the whole range with the source bytes proves both start and end, which the
    // two-byte check above does not.
    EXPECT_EQ(raw.bytes.mid(result->candidates.at(2).start,
                  result->candidates.at(2).end - result->candidates.at(2).start),
        raw.medium);

    struct Case
    {
        int minimum;
        int expected;
    };
    // The pick is the smallest preview whose long side reaches the minimum, with equality enough:
    // 420 skips 160 and takes 1616. When none is big enough, as with 9000, the largest is
    // returned.
    for (const Case c : { Case { 420, 1616 }, Case { 100, 160 }, Case { 1616, 1616 },
             Case { 2560, 6000 }, Case { 9000, 6000 } }) {
        SCOPED_TRACE(c.minimum);
        const auto picked = RawPreview::pick(c.minimum, result->candidates);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->longSide(), c.expected);
    }
    // Size means long side, not area: 6000x40 has 240,000 pixels and 1616x1080 about 1.7 million,
    // yet the first one wins. An empty list gives no result.
    EXPECT_EQ(RawPreview::largest(result->candidates)->longSide(), 6000);
    EXPECT_FALSE(RawPreview::largest({}));
}

TEST(RawPreview, ZeroedStructureStillYieldsTheLargestStreamThroughTheByteSearch)
{
    const RawFixtures::ThreePreviewRaw raw = RawFixtures::threePreviewRaw();
    QByteArray damaged = raw.bytes;
    // Wipe the header and every IFD: only the JPEG bytes remain.
    const qsizetype firstBlob = damaged.indexOf(QByteArray("\xFF\xD8\xFF", 3));
    // Rules out both a failed search, which returns -1, and a match inside the header.
    ASSERT_GT(firstBlob, 8);
    damaged.replace(0, firstBlob, QByteArray(firstBlob, '\0'));
    // With the byte order mark and signature zeroed there is no structure to walk, although the
    // JPEGs are intact.
    EXPECT_FALSE(RawPreview::scan(damaged));

    const auto found = JpegStream::searchJPEG(damaged);
    ASSERT_TRUE(found);
    // The search judges by length in bytes, not by pixels. Which of these two streams is longer
    // depends on the encoder, so the expected one is worked out here.
    EXPECT_EQ(damaged.mid(found->first, found->second - found->first),
        raw.large.size() >= raw.medium.size() ? raw.large : raw.medium);
}

TEST(RawPreview, SharedRawFixturesGiveTheirEmbeddedPreview)
{
    struct Case
    {
        const char *file;
        int longSide;
    };
    for (const Case c : { Case { "raw-with-preview/preview1600.cr2", 1600 },
             Case { "raw-with-preview/jpgfromraw1600.rw2", 1600 } }) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = readFile(fixturePath(QString::fromLatin1(c.file)));
        // Tells a missing fixture apart from a scan that found nothing.
        ASSERT_FALSE(bytes.isEmpty());
        const auto result = RawPreview::scan(bytes);
        ASSERT_TRUE(result);
        const auto best = RawPreview::largest(result->candidates);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->longSide(), c.longSide);
    }

    // The DNG's IFD0 has 42 entries and its EXIF IFD, visited before the sub-IFDs, 21 more: the
    // 48 steps of the walk run out before the preview's sub-IFD, and the byte search finds it.
    const QByteArray dng
        = readFile(fixturePath(QStringLiteral("raw-with-preview/preview1600.dng")));
    // 42 + 21 is 63 entries, well past 48. An unreadable file would not slip through here, because
    // the search below has to find a stream.
    EXPECT_FALSE(RawPreview::scan(dng));
    const auto searched = JpegStream::searchJPEG(dng);
    ASSERT_TRUE(searched);
    // The exact byte length shows that the search stopped at the end of the preview and did not
    // run on to the end of the file.
    EXPECT_EQ(searched->second - searched->first, 262782);
}

TEST(RawPreview, EveryFixtureScansWithoutHarm)
{
    // Real camera structures with their image data cut away: whatever comes back must lie inside
    // the file and start with a JPEG marker.
    const QDir dir(fixturePath(QStringLiteral("exiftool")));
    for (const QString &name : dir.entryList(QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readFile(dir.filePath(name));
        const auto result = RawPreview::scan(bytes);
        // Having no preview is an acceptable outcome for these files; the checks below apply to
        // what is reported.
        if (!result)
            continue;
        EXPECT_LE(result->candidates.size(), RawPreview::kMaxCandidates);
        for (const RawPreview::Candidate &candidate : result->candidates) {
            EXPECT_GE(candidate.start, 0);
            // The end is exclusive, so it may equal the file size.
            EXPECT_LE(candidate.end, bytes.size());
            EXPECT_EQ(quint8(bytes.at(candidate.start)), 0xFF);
        }
    }
}

TEST(RawPreview, SizeLimitsAndTheRafHeader)
{
    const QByteArray jpeg = RawFixtures::syntheticJpeg(0xC0, 320, 240);
    // Builds a RAF header with the preview's offset at byte 84 and its length at byte 88, both
    // big-endian. The stated length is independent of the real JPEG, so a test can make it wrong.
    auto raf = [&](quint32 offset, quint32 length, qsizetype total) {
        QByteArray data(total, '\0');
        data.replace(0, 8, "FUJIFILM");
        for (int i = 0; i < 4; ++i) {
            data[84 + i] = char(offset >> (24 - 8 * i));
            data[88 + i] = char(length >> (24 - 8 * i));
        }
        // An offset outside the data leaves the JPEG out, which keeps the array at the requested
        // total.
        if (offset + jpeg.size() <= quint32(total))
            data.replace(offset, jpeg.size(), jpeg);
        return data;
    };

    EXPECT_FALSE(RawPreview::scan(QByteArray(64, 'x')));

    // The stated length matches the 64-byte stream, so the candidate covers bytes 120 to 184.
    const auto known = RawPreview::scan(raf(120, quint32(jpeg.size()), 400));
    ASSERT_TRUE(known);
    ASSERT_EQ(known->candidates.size(), 1);
    EXPECT_TRUE(known->candidates.first().hasKnownEnd);
    EXPECT_EQ(known->candidates.first().end, 120 + jpeg.size());
    // Neither the RAF header nor the synthetic JPEG carries an orientation, and the result says so
    // by leaving it unset.
    EXPECT_FALSE(known->orientation);

    // 4 is shorter than the stream and 100000 runs past the file. The preview is still reported in
    // both cases, but its end falls back to the end of the data, 400, and is marked as unknown.
    for (const quint32 length : { quint32(4), quint32(100000) }) {
        SCOPED_TRACE(length);
        const auto unknownEnd = RawPreview::scan(raf(120, length, 400));
        ASSERT_TRUE(unknownEnd);
        EXPECT_FALSE(unknownEnd->candidates.first().hasKnownEnd);
        EXPECT_EQ(unknownEnd->candidates.first().end, 400);
    }
    // An offset of 5000 in a 400-byte file points at nothing, so there is no candidate to fall
    // back on.
    EXPECT_FALSE(RawPreview::scan(raf(5000, 100, 400)));

    // 65 to 100 bytes beginning with "FUJIFILM" are walked as TIFF: no RAF header is read.
    QByteArray shortRaf = raf(0, 0, 100);
    EXPECT_FALSE(RawPreview::scan(shortRaf));
}

TEST(RawPreview, SignaturesFramesAndDuplicates)
{
    const QByteArray baseline = RawFixtures::syntheticJpeg(0xC0, 800, 600);
    // Wraps one JPEG in a one-IFD file, so that a case differs from the others just in signature,
    // byte order or frame header.
    auto single = [](const QByteArray &jpeg, int signature = 42, bool bigEndian = false) {
        TiffBuilder tiff(bigEndian, signature);
        const int ifd = tiff.addIfd();
        tiff.addJpegInterchange(ifd, jpeg);
        return tiff.build();
    };
    struct Case
    {
        const char *what;
        QByteArray data;
        bool found;
    };
    // The signature is written in the file's byte order: 0x4F52 becomes 52 4F, the letters RO, and
    // 0x5352 becomes RS. Among frame types, baseline and progressive are accepted while lossless
    // and arithmetic coding are refused. A zero width or height also rules a stream out.
    const Case cases[] = {
        { "TIFF", single(baseline), true },
        { "big-endian TIFF", single(baseline, 42, true), true },
        { "Panasonic", single(baseline, 85), true },
        { "Olympus RO", single(baseline, 0x4F52), true },
        { "Olympus RS", single(baseline, 0x5352), true },
        { "other signature", single(baseline, 43), false },
        { "progressive", single(RawFixtures::syntheticJpeg(0xC2, 800, 600)), true },
        { "lossless", single(RawFixtures::syntheticJpeg(0xC3, 800, 600)), false },
        { "arithmetic", single(RawFixtures::syntheticJpeg(0xC9, 800, 600)), false },
        { "zero width", single(RawFixtures::syntheticJpeg(0xC0, 0, 600)), false },
        { "zero height", single(RawFixtures::syntheticJpeg(0xC0, 800, 0)), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bool(RawPreview::scan(c.data)), c.found);
    }

    // A scan that starts before any frame header is not a candidate.
    QByteArray scanFirst = baseline;
    const qsizetype sof = scanFirst.indexOf(QByteArray("\xFF\xC0", 2));
    // Turns the frame header into a start of scan by changing its marker byte. The segment keeps
    // its length, so the rest of the stream stays in place and the order of markers is the one
    // thing that differs.
    scanFirst[sof + 1] = char(0xDA);
    EXPECT_FALSE(RawPreview::scan(single(scanFirst)));

    // The same JPEG reached through the interchange tags and a single strip is listed once.
    TiffBuilder twice;
    const int ifd = twice.addIfd();
    twice.addJpegInterchange(ifd, baseline);
    // Both sets of tags lead to the same blob offset, which is what makes this a duplicate and not
    // two equal previews.
    twice.addJpegStripToLastBlob(ifd);
    const auto both = RawPreview::scan(twice.build());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->candidates.size(), 1);
}

TEST(RawPreview, OrientationComesOnlyFromTheFirstIfdAndMustBeReadable)
{
    const QByteArray jpeg = RawFixtures::syntheticJpeg(0xC0, 800, 600);
    {
        TiffBuilder tiff;
        const int ifd0 = tiff.addIfd();
        const int ifd1 = tiff.addIfd();
        // The chain is needed for the walk to reach IFD1 and its preview, so the missing
        // orientation cannot come from an IFD that was never visited.
        tiff.chainTo(ifd0, ifd1);
        tiff.addLong(ifd0, 1000, 0); // an IFD without entries would be skipped whole
        tiff.addShort(ifd1, 274, 8); // not the first IFD: ignored
        tiff.addJpegInterchange(ifd1, jpeg);
        const auto result = RawPreview::scan(tiff.build());
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->orientation);
    }
    {
        // An Orientation entry whose value lies beyond the data: the tag is there, the value
        // cannot be read.
        TiffBuilder tiff;
        const int first = tiff.addIfd();
        tiff.addShort(first, 274, 6);
        tiff.addJpegInterchange(first, jpeg);
        QByteArray broken = tiff.build();
        // Entry 0 starts at 10: a count of 3 shorts makes its value an offset, far past the end.
        broken[14] = 3;
        // Bytes 18 to 21 are the value field, low byte first, giving the offset 0x0FFFFFFF. The
        // positions hold because the builder defaults to little-endian and places the first IFD at
        // 8.
        broken[18] = char(0xFF);
        broken[19] = char(0xFF);
        broken[20] = char(0xFF);
        broken[21] = char(0x0F);
        const auto result = RawPreview::scan(broken);
        // An unreadable orientation costs just the orientation; the preview in the same IFD is
        // still found.
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->orientation);
    }
}

TEST(RawPreview, LoopsAndBudgetsEndTheWalk)
{
    const QByteArray jpeg = RawFixtures::syntheticJpeg(0xC0, 800, 600);
    {
        // IFD0 -> IFD1 -> IFD0: the walk ends at the revisit with the one candidate.
        TiffBuilder tiff;
        const int ifd0 = tiff.addIfd();
        const int ifd1 = tiff.addIfd();
        tiff.chainTo(ifd0, ifd1);
        tiff.chainTo(ifd1, ifd0);
        // Gives IFD0 an entry, as an empty IFD would be skipped and its link to IFD1 with it.
        tiff.addLong(ifd0, 1000, 1);
        tiff.addJpegInterchange(ifd1, jpeg);
        const auto result = RawPreview::scan(tiff.build());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->candidates.size(), 1);
    }
    {
        // 60 unknown entries before the preview's tags exhaust the 48 steps: nothing is found.
        TiffBuilder tiff;
        const int ifd = tiff.addIfd();
        for (int i = 0; i < 60; ++i)
            tiff.addLong(ifd, 1000 + i, 0);
        tiff.addJpegInterchange(ifd, jpeg);
        // The file is well formed and the preview is valid, so the step limit alone explains the
        // empty result.
        EXPECT_FALSE(RawPreview::scan(tiff.build()));
    }
    {
        // A preview found before the budget runs out is kept.
        TiffBuilder tiff;
        const int ifd0 = tiff.addIfd();
        const int ifd1 = tiff.addIfd();
        tiff.addJpegInterchange(ifd0, jpeg);
        tiff.chainTo(ifd0, ifd1);
        for (int i = 0; i < 60; ++i)
            tiff.addLong(ifd1, 1000 + i, 0);
        // This larger preview sits behind 2 + 60 other entries, beyond the 48 steps. One candidate
        // of width 800 below shows that it was not reached and that the earlier one survived.
        tiff.addJpegInterchange(ifd1, RawFixtures::syntheticJpeg(0xC0, 1600, 1200));
        const auto result = RawPreview::scan(tiff.build());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->candidates.size(), 1);
        EXPECT_EQ(result->candidates.first().width, 800);
    }
}

TEST(RawPreview, TheEmbeddedJpegsOwnOrientationIsRead)
{
    TiffBuilder tiff;
    const int ifd = tiff.addIfd();
    // The orientation 3 is written inside the JPEG's own EXIF data, while the surrounding TIFF has
    // no tag 274.
    tiff.addJpegInterchange(ifd, RawFixtures::realJpeg(QSize(320, 200), 3));
    const auto result = RawPreview::scan(tiff.build());
    ASSERT_TRUE(result);
    // The two orientations are reported separately: the container's stays unset and is not filled
    // in from the preview's.
    EXPECT_FALSE(result->orientation);
    EXPECT_EQ(result->candidates.first().exifOrientation, 3);
}

TEST(RawPreview, PanasonicJpgFromRaw)
{
    TiffBuilder tiff(false, 85);
    const int ifd = tiff.addIfd();
    tiff.addJpgFromRaw(ifd, RawFixtures::syntheticJpeg(0xC0, 1920, 1080));
    const auto result = RawPreview::scan(tiff.build());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->candidates.first().width, 1920);

    // The same entry under the ordinary signature 42 is ignored: tag 46 counts as a preview when
    // the signature is 85.
    TiffBuilder notPanasonic;
    const int other = notPanasonic.addIfd();
    notPanasonic.addJpgFromRaw(other, RawFixtures::syntheticJpeg(0xC0, 1920, 1080));
    EXPECT_FALSE(RawPreview::scan(notPanasonic.build()));
}

TEST(JpegStream, EndOfStreamAndSearch)
{
    const QByteArray jpeg = RawFixtures::syntheticJpeg(0xC0, 64, 48);
    // The returned position is just past the EOI marker. Reaching it means the stuffed zero and
    // the restart marker in the entropy bytes were not taken for the end.
    EXPECT_EQ(JpegStream::jpegEnd(jpeg, 0), jpeg.size());
    // Without a usable frame header there is no end.
    EXPECT_FALSE(JpegStream::jpegEnd(RawFixtures::syntheticJpeg(0xC3, 64, 48), 0));
    // Truncated: no end.
    EXPECT_FALSE(JpegStream::jpegEnd(jpeg.left(jpeg.size() - 1), 0));
    // A real encoder's stream, with fill bytes between markers.
    const QByteArray real = RawFixtures::realJpeg(QSize(64, 48));
    EXPECT_EQ(JpegStream::jpegEnd(real, 0), real.size());

    // Two whole streams lie between filler bytes, and a bare start marker closes the file. The
    // real stream begins at 100 + 64 + 50 = 214 and wins as the longer one; the unfinished start
    // at the tail must not replace it.
    QByteArray file = QByteArray(100, 'a') + jpeg + QByteArray(50, 'b') + real
        + QByteArray("\xFF\xD8\xFF\x00", 4);
    const auto found = JpegStream::searchJPEG(file);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, 100 + jpeg.size() + 50);
    EXPECT_EQ(found->second - found->first, real.size());

    // A long run of FF looks like endless marker fill, so the search has to finish without a start
    // marker. Empty input likewise gives no result.
    EXPECT_FALSE(JpegStream::searchJPEG(QByteArray(1000, char(0xFF))));
    EXPECT_FALSE(JpegStream::searchJPEG(QByteArray()));
}
