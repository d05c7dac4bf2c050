// The probe's file operations checked with the system's own tools: getfattr, stat and cmp agree
// between a source and its copy, a replaced file lies in the Trash with its .trashinfo, and a
// swap of names leaves the contents swapped with no temporary file and no journal. On a full
// disk and in a read-only folder, made real, nothing is lost and every failure is told.

#include "FileOpsTestSupport.h"

#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "fileops/RenameJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace FileOpsTest;

namespace {

// Runs the probe on folders made for each test, reads its JSON report and then checks the disk
// independently of it, with outside tools or by reading the files back. The failure tests need a
// small disk that can really be filled, or a read-only view of a folder, and skip where these
// cannot be made. Files on such mounts are handled by writeOnMount and bytesOnMount, and
// probeInfoFiles looks for leftovers in the trash folders. The home trash under XDG_DATA_HOME
// outlives a single test, so a test that looks into it empties it first.
QByteArray tool(const QString &program, const QStringList &arguments)
{
    const ToolResult result = runTool(program, arguments);
    EXPECT_TRUE(result.started) << program.toStdString();
    return result.out;
}

TEST(ProbeFileOps, ACopyAgreesWithTheSourceForGetfattrStatAndCmp)
{
    if (!hasTool(QStringLiteral("getfattr")) || !hasTool(QStringLiteral("cmp")))
        GTEST_SKIP() << "getfattr or cmp missing";
    // The replaced file is looked up later as Trash/files/IMG_1.JPG. One of the same name left by
    // an earlier run could push it to another name.
    emptyTrash();
    TempDir dir;
    const QString src = dir.mkdir(QStringLiteral("src"));
    const QString dst = dir.mkdir(QStringLiteral("dst"));
    dir.write(QStringLiteral("src/IMG_1.NEF"), fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
    dir.write(QStringLiteral("src/IMG_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
    // The marks are keyed by the name in lower case without its extension, so this one entry
    // covers both the NEF and the JPG.
    dir.write(QStringLiteral("src/.kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_1":{"r":3}},"version":1})");
    // The file in the way: the copy must replace it, and its contents tell it from the new one
    // when it is found in the Trash.
    dir.write(QStringLiteral("dst/IMG_1.JPG"), "theirs");
    const QJsonObject copied = probeObject({ QStringLiteral("transfer"), QStringLiteral("copy"),
        src, dst, QStringLiteral("--policy"), QStringLiteral("replace") });
    EXPECT_EQ(
        copied.value(QStringLiteral("title")).toString(), QStringLiteral("Copiando 1 imagen…"));
    // Files are counted here and images in the title: the NEF and the JPG of one name are two
    // files but one image.
    EXPECT_EQ(copied.value(QStringLiteral("total")).toInt(), 2);
    EXPECT_EQ(copied.value(QStringLiteral("toast")).toString(),
        QStringLiteral("1 imagen copiada a «dst»"));
    for (const QString &name : { QStringLiteral("IMG_1.NEF"), QStringLiteral("IMG_1.JPG") }) {
        SCOPED_TRACE(name.toStdString());
        const QString a = src + QLatin1Char('/') + name;
        const QString b = dst + QLatin1Char('/') + name;
        EXPECT_EQ(runTool(QStringLiteral("cmp"), { a, b }).exitCode, 0);
        const QByteArray attributesA
            = tool(QStringLiteral("getfattr"), { QStringLiteral("-d"), a });
        const QByteArray attributesB
            = tool(QStringLiteral("getfattr"), { QStringLiteral("-d"), b });
        // Makes the comparison below mean something: two files without any attributes would
        // compare equal too.
        EXPECT_TRUE(attributesA.contains("user.com.morvek.kavlo.marks"));
        // The first line of getfattr's output names the file and so differs between the two; the
        // comparison starts at the end of that line.
        EXPECT_EQ(
            attributesA.mid(attributesA.indexOf('\n')), attributesB.mid(attributesB.indexOf('\n')));
        // %Y is the modification time in whole seconds and %a the permissions in octal.
        EXPECT_EQ(
            tool(QStringLiteral("stat"), { QStringLiteral("-c"), QStringLiteral("%Y %a"), a }),
            tool(QStringLiteral("stat"), { QStringLiteral("-c"), QStringLiteral("%Y %a"), b }));
    }
    // The replaced file is in the Trash, with its information file.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    QFile trashed(trash + QStringLiteral("/files/IMG_1.JPG"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "theirs");
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/IMG_1.JPG.trashinfo")));
    // Looks for leftovers with ".kavlo-" in the name. The marks file .kavlo.json has no hyphen
    // there, so it does not count as one.
    EXPECT_TRUE(namesIn(dst).filter(QStringLiteral(".kavlo-")).isEmpty());
}

// A.jpg and B.jpg each want the name the other still holds, so neither can be renamed directly
// without overwriting. The third file changes only in case.
TEST(ProbeFileOps, ASwapLeavesTheContentsSwappedAndNothingBehind)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    const QByteArray a = fixtureBytes(QStringLiteral("exiftool/Canon.jpg"));
    const QByteArray b = fixtureBytes(QStringLiteral("exiftool/Nikon.jpg"));
    dir.write(QStringLiteral("Boda/A.jpg"), a);
    dir.write(QStringLiteral("Boda/B.jpg"), b);
    dir.write(QStringLiteral("Boda/IMG_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Sony.jpg")));
    // Each --set pairs a full file name with a new name without extension; the file keeps its own,
    // so IMG_1.JPG becomes img_1.JPG.
    const QJsonObject report = probeObject({ QStringLiteral("rename"), folder,
        QStringLiteral("--set"), QStringLiteral("A.jpg=B"), QStringLiteral("--set"),
        QStringLiteral("B.jpg=A"), QStringLiteral("--set"), QStringLiteral("IMG_1.JPG=img_1") });
    EXPECT_EQ(report.value(QStringLiteral("renamed")).toInt(), 3);
    EXPECT_EQ(report.value(QStringLiteral("files")).toInt(), 3);
    EXPECT_TRUE(report.value(QStringLiteral("stopped")).isNull());
    // The progress counts two steps for each of the three files, so it runs from 0 to 6.
    EXPECT_EQ(report.value(QStringLiteral("progress")).toArray(),
        (QJsonArray { QJsonArray { 0, 6 }, QJsonArray { 6, 6 } }));
    EXPECT_EQ(dir.read(QStringLiteral("Boda/A.jpg")), b);
    EXPECT_EQ(dir.read(QStringLiteral("Boda/B.jpg")), a);
    EXPECT_EQ(namesIn(folder).filter(QStringLiteral(".kavlo-")), QStringList());
    EXPECT_TRUE(namesIn(folder).contains(QStringLiteral("img_1.JPG")));
    // The old spelling has to be gone as well: finding the new one alone would also pass if the
    // file had been copied.
    EXPECT_FALSE(namesIn(folder).contains(QStringLiteral("IMG_1.JPG")));
    EXPECT_FALSE(QFileInfo::exists(
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/kavlo/.renombrando.json")));

    // The two paths differ as text but lead to one file, so comparing the strings would not be
    // enough.
    const QJsonObject same = probeObject({ QStringLiteral("samefile"),
        folder + QStringLiteral("/A.jpg"), folder + QStringLiteral("/../Boda/A.jpg") });
    EXPECT_TRUE(same.value(QStringLiteral("same")).toBool());
}

// Writes a file on a mount the test made.
void writeOnMount(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT ends only this helper, not the test that called it, and needs a function that
    // returns void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that is missing or cannot be opened gives empty bytes. The callers compare with contents
// that are not empty, so a lost file shows up as a difference.
QByteArray bytesOnMount(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The information files of the trash folders under these top folders (a home trash's data
// folder or a disk's top folder).
QStringList probeInfoFiles(const QStringList &tops)
{
    QStringList found;
    for (const QString &top : tops) {
        // A home trash lies in Trash, and a disk's own in .Trash- followed by the user's number.
        // Both are tried under each top folder; one that does not exist adds nothing to the list.
        for (const QString &trash : QStringList { QStringLiteral("/Trash/info"),
                 QStringLiteral("/.Trash-") + QString::number(::getuid())
                     + QStringLiteral("/info") }) {
            const QDir info(top + trash);
            for (const QString &name : info.entryList(QDir::Files | QDir::Hidden))
                found.append(info.filePath(name));
        }
    }
    return found;
}

// Goes through trashing and replacing where the disk refuses to write. In each case there must be
// exactly one error and no toast, the file must keep its contents, and neither a partial copy nor
// a stray information file may remain.
TEST(ProbeFileOps, OnAFullDiskOrInAReadOnlyFolderTrashAndReplaceLoseNothingAndSaySo)
{
    enum class Where { fullDisk, fullDiskWithTheHomeTrash, readOnly };
    struct Case
    {
        const char *name;
        // "trash", or "transfer" (a copy that replaces).
        QString command;
        Where where;
        QString error;
    };
    const QString oldStays = QStringLiteral("; el archivo anterior sigue en su sitio");
    const QList<Case> cases {
        { "trash on a full disk", QStringLiteral("trash"), Where::fullDisk,
            QStringLiteral("IMG_2.JPG: no queda espacio en el disco") },
        { "trash on a full disk that holds the home trash", QStringLiteral("trash"),
            Where::fullDiskWithTheHomeTrash,
            QStringLiteral("IMG_2.JPG: no queda espacio en el disco") },
        { "trash in a read-only folder", QStringLiteral("trash"), Where::readOnly,
            QStringLiteral("IMG_2.JPG: el disco es de solo lectura") },
        { "replace on a full disk", QStringLiteral("transfer"), Where::fullDisk,
            QStringLiteral("IMG_2.JPG: no queda espacio en el disco") + oldStays },
        { "replace in a read-only folder", QStringLiteral("transfer"), Where::readOnly,
            QStringLiteral("IMG_2.JPG: el disco es de solo lectura") + oldStays },
    };
    const QByteArray photo = fixtureBytes(QStringLiteral("exiftool/Canon.jpg"));
    const QString homeData = qEnvironmentVariable("XDG_DATA_HOME");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The check at the end of the loop expects no information files at all, so those left by
        // earlier tests or cases have to go first.
        QDir(homeData + QStringLiteral("/Trash")).removeRecursively();
        SmallDisk disk(1024 * 1024);
        // The skip returns from the whole test, so the remaining cases are not run either.
        if (!disk.isValid())
            GTEST_SKIP() << disk.error().toStdString();
        TempDir dir;
        const QString source = dir.mkdir(QStringLiteral("src"));
        dir.write(QStringLiteral("src/IMG_2.JPG"), photo);
        // The folder the command changes, and what its IMG_2.JPG holds.
        QString folder;
        // What must survive: the photo itself when it is to be trashed, or the older file that the
        // copy wants to replace.
        const QByteArray kept = c.command == QLatin1String("trash") ? photo : QByteArray("theirs");
        QStringList environment;
        std::unique_ptr<ReadOnlyView> view;
        if (c.where == Where::readOnly) {
            // Written before the view is made, since nothing can be written through the view. The
            // view lives until the end of the loop's turn, so it is still there for the probe and
            // the checks.
            dir.write(QStringLiteral("dst/IMG_2.JPG"), kept);
            view = std::make_unique<ReadOnlyView>(dir.filePath(QStringLiteral("dst")));
            if (!view->isValid())
                GTEST_SKIP() << view->error().toStdString();
            folder = view->path();
        } else {
            folder = disk.filePath(QStringLiteral("dst"));
            writeOnMount(folder + QStringLiteral("/IMG_2.JPG"), kept);
            if (c.where == Where::fullDiskWithTheHomeTrash) {
                QDir().mkpath(disk.filePath(QStringLiteral("data")));
                // Puts the home trash on the same full disk as the photo, so that it offers no
                // room elsewhere.
                environment.append(
                    QStringLiteral("XDG_DATA_HOME=") + disk.filePath(QStringLiteral("data")));
            }
            // The disk is filled last, as the files and folders above need room. Moving a file to
            // the trash takes little space, but its information file still has to be written.
            ASSERT_TRUE(disk.fill());
        }
        const QStringList arguments = c.command == QLatin1String("trash")
            ? QStringList { c.command, folder }
            : QStringList { c.command, QStringLiteral("copy"), source, folder,
                  QStringLiteral("--policy"), QStringLiteral("replace") };
        const QJsonObject shown = probeObject(arguments, environment);
        EXPECT_EQ(shown.value(QStringLiteral("errors")).toArray(), QJsonArray { c.error });
        EXPECT_EQ(
            shown.value(QStringLiteral("errorTitle")).toString(), QStringLiteral("Hubo 1 error"));
        EXPECT_TRUE(shown.value(QStringLiteral("toast")).isNull());
        EXPECT_EQ(bytesOnMount(folder + QStringLiteral("/IMG_2.JPG")), kept);
        EXPECT_EQ(namesIn(folder), QStringList { "IMG_2.JPG" });
        // An information file without its trashed file would show up in the Trash as an entry that
        // cannot be restored.
        EXPECT_EQ(probeInfoFiles({ homeData, disk.path(), disk.filePath(QStringLiteral("data")) }),
            QStringList());
    }
}

// The marks are stored under the photo's name, so a rename has to rewrite the marks file too. When
// the full disk prevents that, the photo must keep its old name, or its four-star entry would no
// longer match it.
TEST(ProbeFileOps, ARenameOnAFullDiskKeepsTheNameTheMarksFileHolds)
{
    SmallDisk disk(4 * 1024 * 1024);
    if (!disk.isValid())
        GTEST_SKIP() << disk.error().toStdString();
    const QString folder = disk.filePath(QStringLiteral("Boda"));
    const QByteArray marks = R"({"app":"Kavlo","marks":{"img_7":{"r":4}},"version":1})";
    writeOnMount(
        folder + QStringLiteral("/IMG_7.JPG"), fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
    writeOnMount(folder + QStringLiteral("/.kavlo.json"), marks);
    ASSERT_TRUE(disk.fill());
    const QJsonObject report = probeObject({ QStringLiteral("rename"), folder,
        QStringLiteral("--set"), QStringLiteral("IMG_7.JPG=Boda_001") });
    EXPECT_EQ(report.value(QStringLiteral("renamed")).toInt(), 0);
    EXPECT_EQ(report.value(QStringLiteral("failures")).toArray(),
        QJsonArray { QStringLiteral("IMG_7.JPG: no se pudieron guardar sus marcas con el nombre "
                                    "nuevo: no queda espacio en el disco") });
    // The failure belongs to one file and is told in failures; the run as a whole does not count
    // as stopped.
    EXPECT_TRUE(report.value(QStringLiteral("stopped")).isNull());
    EXPECT_EQ(namesIn(folder), (QStringList { ".kavlo.json", "IMG_7.JPG" }));
    // The old marks must be intact byte for byte; emptying the file before writing the new ones
    // would have lost them.
    EXPECT_EQ(bytesOnMount(folder + QStringLiteral("/.kavlo.json")), marks);
}

} // namespace
