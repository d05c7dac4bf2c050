#include "marks/GeoXMP.h"
#include "model/PhotoMeta.h"

#include "MetaTestSupport.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using MetaTest::writeTaggedJpeg;

namespace {

// The tags every file of these tests carries: in the Exif block, the IPTC record and the XMP
// packet.
const QStringList kHeadTags { QStringLiteral("-DateTimeOriginal=2024:05:06 07:08:09"),
    QStringLiteral("-Model=Cámara X"), QStringLiteral("-IPTC:City=Lugo"),
    QStringLiteral("-XMP-xmp:Rating=3") };

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// `count` APP2 segments of 65,000 bytes ("FPXR" data, as some cameras write), put right after
// the start of image: everything else of the header then lies beyond them.
QByteArray withLeadingApp2(const QByteArray &jpeg, int count)
{
    QByteArray segments;
    for (int i = 0; i < count; ++i) {
        QByteArray payload("FPXR\0", 5);
        payload.append(QByteArray(65000 - 2 - payload.size(), char('a' + i)));
        segments.append(char(0xFF));
        segments.append(char(0xE2));
        segments.append(char((payload.size() + 2) >> 8));
        segments.append(char((payload.size() + 2) & 0xFF));
        segments.append(payload);
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray metaJson(const PhotoMeta &meta)
{
    return QJsonDocument(meta.toJson().value_or(QJsonObject())).toJson(QJsonDocument::Compact);
}

// How many bytes of the file the page cache holds.
qint64 cachedBytes(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    void *address = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (address == MAP_FAILED)
        return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(size_t((size + page - 1) / page));
    const int status = ::mincore(address, size_t(size), resident.data());
    ::munmap(address, size_t(size));
    if (status != 0)
        return -1;
    qint64 pages = 0;
    for (const unsigned char flag : resident)
        pages += flag & 1;
    return pages * page;
}

// Drops the file's pages from the page cache (its data synced first); false when it cannot.
bool dropCachedPages(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool dropped = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped && cachedBytes(path) == 0;
}

} // namespace

// Every field is read from the segments before the start of scan, however far into the file
// they reach; a file cut inside them gives no metadata and no packet, as a file that is no
// photo does.
TEST(PhotoMetaHead, FieldsComeFromTheSegmentsWhereverTheyLie)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString plain = dir.filePath("plain.jpg");
    ASSERT_TRUE(writeTaggedJpeg(plain, kHeadTags, QSize(320, 200)));
    const QByteArray bytes = readWhole(plain);
    ASSERT_FALSE(bytes.isEmpty());

    JPEGPacketRead plainPacket;
    const PhotoMeta reference = PhotoMeta::read(plain, &plainPacket);
    EXPECT_EQ(reference.width, 320);
    EXPECT_EQ(reference.height, 200);
    ASSERT_TRUE(reference.date);
    EXPECT_EQ(reference.model, QStringLiteral("Cámara X"));
    EXPECT_EQ(reference.city, QStringLiteral("Lugo"));
    ASSERT_TRUE(plainPacket.packet);
    EXPECT_TRUE(plainPacket.packet->contains("Rating"));

    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray farHeader = withLeadingApp2(bytes, 6);
    const Case cases[] = {
        { "behind 390 KB of APP2 segments", farHeader },
        { "behind 1.3 MB of APP2 segments", withLeadingApp2(bytes, 20) },
        { "with 4 MB of data after the end of image", bytes + QByteArray(4 << 20, '\x5a') },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QString::fromLatin1(test.name) + ".jpg");
        ASSERT_TRUE(writeWhole(path, test.bytes));
        JPEGPacketRead packet;
        const PhotoMeta meta = PhotoMeta::read(path, &packet);
        EXPECT_EQ(metaJson(meta), metaJson(reference));
        EXPECT_EQ(packet.packet, plainPacket.packet);
    }

    // Cut inside the APP2 segments, and inside the Exif block after them: both before the
    // frame header, so nothing can be told of the picture.
    const qsizetype exifAt = farHeader.indexOf(QByteArray("Exif\0\0", 6));
    ASSERT_GT(exifAt, 6 * 65000);
    const Case cut[] = {
        { "cut inside the segments", farHeader.left(200000) },
        { "cut inside the Exif block", farHeader.left(exifAt + 40) },
    };
    for (const Case &test : cut) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QString::fromLatin1(test.name) + ".jpg");
        ASSERT_TRUE(writeWhole(path, test.bytes));
        JPEGPacketRead packet;
        const PhotoMeta meta = PhotoMeta::read(path, &packet);
        EXPECT_EQ(meta.width, 0);
        EXPECT_EQ(meta.height, 0);
        EXPECT_FALSE(meta.date);
        EXPECT_FALSE(meta.model);
        EXPECT_FALSE(packet.packet);
    }
}

// A large photo's metadata costs the reads of its header: the page cache holds no more of the
// file afterwards than its first segments, not the megabytes a mapping reads around its first
// page.
TEST(PhotoMetaHead, OnlyTheFirstSegmentsAreRead)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString small = dir.filePath("small.jpg");
    ASSERT_TRUE(writeTaggedJpeg(small, kHeadTags, QSize(320, 200)));
    const QByteArray bytes = readWhole(small);
    // 16 MiB of image data stand-in after the end of image: the reader never looks at it.
    const QString path = dir.filePath("large.jpg");
    ASSERT_TRUE(writeWhole(path, bytes + QByteArray(16 << 20, '\x33')));
    if (!dropCachedPages(path))
        GTEST_SKIP() << "this file system keeps the file's pages in memory";

    JPEGPacketRead packet;
    const PhotoMeta meta = PhotoMeta::read(path, &packet);
    const qint64 cached = cachedBytes(path);
    EXPECT_EQ(meta.width, 320);
    EXPECT_EQ(meta.city, QStringLiteral("Lugo"));
    EXPECT_TRUE(packet.packet);
    ASSERT_GE(cached, 0);
    EXPECT_LE(cached, qint64(128 * 1024)) << "the header is " << bytes.size() << " bytes";
}
