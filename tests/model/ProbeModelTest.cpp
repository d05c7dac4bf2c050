/*
 * Runs the probe's folder commands (scan, tree and walk) and its summary commands (meta-empty and
 * meta-decode), and checks the JSON they print. Each folder test first builds a small tree of
 * files in a temporary folder; their contents do not matter, only names, places and permissions.
 * The last two tests separate a folder that is missing from one that may not be read: both give no
 * items, and only the denied flag tells them apart.
 */
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Mode 755: users other than the owner can list and enter the folder but not write into it.
constexpr QFile::Permissions kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

} // namespace

TEST(ProbeModel, ScanPrintsItemsInScanOrder)
{
    TempDir dir;
    // Written out of order on purpose. IMG_10 comes before IMG_9 here and in byte order, but has
    // to come after it in the scan.
    for (const char *name : { "IMG_10.JPG", "IMG_9.CR3", "IMG_9.jpg", "IMG_9.xmp", "CLIP.MOV",
             "Sub/IMG_1.JPG", ".hidden.jpg" })
        dir.write(QString::fromLatin1(name), "data");
    const QJsonObject json = probeObject({ QStringLiteral("scan"), dir.path() });
    const QJsonArray items = json.value(QStringLiteral("items")).toArray();
    // Seven files make three items: the video, the IMG_9 pair and IMG_10. The sidecar and the
    // hidden file are no items, and the picture in Sub is not reached. The assertion also guards
    // the at() calls below, which need these indexes to exist.
    ASSERT_EQ(items.size(), 3);
    const QJsonObject first = items.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("url")).toString(), dir.filePath("CLIP.MOV"));
    EXPECT_EQ(first.value(QStringLiteral("badge")).toString(), QStringLiteral("MOV"));
    const QJsonObject pair = items.at(1).toObject();
    EXPECT_EQ(pair.value(QStringLiteral("url")).toString(), dir.filePath("IMG_9.CR3"));
    EXPECT_EQ(pair.value(QStringLiteral("previewURL")).toString(), dir.filePath("IMG_9.jpg"));
    EXPECT_EQ(pair.value(QStringLiteral("badge")).toString(), QStringLiteral("CR3+JPG"));
    // The default is the opposite of the expected value, so a missing key fails the check instead
    // of passing as false.
    EXPECT_FALSE(pair.value(QStringLiteral("previewIsRaw")).toBool(true));
    EXPECT_EQ(pair.value(QStringLiteral("files")).toArray().size(), 2);
    EXPECT_EQ(
        items.at(2).toObject().value(QStringLiteral("url")).toString(), dir.filePath("IMG_10.JPG"));
    EXPECT_EQ(json.value(QStringLiteral("subfolders")).toArray(),
        QJsonArray { dir.filePath(QStringLiteral("Sub")) });
    // A sidecar's key is its path without the extension and with the file name in lower case:
    // IMG_9.xmp gives img_9.
    EXPECT_EQ(json.value(QStringLiteral("xmpKeys")).toArray(),
        QJsonArray { dir.filePath(QStringLiteral("img_9")) });
    // Sub is listed above but does not count, as only the scanned folder was read.
    EXPECT_EQ(json.value(QStringLiteral("folderCount")).toInt(), 1);
    EXPECT_FALSE(json.value(QStringLiteral("denied")).toBool(true));
}

TEST(ProbeModel, TreeReportsProgressAndTruncation)
{
    TempDir dir;
    // The files go round four folders, a0 to a3, with 212 or 213 in each. Three folders hold 638
    // at most, so a limit of 800 always needs the fourth, and folderCount is 4; the root, with no
    // pictures of its own, adds nothing.
    for (int i = 0; i < 850; ++i)
        dir.write(QStringLiteral("a%1/IMG_%2.JPG").arg(i % 4).arg(i), {});
    const QJsonObject json = probeObject(
        { QStringLiteral("tree"), dir.path(), QStringLiteral("--limit"), QStringLiteral("800") });
    EXPECT_EQ(json.value(QStringLiteral("items")).toArray().size(), 800);
    EXPECT_TRUE(json.value(QStringLiteral("truncated")).toBool());
    // One report for each 400 items, the last one falling on the limit itself.
    EXPECT_EQ(json.value(QStringLiteral("progress")).toArray(), (QJsonArray { 400, 800 }));
    EXPECT_EQ(json.value(QStringLiteral("folderCount")).toInt(), 4);
    EXPECT_FALSE(json.value(QStringLiteral("denied")).toBool(true));
}

TEST(ProbeModel, WalkFindsFilesByFoldedWords)
{
    TempDir dir;
    dir.write(QStringLiteral("Boda 2019/IMG_1.JPG"), {});
    dir.write(QStringLiteral("Boda 2019/IMG_1.xmp"), {});
    dir.write(QStringLiteral("Otra/IMG_2.JPG"), {});
    // Both words are found in the folder's name, not in IMG_1.JPG, and "BODÁ" matches "Boda"
    // across case and accent. The sidecar beside the photo has the same folder but is not listed.
    const QJsonObject json = probeObject(
        { QStringLiteral("walk"), dir.path(), QStringLiteral("BODÁ"), QStringLiteral("2019") });
    EXPECT_EQ(json.value(QStringLiteral("files")).toArray(),
        QJsonArray { dir.filePath(QStringLiteral("Boda 2019/IMG_1.JPG")) });
}

TEST(ProbeModel, MetaEmptyAndDecode)
{
    const QJsonObject empty = probeObject({ QStringLiteral("meta-empty") });
    // Comparing parsed objects leaves key order and spacing out of the test.
    EXPECT_EQ(empty,
        QJsonDocument::fromJson(R"({"width":0,"height":0,"orientation":1,
                                                 "persons":[],"keywords":[]})")
            .object());

    const QByteArray record = R"({"date":582313323.25,"width":6000,"height":4000,
        "orientation":6,"make":"Canon","model":"Canon EOS R5","focal":35.5,"iso":3200,
        "flashFired":false,"lat":43.0125,"lon":-7.5559,"persons":["Ana"],"keywords":["boda"],
        "utcOffset":7200,"cameraGPS":true})";
    const QJsonObject decoded = probeObject({ QStringLiteral("meta-decode") }, {}, record);
    // The record must come back whole: a field that is dropped, or a false such as flashFired left
    // out, makes the objects differ.
    EXPECT_EQ(decoded, QJsonDocument::fromJson(record).object());

    // Three ways to be invalid: a required list is missing, a number is written as a string, and
    // the text is not JSON. Each must end in failure with nothing on standard output, so no
    // half-decoded record gets out.
    for (const QByteArray &bad : { QByteArray(R"({"width":0,"height":0,"orientation":1,
                                                 "persons":[]})"),
             QByteArray(R"({"width":"0","height":0,"orientation":1,
                                                 "persons":[],"keywords":[]})"),
             QByteArray("not json") }) {
        SCOPED_TRACE(bad.constData());
        const ToolResult result = runProbe({ QStringLiteral("meta-decode") }, {}, bad);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST(ProbeModel, AMissingFolderIsNotDenied)
{
    TempDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    for (const QString &command : { QStringLiteral("scan"), QStringLiteral("tree") }) {
        SCOPED_TRACE(command.toStdString());
        const QJsonObject json = probeObject({ command, missing });
        EXPECT_FALSE(json.value(QStringLiteral("denied")).toBool(true));
        EXPECT_TRUE(json.value(QStringLiteral("items")).toArray().isEmpty());
    }
}

TEST(ProbeModel, AFolderWithModeZeroIsDeniedToAnUnprivilegedUser)
{
    // As root, permissions do not apply: run the probe as "nobody" instead, when possible.
    QStringList prefix;
    // Program and prefix together form the command. For an ordinary user it is the probe with an
    // empty prefix; for root it becomes runuser -u nobody -- probe, followed by the command and
    // the folder.
    QString program = QStringLiteral(KAVLO_PROBE_PATH);
    if (::geteuid() == 0) {
        if (!hasTool(QStringLiteral("runuser")))
            GTEST_SKIP() << "running as root without runuser";
        // A trial run: the build folder may be closed to nobody, and that failure would otherwise
        // look like a failed test.
        const ToolResult reachable = runTool(QStringLiteral("runuser"),
            { QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program,
                QStringLiteral("version") });
        if (reachable.exitCode != 0)
            GTEST_SKIP() << "the probe is out of reach of nobody";
        prefix = { QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program };
        program = QStringLiteral("runuser");
    }
    TempDir dir;
    // The parent is opened to others so that nobody is stopped by the locked folder and not before
    // reaching it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), kOpen));
    const QString locked = dir.mkdir(QStringLiteral("locked"));
    // The picture has to be written before the permissions go. It makes the empty item list below
    // mean something, as the folder is not empty.
    dir.write(QStringLiteral("locked/IMG_1.JPG"), {});
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    for (const QString &command : { QStringLiteral("scan"), QStringLiteral("tree") }) {
        SCOPED_TRACE(command.toStdString());
        const ToolResult result = runTool(program, prefix + QStringList { command, locked });
        // Denial is an answer, not an error: the exit code stays 0 and the JSON carries the flag.
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        const QJsonObject json = QJsonDocument::fromJson(result.out).object();
        EXPECT_TRUE(json.value(QStringLiteral("denied")).toBool(false));
        EXPECT_TRUE(json.value(QStringLiteral("items")).toArray().isEmpty());
    }
    // The owner's rights come back so that the folder can be listed and removed with the temporary
    // one.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
