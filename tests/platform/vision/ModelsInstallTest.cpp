// Kavlo installed with `cmake --install`: the program, the face models, the menu entry and its
// icon where a Linux desktop looks for them, and an installed program that finds the models in
// the installed tree, also when it was copied elsewhere and only the data folders name the tree.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>

#include <gtest/gtest.h>

namespace {

// The build the tests belong to: the probe is its tests/kavlo-probe.
QString buildFolder()
{
    return QDir::cleanPath(
        QFileInfo(QStringLiteral(KAVLO_PROBE_PATH)).absolutePath() + QStringLiteral("/.."));
}

// The face models the build copied, which the install takes from the same place.
bool buildHasModels()
{
    return QFileInfo::exists(buildFolder() + QStringLiteral("/share/kavlo/models/fr_detect.onnx"));
}

ToolResult install(const QString &prefix, const QStringList &components = {})
{
    QStringList arguments { QStringLiteral("--install"), buildFolder(), QStringLiteral("--prefix"),
        prefix };
    if (components.isEmpty())
        return runTool(QStringLiteral("cmake"), arguments, {}, {}, 600000);
    ToolResult last;
    for (const QString &component : components) {
        last = runTool(QStringLiteral("cmake"),
            arguments + QStringList { QStringLiteral("--component"), component }, {}, {}, 600000);
        if (last.exitCode != 0)
            return last;
    }
    return last;
}

// Private settings, caches and data for a program run by the test, and the data folders it
// searches.
QStringList environment(const TempDir &dir, const QString &dataDirs)
{
    return { QStringLiteral("XDG_CONFIG_HOME=") + dir.mkdir(QStringLiteral("config")),
        QStringLiteral("XDG_CACHE_HOME=") + dir.mkdir(QStringLiteral("cache")),
        QStringLiteral("XDG_DATA_HOME=") + dir.mkdir(QStringLiteral("data")),
        QStringLiteral("XDG_DATA_DIRS=") + dataDirs };
}

// What `faces` of a probe says of the astronaut's portrait.
QJsonObject facesOfThePortrait(const QString &probe, const QStringList &environment)
{
    const ToolResult run = runTool(probe,
        { QStringLiteral("faces"), fixturePath(QStringLiteral("faces/astronaut.jpg")) }, {},
        environment, 300000);
    EXPECT_TRUE(run.started) << probe.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// The keys of the [Desktop Entry] group of a desktop file, which must come first; empty when
// it does not, or when a line of the group is neither a comment nor a key.
QHash<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first() != QStringLiteral("[Desktop Entry]"))
        return {};
    QHash<QString, QString> keys;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QLatin1Char('[')))
            break;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return {};
        keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

#define REQUIRE_INSTALL()                                                                          \
    if (!hasTool(QStringLiteral("cmake")))                                                         \
        GTEST_SKIP() << "cmake is not installed";                                                  \
    if (!buildHasModels())                                                                         \
        GTEST_SKIP() << "no face models in the build (tools/deps.sh could not fetch them)";

TEST(ModelsInstall, TheInstallLaysOutTheProgramItsModelsItsMenuEntryAndItsIcon)
{
    REQUIRE_INSTALL();
    TempDir dir;
    const QString prefix = dir.mkdir(QStringLiteral("usr"));
    const ToolResult run = install(prefix);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    const QFileInfo program(prefix + QStringLiteral("/bin/kavlo"));
    EXPECT_TRUE(program.isFile() && program.isExecutable());
    for (const char *model :
        { "fr_detect.onnx", "fr_landmark.onnx", "fr_eye.onnx", "fr_feature.onnx", "LICENSE" }) {
        EXPECT_TRUE(
            QFileInfo(prefix + QStringLiteral("/share/kavlo/models/") + QLatin1String(model))
                .isFile())
            << model;
    }
    // The developers' tool stays out of an ordinary install.
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/bin/kavlo-probe")));

    const QString entry = prefix + QStringLiteral("/share/applications/kavlo.desktop");
    ASSERT_TRUE(QFileInfo::exists(entry));
    const QHash<QString, QString> desktop = desktopEntry(entry);
    EXPECT_EQ(desktop.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(desktop.value(QStringLiteral("Name")), QStringLiteral("Kavlo"));
    // The program by the name the install gave it, with the files and folders it is handed.
    EXPECT_EQ(desktop.value(QStringLiteral("Exec")), QStringLiteral("kavlo %F"));
    EXPECT_EQ(desktop.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    // The window says it belongs to this entry (QGuiApplication::desktopFileName "kavlo").
    EXPECT_EQ(desktop.value(QStringLiteral("StartupWMClass")), QStringLiteral("kavlo"));
    EXPECT_TRUE(desktop.value(QStringLiteral("Categories"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("Photography")));
    EXPECT_TRUE(desktop.value(QStringLiteral("MimeType"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("image/jpeg")));
    const QString icon = desktop.value(QStringLiteral("Icon"));
    EXPECT_EQ(icon, QStringLiteral("kavlo"));
    const QString iconFile = prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/") + icon
        + QStringLiteral(".svg");
    ASSERT_TRUE(QFileInfo::exists(iconFile));
    QFile svg(iconFile);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
}

TEST(ModelsInstall, AnInstalledProgramFindsItsFaceModels)
{
    REQUIRE_INSTALL();
    TempDir dir;
    const QString prefix = dir.mkdir(QStringLiteral("opt/kavlo"));
    const ToolResult run = install(prefix, { QStringLiteral("models"), QStringLiteral("probe") });
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QString installed = prefix + QStringLiteral("/bin/kavlo-probe");
    ASSERT_TRUE(QFileInfo(installed).isExecutable());
    // No data folder holds the models: the program finds them from where it stands.
    const QString nowhere = dir.mkdir(QStringLiteral("nowhere"));

    // The program alone in another folder, as a copy of it is, finds them in the installed tree
    // that the data folders name.
    const QString elsewhere = dir.mkdir(QStringLiteral("elsewhere"));
    const QString copy = elsewhere + QStringLiteral("/kavlo-probe");
    ASSERT_TRUE(QFile::copy(installed, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(installed)));

    struct Case
    {
        const char *what;
        QString program;
        QString dataDirs;
        bool available;
    };
    const Case cases[] = {
        { "installed, from beside the program", installed, nowhere, true },
        { "a copy elsewhere, the installed tree among the data folders", copy,
            nowhere + QLatin1Char(':') + prefix + QStringLiteral("/share"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        const QJsonObject answer = facesOfThePortrait(c.program, environment(home, c.dataDirs));
        EXPECT_EQ(answer.value(QStringLiteral("available")).toBool(), c.available);
        const QJsonArray faces = answer.value(QStringLiteral("faces")).toArray();
        ASSERT_FALSE(faces.isEmpty());
        EXPECT_GE(faces.first().toObject().value(QStringLiteral("confidence")).toDouble(), 0.9);
    }
}

#undef REQUIRE_INSTALL

} // namespace
