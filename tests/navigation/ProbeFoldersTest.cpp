// The probe's countcontents and crumbs commands on real folders.

#include "NavigationTestSupport.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using NavigationTest::makeFolder;

TEST(ProbeFolders, CountContents)
{
    TempDir dir;
    const QString root = makeFolder(dir.filePath(QStringLiteral("Sesion")));
    // The files are left empty, so the counts can only rest on their names. Two photos are
    // expected from the five: A.NEF and a.jpg count one each despite their similar names, while
    // the video, the hidden picture and the text file add nothing.
    for (const char *name : { "A.NEF", "a.jpg", "B.mp4", ".C.jpg", "D.txt" }) {
        QFile file(root + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    makeFolder(root + QStringLiteral("/Uno"));
    makeFolder(root + QStringLiteral("/.dos"));
    const QJsonObject counts = probeObject({ QStringLiteral("countcontents"), root });
    // The default of -1 keeps a missing key from passing as a count. Of the two subfolders only
    // Uno counts, since .dos is hidden.
    EXPECT_EQ(counts.value(QStringLiteral("photos")).toInt(-1), 2);
    EXPECT_EQ(counts.value(QStringLiteral("folders")).toInt(-1), 1);
    // Without a folder the command has to fail instead of reporting zeros.
    EXPECT_NE(runProbe({ QStringLiteral("countcontents") }).exitCode, 0);
}

TEST(ProbeFolders, Crumbs)
{
    // Home and login are given as options, so the result does not depend on who runs the test.
    // Home and the six folders below it make seven crumbs, the smallest number that folds.
    const QJsonObject shown = probeObject({ QStringLiteral("crumbs"),
        QStringLiteral("/home/ana/a/b/c/d/e/f"), QStringLiteral("--home"),
        QStringLiteral("/home/ana"), QStringLiteral("--login"), QStringLiteral("ana") });
    const QJsonArray crumbs = shown.value(QStringLiteral("crumbs")).toArray();
    ASSERT_EQ(crumbs.size(), 7);
    EXPECT_EQ(
        crumbs.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("ana"));
    EXPECT_EQ(
        crumbs.at(0).toObject().value(QStringLiteral("icon")).toString(), QStringLiteral("house"));
    // A missing key would read as undefined, for which isNull is false, so the probe has to write
    // the icon as an explicit null.
    EXPECT_TRUE(crumbs.at(6).toObject().value(QStringLiteral("icon")).isNull());
    EXPECT_EQ(crumbs.at(6).toObject().value(QStringLiteral("url")).toString(),
        QStringLiteral("/home/ana/a/b/c/d/e/f"));
    const QJsonObject folding = shown.value(QStringLiteral("folding")).toObject();
    EXPECT_EQ(folding.value(QStringLiteral("leading")).toInt(), 2);
    EXPECT_EQ(folding.value(QStringLiteral("hidden")).toInt(), 2);
    EXPECT_EQ(folding.value(QStringLiteral("trailing")).toInt(), 3);
}

} // namespace
