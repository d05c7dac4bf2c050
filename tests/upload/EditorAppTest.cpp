// Finding the installed editors among desktop entries: the known names in their order, each
// entry once under its first name, uninstallers, helpers and entries that cannot start left out;
// and the probe's listing of the session's entries.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "platform/prefs/Preferences.h"
#include "platform/workspace/DesktopApplications.h"
#include "upload/EditorApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Writes an application entry named `name` into the folder's "applications".
QString writeEntry(const TempDir &dir, const QString &file, const QString &name,
    const QString &exec = QStringLiteral("/bin/true %F"))
{
    // Returns the path of the written file, which the tests later compare with the path each
    // editor reports. The default program exists, so an entry is startable unless a test passes
    // another one.
    return dir.write(QStringLiteral("data/applications/") + file,
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
            .arg(name, exec)
            .toUtf8());
}

// Seven entries are written for each test and three are expected back: the two Lightrooms and
// darktable. Each of the other four stands for one reason to be left out.
class EditorAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This name also contains "Adobe Lightroom", the name of the next entry, so a search that
        // did not drop entries already taken would list it twice.
        classic = writeEntry(dir, QStringLiteral("adobe-lightroom-classic.desktop"),
            QStringLiteral("Adobe Lightroom Classic"));
        lightroom = writeEntry(
            dir, QStringLiteral("adobe-lightroom.desktop"), QStringLiteral("Adobe Lightroom"));
        writeEntry(dir, QStringLiteral("uninstall-capture-one.desktop"),
            QStringLiteral("Uninstall Capture One"));
        writeEntry(dir, QStringLiteral("capture-one-helper.desktop"),
            QStringLiteral("Capture One Helper"));
        // Its program is not installed: it cannot open anything.
        writeEntry(dir, QStringLiteral("capture-one.desktop"), QStringLiteral("Capture One"),
            QStringLiteral("/nonexistent/capture-one %F"));
        // A startable application that is none of the editors looked for, so it must not appear.
        writeEntry(dir, QStringLiteral("org.gimp.GIMP.desktop"), QStringLiteral("GIMP"));
        // Found by its file name, its own name saying nothing.
        darktable = writeEntry(dir, QStringLiteral("org.darktable.darktable.desktop"),
            QStringLiteral("Editor de revelado"));
    }

    TempDir dir;
    QString classic;
    QString lightroom;
    QString darktable;
};

TEST_F(EditorAppTest, FindsTheKnownEditorsInTheirOrder)
{
    DesktopApplications applications({ {}, { dir.filePath(QStringLiteral("data")) } });
    const QList<EditorApp> editors = EditorApp::find(applications);
    const QList<EditorApp> expected {
        { classic, QStringLiteral("Adobe Lightroom Classic") },
        { lightroom, QStringLiteral("Adobe Lightroom") },
        { darktable, QStringLiteral("Editor de revelado") },
    };
    // The whole list is compared, so an extra entry, a duplicate or a changed order fails as well
    // as a missing one.
    EXPECT_EQ(editors, expected);
    // Stops here on a wrong size, since at() below must not be called with an index out of range.
    ASSERT_EQ(editors.size(), 3);
    EXPECT_EQ(editors.at(0).displayName(), QStringLiteral("Lightroom Classic"));
    EXPECT_EQ(editors.at(1).displayName(), QStringLiteral("Lightroom"));
}

TEST_F(EditorAppTest, ProbeListsTheSessionsEditors)
{
    // Both variables are set because an unset XDG_DATA_DIRS falls back to the system's folders,
    // and editors installed on the machine would then join the list. The empty folder shuts them
    // out.
    const ToolResult result = runProbe({ QStringLiteral("editors") },
        { QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data")),
            QStringLiteral("XDG_DATA_DIRS=") + dir.mkdir(QStringLiteral("empty")) });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonArray editors
        = QJsonDocument::fromJson(result.out).object().value(QStringLiteral("editors")).toArray();
    // Each editor becomes one "display|path" string, so a single comparison checks names, paths
    // and order together. A missing key leaves its side of the bar empty and fails it.
    QStringList shown;
    for (const QJsonValue &editor : editors) {
        const QJsonObject object = editor.toObject();
        shown << object.value(QStringLiteral("display")).toString() + QLatin1Char('|')
                + object.value(QStringLiteral("path")).toString();
    }
    EXPECT_EQ(shown,
        QStringList({ QStringLiteral("Lightroom Classic|") + classic,
            QStringLiteral("Lightroom|") + lightroom,
            QStringLiteral("Editor de revelado|") + darktable }));
}

} // namespace
