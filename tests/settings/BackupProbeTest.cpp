// kavlo-probe backup: a copy made, listed, opened and restored in a private environment, read
// back with unzip and jq.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonObject probeJson(const QStringList &arguments, const QStringList &environment)
{
    const ToolResult result = runProbe(arguments, environment);
    EXPECT_TRUE(result.started);
    return QJsonDocument::fromJson(result.out).object();
}

} // namespace

TEST(BackupProbe, MakeListOpenAndRestore)
{
    TempDir dir;
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=")
            + dir.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data")),
        QStringLiteral("XDG_CACHE_HOME=") + dir.filePath(QStringLiteral("cache")),
        QStringLiteral("XDG_RUNTIME_DIR=") + dir.mkdir(QStringLiteral("runtime")) };
    const QString copies = dir.filePath(QStringLiteral("copias"));
    const QString prefs = QStringLiteral("config/kavlo/preferences.json");
    dir.write(prefs,
        QJsonDocument(QJsonObject { { QStringLiteral("backup.folder"), copies },
                          { QStringLiteral("cellSize"), 200 },
                          { QStringLiteral("cam.ftpPassword"), QStringLiteral("secreto") } })
            .toJson());
    dir.write(QStringLiteral("data/kavlo/iptc.json"), "{\"a\":1}");

    // Without a folder of its own: automatic, recorded.
    const QJsonObject made
        = probeJson({ QStringLiteral("backup"), QStringLiteral("make") }, environment);
    ASSERT_TRUE(made.value(QStringLiteral("ok")).toBool())
        << made.value(QStringLiteral("message")).toString().toStdString();
    const QString path = made.value(QStringLiteral("path")).toString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), copies);
    EXPECT_EQ(made.value(QStringLiteral("size")).toInteger(), QFileInfo(path).size());
    const QJsonObject stored = QJsonDocument::fromJson(dir.read(prefs)).object();
    EXPECT_EQ(stored.value(QStringLiteral("backup.lastSize")).toInteger(), QFileInfo(path).size());
    EXPECT_GT(stored.value(QStringLiteral("backup.lastAuto")).toDouble(), 0);

    const ToolResult listed = runTool(QStringLiteral("unzip"),
        { QStringLiteral("-p"), path, QStringLiteral("Kavlo copia/Datos/iptc.json") });
    EXPECT_EQ(runTool(QStringLiteral("jq"), { QStringLiteral(".a") }, listed.out).out.trimmed(),
        QByteArray("1"));
    EXPECT_FALSE(
        runTool(QStringLiteral("unzip"), { QStringLiteral("-p"), path }).out.contains("secreto"));

    const QJsonObject list
        = probeJson({ QStringLiteral("backup"), QStringLiteral("list") }, environment);
    EXPECT_EQ(
        list.value(QStringLiteral("copies")).toArray(), QJsonArray { QFileInfo(path).fileName() });

    const QJsonObject opened
        = probeJson({ QStringLiteral("backup"), QStringLiteral("open"), path }, environment);
    EXPECT_TRUE(opened.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(opened.value(QStringLiteral("info")).toObject().value(QStringLiteral("passwords")),
        QJsonValue(false));

    // Another state, then the copy restored over it: the copy's settings and files, this
    // computer's camera password, and a safety copy of what was there.
    dir.write(prefs,
        QJsonDocument(QJsonObject { { QStringLiteral("backup.folder"), copies },
                          { QStringLiteral("cellSize"), 1 },
                          { QStringLiteral("cam.ftpPassword"), QStringLiteral("otro") },
                          { QStringLiteral("localOnly"), true } })
            .toJson());
    dir.write(QStringLiteral("data/kavlo/iptc.json"), "{\"a\":2}");
    const QJsonObject restored
        = probeJson({ QStringLiteral("backup"), QStringLiteral("restore"), path }, environment);
    ASSERT_TRUE(restored.value(QStringLiteral("ok")).toBool())
        << restored.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_TRUE(QFileInfo(restored.value(QStringLiteral("safetyCopy")).toString()).isFile());
    const QJsonObject after = QJsonDocument::fromJson(dir.read(prefs)).object();
    EXPECT_EQ(after.value(QStringLiteral("cellSize")).toInt(), 200);
    EXPECT_EQ(after.value(QStringLiteral("cam.ftpPassword")).toString(), QStringLiteral("otro"));
    EXPECT_FALSE(after.contains(QStringLiteral("localOnly")));
    EXPECT_EQ(after.value(QStringLiteral("backup.seen")), QJsonValue(true));
    EXPECT_EQ(dir.read(QStringLiteral("data/kavlo/iptc.json")), QByteArray("{\"a\":1}"));

    const QJsonObject damaged = probeJson({ QStringLiteral("backup"), QStringLiteral("open"),
                                              dir.write(QStringLiteral("x.zip"), "not a zip") },
        environment);
    EXPECT_EQ(damaged.value(QStringLiteral("error")).toString(),
        QStringLiteral("Ese archivo no es una copia de Kavlo o está manipulado"));
}
