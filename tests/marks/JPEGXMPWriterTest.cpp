/*
 * Checks how an XMP packet is built, how a JPEG's header segments are scanned, and how a packet is
 * written into a JPEG, on small files assembled byte by byte in a temporary folder. A write goes
 * through the helper that runs it on a worker thread, then the result, the bytes on disk, the
 * modification time or leftover temporaries are compared with what the case expects. Two routes
 * are exercised: overwriting the packet's own bytes when the new one fits, and rebuilding the file
 * through a temporary one when it does not. The hook that makes a replacement fail is state shared
 * by the whole process, so a guard object clears it.
 */
#include "IPTCTestSupport.h"

#include "marks/JPEGXMPWriter.h"
#include "marks/MarksStore.h"
#include "marks/JPEGLayout.h"
#include "marks/XMPPacket.h"
#include "platform/files/SystemErrorText.h"
#include "platform/imageio/ImageSource.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace IPTCTest;

namespace {

// The length matters to the tests. An 80-byte packet leaves 8 bytes for text (80 - 53 - 19) and a
// 120-byte one 48, both too few for this text, which forces a rebuild; packets made with 4000
// bytes of padding have room for it in place.
const QByteArray kText = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                         "<rdf:Description rdf:about=\"\" "
                         "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
                         "photoshop:City=\"Lugo\"/></rdf:RDF></x:xmpmeta>";

// The XMP packet a file carries now, as found by the reader.
QByteArray packetOf(const QString &path)
{
    // A failed read and a file without XMP both come back as an empty array, so comparing with a
    // built packet, which is never empty, fails in either case.
    return readJPEGXMP(path).value_or(QByteArray());
}

// Runs a write on another thread, as the application does.
JPEGXMPResult write(const QByteArray &text, const QString &path)
{
    // The worker writes into this local and reads the arguments by reference, so it must be joined
    // before the function returns. The join also makes the result visible to this thread. unistd.h
    // declares a write of its own, but its three parameters keep overload resolution from choosing
    // it here.
    JPEGXMPResult result;
    std::thread worker([&] { result = writeJPEGXMP(text, path); });
    worker.join();
    return result;
}

// Removes the hook however the test ends.
struct ReplaceHook
{
    // Only one hook is installed at a time for the process. Keep the guard in a block no longer
    // than the write it is meant for: later writes in the same scope would meet the hook too.
    explicit ReplaceHook(std::function<bool(const QString &)> hook)
    {
        setBeforeJPEGReplaceHookForTesting(std::move(hook));
    }
    // Runs even when an ASSERT leaves the test early; otherwise the next tests in the process
    // would have their replacements stopped by a hook whose captured locals are gone.
    ~ReplaceHook() { setBeforeJPEGReplaceHookForTesting({}); }
};

} // namespace

// With no size given, the packet gets 4096 bytes of padding; with a size, the padding takes up
// whatever the header, text and trailer leave, and the result is empty when they do not fit.
TEST(XMPPacketData, HeaderTextPaddingTrailer)
{
    const QByteArray packet = *xmpPacketData("<a/>");
    EXPECT_TRUE(packet.startsWith("<?xpacket begin=\"\xEF\xBB\xBF\" "
                                  "id=\"W5M0MpCehiHzreSzNTczkc9d\"?><a/>"));
    EXPECT_TRUE(packet.endsWith("<?xpacket end=\"w\"?>"));
    // Header 53 bytes (the byte order mark counts as 3), text 4, padding 4096, trailer 19: 4172 in
    // all.
    EXPECT_EQ(packet.size(), 53 + 4 + 4096 + 19);
    // The padding starts at 53 + 4 = 57. Each hundredth byte is a line feed, so 4096 bytes make 40
    // lines of 99 spaces and a line feed, then 96 spaces with no line feed.
    const QByteArray padding = packet.mid(57, 4096);
    for (int i = 0; i < padding.size(); ++i)
        ASSERT_EQ(padding.at(i), i % 100 == 99 ? '\n' : ' ') << i;

    // The boundary: 76 bytes hold header, text and trailer with no padding at all, and 75 are one
    // too few. With 500, the padding is 424 bytes.
    EXPECT_EQ(xmpPacketData("<a/>", 53 + 4 + 19), QByteArray(packet.left(57) + packet.right(19)));
    EXPECT_EQ(xmpPacketData("<a/>", 53 + 4 + 18), std::nullopt);
    EXPECT_EQ(xmpPacketData("<a/>", 500)->size(), 500);
}

TEST(ScanJPEGSegments, LayoutOfTheHeader)
{
    const QByteArray xmp = xmpSegment(packet(""));
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::optional<JPEGLayout::Range> xmpRange;
        qint64 insertOffset;
        bool app2;
        bool extended;
    };
    // Expected offsets are sums of whole segment sizes, marker and length included, after the 2
    // bytes of the start of image.
    const qint64 jfif = jfifSegment().size();
    const qint64 exif = exifSegment().size();
    // The insertion offset is the end of the unbroken run of APP0 and APP1 segments at the start.
    // An existing XMP segment is an APP1 and belongs to the run, so the offset falls after it; an
    // EXIF segment that follows an APP2 does not count.
    const Case cases[] = {
        { "jfif and exif", jpeg({ jfifSegment(), exifSegment() }), std::nullopt, 2 + jfif + exif,
            false, false },
        { "tables first", jpeg({}), std::nullopt, 2, false, false },
        { "xmp after exif", jpeg({ exifSegment(), xmp, app2Segment() }),
            JPEGLayout::Range { 2 + exif, 2 + exif + xmp.size() }, 2 + exif + xmp.size(), true,
            false },
        { "app2 ends the run", jpeg({ jfifSegment(), app2Segment(), exifSegment() }), std::nullopt,
            2 + jfif, true, false },
        { "extended", jpeg({ extendedXMPSegment() }), std::nullopt, 2 + extendedXMPSegment().size(),
            false, true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<JPEGLayout> layout = scanJPEGSegments(test.bytes);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->xmpSegment, test.xmpRange);
        EXPECT_EQ(layout->insertOffset, test.insertOffset);
        EXPECT_EQ(layout->app2Offset.has_value(), test.app2);
        EXPECT_EQ(layout->hasExtendedXMP, test.extended);
        // The scan offset names the start of scan marker itself, not the data after it, so copying
        // from there keeps the marker.
        EXPECT_EQ(test.bytes.mid(qsizetype(layout->scanOffset), 2), QByteArray("\xFF\xDA", 2));
    }

    const QByteArray good = jpeg({ exifSegment() });
    // In order: no data; a start of scan with nothing after it; a header that ends before any
    // start of scan; a foreign signature in front; a segment length of 1, less than the 2 bytes
    // the length field itself takes; a marker without its 0xFF; and a length of 0xFFF0 that runs
    // past the end.
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray("\xFF\xD8\xFF\xDA", 4),
        good.left(good.indexOf(QByteArray("\xFF\xDA", 2))),
        QByteArray("\x89PNG\r\n\x1A\n", 8) + good,
        QByteArray("\xFF\xD8\xFF\xE1\x00\x01xxxxxxxx", 12),
        QByteArray("\xFF\xD8\x00\xE1\x00\x10xxxxxxxx", 12),
        QByteArray("\xFF\xD8\xFF\xE1\xFF\xF0xxxxxxxx", 12),
    };
    for (const QByteArray &bytes : bad) {
        SCOPED_TRACE(bytes.left(12).toHex().toStdString());
        EXPECT_EQ(scanJPEGSegments(bytes), std::nullopt);
    }
    // A match must lie wholly inside the data: at offset 5 of 6 bytes there is room for one byte,
    // not two. An offset beyond the end fails even for an empty pattern, as 7 does here.
    EXPECT_TRUE(dataMatches("abcdef", 2, "cd"));
    EXPECT_FALSE(dataMatches("abcdef", 5, "fg"));
    EXPECT_FALSE(dataMatches("abcdef", -1, "a"));
    EXPECT_FALSE(dataMatches("abcdef", 7, ""));
}

TEST(WriteJPEGXMP, InPlaceWhenThePacketFits)
{
    TempDir dir;
    // The old packet sits between two other segments, so a write that strays to either side
    // changes bytes the test compares.
    const QByteArray before
        = jpeg({ jfifSegment(), xmpSegment(packet("photoshop:City=\"Old\"")), app2Segment() });
    const QString path = dir.filePath("a.jpg");
    ASSERT_TRUE(writeFile(path, before));
    ASSERT_TRUE(setModificationTime(path, 1500000000));

    const JPEGXMPResult result = write(kText, path);
    ASSERT_TRUE(result) << result.message().toStdString();
    const QByteArray after = readFile(path);
    ASSERT_EQ(after.size(), before.size());
    // The packet begins after the start of image (2), the JFIF segment, the marker and length of
    // the XMP segment (4) and the XMP identifier with its closing zero (29).
    const qint64 start = 2 + jfifSegment().size() + 4 + 29;
    // The room the old packet takes: an empty one measured without its 33 bytes of segment
    // overhead, plus the attribute text the old one adds. The new packet has to be padded to
    // exactly this size, or the segment length and what follows would no longer agree.
    const qint64 area
        = xmpSegment(packet("")).size() - 4 - 29 + QByteArray("photoshop:City=\"Old\"").size();
    EXPECT_EQ(after.left(qsizetype(start)), before.left(qsizetype(start)));
    EXPECT_EQ(after.mid(qsizetype(start + area)), before.mid(qsizetype(start + area)));
    EXPECT_EQ(after.mid(qsizetype(start), qsizetype(area)), *xmpPacketData(kText, area));
    // The nanoseconds are compared too, so a time restored only to the second would not pass.
    EXPECT_EQ(modificationTime(path), (std::pair<qint64, long> { 1500000000, 123456789 }));
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());
}

TEST(WriteJPEGXMP, RebuildReplacesOrInsertsTheSegment)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        qint64 segmentAt;
    };
    const qint64 jfif = jfifSegment().size();
    const qint64 exif = exifSegment().size();
    // 53 + 37 + 19 makes 109 bytes, so 11 of padding fill the 120. The new text is longer than the
    // 48 bytes available and the segment has to be replaced by a larger one.
    const QByteArray tiny = *xmpPacketData("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", 120);
    const Case cases[] = {
        { "small old packet", jpeg({ exifSegment(), xmpSegment(tiny), app2Segment() }), 2 + exif },
        { "after jfif and exif", jpeg({ jfifSegment(), exifSegment(), app2Segment() }),
            2 + jfif + exif },
        { "tables first", jpeg({}), 2 },
    };
    TempDir dir;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QString::fromLatin1(test.name) + ".jpg");
        ASSERT_TRUE(writeFile(path, test.before));
        ASSERT_TRUE(setModificationTime(path, 1400000000));
        const JPEGXMPResult result = write(kText, path);
        ASSERT_TRUE(result) << result.message().toStdString();

        const QByteArray after = readFile(path);
        const std::optional<JPEGLayout> layout = scanJPEGSegments(after);
        ASSERT_TRUE(layout);
        ASSERT_TRUE(layout->xmpSegment);
        // A replaced segment keeps its place, and an inserted one goes after the leading APP0 and
        // APP1 segments, or straight after the start of image when there are none.
        EXPECT_EQ(layout->xmpSegment->start, test.segmentAt);
        // Equality with the packet of default size shows that the rebuild gave the segment the
        // full 4096 bytes of padding, which is what lets later edits stay in place.
        EXPECT_EQ(packetOf(path), *xmpPacketData(kText));
        EXPECT_EQ(
            after.left(qsizetype(test.segmentAt)), test.before.left(qsizetype(test.segmentAt)));
        EXPECT_TRUE(after.endsWith(imageData()));
        EXPECT_EQ(modificationTime(path), (std::pair<qint64, long> { 1400000000, 123456789 }));
        EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());
        // Decoding the picture checks the result with a reader other than the segment scanner.
        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
        ASSERT_TRUE(source);
        EXPECT_FALSE(source->image().isNull());

        // Written again, now in place: same size.
        const JPEGXMPResult again = write(kText, path);
        // The packet now has exactly the size the same text asks for by default, so filling the
        // space again must give the same bytes.
        ASSERT_TRUE(again) << again.message().toStdString();
        EXPECT_EQ(readFile(path), after);
    }
}

TEST(WriteJPEGXMP, RefusalsLeaveTheFileAsItWas)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray text;
        JPEGXMPError error;
    };
    // Cut just before the start of scan: the segments are whole, but the scanner finds no end to
    // the header.
    QByteArray truncated = jpeg({ exifSegment() });
    truncated.truncate(truncated.indexOf(QByteArray("\xFF\xDA", 2)));
    // A segment's length field has 16 bits and cannot count beyond 65535, so a 70000-byte text
    // cannot fit in one segment even without padding.
    const QByteArray huge(70000, 'x');
    // Each case isolates one reason. The PNG gets a .jpg name, so the refusal comes from its
    // content; the extended case has ample padding, so lack of room is not what stops it; the
    // multi-picture case has an 80-byte packet, so the write would have to resize a segment behind
    // the index.
    const Case cases[] = {
        { "png", readFile(fixturePath("exiftool/PNG.png")), kText, JPEGXMPError::notJPEG },
        { "truncated", truncated, kText, JPEGXMPError::notJPEG },
        { "extended even when it would fit",
            jpeg({ xmpSegment(packet("", {}, 4000)), extendedXMPSegment() }), kText,
            JPEGXMPError::extended },
        { "multi-picture index before the xmp",
            jpeg({ segment(0xE2, QByteArray("MPF\0MM\0\x2A\0\0\0\x08", 12) + QByteArray(40, '\0')),
                xmpSegment(*xmpPacketData("<a/>", 80)) }),
            kText, JPEGXMPError::unsafe },
        { "too big", jpeg({ exifSegment() }), "<x>" + huge + "</x>", JPEGXMPError::tooBig },
    };
    TempDir dir;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QString::fromLatin1(test.name) + ".jpg");
        ASSERT_TRUE(writeFile(path, test.bytes));
        ASSERT_TRUE(setModificationTime(path, 1300000000));
        const JPEGXMPResult result = write(test.text, path);
        // An assertion rather than an expectation, because the next line dereferences the refusal.
        ASSERT_TRUE(result.refusal);
        EXPECT_EQ(*result.refusal, test.error);
        EXPECT_EQ(readFile(path), test.bytes);
        EXPECT_EQ(modificationTime(path), (std::pair<qint64, long> { 1300000000, 123456789 }));
        EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());
    }
    EXPECT_EQ(JPEGXMPErrors::message(JPEGXMPError::extended),
        QStringLiteral("usa XMP extendido (no se modifica por seguridad)"));
    EXPECT_EQ(JPEGXMPErrors::message(JPEGXMPError::unsafe),
        QStringLiteral("estructura poco habitual (no se modifica por seguridad)"));
    EXPECT_EQ(JPEGXMPErrors::message(JPEGXMPError::notJPEG), QStringLiteral("no es un JPG válido"));
    EXPECT_EQ(JPEGXMPErrors::message(JPEGXMPError::tooBig),
        QStringLiteral("los datos no caben en la cabecera del JPG"));
    EXPECT_EQ(JPEGXMPErrors::message(JPEGXMPError::verify),
        QStringLiteral("la comprobación de seguridad falló: no se ha tocado el archivo"));

    // An APP2 segment before an XMP segment does not stop a packet that fits in place, nor (an
    // ICC profile) a rebuild, and one after the insertion point does not stop a rebuild.
    const QString iccFirst = dir.filePath("icc-first.jpg");
    ASSERT_TRUE(
        writeFile(iccFirst, jpeg({ app2Segment(), xmpSegment(*xmpPacketData("<a/>", 80)) })));
    EXPECT_TRUE(write(kText, iccFirst));
    EXPECT_EQ(packetOf(iccFirst), *xmpPacketData(kText));
    const QString fits = dir.filePath("fits.jpg");
    ASSERT_TRUE(writeFile(fits, jpeg({ app2Segment(), xmpSegment(packet("", {}, 4000)) })));
    EXPECT_TRUE(write(kText, fits));
    const QString later = dir.filePath("later.jpg");
    ASSERT_TRUE(writeFile(
        later, jpeg({ exifSegment(), xmpSegment(*xmpPacketData("<a/>", 80)), app2Segment() })));
    EXPECT_TRUE(write(kText, later));
    const QString inserted = dir.filePath("inserted.jpg");
    ASSERT_TRUE(writeFile(inserted, jpeg({ jfifSegment(), app2Segment() })));
    EXPECT_TRUE(write(kText, inserted));
    // The new segment goes between the JFIF and APP2 segments, not after the last application
    // segment.
    EXPECT_EQ(scanJPEGSegments(readFile(inserted))->xmpSegment->start, 2 + jfifSegment().size());
}

TEST(WriteJPEGXMP, ExtendedXMPSampleIsRefused)
{
    TempDir dir;
    // Works on a copy, so the shared sample stays intact even if the refusal should fail.
    const QString path = dir.copy(fixturePath("exiftool/ExtendedXMP.jpg"));
    const QByteArray before = readFile(path);
    const JPEGXMPResult result = write(kText, path);
    ASSERT_TRUE(result.refusal);
    EXPECT_EQ(*result.refusal, JPEGXMPError::extended);
    // The result's own message is the same text that the error table gives for the refusal.
    EXPECT_EQ(result.message(), QStringLiteral("usa XMP extendido (no se modifica por seguridad)"));
    EXPECT_EQ(readFile(path), before);
}

TEST(WriteJPEGXMP, HeaderBeyondTheReadingBudgetIsNotAJPEG)
{
    TempDir dir;
    // 34 MB of segments before the start of scan: more than the header reading holds.
    QByteArray filler;
    // Each filler segment takes 65004 bytes with its marker and length, so the loop stops after
    // 549 of them, at 35,687,196 bytes. They are well formed: only their total length makes the
    // header unreadable.
    const QByteArray big = segment(0xEC, QByteArray(65000, 'f'));
    while (filler.size() < 34 * 1024 * 1024)
        filler.append(big);
    const QString path = dir.filePath("long.jpg");
    ASSERT_TRUE(writeFile(path, jpeg({ filler })));
    EXPECT_EQ(readJPEGHeader(path), std::nullopt);
    const JPEGXMPResult result = write(kText, path);
    ASSERT_TRUE(result.refusal);
    EXPECT_EQ(*result.refusal, JPEGXMPError::notJPEG);
    // The start of image, the filler and the rest of an empty JPEG, whose own 2-byte start is
    // already counted. Comparing the size avoids reading the whole file back.
    EXPECT_EQ(QFileInfo(path).size(), 2 + filler.size() + jpeg({}).size() - 2);
}

TEST(WriteJPEGXMP, RebuildKeepsModeOwnerAndUserAttributes)
{
    TempDir dir;
    const QString path = dir.filePath("marked.jpg");
    // There is no XMP segment to overwrite, so the write has to create a new file, which would
    // have neither the mode nor the attributes unless they were carried over.
    ASSERT_TRUE(writeFile(path, jpeg({ jfifSegment() })));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QByteArray marks = R"({"c":2,"r":4,"k":{"x":0.1,"y":0.2,"w":0.5,"h":0.5,"angle":0}})";
    const ExtendedAttributes::Status set
        = ExtendedAttributes::set(path, MarksStore::attributeName(), marks);
    // Comes before the assertion on the status, so a file system without user attributes skips the
    // test instead of failing it.
    if (set == ExtendedAttributes::Status::NotSupported)
        GTEST_SKIP() << "the temporary folder keeps no user attributes";
    ASSERT_EQ(set, ExtendedAttributes::Status::Ok);
    // A second attribute, unrelated to the marks, shows that the rebuild carries over more than
    // the one name the application knows.
    ASSERT_EQ(ExtendedAttributes::set(path, QStringLiteral("org.example.other"), "x"),
        ExtendedAttributes::Status::Ok);

    const JPEGXMPResult result = write(kText, path);
    ASSERT_TRUE(result) << result.message().toStdString();
    ASSERT_EQ(packetOf(path), *xmpPacketData(kText)); // the rebuild route was taken

    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions together with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ExtendedAttributes::get(path, MarksStore::attributeName()).data, marks);
    EXPECT_EQ(ExtendedAttributes::get(path, QStringLiteral("org.example.other")).data, "x");

    // What the outside tools see.
    if (hasTool("getfattr")) {
        // The tool needs the full name with its "user." namespace, and --only-values prints the
        // raw value without a line feed, so the output can be compared untrimmed.
        const ToolResult read
            = runTool("getfattr", { "--only-values", "-n", "user.com.morvek.kavlo.marks", path });
        EXPECT_EQ(read.out, marks);
    }
    if (hasTool("stat")) {
        EXPECT_EQ(runTool("stat", { "-c", "%a", path }).out.trimmed(), "640");
    }
}

TEST(WriteJPEGXMP, FailedReplacementLeavesNothingBehind)
{
    TempDir dir;
    const QString path = dir.filePath("a.jpg");
    const QByteArray before = jpeg({ jfifSegment() });
    ASSERT_TRUE(writeFile(path, before));
    QString seen;
    {
        // The hook receives the path of the temporary file, and returning false makes the
        // replacement fail at that point. The path is kept so that its name, folder and removal
        // can be checked afterwards.
        const ReplaceHook hook([&seen](const QString &temp) {
            seen = temp;
            return false;
        });
        const JPEGXMPResult result = write(kText, path);
        EXPECT_FALSE(result);
        // A failed replacement is not a refusal: the file was acceptable, so no refusal reason is
        // set, yet there must still be a message to show.
        EXPECT_FALSE(result.refusal);
        EXPECT_FALSE(result.message().isEmpty());
    }
    EXPECT_TRUE(QFileInfo(seen).fileName().startsWith(".kavlo-"));
    EXPECT_TRUE(seen.endsWith(".tmp"));
    // The temporary file has to share the target's folder, because a rename can only replace a
    // file within one file system.
    EXPECT_EQ(QFileInfo(seen).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(seen));
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());

    // A folder that cannot take the temporary file: the system's error, the file untouched.
    if (::geteuid() != 0) {
        // Mode 0500 lets the folder be listed and its files read, but no entry be created. The
        // superuser is not bound by it, hence the check above. The mode is put back right after
        // the write so that the folder can be emptied again.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
        const JPEGXMPResult result = write(kText, path);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        EXPECT_EQ(result.systemError, EACCES);
        EXPECT_EQ(readFile(path), before);
    }
}

TEST(WriteJPEGXMP, AFileThatCannotBeReadGivesTheSystemError)
{
    TempDir dir;
    struct Case
    {
        const char *name;
        QString path;
        int error;
    };
    const QString unreadable = dir.write("unreadable.jpg", jpeg({ jfifSegment() }));
    ASSERT_EQ(::chmod(QFile::encodeName(unreadable).constData(), 0200), 0);
    QList<Case> cases = {
        { "missing", dir.filePath("missing.jpg"), ENOENT },
        { "a folder", dir.mkdir("folder.jpg"), EISDIR },
    };
    // The superuser reads any file.
    if (::geteuid() != 0)
        cases.append({ "no read permission", unreadable, EACCES });
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Reset for each case, so a code left by the previous one cannot pass for this one's.
        int error = 0;
        EXPECT_EQ(readJPEGHeader(test.path, &error), std::nullopt);
        EXPECT_EQ(error, test.error);
        const JPEGXMPResult result = write(kText, test.path);
        EXPECT_FALSE(result.refusal);
        EXPECT_EQ(result.systemError, test.error);
        // A system failure is told in the system's own words, not with one of the refusal
        // messages.
        EXPECT_EQ(result.message(), systemErrorText(test.error));
    }
    // A write to a path that does not exist must not create the file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.jpg")));
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());

    // A file that is read but is no JPEG is still refused as one, with no system error.
    const QString png = dir.copy(fixturePath("exiftool/PNG.png"), "png.jpg");
    // Starts at a value that is no error number, so the 0 expected below has to be set by the call
    // itself.
    int error = -1;
    EXPECT_EQ(readJPEGHeader(png, &error), std::nullopt);
    EXPECT_EQ(error, 0);
}

TEST(WriteJPEGXMP, AReadOnlyFileStaysAsItIs)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    TempDir dir;
    const QByteArray before = jpeg({ jfifSegment() });
    const QString rebuilt = dir.filePath("rebuilt.jpg");
    const QString inPlace = dir.filePath("in place.jpg");
    ASSERT_TRUE(writeFile(rebuilt, before));
    ASSERT_TRUE(writeFile(inPlace, jpeg({ xmpSegment(packet("", {}, 4000)) })));
    // One path for each route. Writing in place needs permission on the file itself, but renaming
    // over it needs only permission on the folder, so without a check of the file's own mode the
    // rebuild would replace a read-only file.
    for (const QString &path : { rebuilt, inPlace }) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = readFile(path);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        const JPEGXMPResult result = write(kText, path);
        EXPECT_EQ(result.systemError, EACCES);
        EXPECT_EQ(readFile(path), bytes);
    }
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());
}

TEST(WriteJPEGXMP, ALinkWritesTheFileItNames)
{
    TempDir dir;
    const QString real = dir.filePath("real.jpg");
    ASSERT_TRUE(writeFile(real, jpeg({ jfifSegment() })));
    const QString link = dir.filePath("link.jpg");
    ASSERT_TRUE(QFile::link(real, link));
    // A rename onto the link's own path would replace the link with a regular file and leave the
    // real one unchanged; the two checks below rule out both.
    ASSERT_TRUE(write(kText, link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(packetOf(real), *xmpPacketData(kText));
}

namespace {

constexpr qint64 kStreamedChunk = 1 << 20;

// The bytes of the large file's tail chunk `index`: a pattern that differs from chunk to chunk.
QByteArray streamedChunk(qint64 index)
{
    // Left uninitialized because the loop sets each byte.
    QByteArray chunk(qsizetype(kStreamedChunk), Qt::Uninitialized);
    // The multiplier is odd, so modulo 2^32 different indexes give different starting states, and
    // a chunk copied twice or out of order shows up in the comparison.
    quint32 state = quint32(index) * 2654435761u + 1u;
    for (char &byte : chunk) {
        // Unsigned arithmetic wraps at 2^32 by definition, so the sequence can be generated again
        // for the comparison. The top byte is taken because the low bits of such a generator
        // repeat after short periods. For index 0 the state goes from 1 to 1015568748, whose top
        // byte is 60.
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return chunk;
}

// A kilobyte figure of /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    // A file that cannot be opened gives -1, as a missing field does; the test requires a figure
    // above 0 before it relies on the starting one.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a field from matching a longer name that begins the same way. A line such as
    // "VmRSS:   1234 kB" is cut after the colon, trimmed and split at the space, which gives 1234.
    const QByteArray prefix = field + QByteArray(":");
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(prefix))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// A large JPEG is rebuilt through its segments and its image data copied a chunk at a time: the
// process's peak resident memory grows by far less than the file, every byte after the start of
// scan is the same, and exiftool reads the new packet.
TEST(WriteJPEGXMP, ALargeFileIsRebuiltWithoutHoldingItWhole)
{
    TempDir dir;
    const QString path = dir.filePath("large.jpg");
    const QByteArray start = jpeg({ jfifSegment(), exifSegment(), app2Segment() });
    constexpr qint64 kChunks = 96;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(start), start.size());
        // Trailing data after the end of image, as some cameras leave: part of what follows
        // the start of scan, copied as it is.
        for (qint64 i = 0; i < kChunks; ++i)
            ASSERT_EQ(file.write(streamedChunk(i)), kStreamedChunk);
    }
    const std::optional<JPEGLayout> before = scanJPEGSegments(start);
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->xmpSegment);

    // The peak resident figure starts again from what the process holds now.
    {
        // Without this, a higher peak reached by an earlier test in the process would be counted.
        // The block closes the file, which sends the buffered byte to the kernel before the
        // resident figure is read.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
        ASSERT_EQ(clear.write("5"), 1);
    }
    const qint64 residentBefore = statusKiB("VmRSS");
    ASSERT_GT(residentBefore, 0);
    const JPEGXMPResult result = write(kText, path);
    // Read straight after the write, before the checks below allocate memory of their own.
    const qint64 peak = statusKiB("VmHWM");
    ASSERT_TRUE(result) << result.message().toStdString();
    // The 96 chunks of 1 MiB alone make 98304 KiB, so growth must stay below roughly 24 MiB;
    // holding the image data whole would go far beyond that.
    const qint64 fileKiB = (qint64(start.size()) + kChunks * kStreamedChunk) / 1024;
    EXPECT_LT(peak - residentBefore, fileKiB / 4)
        << "peak " << peak << " KiB, before " << residentBefore << " KiB, file " << fileKiB;

    // Only the header is read back here, not the 96 MiB that follow it.
    const std::optional<QByteArray> header = readJPEGHeader(path);
    ASSERT_TRUE(header);
    const std::optional<JPEGLayout> after = scanJPEGSegments(*header);
    ASSERT_TRUE(after);
    ASSERT_TRUE(after->xmpSegment);
    EXPECT_EQ(packetOf(path), *xmpPacketData(kText));
    // The start of scan moves by the size of the inserted segment, and the file must grow by
    // exactly the same amount.
    const qint64 shift = after->scanOffset - before->scanOffset;
    EXPECT_EQ(QFileInfo(path).size(), qint64(start.size()) + kChunks * kStreamedChunk + shift);
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());

    // Everything from the start of scan on, compared a chunk at a time.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(written.seek(after->scanOffset));
    // First the part of the small JPEG from its start of scan to its end, which leaves the file
    // positioned at the first chunk.
    EXPECT_EQ(written.read(start.size() - before->scanOffset), start.mid(before->scanOffset));
    for (qint64 i = 0; i < kChunks; ++i) {
        SCOPED_TRACE(i);
        // The chunks are read in sequence, so a short read would misalign those after it; the
        // assertion stops at the first difference.
        ASSERT_EQ(written.read(kStreamedChunk), streamedChunk(i));
    }
    // Catches extra bytes after the last chunk, which the comparisons above would not notice.
    EXPECT_TRUE(written.atEnd());

    if (hasTool(QStringLiteral("exiftool"))) {
        EXPECT_EQ(
            exiftoolValue(path, QStringLiteral("XMP-photoshop:City")), QStringLiteral("Lugo"));
    }
}
