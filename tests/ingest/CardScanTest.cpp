// Card discovery on fake mount tables and the scan of a card: which files become items, their
// dates, cameras and group keys, and the order of the walk.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "ingest/CardVolumes.h"
#include "ingest/IngestScan.h"
#include "platform/files/FileNames.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Builds one line in the layout of Linux's mountinfo table. The id serves as mount id, minor
// device number and device suffix, so mountLine(31, "/x/EOS R5") gives "31 1 8:31 / /x/EOS\040R5
// rw - vfat /dev/sd31 rw". Each call in a table needs its own id to describe a separate device.
QByteArray mountLine(int id, const QString &point, const char *options = "rw")
{
    QByteArray escaped = QFile::encodeName(point);
    // Fields are separated by spaces, so a space inside a mount point has to be written as octal
    // \040 or "EOS R5" would be read as two fields. No other character is escaped here, so mount
    // points passed in must not hold tabs, newlines or backslashes.
    escaped.replace(' ', "\\040");
    return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + escaped + ' '
        + options + " - vfat /dev/sd" + QByteArray::number(id) + " rw\n";
}

// Keeps the order of the volumes, so the comparisons built on it check the order of the cards as
// well as which ones were found.
QStringList mountPoints(const QList<Volume> &volumes)
{
    QStringList points;
    for (const Volume &volume : volumes)
        points.append(volume.mountPoint);
    return points;
}

// Runs a mount table through VolumeMonitor::userVolumes and then cardVolumes over real folders.
// The name DCIM matches in any case but must be whole (DCIMX fails) and directly at the volume's
// root (deeper/Fotos/DCIM fails).
TEST(CardScan, CardsAreUserVolumesWithDCIMAtTheirRoot)
{
    TempDir home;
    home.mkdir(QStringLiteral("EOS R5/DCIM/100CANON"));
    home.mkdir(QStringLiteral("lower/dcim"));
    home.mkdir(QStringLiteral("mixed/Dcim"));
    // Here DCIM is a plain file, and the volume is still expected among the cards: the name at the
    // root decides, not the kind of entry.
    home.write(QStringLiteral("file/DCIM"), "not a folder");
    home.mkdir(QStringLiteral("deeper/Fotos/DCIM"));
    home.mkdir(QStringLiteral("hidden/DCIM"));
    home.mkdir(QStringLiteral("nothing"));
    home.mkdir(QStringLiteral("other/DCIMX"));
    // Named in the table but not created on disk, so the search for DCIM also meets a mount point
    // that does not exist.
    const QString gone = home.filePath(QStringLiteral("unmounted"));
    const QByteArray table = "22 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw\n"
        + mountLine(31, home.filePath(QStringLiteral("EOS R5")))
        + mountLine(32, home.filePath(QStringLiteral("lower")))
        + mountLine(33, home.filePath(QStringLiteral("mixed")))
        + mountLine(34, home.filePath(QStringLiteral("file")))
        + mountLine(35, home.filePath(QStringLiteral("deeper")))
        + mountLine(36, home.filePath(QStringLiteral("hidden")), "rw,x-gvfs-hide")
        + mountLine(37, home.filePath(QStringLiteral("nothing")))
        + mountLine(38, home.filePath(QStringLiteral("other"))) + mountLine(39, gone);
    const QList<Volume> volumes = VolumeMonitor::userVolumes(table, {}, {}, home.path());
    // The table has ten lines, the system root and nine made by mountLine, and nine volumes must
    // come out. Checking this before cardVolumes separates a fault in reading the table from one
    // in recognising cards.
    ASSERT_EQ(volumes.size(), 9) << mountPoints(volumes).join(u',').toStdString();
    EXPECT_EQ(mountPoints(cardVolumes(volumes)),
        (QStringList { home.filePath(QStringLiteral("EOS R5")),
            home.filePath(QStringLiteral("lower")), home.filePath(QStringLiteral("mixed")),
            home.filePath(QStringLiteral("file")) }));
}

// The three volumes each have a DCIM folder and differ only in mount point and in the
// rootFileSystem flag, so the flag alone decides. It has three states: true rules the volume out,
// while false and unset both leave it a card.
TEST(CardScan, TheRootFileSystemIsNeverACard)
{
    TempDir dir;
    dir.mkdir(QStringLiteral("a/DCIM"));
    dir.mkdir(QStringLiteral("b/DCIM"));
    dir.mkdir(QStringLiteral("c/DCIM"));
    Volume root;
    root.mountPoint = dir.filePath(QStringLiteral("a"));
    root.rootFileSystem = true;
    Volume other = root;
    other.mountPoint = dir.filePath(QStringLiteral("b"));
    other.rootFileSystem = false;
    Volume unknown = root;
    unknown.mountPoint = dir.filePath(QStringLiteral("c"));
    // The copy carried over true from root, so the flag has to be emptied to stand for a volume
    // about which this is not known.
    unknown.rootFileSystem.reset();
    EXPECT_EQ(mountPoints(cardVolumes({ root, other, unknown })),
        (QStringList { other.mountPoint, unknown.mountPoint }));
}

// A path that is itself a mount point takes that volume's label, with or without a trailing slash.
// A path matching no volume, such as "/media/ana/NIKON D850", falls back to its last component.
TEST(CardScan, VolumesAreShownByLabelElseByTheirFolderName)
{
    Volume labelled;
    labelled.mountPoint = QStringLiteral("/media/ana/3A1F-0C22");
    labelled.name = QStringLiteral("EOS_DIGITAL");
    Volume root;
    root.mountPoint = QStringLiteral("/");
    root.name = QStringLiteral("/");
    const QList<Volume> volumes { labelled, root };
    const struct
    {
        QString root;
        QString name;
    } cases[] = {
        { QStringLiteral("/media/ana/3A1F-0C22"), QStringLiteral("EOS_DIGITAL") },
        { QStringLiteral("/media/ana/3A1F-0C22/"), QStringLiteral("EOS_DIGITAL") },
        { QStringLiteral("/"), QStringLiteral("/") },
        { QStringLiteral("/media/ana/NIKON D850"), QStringLiteral("NIKON D850") },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.root.toStdString());
        EXPECT_EQ(volumeDisplayName(testCase.root, volumes), testCase.name);
    }
}

// Unlike volumeDisplayName, volumeNameHolding accepts a folder at any depth below a mount point.
// "/media/ana/3A1F-0C22/DCIM/100EOS" lies under both the card and "/", and the longer mount point
// gives the name.
TEST(CardScan, AFolderIsOnTheVolumeMountedDeepestAboveIt)
{
    Volume card;
    card.mountPoint = QStringLiteral("/media/ana/3A1F-0C22");
    card.name = QStringLiteral("EOS_DIGITAL");
    Volume unnamed;
    unnamed.mountPoint = QStringLiteral("/mnt/copias");
    Volume root;
    root.mountPoint = QStringLiteral("/");
    root.name = QStringLiteral("/");
    const struct
    {
        // Each case brings its own list because "/" lies above every absolute path: the fallback
        // to the folder's own name can be reached only when the root volume is left out, as in the
        // last case.
        QList<Volume> volumes;
        QString path;
        QString name;
    } cases[] = {
        { { card, unnamed, root }, QStringLiteral("/media/ana/3A1F-0C22/DCIM/100EOS"),
            QStringLiteral("EOS_DIGITAL") },
        { { card, unnamed, root }, QStringLiteral("/media/ana/3A1F-0C22"),
            QStringLiteral("EOS_DIGITAL") },
        // A volume without a label goes by its folder's name.
        { { card, unnamed, root }, QStringLiteral("/mnt/copias/2026/Boda/"),
            QStringLiteral("copias") },
        { { card, unnamed, root }, QStringLiteral("/home/ana/Fotos"), QStringLiteral("/") },
        // A folder whose name only begins like a volume's is not on it.
        { { card, unnamed, root }, QStringLiteral("/media/ana/3A1F-0C22X/Fotos"),
            QStringLiteral("/") },
        // On no volume known: the folder's own name.
        { { card }, QStringLiteral("/srv/fotos/Trabajos"), QStringLiteral("Trabajos") },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.path.toStdString());
        EXPECT_EQ(volumeNameHolding(testCase.path, testCase.volumes), testCase.name);
    }
}

// Strips the temporary folder's changing path so that results can be compared with fixed names.
// The scan's order is kept, so callers that do not test the order sort first.
QStringList relativePaths(const QList<IngestItem> &items, const QString &root)
{
    QStringList paths;
    for (const IngestItem &item : items)
        paths.append(QDir(root).relativeFilePath(item.url));
    return paths;
}

// Scans the same tree twice, from DCIM without videos and from the card's root with them. The
// first must give four items; the second adds DCIM/clip.MP4, PRIVATE/e.dng and outside/real.jpg,
// which makes seven.
TEST(CardScan, KeepsImagesAndVideosOnly)
{
    TempDir card;
    const QStringList kept { QStringLiteral("DCIM/A.JPEG"), QStringLiteral("DCIM/b.Nef"),
        QStringLiteral("DCIM/c.HEIC"), QStringLiteral("DCIM/sub/deep/d.cr3"),
        QStringLiteral("PRIVATE/e.dng") };
    for (const QString &name : kept)
        card.write(name, "x");
    for (const char *name : { "DCIM/notes.txt", "DCIM/README", "DCIM/.hidden.jpg",
             "DCIM/.thumbs/f.jpg", "DCIM/g.xmp", "DCIM/h.jpg.part" })
        card.write(QString::fromLatin1(name), "x");
    card.write(QStringLiteral("DCIM/clip.MP4"), "x");
    // A folder with a picture's extension: the name alone must not make an item.
    card.mkdir(QStringLiteral("DCIM/folder.jpg"));
    const QString elsewhere = card.write(QStringLiteral("outside/real.jpg"), "x");
    // The two links lead to real.jpg by file and by folder. If the walk followed either, the
    // picture would turn up under DCIM and break both expected lists.
    ASSERT_TRUE(QFile::link(elsewhere, card.filePath(QStringLiteral("DCIM/link.jpg"))));
    ASSERT_TRUE(QFile::link(
        card.filePath(QStringLiteral("outside")), card.filePath(QStringLiteral("DCIM/linked"))));
    // A pipe has a picture's name but is no regular file. Opening one for reading normally blocks
    // until a writer appears, so a scan that tried to read it could hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(card.filePath(QStringLiteral("DCIM/pipe.jpg"))), 0600), 0);
    QFile::remove(elsewhere);
    card.write(QStringLiteral("outside/real.jpg"), "x");

    const QString root = card.filePath(QStringLiteral("DCIM"));
    QList<IngestItem> items = scanIngestItems(root, IngestVideo::leaveOut);
    QStringList found = relativePaths(items, card.path());
    // The scan returns items in directory order, which depends on the file system, so both sides
    // are sorted before they are compared.
    found.sort();
    EXPECT_EQ(found,
        (QStringList { QStringLiteral("DCIM/A.JPEG"), QStringLiteral("DCIM/b.Nef"),
            QStringLiteral("DCIM/c.HEIC"), QStringLiteral("DCIM/sub/deep/d.cr3") }));
    for (const IngestItem &item : std::as_const(items))
        EXPECT_FALSE(item.isVideo);

    items = scanIngestItems(card.path(), IngestVideo::include);
    found = relativePaths(items, card.path());
    found.sort();
    QStringList expected = kept;
    expected << QStringLiteral("DCIM/clip.MP4") << QStringLiteral("outside/real.jpg");
    expected.sort();
    EXPECT_EQ(found, expected);
    for (const IngestItem &item : std::as_const(items)) {
        SCOPED_TRACE(item.url.toStdString());
        EXPECT_EQ(item.isVideo, item.url.endsWith(QLatin1String("clip.MP4")));
        // Each file was written with the single byte "x", so any other size would come from the
        // wrong entry.
        EXPECT_EQ(item.size, 1);
    }

    // The root may be reached through a link; a missing root gives nothing.
    ASSERT_TRUE(QFile::link(root, card.filePath(QStringLiteral("card-link"))));
    // Links are skipped inside the tree but followed when given as the root, so this finds the
    // same four pictures as scanning DCIM directly.
    EXPECT_EQ(
        scanIngestItems(card.filePath(QStringLiteral("card-link")), IngestVideo::leaveOut).size(),
        4);
    EXPECT_TRUE(
        scanIngestItems(card.filePath(QStringLiteral("missing")), IngestVideo::include).isEmpty());
    // A root that is a file gives nothing, even though the file is a picture that the scan of its
    // folder does list.
    EXPECT_TRUE(scanIngestItems(card.filePath(QStringLiteral("DCIM/A.JPEG")), IngestVideo::include)
                    .isEmpty());
}

TEST(CardScan, WalksInTheOrderTheDirectoriesList)
{
    // find(1) walks depth first in the directories' own order, as the scan does.
    if (!hasTool(QStringLiteral("find")))
        GTEST_SKIP() << "find is not installed";
    TempDir card;
    for (int folder = 0; folder < 4; ++folder) {
        for (int file = 0; file < 12; ++file) {
            // Folder 2 and file 5 give 2 * 31 + 5 * 7 = 97, so DCIM/102CANON/IMG_0097.JPG. Steps
            // of 7 keep the names within a folder distinct.
            const QString name = QStringLiteral("DCIM/%1CANON/IMG_%2.JPG")
                                     .arg(100 + folder)
                                     .arg(folder * 31 + file * 7, 4, 10, QLatin1Char('0'));
            card.write(name, "x");
            // Every third file also gets a subfolder beside the pictures, so the walk must descend
            // in the middle of a listing. A scan that took a folder's files first and its
            // subfolders afterwards could give another order.
            if (file % 3 == 0)
                card.write(
                    QStringLiteral("DCIM/%1CANON/sub%2/MVI_%2.MOV").arg(100 + folder).arg(file),
                    "x");
        }
    }
    const ToolResult find = runTool(
        QStringLiteral("find"), { card.path(), QStringLiteral("-type"), QStringLiteral("f") });
    ASSERT_EQ(find.exitCode, 0);
    const QStringList expected = QString::fromUtf8(find.out).split(u'\n', Qt::SkipEmptyParts);
    // Twelve pictures and four videos (files 0, 3, 6 and 9) in each of four folders make 64 paths.
    // The count guards against comparing two lists that are both short.
    ASSERT_EQ(expected.size(), 4 * 12 + 4 * 4);
    QStringList found;
    for (const IngestItem &item : scanIngestItems(card.path(), IngestVideo::include))
        found.append(item.url);
    // Deliberately unsorted: the order itself is under test, and find prints full paths that can
    // be compared with the items' urls as they are.
    EXPECT_EQ(found, expected);
}

// The key is the full path in lower case without its extension. IMG_0412.CR3, IMG_0412.JPG and
// img_0412.mov in 100CANON therefore share one key, while the same name in 101CANON gets another.
TEST(CardScan, GroupKeysJoinTheFilesOfOneShot)
{
    TempDir card;
    const QString raw = card.write(QStringLiteral("DCIM/100CANON/IMG_0412.CR3"), "raw");
    const QString jpeg = card.write(QStringLiteral("DCIM/100CANON/IMG_0412.JPG"), "jpeg");
    const QString other = card.write(QStringLiteral("DCIM/101CANON/IMG_0412.JPG"), "jpeg");
    const QString video = card.write(QStringLiteral("DCIM/100CANON/img_0412.mov"), "video");
    QHash<QString, QString> keys;
    for (const IngestItem &item : scanIngestItems(card.path(), IngestVideo::include))
        keys.insert(item.url, item.groupKey);
    ASSERT_EQ(keys.size(), 4);
    // The temporary folder's own path is lowered too, because the key covers the whole path and
    // not just the part below the card.
    const QString key = card.path().toLower() + QStringLiteral("/dcim/100canon/img_0412");
    EXPECT_EQ(keys.value(raw), key);
    EXPECT_EQ(keys.value(jpeg), key);
    EXPECT_EQ(keys.value(video), key);
    EXPECT_EQ(keys.value(other), card.path().toLower() + QStringLiteral("/dcim/101canon/img_0412"));
}

// Names that are not UTF-8 keep their bytes in the keys: two shots whose names differ only in
// such a byte are two shots, and a shot's own files still join.
TEST(CardScan, GroupKeysOfNamesThatAreNotUtf8GoByTheirBytes)
{
    TempDir card;
    const QString folder = card.mkdir(QStringLiteral("DCIM/100CANON"));
    const auto byteName = [&](const char *name) {
        // The path passes through FileNames both ways, decoded for use as a QString and encoded
        // again for open(2). The test depends on that round trip giving back the same bytes.
        const QString path = folder + QLatin1Char('/') + FileNames::decode(QByteArrayView(name));
        const int fd = ::open(FileNames::encode(path).constData(), O_WRONLY | O_CREAT, 0644);
        EXPECT_GE(fd, 0) << name;
        EXPECT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        return path;
    };
    // The byte E8 would have to be followed by continuation bytes to be valid UTF-8, and here a
    // dot follows. Were such bytes replaced by one common character, this name and the E9 one
    // would fall into the same key.
    const QString first = byteName("IMG\xe8.JPG");
    const QString firstRaw = byteName("img\xe8.CR3");
    const QString second = byteName("IMG\xe9.JPG");
    QHash<QString, QString> keys;
    for (const IngestItem &item : scanIngestItems(card.path(), IngestVideo::include))
        keys.insert(item.url, item.groupKey);
    ASSERT_EQ(keys.size(), 3) << QStringList(keys.keys()).join(' ').toStdString();
    EXPECT_EQ(keys.value(first), keys.value(firstRaw));
    EXPECT_NE(keys.value(first), keys.value(second));
    // Compares bytes, not characters: the letters are lowered and the extension is gone, but the
    // last byte is still E9.
    EXPECT_EQ(FileNames::encode(keys.value(second)).right(4), QByteArray("img\xe9"));
}

// The birth time stat(1) reports, else the modification time: the scan's file date.
std::optional<qint64> statFileSeconds(const QString &path)
{
    const ToolResult stat
        = runTool(QStringLiteral("stat"), { QStringLiteral("-c"), QStringLiteral("%W %Y"), path });
    if (stat.exitCode != 0)
        return std::nullopt;
    const QList<QByteArray> parts = stat.out.trimmed().split(' ');
    if (parts.size() != 2)
        return std::nullopt;
    const qint64 birth = parts.at(0).toLongLong();
    // A birth time of 0 means that it is not known, and text that is not a number also converts to
    // 0. Output of "0 981173106" therefore gives 981173106.
    return birth > 0 ? birth : parts.at(1).toLongLong();
}

// The dated picture must take its date and camera from EXIF; the undated picture and the video
// must take the file's own date and have no camera.
TEST(CardScan, DatesAndCamerasComeFromTheFiles)
{
    TempDir card;
    FixtureMaker::JpegOptions shot;
    shot.tags = { { QStringLiteral("Exif.Photo.DateTimeOriginal"),
                      QStringLiteral("2024:05:01 10:20:30") },
        { QStringLiteral("Exif.Image.Model"), QStringLiteral("Canon EOS R5") } };
    const QString dated = card.filePath(QStringLiteral("DCIM/IMG_0001.JPG"));
    QDir().mkpath(card.filePath(QStringLiteral("DCIM")));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dated, shot));
    const QString undated = card.filePath(QStringLiteral("DCIM/IMG_0002.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(undated, {}));
    const QString video = card.copy(
        fixturePath(QStringLiteral("exiftool/QuickTime.mov")), QStringLiteral("DCIM/MVI_0003.MOV"));
    ASSERT_FALSE(video.isEmpty());
    // Modification times far from now, so that a fallback to "now" or to the wrong date shows.
    for (const QString &path : { undated, video }) {
        // The first entry is the access time and the second the modification time. They differ so
        // that mixing them up shows. utimes does not set the birth time, which is why the expected
        // date is asked of stat later and not written here.
        const struct timeval times[2] = { { 981'000'000, 0 }, { 981'173'106, 0 } };
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    }

    QHash<QString, IngestItem> items;
    for (const IngestItem &item : scanIngestItems(card.path(), IngestVideo::include))
        items.insert(item.url, item);
    ASSERT_EQ(items.size(), 3);

    const IngestItem &first = items[dated];
    // EXIF's DateTimeOriginal carries no zone, so the expected value is built as local time.
    EXPECT_EQ(first.date, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
    EXPECT_EQ(first.camera, QStringLiteral("Canon EOS R5"));
    EXPECT_FALSE(first.isVideo);

    for (const QString &path : { undated, video }) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<qint64> seconds = statFileSeconds(path);
        ASSERT_TRUE(seconds);
        EXPECT_EQ(items[path].date.toSecsSinceEpoch(), *seconds);
        EXPECT_FALSE(items[path].camera);
    }
    // The sample video records a date and a camera of its own; neither is read.
    EXPECT_TRUE(items[video].isVideo);
}

// The key joins the file name, the size and the date in seconds with bars; the folder plays no
// part. Milliseconds are cut off towards zero: 100999 gives 100, and -1500 gives -1 where rounding
// down would give -2.
TEST(CardScan, HistoryKeysAreNameSizeAndWholeSeconds)
{
    IngestItem item;
    item.url = QStringLiteral("/media/ana/EOS/DCIM/100CANON/IMG_0412.CR3");
    item.size = 512;
    const struct
    {
        qint64 milliseconds;
        const char *key;
    } cases[] = {
        { 100'000, "IMG_0412.CR3|512|100" },
        { 100'999, "IMG_0412.CR3|512|100" },
        { 101'000, "IMG_0412.CR3|512|101" },
        { -1'500, "IMG_0412.CR3|512|-1" },
        { 1'714'557'600'000, "IMG_0412.CR3|512|1714557600" },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.key);
        // Made from milliseconds in UTC, so the result does not depend on the zone of the machine
        // running the test.
        item.date = QDateTime::fromMSecsSinceEpoch(testCase.milliseconds, Qt::UTC);
        EXPECT_EQ(item.historyKey(), QLatin1String(testCase.key));
    }
}

// Checks the digits written for numbers of many lengths. In 1009 the second pair is "09", whose
// leading zero must be kept, while a number such as 7 must not gain one.
TEST(CardScan, HistoryKeysWriteSizesAndSecondsOfEveryLength)
{
    // Each count of digits, odd and even, the edges of a digit pair and the extremes.
    const struct
    {
        qint64 size;
        qint64 milliseconds;
        const char *key;
    } cases[] = {
        { 0, 0, "A.JPG|0|0" },
        { 7, 9'000, "A.JPG|7|9" },
        { 10, 10'000, "A.JPG|10|10" },
        { 99, 99'999, "A.JPG|99|99" },
        { 100, 100'000, "A.JPG|100|100" },
        { 1'009, -9'000, "A.JPG|1009|-9" },
        { 25'000'000, -10'000, "A.JPG|25000000|-10" },
        { 123'456'789, -123'456'789'000, "A.JPG|123456789|-123456789" },
        { std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
            "A.JPG|9223372036854775807|-9223372036854775" },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.key);
        IngestItem item;
        item.url = QStringLiteral("/card/DCIM/A.JPG");
        item.size = testCase.size;
        item.date = QDateTime::fromMSecsSinceEpoch(testCase.milliseconds, Qt::UTC);
        EXPECT_EQ(item.historyKey(), QLatin1String(testCase.key));
        // The static form takes the bare name and raw milliseconds. It must give the same text as
        // the item's own method, which has to get the name from the url and the time from the
        // date, or keys made by the two routes would not match.
        EXPECT_EQ(IngestItem::historyKey(u"A.JPG", testCase.size, testCase.milliseconds),
            QLatin1String(testCase.key));
    }
}

} // namespace
