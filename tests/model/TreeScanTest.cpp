/*
 * Runs the folder walks over real temporary trees and compares what they return with hand-written
 * lists, with the find tool, or with a plain depth-first recursion over FolderListing. The scans
 * are held to their grouping of files, limit, progress reports and cancelling, the search walk to
 * its word matching and its order, and the grouping of found files to the companions it adds. A
 * walk gets its root and a LoadToken, and its result is read once it has returned. Paths are
 * sorted before comparing wherever the order is not what the test is about.
 */
#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/CatalogProgress.h"
#include "model/FolderListing.h"
#include "model/LoadToken.h"
#include "model/ScanResult.h"
#include "model/SearchWords.h"

#include "model/TreeScan.h"
#include "platform/files/FileNames.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// `count` empty JPEG files spread over a few nested folders.
void writeJpegs(const TempDir &dir, int count, const QString &prefix = QStringLiteral("IMG_"))
{
    // The two remainders give six folders: i = 7 lands in d1/e1/ as IMG_7.JPG. The running number
    // keeps every base name different, so no two files pair up and a scan gives as many items as
    // files.
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("d%1/e%2/").arg(i % 3).arg(i % 2);
        dir.write(folder + prefix + QString::number(i) + QStringLiteral(".JPG"), {});
    }
}

// Flattens the items, since one item can hold several files, such as a raw file and its JPEG. The
// sort makes the list independent of the order of the items, so a test about order must not go
// through here.
QStringList allFiles(const ScanResult &result)
{
    QStringList files;
    for (const ScannedItem &item : result.items)
        files += item.files;
    files.sort();
    return files;
}

// Works on its own copy of the list and keeps its order. Without the folder's path, which differs
// from run to run, the rest can be compared with fixed names.
QStringList relative(const TempDir &dir, QStringList paths)
{
    for (QString &path : paths)
        path = QDir(dir.path()).relativeFilePath(path);
    return paths;
}

// A tree of many sibling folders (more than are listed at a time), nested folders, empty ones,
// and 480 photos; returns the number of photos.
int writeWideTree(const TempDir &dir)
{
    // Both the count and the number in the next name. It never starts again in a new folder, so
    // all base names differ: 40 folders with 10 + 2 photos each give 480.
    int photos = 0;
    for (int folder = 0; folder < 40; ++folder) {
        const QString top = QStringLiteral("f%1/").arg(folder);
        for (int i = 0; i < 10; ++i)
            dir.write(top + QStringLiteral("IMG_%1.JPG").arg(photos++), {});
        // In every fifth folder (0, 5, 10...) the two photos go one level further down, so there
        // `sub` holds nothing but a folder and the walk has to go through it to reach them.
        const QString sub
            = folder % 5 == 0 ? QStringLiteral("sub/deeper/") : QStringLiteral("sub/");
        for (int i = 0; i < 2; ++i)
            dir.write(top + sub + QStringLiteral("IMG_%1.JPG").arg(photos++), {});
        // The text file and the empty folder add no photos; they put entries between the others
        // that a walk must pass without losing its place or its count.
        dir.write(top + QStringLiteral("notes.txt"), {});
        dir.mkdir(QStringLiteral("empty%1").arg(folder));
    }
    return photos;
}

// The media files below `folder` in the order a depth-first walk of its listings meets them.
void walkInListingOrder(const QByteArray &folder, QStringList &found)
{
    // The reference for order: a subfolder is entered at the very place its entry has in the
    // listing, so its files may come between two files of the parent. It runs on one thread and
    // sorts nothing itself.
    const FolderListing listing = FolderListing::read(folder, FolderListing::Follow::never);
    for (const FolderListing::Entry &entry : listing.entries) {
        // Joined as bytes, as the listing gives the name; only the path of a file that is kept is
        // decoded.
        const QByteArray path = folder + '/' + entry.name;
        if (entry.type == FolderListing::Type::directory)
            walkInListingOrder(path, found);
        else if (FileKinds::isMedia(FileKinds::kindOfName(entry.name)))
            found.append(QFile::decodeName(path));
    }
}

} // namespace

TEST(TreeScan, LimitTruncationAndProgressEvery400MediaFiles)
{
    struct Case
    {
        int files;
        int limit;
        int collected;
        bool truncated;
        QList<int> progress;
    };
    // The walk stops on reaching the limit without looking for more, so exactly 800 files with a
    // limit of 800 already count as truncated. Reports come at whole multiples of 400: 399 files
    // give none, 801 files cut at 800 give two.
    const Case cases[] = {
        { 399, 100000, 399, false, {} },
        { 400, 100000, 400, false, { 400 } },
        { 800, 800, 800, true, { 400, 800 } },
        { 801, 800, 800, true, { 400, 800 } },
        { 30, 10, 10, true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 files, limit %2").arg(c.files).arg(c.limit).toStdString());
        TempDir dir;
        writeJpegs(dir, c.files);
        // Sidecars are collected but never counted.
        for (int i = 0; i < 450; ++i)
            dir.write(QStringLiteral("xmp/IMG_%1.xmp").arg(i), {});
        // The 450 sidecars would pass the 400 mark by themselves: if they counted, the case with
        // 399 files would reach 849 and report twice instead of not at all.
        QList<int> progress;
        const auto token = LoadToken::make();
        const ScanResult result = scanTree(
            dir.path(), *token, [&progress](int count) { progress.append(count); }, c.limit);
        // The sidecars have no photo beside them and make no items of their own, so the number of
        // items is the number of media files.
        EXPECT_EQ(result.items.size(), c.collected);
        EXPECT_EQ(result.truncated, c.truncated);
        EXPECT_EQ(progress, c.progress);
        EXPECT_FALSE(result.denied);
    }
}

TEST(TreeScan, CollectsTheWholeTreeLikeFind)
{
    TempDir dir;
    dir.write(QStringLiteral("IMG_1.CR3"), "raw");
    dir.write(QStringLiteral("IMG_1.jpg"), "jpeg");
    dir.write(QStringLiteral("IMG_1.xmp"), "<x/>");
    dir.write(QStringLiteral("Boda/IMG_2.NEF"), "raw");
    dir.write(QStringLiteral("Boda/Clip.MOV"), "mov");
    dir.write(QStringLiteral("Boda/notes.txt"), "txt");
    dir.write(QStringLiteral("Boda/Día 2/IMG_3.HEIC"), "heic");
    dir.write(QStringLiteral("Vacío/readme"), "");
    dir.write(QStringLiteral(".oculto/IMG_4.JPG"), "hidden folder");
    dir.write(QStringLiteral("Boda/.IMG_5.JPG"), "hidden file");
    // A link to a file is not a regular file; a link to a folder is not entered, and a loop
    // back to the root does not loop.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("IMG_1.jpg")),
        dir.filePath(QStringLiteral("Boda/enlace.jpg"))));
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("Boda/bucle"))));

    const auto token = LoadToken::make();
    const ScanResult result = scanTree(dir.path(), *token, {}, 100000);
    // The raw file and the JPEG of IMG_1 share one item but are two files here. The sidecar, the
    // text files, both hidden photos and the link to a file are absent.
    EXPECT_EQ(relative(dir, allFiles(result)),
        (QStringList { "Boda/Clip.MOV", "Boda/Día 2/IMG_3.HEIC", "Boda/IMG_2.NEF", "IMG_1.CR3",
            "IMG_1.jpg" }));
    // Neither the hidden folder nor the link back to the root adds to this count.
    EXPECT_EQ(result.folderCount, 3);
    // Only the folders directly below the root: `Día 2` is missing because it lies in `Boda`,
    // while `Vacío` is there although it holds no photo.
    EXPECT_EQ(result.subfolders, (QStringList { dir.filePath("Boda"), dir.filePath("Vacío") }));
    EXPECT_EQ(result.xmpKeys.size(), 1);
    EXPECT_FALSE(result.truncated);
    // Items in display order: the root's folder path sorts before its subfolders'.
    EXPECT_EQ(result.items.first().badge, QStringLiteral("CR3+JPG"));

    // On a machine without find the test ends here, with the checks above already made.
    if (!hasTool(QStringLiteral("find")))
        return;
    // The same media files as find gives for regular files outside hidden places.
    QStringList patterns;
    // Each extension adds three arguments, ending in an "or". The last one has nothing to its
    // right, which find would reject, so it is taken off after the loop.
    for (const QString &extension : FileKinds::mediaExtensions())
        patterns << QStringLiteral("-iname") << QStringLiteral("*.") + extension
                 << QStringLiteral("-o");
    patterns.removeLast();
    // Hidden names are pruned first, so find never goes into them; this needs a root whose own
    // name does not start with a dot. The parentheses are needed because "and" binds tighter than
    // "or": without them the file type would apply to the first pattern only and the printing to
    // the last only.
    const ToolResult find = runTool(QStringLiteral("find"),
        QStringList { dir.path(), QStringLiteral("-name"), QStringLiteral(".*"),
            QStringLiteral("-prune"), QStringLiteral("-o"), QStringLiteral("-type"),
            QStringLiteral("f"), QStringLiteral("(") }
            + patterns + QStringList { QStringLiteral(")"), QStringLiteral("-print") });
    ASSERT_EQ(find.exitCode, 0);
    // One path per line, which works because no name in this tree holds a line break. find gives
    // the order of the directory, hence the sort.
    QStringList found = QString::fromUtf8(find.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    found.sort();
    EXPECT_EQ(allFiles(result), found);
}

TEST(TreeScan, CatalogProgressCarriesTheNameAndPhase)
{
    TempDir dir;
    writeJpegs(dir, 800);
    QList<CatalogProgress> reports;
    const auto token = LoadToken::make();
    const ScanResult result = catalogScan(
        dir.path(), *token, 500000,
        [&reports](const CatalogProgress &progress) { reports.append(progress); },
        QStringLiteral("Disco externo"));
    EXPECT_EQ(result.items.size(), 800);
    const QString phase = QStringLiteral("Buscando imágenes");
    // 800 photos give two reports, and each carries the name and the phase in full, not just the
    // first. The last field stays 0 in both.
    EXPECT_EQ(reports,
        (QList<CatalogProgress> { { QStringLiteral("Disco externo"), phase, 400, 0 },
            { QStringLiteral("Disco externo"), phase, 800, 0 } }));
}

TEST(TreeScan, ACancelledTokenGivesAnEmptyResult)
{
    TempDir dir;
    writeJpegs(dir, 1000);
    // A token cancelled beforehand gives an empty result that is not marked as denied, so a caller
    // can tell giving up from a root it may not read.
    const auto before = LoadToken::make();
    before->cancel();
    const ScanResult early = scanTree(dir.path(), *before, {}, 100000);
    EXPECT_TRUE(early.items.isEmpty());
    EXPECT_TRUE(early.subfolders.isEmpty());
    EXPECT_FALSE(early.denied);

    // Cancelled in the middle, with 400 files already collected.
    const auto during = LoadToken::make();
    // Without the cancel 1000 files would report at 400 and at 800. A single report shows that the
    // walk stopped in between, and the 400 files it already had are dropped rather than returned
    // as a truncated result.
    int reports = 0;
    const ScanResult middle = scanTree(
        dir.path(), *during,
        [&](int) {
            ++reports;
            during->cancel();
        },
        100000);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(middle.items.isEmpty());
    EXPECT_FALSE(middle.truncated);

    // Cancelling after the walk leaves its result alone.
    const auto after = LoadToken::make();
    const ScanResult done = scanTree(dir.path(), *after, {}, 100000);
    after->cancel();
    EXPECT_EQ(done.items.size(), 1000);
}

TEST(TreeScan, ARootThatCannotBeReadIsDeniedOnlyForLackOfPermission)
{
    TempDir dir;
    const auto token = LoadToken::make();
    // A folder that does not exist gives the same empty list as a locked one; only the `denied`
    // flag tells the two apart.
    const ScanResult missing
        = scanTree(dir.filePath(QStringLiteral("missing")), *token, {}, 100000);
    EXPECT_FALSE(missing.denied);
    EXPECT_TRUE(missing.items.isEmpty());

    if (::geteuid() == 0)
        return; // permissions do not apply to root (the probe test covers it as nobody)
    const QString locked = dir.mkdir(QStringLiteral("locked"));
    dir.write(QStringLiteral("locked/IMG_1.JPG"), {});
    dir.write(QStringLiteral("open/IMG_2.JPG"), {});
    dir.write(QStringLiteral("open/shut/IMG_3.JPG"), {});
    // An empty set takes every permission away, so the photos inside must be written before this.
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("open/shut")), {}));
    const ScanResult denied = scanTree(locked, *token, {}, 100000);
    // An unreadable folder inside the tree is passed over.
    const ScanResult partial = scanTree(dir.path(), *token, {}, 100000);
    // The permissions come back right after both scans and before the checks, so the tree can be
    // deleted again whatever the checks find.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(dir.filePath(QStringLiteral("open/shut")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(denied.denied);
    EXPECT_TRUE(denied.items.isEmpty());
    // Both `locked` and `open/shut` are unreadable here, yet the flag stays off: it speaks of the
    // root alone.
    EXPECT_FALSE(partial.denied);
    EXPECT_EQ(relative(dir, allFiles(partial)), QStringList { "open/IMG_2.JPG" });
}

TEST(TreeScan, SystemFoldersAreTheLinuxOnes)
{
    // The whole set is compared, so adding or removing a path has to be repeated here.
    EXPECT_EQ(systemFolderPaths(),
        (QSet<QString> { "/proc", "/sys", "/dev", "/run", "/boot", "/usr", "/bin", "/sbin", "/lib",
            "/lib64", "/etc", "/var", "/tmp", "/snap", "/lost+found", "/opt", "/media", "/mnt" }));
    // Matched exactly: neither a folder below one nor another letter case.
    EXPECT_FALSE(systemFolderPaths().contains(QStringLiteral("/usr/local")));
    EXPECT_FALSE(systemFolderPaths().contains(QStringLiteral("/USR")));
    // A trailing slash makes a different string, so a path has to be looked up without one.
    EXPECT_FALSE(systemFolderPaths().contains(QStringLiteral("/usr/")));
}

TEST(TreeScan, ARootBelowASystemFolderIsWalked)
{
    // The test folders live below /tmp: only folders met below the root are tested.
    TempDir dir;
    // If the temporary folder were elsewhere, the scan below would pass without having tested a
    // root under a system folder.
    ASSERT_TRUE(dir.path().startsWith(QStringLiteral("/tmp/")));
    // These folders share their names with /tmp and /var but not their full paths, so they are
    // entered.
    dir.write(QStringLiteral("tmp/var/IMG_1.JPG"), {});
    const auto token = LoadToken::make();
    EXPECT_EQ(scanTree(dir.path(), *token, {}, 100000).items.size(), 1);
}

TEST(SearchWalk, MatchesEveryWordInTheFileAndFolderName)
{
    TempDir dir;
    const QStringList files = {
        "Fotos/Boda 2019/IMG_1.JPG",
        "Fotos/x/Boda-2019.jpg",
        "Boda/2019/IMG_2.JPG",
        "Fotos/Boda 2019/IMG_1.xmp",
        "Fotos/Boda 2019/nota.txt",
        "Fotos/ＢＯＤＡ/2019.cr3",
        "Fotos/.oculto/Boda 2019.jpg",
        "Fotos/Boda 2019.d/IMG_3.mov",
    };
    for (const QString &file : files)
        dir.write(file, {});
    struct Case
    {
        const char *text;
        QStringList found;
    };
    // Each word must occur in the file's name or in that of the folder directly above it:
    // `Boda/2019/IMG_2.JPG` fails "boda 2019" because `Boda` is one level too far up. Letter case,
    // accents and full-width letters make no difference. "nota" occurs only in a text file, and an
    // empty text finds nothing rather than everything.
    const Case cases[] = {
        { "boda 2019",
            { "Fotos/Boda 2019/IMG_1.JPG", "Fotos/Boda 2019.d/IMG_3.mov", "Fotos/x/Boda-2019.jpg",
                "Fotos/ＢＯＤＡ/2019.cr3" } },
        { "BODÁ img_1", { "Fotos/Boda 2019/IMG_1.JPG" } },
        { "ｉｍｇ_3", { "Fotos/Boda 2019.d/IMG_3.mov" } },
        { "nota", {} },
        { "", {} },
    };
    const auto token = LoadToken::make();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList found = relative(
            dir, walkImageFiles(dir.path(), searchWords(QString::fromUtf8(c.text)), *token));
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected);
    }
}

TEST(SearchWalk, CancelledOrUnreadableGivesNothing)
{
    TempDir dir;
    writeJpegs(dir, 20);
    const auto cancelled = LoadToken::make();
    cancelled->cancel();
    const QStringList words = { QStringLiteral("img") };
    EXPECT_TRUE(walkImageFiles(dir.path(), words, *cancelled).isEmpty());
    const auto token = LoadToken::make();
    // The same words with a live token find all 20 photos, so the empty list above comes from the
    // cancel and not from the words.
    EXPECT_EQ(walkImageFiles(dir.path(), { QStringLiteral("img") }, *token).size(), 20);
    EXPECT_TRUE(
        walkImageFiles(dir.filePath(QStringLiteral("missing")), { QStringLiteral("img") }, *token)
            .isEmpty());
}

TEST(GroupFoundFiles, AddsCompanionsOfTheSameBaseNameWithoutDuplicates)
{
    TempDir dir;
    // Base names are compared whole and without letter case: `img_1.xmp` belongs to `IMG_1.JPG`,
    // `IMG_10.JPG` does not. The text file and the hidden photo stay out in spite of their names.
    for (const char *name : { "IMG_1.JPG", "IMG_1.CR3", "img_1.xmp", "IMG_1.txt", "IMG_10.JPG",
             "IMG_2.JPG", ".IMG_1.JPG" })
        dir.write(QString::fromLatin1(name), {});
    const QString found = dir.filePath(QStringLiteral("IMG_1.JPG"));
    const QString elsewhere = QStringLiteral("/no/such/folder/IMG_9.JPG");
    // The third path reaches the first file through "/./" and must not bring it in a second time.
    // The second lies in a folder that does not exist and so has no companions to find, but is
    // itself kept.
    const QStringList result
        = groupFoundFiles({ found, elsewhere, dir.path() + QStringLiteral("/./IMG_1.JPG") });
    QStringList inFolder;
    for (const QString &path : result) {
        if (path.startsWith(dir.path()))
            inFolder.append(QFileInfo(path).fileName());
    }
    inFolder.sort();
    EXPECT_EQ(inFolder, (QStringList { "IMG_1.CR3", "IMG_1.JPG", "img_1.xmp" }));
    EXPECT_TRUE(result.contains(elsewhere));
    // Three files of the folder and the one from elsewhere.
    EXPECT_EQ(result.size(), 4);
}

TEST(GroupFoundFiles, CompanionsOfNamesThatAreNotUtf8GoByTheirBytes)
{
    TempDir dir;
    // A lone byte e9 or e8 is not valid UTF-8. If both were decoded to one replacement character,
    // the two groups would look alike and run together.
    const QList<QByteArray> names
        = { "caf\xe9.jpg", "CAF\xe9.CR2", "Caf\xe9.xmp", "caf\xe8.CR2", "CAF\xe8.JPG" };
    // QFile cannot reach these names: they are made by their bytes.
    const QByteArray folder = FileNames::encode(dir.mkdir(QStringLiteral("bytes")));
    for (const QByteArray &name : names) {
        const QByteArray path = folder + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << name.toHex().constData();
        ::close(fd);
    }
    struct Case
    {
        const char *what;
        QByteArray found;
        QList<QByteArray> group;
    };
    // The ASCII letters may differ in case, the other byte may not: `caf\xe9.jpg` takes in
    // `CAF\xe9.CR2` but not `caf\xe8.CR2`. The groups are written in byte order, capitals first,
    // to match the sort below.
    const QList<Case> cases = {
        { "a lower-case name", "caf\xe9.jpg", { "CAF\xe9.CR2", "Caf\xe9.xmp", "caf\xe9.jpg" } },
        { "an upper-case name", "CAF\xe8.JPG", { "CAF\xe8.JPG", "caf\xe8.CR2" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QByteArray> group;
        // Decoding and encoding must give back the same bytes, or the path would no longer name
        // the file that was made.
        const QString found = FileNames::decode(QByteArray(folder + '/' + c.found));
        for (const QString &path : groupFoundFiles({ found })) {
            const QByteArray bytes = FileNames::encode(path);
            group.append(bytes.mid(bytes.lastIndexOf('/') + 1));
        }
        std::sort(group.begin(), group.end());
        EXPECT_EQ(group, c.group);
    }
}

TEST(SearchWalk, ManySiblingFoldersAreWalkedInListingOrder)
{
    TempDir dir;
    const int photos = writeWideTree(dir);
    QStringList expected;
    walkInListingOrder(QFile::encodeName(dir.path()), expected);
    // Makes sure the reference itself has found all 480 photos before it is used to judge the
    // walk.
    ASSERT_EQ(expected.size(), photos);
    const auto token = LoadToken::make();
    EXPECT_EQ(walkImageFiles(dir.path(), { QStringLiteral("img") }, *token), expected);
}

TEST(SearchWalk, ADeepTreeListedOnManyThreadsComesBackInWalkOrder)
{
    // Files beside subfolders at every level, four levels deep: the folders are listed on
    // several threads, and the files found must still come in the order of one depth-first walk.
    TempDir dir;
    // Five photos in each of 1 + 5 + 25 + 125 + 625 folders: 3905 in all.
    int photos = 0;
    // A std::function because the lambda calls itself through the captured name, which a lambda
    // held in `auto` cannot do.
    const std::function<void(const QString &, int)> fill = [&](const QString &folder, int depth) {
        for (int i = 0; i < 5; ++i) {
            dir.write(folder + QStringLiteral("Día_%1.JPG").arg(photos++), {});
            if (depth < 4)
                fill(folder + QStringLiteral("Ñ%1_%2/").arg(depth).arg(i), depth + 1);
        }
        dir.write(folder + QStringLiteral("notas.txt"), {});
    };
    fill(QString(), 0);
    QStringList expected;
    walkInListingOrder(QFile::encodeName(dir.path()), expected);
    ASSERT_EQ(expected.size(), photos);
    // Threads finish in a different order from run to run, so a mistake in putting the lists
    // together may show only in some of them.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const auto token = LoadToken::make();
        EXPECT_EQ(walkImageFiles(dir.path(), searchWords(QStringLiteral("DIA")), *token), expected);
        // A word held by a folder's name: the files of the folders named "ñ3_…" alone.
        QStringList inThird;
        for (const QString &file : std::as_const(expected)) {
            // The part before the last slash is the name of the folder directly above. Every photo
            // here matches "día", so the word for the folder alone decides.
            if (file.section(QLatin1Char('/'), -2, -2).startsWith(QStringLiteral("Ñ3_")))
                inThird.append(file);
        }
        EXPECT_EQ(
            walkImageFiles(dir.path(), searchWords(QStringLiteral("n3_ día")), *token), inThird);
    }
}

TEST(TreeScan, ALimitOrACancelOverManySiblingFolders)
{
    TempDir dir;
    const int photos = writeWideTree(dir);
    QStringList walked;
    walkInListingOrder(QFile::encodeName(dir.path()), walked);
    // The limit keeps the first files the walk meets.
    for (const int limit : { 1, 11, 12, 13, 250, photos, photos + 1 }) {
        SCOPED_TRACE(limit);
        const auto token = LoadToken::make();
        const ScanResult result = scanTree(dir.path(), *token, {}, limit);
        // A top folder holds 12 photos, so limits of 11, 12 and 13 stop inside one, at its end and
        // just inside the next. The scan returns display order, so the first files of the walk are
        // sorted too: which files were kept is compared, not their order. With 481 the whole list
        // is taken, and only then is nothing truncated.
        QStringList first = walked.mid(0, limit);
        first.sort();
        EXPECT_EQ(allFiles(result), first);
        EXPECT_EQ(result.truncated, limit <= photos);
    }
    // Cancelled at the first progress report, after 400 files.
    const auto token = LoadToken::make();
    // 480 photos pass the 400 mark once, so it is the empty item list that shows the cancel was
    // heeded.
    int reports = 0;
    const ScanResult cancelled = scanTree(
        dir.path(), *token,
        [&](int) {
            ++reports;
            token->cancel();
        },
        100000);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(cancelled.items.isEmpty());
}
