// The probe's file operations checked with the system's own tools: getfattr, stat and cmp agree
// between a source and its copy, a replaced file lies in the Trash with its .trashinfo, and a
// swap of names leaves the contents swapped with no temporary file and no journal.

#include "FileOpsTestSupport.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include "fileops/RenameJournal.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace FileOpsTest;

namespace {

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
    emptyTrash();
    TempDir dir;
    const QString src = dir.mkdir(QStringLiteral("src"));
    const QString dst = dir.mkdir(QStringLiteral("dst"));
    dir.write(QStringLiteral("src/IMG_1.NEF"), fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
    dir.write(QStringLiteral("src/IMG_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
    dir.write(QStringLiteral("src/.kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_1":{"r":3}},"version":1})");
    dir.write(QStringLiteral("dst/IMG_1.JPG"), "theirs");
    const QJsonObject copied = probeObject({ QStringLiteral("transfer"), QStringLiteral("copy"),
        src, dst, QStringLiteral("--policy"), QStringLiteral("replace") });
    EXPECT_EQ(
        copied.value(QStringLiteral("title")).toString(), QStringLiteral("Copiando 1 imagen…"));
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
        EXPECT_TRUE(attributesA.contains("user.com.morvek.kavlo.marks"));
        EXPECT_EQ(
            attributesA.mid(attributesA.indexOf('\n')), attributesB.mid(attributesB.indexOf('\n')));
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
    EXPECT_TRUE(namesIn(dst).filter(QStringLiteral(".kavlo-")).isEmpty());
}

TEST(ProbeFileOps, ASwapLeavesTheContentsSwappedAndNothingBehind)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    const QByteArray a = fixtureBytes(QStringLiteral("exiftool/Canon.jpg"));
    const QByteArray b = fixtureBytes(QStringLiteral("exiftool/Nikon.jpg"));
    dir.write(QStringLiteral("Boda/A.jpg"), a);
    dir.write(QStringLiteral("Boda/B.jpg"), b);
    dir.write(QStringLiteral("Boda/IMG_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Sony.jpg")));
    const QJsonObject report = probeObject({ QStringLiteral("rename"), folder,
        QStringLiteral("--set"), QStringLiteral("A.jpg=B"), QStringLiteral("--set"),
        QStringLiteral("B.jpg=A"), QStringLiteral("--set"), QStringLiteral("IMG_1.JPG=img_1") });
    EXPECT_EQ(report.value(QStringLiteral("renamed")).toInt(), 3);
    EXPECT_EQ(report.value(QStringLiteral("files")).toInt(), 3);
    EXPECT_TRUE(report.value(QStringLiteral("stopped")).isNull());
    EXPECT_EQ(report.value(QStringLiteral("progress")).toArray(),
        (QJsonArray { QJsonArray { 0, 6 }, QJsonArray { 6, 6 } }));
    EXPECT_EQ(dir.read(QStringLiteral("Boda/A.jpg")), b);
    EXPECT_EQ(dir.read(QStringLiteral("Boda/B.jpg")), a);
    EXPECT_EQ(namesIn(folder).filter(QStringLiteral(".kavlo-")), QStringList());
    EXPECT_TRUE(namesIn(folder).contains(QStringLiteral("img_1.JPG")));
    EXPECT_FALSE(namesIn(folder).contains(QStringLiteral("IMG_1.JPG")));
    EXPECT_FALSE(QFileInfo::exists(
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/kavlo/.renombrando.json")));

    const QJsonObject same = probeObject({ QStringLiteral("samefile"),
        folder + QStringLiteral("/A.jpg"), folder + QStringLiteral("/../Boda/A.jpg") });
    EXPECT_TRUE(same.value(QStringLiteral("same")).toBool());
}

} // namespace
