// The IPTC template written into an import's copies: one photo per RAW+JPEG pair and disk, the
// fields inside JPEGs and in a sidecar beside anything else, read back by exiftool; the JPEGs'
// records follow their new bytes, and a copy that cannot be read back loses its record.

#include "IngestTestSupport.h"

#include "ingest/ImportTemplate.h"
#include "ingest/VerifiedCopy.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A JPEG's entropy-coded image data: everything from its start-of-scan marker on.
QByteArray imageData(const QByteArray &jpeg)
{
    // The walk starts at 2, past the two-byte start-of-image marker. The loop needs four bytes in
    // hand, a marker and its length, so a truncated or malformed file ends the walk with an empty
    // result instead of reading past the end.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        if (uchar(jpeg[at + 1]) == 0xDA)
            return jpeg.mid(at);
        // The big-endian length counts its own two bytes but not the marker's, hence the extra 2:
        // a segment with length bytes 00 10 is 16 long and the next marker sits 18 bytes on.
        at += 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
    }
    return {};
}

// The -s3 option prints the bare value without a tag name, so the trimmed output compares directly
// with the expected text. A tag that is absent comes back as an empty string.
QString exiftoolField(const QString &tag, const QString &path)
{
    return QString::fromUtf8(
        runTool(QStringLiteral("exiftool"), { QStringLiteral("-s3"), tag, path }).out.trimmed());
}

class ImportTemplateTest : public ::testing::Test
{
protected:
    // Writes the bytes and describes exactly those bytes, so hash and size are true of the file
    // until a template changes it. Tests keep the returned record as the "before" state.
    CopyRecord record(const QString &name, const QByteArray &bytes, int rootIndex = 0)
    {
        const QString dst = m_dir.write(name, bytes);
        return { rootIndex, dst, sha256(bytes), bytes.size(), name, name + QStringLiteral("|k") };
    }
    // The folder has to exist before the fixture is written into it. The bytes are then read back
    // and passed through record(), which rewrites them unchanged and hashes them. The check is an
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    CopyRecord jpeg(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        m_dir.mkdir(QFileInfo(name).path());
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, {}));
        return record(name, m_dir.read(name));
    }
    // One text field and one list field, so both kinds can be looked for afterwards: the headline
    // as XMP-photoshop:Headline and the keyword as XMP-dc:Subject.
    static ImportTemplate headlineTemplate()
    {
        IPTCData data;
        data.setText(IPTCKey::headline, QStringLiteral("Boda en Lugo"));
        data.setList(IPTCKey::keywords, { QStringLiteral("boda") });
        return ImportTemplate::replacingWith(data);
    }

    // GoogleTest builds a new fixture for each test, so neither files nor progress counts carry
    // over from one test to the next.
    TempDir m_dir;
    IngestProgressBox m_progress;
};

TEST_F(ImportTemplateTest, APairTakesTheFieldsInsideItsJpegAndInASidecarBesideItsRaw)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    QFile raw(fixturePath(QStringLiteral("exiftool/CanonRaw.cr3")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray rawBytes = raw.readAll();
    // The pair differs in case, IMG_0001.CR3 against img_0001.jpg, and must still count as one
    // photo. The sidecar expected below takes the RAW's spelling, IMG_0001.xmp.
    const CopyRecord cr3 = record(QStringLiteral("w/IMG_0001.CR3"), rawBytes);
    const CopyRecord pairJpeg = jpeg(QStringLiteral("w/img_0001.jpg"));
    const CopyRecord lone = jpeg(QStringLiteral("w/IMG_0002.JPG"));
    const CopyRecord video = record(QStringLiteral("w/VID_0003.MOV"), "not really a film");
    const QByteArray before = m_dir.read(QStringLiteral("w/img_0001.jpg"));
    // applyTo() edits this list in place; the separate constants above keep the old records for
    // comparison.
    QList<CopyRecord> records { cr3, pairJpeg, lone, video };

    QString nameWhilePairRead;
    // The hook only observes here: returning 0 lets every step go on. It notes the progress name
    // at the first read of the pair's JPEG, the one moment when that name is sure to belong to
    // this photo.
    const FaultGuard guard([&](CopyStep step, const QString &path, qint64 offset) {
        if (step == CopyStep::readBack && path == pairJpeg.dst && offset == 0)
            nameWhilePairRead = m_progress.snapshot().name;
        return 0;
    });
    const QStringList lines = headlineTemplate().applyTo(records, m_progress);
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(nameWhilePairRead, QStringLiteral("IPTC · IMG_0001.CR3"));

    const QString sidecar = m_dir.filePath(QStringLiteral("w/IMG_0001.xmp"));
    EXPECT_EQ(exiftoolField(QStringLiteral("-XMP-photoshop:Headline"), sidecar),
        QStringLiteral("Boda en Lugo"));
    EXPECT_EQ(exiftoolField(QStringLiteral("-XMP-photoshop:Headline"), pairJpeg.dst),
        QStringLiteral("Boda en Lugo"));
    EXPECT_EQ(exiftoolField(QStringLiteral("-XMP-dc:Subject"), lone.dst), QStringLiteral("boda"));
    // A JPEG without a RAW carries the fields inside itself, so a sidecar beside it would be a
    // stray file.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("w/IMG_0002.xmp"))));
    EXPECT_EQ(exiftoolField(QStringLiteral("-XMP-photoshop:Headline"),
                  m_dir.filePath(QStringLiteral("w/VID_0003.xmp"))),
        QStringLiteral("Boda en Lugo"));

    // The JPEGs' records describe their new bytes; the image itself is untouched.
    ASSERT_EQ(records.size(), 4);
    const QByteArray after = m_dir.read(QStringLiteral("w/img_0001.jpg"));
    EXPECT_NE(after, before);
    EXPECT_EQ(imageData(after), imageData(before));
    // Without this check the comparison above would also pass if neither file had a start-of-scan
    // marker, since two empty results are equal.
    EXPECT_FALSE(imageData(after).isEmpty());
    EXPECT_EQ(records.at(1).hash, sha256(after));
    EXPECT_EQ(records.at(1).size, after.size());
    EXPECT_EQ(records.at(2).hash, sha256(m_dir.read(QStringLiteral("w/IMG_0002.JPG"))));
    // The RAW and the video got their fields in sidecars, so their own bytes, and with them their
    // records, must stay as they were.
    EXPECT_EQ(records.at(0), cr3);
    EXPECT_EQ(m_dir.read(QStringLiteral("w/IMG_0001.CR3")), rawBytes);
    EXPECT_EQ(records.at(3), video);
    // The four records make three photos, and the counter ends on 2, not 3.
    EXPECT_EQ(m_progress.snapshot().done, 2);
}

TEST_F(ImportTemplateTest, TheSamePairOnTwoDisksIsTwoPhotos)
{
    const CopyRecord work = jpeg(QStringLiteral("w/IMG_0001.JPG"));
    CopyRecord backup = jpeg(QStringLiteral("b/IMG_0001.JPG"));
    // Only the root index and the folder tell the two copies apart; the file name is the same.
    // Were they taken for one photo, one of them could be left without the fields.
    backup.rootIndex = 1;
    QList<CopyRecord> records { work, backup };
    EXPECT_TRUE(headlineTemplate().applyTo(records, m_progress).isEmpty());
    EXPECT_EQ(records.at(0).hash, sha256(m_dir.read(QStringLiteral("w/IMG_0001.JPG"))));
    EXPECT_EQ(records.at(1).hash, sha256(m_dir.read(QStringLiteral("b/IMG_0001.JPG"))));
    // A hash that matches the file would also be found if nothing had been written, so both must
    // differ from the hashes taken before.
    EXPECT_NE(records.at(0).hash, work.hash);
    EXPECT_NE(records.at(1).hash, backup.hash);
}

TEST_F(ImportTemplateTest, ATemplateWithoutValuesTouchesNothing)
{
    const CopyRecord lone = jpeg(QStringLiteral("w/IMG_0002.JPG"));
    QList<CopyRecord> records { lone };
    // Values other than the defaults are set first, so that a reset or a stray update of the
    // progress would show at the end.
    m_progress.setItem(7, QStringLiteral("before"));
    m_progress.addBytes(99);
    IPTCData blank;
    // A headline of spaces alone counts as no value, which makes the whole template empty.
    blank.setText(IPTCKey::headline, QStringLiteral("   "));
    EXPECT_TRUE(ImportTemplate::replacingWith(blank).applyTo(records, m_progress).isEmpty());
    EXPECT_EQ(records, QList<CopyRecord> { lone });
    EXPECT_EQ(sha256(m_dir.read(QStringLiteral("w/IMG_0002.JPG"))), lone.hash);
    const IngestProgressBox::Snapshot progress = m_progress.snapshot();
    EXPECT_EQ(progress.done, 7);
    EXPECT_EQ(progress.name, QStringLiteral("before"));
    EXPECT_EQ(progress.bytes, 99);
}

TEST_F(ImportTemplateTest, ACopyThatCannotBeReadBackLosesItsRecord)
{
    const CopyRecord lone = jpeg(QStringLiteral("w/IMG_0002.JPG"));
    const CopyRecord other = jpeg(QStringLiteral("w/IMG_0003.JPG"));
    QList<CopyRecord> records { lone, other };
    // Only the reading back of the first copy fails with EIO; every other step and file gets 0 and
    // proceeds, so the second JPEG shows that one failure does not stop the rest.
    const FaultGuard guard([&lone](CopyStep step, const QString &path, qint64) {
        return step == CopyStep::readBack && path == lone.dst ? EIO : 0;
    });
    const QStringList lines = headlineTemplate().applyTo(records, m_progress);
    EXPECT_EQ(
        lines, QStringList { QStringLiteral("IPTC · IMG_0002.JPG: no se pudo releer la copia") });
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).dst, other.dst);
    // The record goes because its hash can no longer be vouched for, but the copy itself stays on
    // the disk.
    EXPECT_TRUE(QFile::exists(lone.dst));
}

TEST_F(ImportTemplateTest, AWriteThatFailsIsALineAndTheRecordStaysTrue)
{
    // The JPG extension sends the fields inside the file, where these bytes offer no JPEG
    // structure to write into.
    const CopyRecord broken = record(QStringLiteral("w/IMG_0004.JPG"), "not a JPEG at all");
    QList<CopyRecord> records { broken };
    const QStringList lines = headlineTemplate().applyTo(records, m_progress);
    ASSERT_EQ(lines.size(), 1);
    // Only the prefix is compared; the reason after the colon is left open.
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("IPTC · IMG_0004.JPG: ")))
        << lines.at(0).toStdString();
    EXPECT_EQ(records, QList<CopyRecord> { broken });
}

} // namespace
