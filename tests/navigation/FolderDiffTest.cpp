// The comparison of a folder's listing with the files of its photos, on a real folder with fixed
// known paths and pending sizes.

#include "DiskFolder.h"

#include "model/AppState.h"
#include "navigation/FolderDiff.h"
#include "navigation/FolderPath.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Joins with a single slash, the same form in which diffFolder reports its paths, since the sets
// are compared as strings.
QSet<QString> pathsIn(const QString &folder, const QStringList &names)
{
    QSet<QString> paths;
    for (const QString &name : names)
        paths.insert(folder + QLatin1Char('/') + name);
    return paths;
}

// Each case is one file on disk with an optional size from an earlier look. All the files go
// through a single diffFolder call, so the cases need names that do not pair up with each other.
TEST(FolderDiff, ReadyOnlyOnAnEqualNonZeroSize)
{
    DiskFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.mkdir(QStringLiteral("carpeta"));
    const auto file = [&](const QString &name, int size) {
        return dir.write(QStringLiteral("carpeta/") + name, QByteArray(size, 'x'));
    };
    struct Case
    {
        const char *what;
        QString name;
        int size;
        std::optional<qint64> pending;
        bool ready;
    };
    const QList<Case> cases {
        { "first seen", QStringLiteral("a.jpg"), 100, std::nullopt, false },
        { "same size as before", QStringLiteral("b.jpg"), 100, 100, true },
        { "grown since", QStringLiteral("c.jpg"), 150, 100, false },
        { "shrunk since", QStringLiteral("d.jpg"), 50, 100, false },
        { "empty, twice", QStringLiteral("e.jpg"), 0, 0, false },
        { "upper-case extension", QStringLiteral("F.CR3"), 10, 10, true },
        { "video", QStringLiteral("g.MOV"), 10, 10, true },
    };
    QHash<QString, qint64> pending;
    for (const Case &c : cases) {
        const QString path = file(c.name, c.size);
        // A case without an earlier size gets no entry at all, which is different from an entry of
        // 0: "first seen" tests the one and "empty, twice" the other.
        if (c.pending)
            pending.insert(path, *c.pending);
    }
    const FolderDiff diff = diffFolder(folder, {}, pending);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + QLatin1Char('/') + c.name;
        EXPECT_EQ(diff.ready.contains(path), c.ready);
        EXPECT_EQ(diff.growing.contains(path), !c.ready);
        if (!c.ready) {
            // The size reported is the one on disk now, not the earlier one: c.jpg was pending at
            // 100 and comes back with 150. For the empty file value() would give 0 even without an
            // entry, so the contains() check above is what proves that it is there.
            EXPECT_EQ(diff.growing.value(path), c.size);
        }
    }
    EXPECT_TRUE(diff.gone.isEmpty());
    // Three ready and four growing make the seven cases, so no path turns up beyond those written
    // here.
    EXPECT_EQ(diff.ready.size() + diff.growing.size(), cases.size());
}

// Known paths are compared file by file, not photo by photo: IMG_1.CR2 is still there, yet its
// missing partner IMG_1.JPG is reported as gone.
TEST(FolderDiff, KnownAndGoneFiles)
{
    DiskFolder dir;
    const QString folder = dir.mkdir(QStringLiteral("carpeta"));
    dir.write(QStringLiteral("carpeta/a.jpg"), "aaaa");
    dir.write(QStringLiteral("carpeta/IMG_1.CR2"), "raw");
    const QSet<QString> known = pathsIn(folder,
        { QStringLiteral("a.jpg"), QStringLiteral("IMG_1.CR2"), QStringLiteral("IMG_1.JPG"),
            QStringLiteral("b.jpg") });
    // Known files are not examined again, whatever they look like now: even the pending sizes
    // of known paths are ignored.
    QHash<QString, qint64> pending { { folder + QStringLiteral("/a.jpg"), 4 } };
    // a.jpg has four bytes and a pending size of 4, which would make it ready if it were not
    // known.
    const FolderDiff diff = diffFolder(folder, known, pending);
    EXPECT_TRUE(diff.ready.isEmpty());
    EXPECT_TRUE(diff.growing.isEmpty());
    const QSet<QString> gone
        = pathsIn(folder, { QStringLiteral("IMG_1.JPG"), QStringLiteral("b.jpg") });
    EXPECT_EQ(diff.gone, gone);
}

TEST(FolderDiff, OnlyVisibleMediaFilesCount)
{
    DiskFolder dir;
    const QString folder = dir.mkdir(QStringLiteral("carpeta"));
    const QStringList others { QStringLiteral("IMG_1.xmp"), QStringLiteral("notas.txt"),
        QStringLiteral("sin-extension"), QStringLiteral(".oculta.jpg"),
        QStringLiteral(".kavlo.json") };
    for (const QString &name : others)
        dir.write(QStringLiteral("carpeta/") + name, "x");
    // A folder named like a photo is a subfolder, never a photo.
    dir.mkdir(QStringLiteral("carpeta/falsa.jpg"));
    const QString photo = dir.write(QStringLiteral("carpeta/IMG_1.JPG"), "x");
    const FolderDiff diff = diffFolder(folder, {}, {});
    EXPECT_TRUE(diff.ready.isEmpty());
    // With no pending sizes a media file can only be growing, so this one key shows that the other
    // names were all passed over.
    EXPECT_EQ(diff.growing.keys(), QStringList { photo });
    ASSERT_TRUE(diff.subfolders);
    EXPECT_EQ(*diff.subfolders, QStringList { folder + QStringLiteral("/falsa.jpg") });
}

// Two looks at one folder, the second fed with the growing sizes of the first. The files of a
// photo become ready together or not at all, and IMG_1.CR3 pairs with img_1.jpg despite the letter
// case.
TEST(FolderDiff, APhotoIsTakenWhole)
{
    DiskFolder dir;
    const QString folder = dir.mkdir(QStringLiteral("carpeta"));
    const QString raw = dir.write(QStringLiteral("carpeta/IMG_1.CR3"), QByteArray(300, 'r'));
    const QString jpeg = dir.write(QStringLiteral("carpeta/img_1.jpg"), QByteArray(200, 'j'));
    const QString other = dir.write(QStringLiteral("carpeta/IMG_2.CR3"), QByteArray(300, 'r'));
    // A video and a still of one name are two photos.
    const QString video = dir.write(QStringLiteral("carpeta/IMG_2.MOV"), QByteArray(10, 'v'));

    // The RAW files are complete; the JPEG of the first still grows, and so does the video.
    const QHash<QString, qint64> pending { { raw, 300 }, { jpeg, 100 }, { other, 300 },
        { video, 5 } };
    FolderDiff diff = diffFolder(folder, {}, pending);
    // IMG_2.CR3 is ready at 300 although IMG_2.MOV went from 5 to 10, because the video does not
    // hold back the still.
    EXPECT_EQ(diff.ready, QSet<QString> { other });
    // The first RAW waits with its size, so that it is ready as soon as its JPEG is.
    EXPECT_EQ(diff.growing.value(raw), 300);
    EXPECT_EQ(diff.growing.value(jpeg), 200);
    EXPECT_EQ(diff.growing.value(video), 10);

    // Nothing changed on disk, so the sizes 300, 200 and 10 now match and those three files are
    // ready. IMG_2.CR3 was ready before and so is not in the growing map; as it is not passed as
    // known either, it counts as first seen and is growing again.
    diff = diffFolder(folder, {}, diff.growing);
    EXPECT_EQ(diff.ready, (QSet<QString> { raw, jpeg, video }));
    EXPECT_EQ(diff.growing.keys(), QStringList { other });
}

TEST(FolderDiff, AFolderThatCannotBeListedGivesTheEmptyDiff)
{
    DiskFolder dir;
    const QString file = dir.write(QStringLiteral("IMG_1.JPG"), "x");
    const QSet<QString> known { file };
    const QHash<QString, qint64> pending { { dir.filePath(QStringLiteral("IMG_2.JPG")), 1 } };
    // The second path is a file that exists, so listing it as a folder fails in another way than
    // the missing one.
    for (const QString &folder : { dir.filePath(QStringLiteral("no-existe")), file }) {
        SCOPED_TRACE(folder.toStdString());
        const FolderDiff diff = diffFolder(folder, known, pending);
        EXPECT_EQ(diff, FolderDiff());
        // No list at all means that the folder could not be read, which callers can tell from an
        // empty list, a folder without subfolders.
        EXPECT_FALSE(diff.subfolders);
    }
}

TEST(FolderDiff, SubfoldersInNameOrderAsFindSeesThem)
{
    DiskFolder dir;
    const QString folder = dir.mkdir(QStringLiteral("carpeta"));
    for (const QString &name : { QStringLiteral("img10"), QStringLiteral("img2"),
             QStringLiteral("Boda"), QStringLiteral("árbol"), QStringLiteral(".oculta") })
        dir.mkdir(QStringLiteral("carpeta/") + name);
    dir.write(QStringLiteral("carpeta/fichero"), "x");
    // The link points to a real folder outside the listed one, and must still be left out of the
    // subfolders.
    ASSERT_TRUE(
        QFile::link(dir.mkdir(QStringLiteral("fuera")), folder + QStringLiteral("/enlace")));
    // The same path written another way lists the same folders.
    const FolderDiff diff = diffFolder(folder + QStringLiteral("/./img2/../"), {}, {});
    ASSERT_TRUE(diff.subfolders);
    QStringList expected;
    // The order expected ignores letter case, sorts "á" with "a" and reads digits as numbers, so
    // img2 comes before img10.
    for (const QString &name : { QStringLiteral("árbol"), QStringLiteral("Boda"),
             QStringLiteral("img2"), QStringLiteral("img10") })
        expected.append(folder + QLatin1Char('/') + name);
    EXPECT_EQ(*diff.subfolders, expected);
    EXPECT_EQ(listSubfolders(folder), *diff.subfolders);

    if (!hasTool(QStringLiteral("find")))
        GTEST_SKIP() << "find is not installed";
    // With these arguments find gives only direct, visible folders; -type d does not match a link
    // to a folder.
    const ToolResult found = runTool(QStringLiteral("find"),
        { folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
            QStringLiteral("1"), QStringLiteral("-type"), QStringLiteral("d"), QStringLiteral("!"),
            QStringLiteral("-name"), QStringLiteral(".*") });
    ASSERT_EQ(found.exitCode, 0);
    // Compared as sets, because find promises no order.
    QSet<QString> listed;
    for (const QByteArray &line : found.out.split('\n')) {
        // The output ends in a newline, so the split leaves an empty last piece.
        if (!line.isEmpty())
            listed.insert(QString::fromUtf8(line));
    }
    EXPECT_EQ(QSet<QString>(diff.subfolders->cbegin(), diff.subfolders->cend()), listed);
}

// b.jpg has four bytes and is pending at 4, so it is ready; c.NEF has two and is pending at 1, so
// it is growing at 2. The known a.jpg appears nowhere.
TEST(FolderDiff, TheProbeSaysWhatTheStateSees)
{
    DiskFolder dir;
    const QString folder = dir.mkdir(QStringLiteral("carpeta"));
    const QString known = dir.write(QStringLiteral("carpeta/a.jpg"), "aaa");
    const QString ready = dir.write(QStringLiteral("carpeta/b.jpg"), "bbbb");
    const QString growing = dir.write(QStringLiteral("carpeta/c.NEF"), "cc");
    dir.mkdir(QStringLiteral("carpeta/sub"));
    const ToolResult result = runProbe({ QStringLiteral("folderdiff"), folder,
        QStringLiteral("--known"), known, QStringLiteral("--known"), folder + "/gone.jpg",
        QStringLiteral("--pending"), ready + QStringLiteral("=4"), QStringLiteral("--pending"),
        growing + QStringLiteral("=1") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(json.value(QStringLiteral("ready")).toArray(), QJsonArray { ready });
    EXPECT_EQ(json.value(QStringLiteral("growing")).toObject(), (QJsonObject { { growing, 2 } }));
    EXPECT_EQ(
        json.value(QStringLiteral("gone")).toArray(), QJsonArray { QString(folder + "/gone.jpg") });
    EXPECT_EQ(json.value(QStringLiteral("subfolders")).toArray(),
        QJsonArray { QString(folder + "/sub") });

    // A pending argument without "=" and a size ends the probe with exit code 2.
    EXPECT_EQ(runProbe({ QStringLiteral("folderdiff"), folder, QStringLiteral("--pending"),
                           QStringLiteral("x") })
                  .exitCode,
        2);
    const ToolResult missing = runProbe({ QStringLiteral("folderdiff"), folder + "/no" });
    // A default QJsonValue is null, while a key that is absent reads as undefined and would not be
    // equal, so the probe has to write "subfolders" as an explicit null.
    EXPECT_EQ(QJsonDocument::fromJson(missing.out).object().value(QStringLiteral("subfolders")),
        QJsonValue());
}

} // namespace
