/*
 * Checks how file paths, or one real folder, turn into photo items: which files join, which one
 * leads, the badge, the order, the total size and the keys of the sidecars. Each test writes its
 * files into a TempDir, scans them with scanFolder (a list of paths) or
 * scanFolderWithSubfolderList (a folder on disk), and compares names, sizes and flags. The
 * contents are filler, so names, kinds of entry, sizes and dates decide the outcome. Two tests
 * take their expected sizes and dates from the external find tool and skip when it is not
 * installed.
 */
#include "model/AppState.h"
#include "model/FolderScan.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes each name with a size of its own (1, 2, 3... bytes times ten), so that sums tell which
// files were counted.
QStringList writeFiles(const TempDir &dir, const QStringList &names)
{
    QStringList paths;
    int size = 10;
    for (const QString &name : names) {
        paths.append(dir.write(name, QByteArray(size, 'x')));
        size += 10;
    }
    // The paths keep the order of `names`. Tests depend on that, since input order settles ties
    // such as a PNG and a HEIC of one name.
    return paths;
}

// Keeps the order, so comparing the result with a list checks the sequence as well as the set.
QStringList fileNamesOf(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    return names;
}

// Gives only the leading file of each item: a RAW and JPEG pair appears once, under its RAW name.
QStringList urlNames(const ScanResult &result)
{
    QStringList names;
    for (const ScannedItem &item : result.items)
        names.append(QFileInfo(item.url).fileName());
    return names;
}

// Reads the sizes from disk again, so the expected total does not come from the scan under test.
qint64 sizeOf(const QStringList &paths)
{
    qint64 total = 0;
    for (const QString &path : paths)
        total += QFileInfo(path).size();
    return total;
}

// Each file of `folder` (not below it) by name, with its size and modification time in
// seconds as find reads them; nothing when find fails.
std::optional<QHash<QString, QPair<qint64, double>>> filesByFind(const QString &folder)
{
    // `%f %s %T@` prints the bare name, the size in bytes and the modification time in seconds
    // with a fraction; `-type f` leaves out the folder itself, pipes and links.
    const ToolResult find = runTool(QStringLiteral("find"),
        { folder, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-type"),
            QStringLiteral("f"), QStringLiteral("-printf"), QStringLiteral("%f %s %T@\n") });
    if (find.exitCode != 0)
        return std::nullopt;
    QHash<QString, QPair<qint64, double>> files;
    for (const QByteArray &line : find.out.split('\n')) {
        // The output ends in a newline, so the last piece is empty and fails the three-field
        // check. A name with a space would be dropped the same way, so files compared through this
        // helper must have none.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3)
            files.insert(QString::fromUtf8(fields.at(0)),
                { fields.at(1).toLongLong(), fields.at(2).toDouble() });
    }
    return files;
}

} // namespace

TEST(FolderScan, PairsRawAndJpegAndBadgesEachItem)
{
    // One item as it should come out, with names relative to the test folder. `files` lists the
    // members in input order, not leading file first: DSC_7.jpg stays ahead of DSC_7.NEF although
    // the NEF gives the url.
    struct Expected
    {
        QString url;
        QString preview;
        bool previewIsRaw;
        QString badge;
        QStringList files;
        // True when another item of the folder has the same base name, ignoring letter case, so
        // that both would use one sidecar. Files merged into a single item do not count: two
        // videos of one name give false.
        bool sidecarShared;
    };
    struct Case
    {
        const char *what;
        QStringList input;
        QList<Expected> items;
    };
    // A RAW file leads its item and a JPEG supplies the preview; the badge names both, in upper
    // case. Without a RAW the JPEG leads, and otherwise the first file given. Videos never join
    // stills. When names clash only by letter case, the exact base name decides: of a.cr3, A.CR3
    // and A.jpg, the JPEG goes to A.CR3 and a.cr3 stays alone with itself as preview.
    const QList<Case> cases = {
        { "RAW, JPEG and sidecar", { "IMG_1.CR3", "IMG_1.JPG", "IMG_1.xmp" },
            { { "IMG_1.CR3", "IMG_1.JPG", false, "CR3+JPG", { "IMG_1.CR3", "IMG_1.JPG" },
                false } } },
        { "RAW alone", { "IMG_1.CR3" },
            { { "IMG_1.CR3", "IMG_1.CR3", true, "CR3", { "IMG_1.CR3" }, false } } },
        { "JPEG first in the input", { "DSC_7.jpg", "DSC_7.NEF" },
            { { "DSC_7.NEF", "DSC_7.jpg", false, "NEF+JPG", { "DSC_7.jpg", "DSC_7.NEF" },
                false } } },
        { "names differing in letter case", { "IMG_1.JPG", "img_1.cr2" },
            { { "img_1.cr2", "IMG_1.JPG", false, "CR2+JPG", { "IMG_1.JPG", "img_1.cr2" },
                false } } },
        { "a .JPEG counts as a JPEG", { "IMG_1.cr3", "IMG_1.JPEG" },
            { { "IMG_1.cr3", "IMG_1.JPEG", false, "CR3+JPEG", { "IMG_1.cr3", "IMG_1.JPEG" },
                false } } },
        { "HEIC and JPEG", { "IMG_1.HEIC", "IMG_1.JPG" },
            { { "IMG_1.JPG", "IMG_1.JPG", false, "JPG", { "IMG_1.HEIC", "IMG_1.JPG" }, false } } },
        { "HEIC and PNG: the first wins", { "IMG_1.PNG", "IMG_1.HEIC" },
            { { "IMG_1.PNG", "IMG_1.PNG", false, "PNG", { "IMG_1.PNG", "IMG_1.HEIC" }, false } } },
        { "RAW with a HEIC companion", { "IMG_1.HEIC", "IMG_1.CR3" },
            { { "IMG_1.CR3", "IMG_1.CR3", true, "CR3", { "IMG_1.HEIC", "IMG_1.CR3" }, false } } },
        { "two RAW files of one name", { "IMG_1.DNG", "IMG_1.CR3" },
            { { "IMG_1.DNG", "IMG_1.DNG", true, "DNG", { "IMG_1.DNG", "IMG_1.CR3" }, false } } },
        { "a video beside a still", { "IMG_1.MOV", "IMG_1.HEIC" },
            { { "IMG_1.HEIC", "IMG_1.HEIC", false, "HEIC", { "IMG_1.HEIC" }, true },
                { "IMG_1.MOV", "IMG_1.MOV", false, "MOV", { "IMG_1.MOV" }, true } } },
        { "a video beside a RAW pair", { "C_2.CR3", "c_2.mp4", "C_2.JPG" },
            { { "C_2.CR3", "C_2.JPG", false, "CR3+JPG", { "C_2.CR3", "C_2.JPG" }, true },
                { "c_2.mp4", "c_2.mp4", false, "MP4", { "c_2.mp4" }, true } } },
        { "two videos of one name", { "CLIP.MP4", "CLIP.MOV" },
            { { "CLIP.MP4", "CLIP.MP4", false, "MP4", { "CLIP.MP4", "CLIP.MOV" }, false } } },
        { "two JPEGs whose names differ only in letter case", { "dup.JPG", "Dup.jpg" },
            { { "dup.JPG", "dup.JPG", false, "JPG", { "dup.JPG" }, true },
                { "Dup.jpg", "Dup.jpg", false, "JPG", { "Dup.jpg" }, true } } },
        { "one base name, extensions differing only in letter case", { "IMG_1.jpg", "IMG_1.JPG" },
            { { "IMG_1.jpg", "IMG_1.jpg", false, "JPG", { "IMG_1.jpg" }, true },
                { "IMG_1.JPG", "IMG_1.JPG", false, "JPG", { "IMG_1.JPG" }, true } } },
        { "a RAW joins the JPEG of its very base name", { "Dup.jpg", "dup.JPG", "dup.CR2" },
            { { "dup.CR2", "dup.JPG", false, "CR2+JPG", { "dup.JPG", "dup.CR2" }, true },
                { "Dup.jpg", "Dup.jpg", false, "JPG", { "Dup.jpg" }, true } } },
        { "two RAW files alike but for letter case, one JPEG", { "a.cr3", "A.CR3", "A.jpg" },
            { { "a.cr3", "a.cr3", true, "CR3", { "a.cr3" }, true },
                { "A.CR3", "A.jpg", false, "CR3+JPG", { "A.CR3", "A.jpg" }, true } } },
        { "videos alike but for letter case, beside a still",
            { "clip.mov", "CLIP.MOV", "Clip.jpg" },
            { { "Clip.jpg", "Clip.jpg", false, "JPG", { "Clip.jpg" }, true },
                { "clip.mov", "clip.mov", false, "MOV", { "clip.mov" }, true },
                { "CLIP.MOV", "CLIP.MOV", false, "MOV", { "CLIP.MOV" }, true } } },
        { "other files and names without extension",
            { "notes.txt", "README", "IMG_1.", "archive.tar.gz", "IMG_2.jpg" },
            { { "IMG_2.jpg", "IMG_2.jpg", false, "JPG", { "IMG_2.jpg" }, false } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, because names such as IMG_1.CR3 recur and must not meet the
        // files of an earlier case.
        TempDir dir;
        const QStringList paths = writeFiles(dir, c.input);
        const ScanResult result = scanFolder(paths);
        // Fatal on purpose: the loop below indexes the result by the positions of the expected
        // list.
        ASSERT_EQ(result.items.size(), c.items.size());
        EXPECT_EQ(result.folderCount, 1);
        EXPECT_FALSE(result.denied);
        EXPECT_FALSE(result.truncated);
        EXPECT_TRUE(result.subfolders.isEmpty());
        for (qsizetype i = 0; i < c.items.size(); ++i) {
            const ScannedItem &item = result.items.at(i);
            const Expected &expected = c.items.at(i);
            EXPECT_EQ(item.url, dir.filePath(expected.url));
            EXPECT_EQ(item.previewURL, dir.filePath(expected.preview));
            EXPECT_EQ(item.previewIsRaw, expected.previewIsRaw);
            EXPECT_EQ(item.badge, expected.badge);
            EXPECT_EQ(fileNamesOf(item.files), expected.files);
            EXPECT_EQ(item.sidecarShared, expected.sidecarShared);
            // The total covers every file of the item but not its sidecar. In the first case the
            // files have 10, 20 and 30 bytes, and the item must report 30, not 60.
            EXPECT_EQ(item.size, sizeOf(item.files));
            // The sidecar path is derived from the leading file by cutting at the last dot, and
            // keeps its letter case: img_1.cr2 gives img_1.xmp. It is filled in even when no such
            // file exists, as in the case of a RAW alone.
            const QString stem = expected.url.left(expected.url.lastIndexOf(QLatin1Char('.')));
            EXPECT_EQ(item.sidecarURL, dir.filePath(stem + QStringLiteral(".xmp")));
            ASSERT_TRUE(item.modified);
            // The date is that of the leading file, not the newest among the item's files.
            EXPECT_EQ(*item.modified, QFileInfo(item.url).lastModified().toUTC());
        }
    }
}

TEST(FolderScan, SidecarsAreNotedByItemKey)
{
    TempDir dir;
    const QStringList paths
        = writeFiles(dir, { "IMG_1.CR3", "IMG_1.XMP", "IMG_2.CR3.xmp", "IMG_3.xmp" });
    const ScanResult result = scanFolder(paths);
    ASSERT_EQ(result.items.size(), 1);
    // Keys are built on cleaned paths, so the expected folder has to be cleaned too.
    const QString folder = QDir::cleanPath(dir.path());
    // A key is the folder plus the lower-cased name without its last extension. IMG_2.CR3.xmp
    // therefore gives img_2.cr3, not img_2, and IMG_3.xmp is noted although no photo goes with it.
    EXPECT_EQ(result.xmpKeys,
        (QSet<QString> { folder + "/img_1", folder + "/img_2.cr3", folder + "/img_3" }));
    // This match is how a photo is found to have a sidecar: IMG_1.CR3 and IMG_1.XMP both reduce to
    // img_1.
    EXPECT_TRUE(result.xmpKeys.contains(itemKey(result.items.first().url)));
    // Only the file name is lower-cased; the folder keeps its letters, and `.` and `..` are
    // resolved without the path having to exist.
    EXPECT_EQ(itemKey(QStringLiteral("/Fotos/./Boda/../Boda/IMG_0042.CR3")),
        QStringLiteral("/Fotos/Boda/img_0042"));
}

TEST(FolderScan, EmptyInputGivesAnEmptyResult)
{
    const ScanResult result = scanFolder({});
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_TRUE(result.xmpKeys.isEmpty());
    EXPECT_EQ(result.folderCount, 0);
}

TEST(FolderScan, ItemsComeFolderByFolderInNameOrder)
{
    TempDir dir;
    // The folders are interleaved and unsorted here, so the order checked below can only come from
    // the scan.
    const QStringList paths = writeFiles(dir,
        {
            "Boda 10/IMG_2.JPG",
            "Boda 9/IMG_10.JPG",
            "Boda 10/img_10.jpg",
            "Boda 9/IMG_9.JPG",
            "Boda 10/IMG_1.JPG",
            "Boda 9/a.png",
            "boda 9b/x.jpg",
        });
    const ScanResult result = scanFolder(paths);
    QStringList order;
    // Relative paths keep the folder in the comparison, which a bare file name would hide.
    for (const ScannedItem &item : result.items)
        order.append(QDir(dir.path()).relativeFilePath(item.url));
    // Digits compare as numbers and letter case is ignored, for folders and files alike: Boda 9,
    // boda 9b, Boda 10, and within the last IMG_2 before img_10.
    EXPECT_EQ(order,
        (QStringList { "Boda 9/a.png", "Boda 9/IMG_9.JPG", "Boda 9/IMG_10.JPG", "boda 9b/x.jpg",
            "Boda 10/IMG_1.JPG", "Boda 10/IMG_2.JPG", "Boda 10/img_10.jpg" }));
    EXPECT_EQ(result.folderCount, 3);
}

TEST(FolderScan, ListsOneFolderSkippingHiddenEntries)
{
    TempDir dir;
    writeFiles(dir,
        { "IMG_10.JPG", "IMG_9.CR3", "IMG_9.JPG", "IMG_2.jpg", ".IMG_3.JPG", "._IMG_2.jpg",
            ".kavlo.json", "notes.txt", "Sub 10/IMG_1.JPG", "sub 9/IMG_1.JPG", "Aa/IMG_1.JPG",
            ".cache/IMG_1.JPG" });
    // A directory named like a photo is a folder; a FIFO named like one is no photo; a link
    // named like one is taken by its name, and a link to a folder is no subfolder.
    dir.mkdir(QStringLiteral("Album.jpg"));
    // Made with mkfifo because only the kind of entry, not the name, tells this one from a photo.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(
        dir.filePath(QStringLiteral("IMG_2.jpg")), dir.filePath(QStringLiteral("link.jpg"))));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("Aa")), dir.filePath(QStringLiteral("Linked"))));

    // The added slash must not leak into the result: the subfolder paths expected below contain no
    // doubled slash.
    const ScanResult result = scanFolderWithSubfolderList(dir.path() + "/");
    EXPECT_FALSE(result.denied);
    EXPECT_EQ(
        urlNames(result), (QStringList { "IMG_2.jpg", "IMG_9.CR3", "IMG_10.JPG", "link.jpg" }));
    // Position 1 is IMG_9.CR3; the badge proves that IMG_9.JPG joined it and was not merely
    // dropped from the list.
    EXPECT_EQ(result.items.at(1).badge, QStringLiteral("CR3+JPG"));
    // Subfolders are listed but not scanned, so the photos inside them add neither items nor
    // folders to the count.
    EXPECT_EQ(result.folderCount, 1);
    EXPECT_EQ(result.subfolders,
        (QStringList { dir.filePath("Aa"), dir.filePath("Album.jpg"), dir.filePath("sub 9"),
            dir.filePath("Sub 10") }));
    EXPECT_TRUE(result.xmpKeys.isEmpty());
}

TEST(FolderScan, SizesAndDatesMatchFind)
{
    if (!hasTool(QStringLiteral("find")))
        GTEST_SKIP() << "find is not installed";
    TempDir dir;
    writeFiles(dir, { "A_1.NEF", "A_1.JPG", "A_2.MOV", "A_3.png", "A_1.xmp" });
    const std::optional<QHash<QString, QPair<qint64, double>>> listed = filesByFind(dir.path());
    ASSERT_TRUE(listed);
    const QHash<QString, QPair<qint64, double>> &peer = *listed;
    const ScanResult result = scanFolderWithSubfolderList(dir.path());
    // Five files make three items: the A_1 pair, the video and the PNG. The sidecar is no item.
    ASSERT_EQ(result.items.size(), 3);
    for (const ScannedItem &item : result.items) {
        SCOPED_TRACE(item.url.toStdString());
        qint64 size = 0;
        // A name that find did not list yields 0 here, so it shows up as a size mismatch.
        for (const QString &file : item.files)
            size += peer.value(QFileInfo(file).fileName()).first;
        EXPECT_EQ(item.size, size);
        ASSERT_TRUE(item.modified);
        const double seconds = peer.value(QFileInfo(item.url).fileName()).second;
        // find prints fractions finer than a millisecond while the item's date is compared in
        // whole milliseconds, hence the tolerance of 0.001 s.
        EXPECT_LE(std::fabs(double(item.modified->toMSecsSinceEpoch()) / 1000.0 - seconds), 0.001);
    }
}

// A folder large enough that its files' sizes and dates are read on several threads: each item
// gets its own file's, as find reads them.
TEST(FolderScan, EachFileOfALargeFolderHasItsOwnSizeAndDate)
{
    if (!hasTool(QStringLiteral("find")))
        GTEST_SKIP() << "find is not installed";
    TempDir dir;
    constexpr int kFiles = 2600;
    for (int i = 0; i < kFiles; ++i) {
        QFile file(dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sizes run from 1 to 97 bytes and then repeat, while each date is 61 seconds after the
        // one before, so a result given to the wrong item is noticed. IMG_0100.JPG has 4 bytes
        // (100 % 97 + 1) and the time 1700006100.
        file.write(QByteArray(i % 97 + 1, 'x'));
        // The bytes must reach the disk before the date is set; a later write would replace it
        // with the current time.
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + i * 61, Qt::UTC),
            QFileDevice::FileModificationTime));
    }
    const std::optional<QHash<QString, QPair<qint64, double>>> listed = filesByFind(dir.path());
    ASSERT_TRUE(listed);
    const QHash<QString, QPair<qint64, double>> &peer = *listed;
    // Without this check, a file missing from find's list would only appear below as a puzzling
    // size of 0.
    ASSERT_EQ(peer.size(), kFiles);
    const ScanResult result = scanFolderWithSubfolderList(dir.path());
    ASSERT_EQ(result.items.size(), kFiles);
    for (const ScannedItem &item : result.items) {
        const QString name = QFileInfo(item.url).fileName();
        // Fatal checks stop at the first wrong item instead of printing up to 2600 failures.
        ASSERT_EQ(item.size, peer.value(name).first) << name.toStdString();
        ASSERT_TRUE(item.modified) << name.toStdString();
        ASSERT_EQ(item.modified->toSecsSinceEpoch(), qint64(peer.value(name).second))
            << name.toStdString();
    }
}

TEST(FolderScan, AFolderThatCannotBeListed)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("IMG_1.JPG"), "x");
    // A path that does not exist and a path to a plain file end alike: empty, no folder counted,
    // and not reported as a matter of permissions.
    for (const QString &path : { dir.filePath(QStringLiteral("missing")), file }) {
        SCOPED_TRACE(path.toStdString());
        const ScanResult result = scanFolderWithSubfolderList(path);
        EXPECT_FALSE(result.denied);
        EXPECT_TRUE(result.items.isEmpty());
        EXPECT_TRUE(result.subfolders.isEmpty());
        EXPECT_EQ(result.folderCount, 0);
    }
}

TEST(FolderScan, AFolderWithoutPermissionIsDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root (the probe test covers it as nobody)";
    TempDir dir;
    const QString locked = dir.mkdir(QStringLiteral("locked"));
    dir.write(QStringLiteral("locked/IMG_1.JPG"), "x");
    // An empty set of permissions takes reading, writing and entering away from the owner too.
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    const ScanResult result = scanFolderWithSubfolderList(locked);
    // Given back right after the scan, before the checks, so that the folder can be emptied and
    // removed afterwards.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(result.denied);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_TRUE(result.subfolders.isEmpty());
}

// A sidecar named after a file's whole name ("IMG_1.CR2.xmp", any letter case) is the item's
// sidecar when none has its base name; it is never an item nor one of an item's files.
TEST(FolderScan, ASidecarNamedAfterAWholeFileNameIsTheItemsSidecar)
{
    struct Case
    {
        const char *what;
        QStringList input;
        QString sidecar;
    };
    // A sidecar of the base name comes first, then the RAW file's, then the JPEG's. One that names
    // a file not in the item (IMG_1.NEF.xmp) is ignored, and the path falls back to IMG_1.xmp. For
    // img_1.XMP the expected path is still IMG_1.xmp, spelled after the photo and not as on disk.
    const QList<Case> cases {
        { "alone", { "IMG_1.CR2", "IMG_1.CR2.xmp" }, "IMG_1.CR2.xmp" },
        { "in other letter case", { "IMG_1.cr2", "IMG_1.cr2.XMP" }, "IMG_1.cr2.XMP" },
        { "of a pair's JPEG", { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.JPG.xmp" }, "IMG_1.JPG.xmp" },
        { "of both files of a pair, the RAW file's",
            { "IMG_1.JPG.xmp", "IMG_1.CR2", "IMG_1.JPG", "IMG_1.CR2.xmp" }, "IMG_1.CR2.xmp" },
        { "beside one of the base name", { "IMG_1.CR2", "IMG_1.CR2.xmp", "img_1.XMP" },
            "IMG_1.xmp" },
        { "of another file", { "IMG_1.CR2", "IMG_1.NEF.xmp" }, "IMG_1.xmp" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const ScanResult result = scanFolder(writeFiles(dir, c.input));
        ASSERT_EQ(result.items.size(), 1);
        const ScannedItem &item = result.items.first();
        for (const QString &file : fileNamesOf(item.files))
            EXPECT_FALSE(file.endsWith(QStringLiteral("xmp"), Qt::CaseInsensitive));
        EXPECT_EQ(item.sidecarURL, dir.filePath(c.sidecar));
        // A sidecar named after one whole file name belongs to that item alone, so it must not be
        // marked as shared.
        if (c.sidecar != QStringLiteral("IMG_1.xmp")) {
            EXPECT_FALSE(item.sidecarShared);
        }
        // The loads read the sidecar that exists.
        const bool exists = c.sidecar != QStringLiteral("IMG_1.xmp")
            || c.input.contains(QStringLiteral("img_1.XMP"));
        // The key of the chosen sidecar tells whether there is one to read. IMG_1.CR2.xmp gives
        // img_1.cr2, which is in the set; in the last case IMG_1.xmp gives img_1, while the set
        // holds only img_1.nef.
        EXPECT_EQ(result.xmpKeys.contains(itemKey(item.sidecarURL)), exists);
    }
}
